// A copy of the program at work on a program folder, for the two-copies test. It starts as the program
// does (StartUp, which takes the program folder) and does one job that writes a file of the folder
// whole: a setting ("settings": Vaktavle3.ini) or the conversion of the staged rows as the wizard ends
// it ("convert": the conversion, the observer pairs in _konvert.ini, the breeding step). Just before the
// new content of that file is put in place it prints "paused" and waits for a line on its input.
//   running_copy settings|convert <program folder>
// Exit code 0 when the job and the shutdown went well (the job's result on the output), 1 with the
// error on the error output.
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "entry/import/ObserverMapping.h"
#include "tests/support/FileOpHook.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>

#include <cstdio>
#include <exception>

namespace {

void waitForGo() {
    std::printf("paused\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::_Exit(1);
}

QString convert(TVakDataModule& dm) {
    TImport22Staging staging(dm);
    TObservationConversion conversion(dm, staging);
    conversion.FileKind = TImportFileKind::Vk3;
    conversion.FileName = dm.ProgramFolder + QStringLiteral("obs.txt");
    TObserverMapping mapping;
    mapping.Rows = {{QStringLiteral("AB"), QStringLiteral("ABC")}};
    conversion.Mapping = mapping.Rows;
    conversion.ConvertObservations();
    mapping.SaveObserverMapping(dm.ProgramFolder + TObserverMapping::FileName);
    return conversion.TransferBreedingNumbers();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: running_copy settings|convert <program folder>\n");
        return 2;
    }
    const QString job = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    vaktest::ScriptedPrompts prompts;
    int result = 0;
    try {
        StartUp(folder + QStringLiteral("/Vaktavle3"));
        if (job == QStringLiteral("settings")) {
            vaktest::fileops::beforeRenameOf("Vaktavle3.ini", waitForGo);
            VakDataModule->WriteIniString(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QStringLiteral("1"));
            std::printf("skrevet\n");
        } else {
            vaktest::fileops::beforeRenameOf("_konvert.ini", waitForGo);
            std::printf("%s\n", convert(*VakDataModule).toUtf8().constData());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    for (const QString& text : prompts.texts())
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    ShutDown();
    return prompts.asked.isEmpty() ? result : 1;
}
