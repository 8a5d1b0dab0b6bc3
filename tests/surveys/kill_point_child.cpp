// One long local job on a program folder, for the kill-point test: the conversion of the staged rows
// ("convert"), the conversion followed by the move of breeding numbers into breeding records as the
// wizard's conversion page runs them ("convert-breeding"), or the save of IBA count 1 with a changed
// total and note ("count"). The file-operation hook ends the process before operation <n> (0: never);
// otherwise the operations the job made are printed, one word each (FileOpHook's trace), with the
// word "|" where the conversion ended and the breeding step began.
//   kill_point_child convert|convert-breeding|count <program folder> <n>
#include "core/IbaCountSnapshot.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "surveys/iba/IbaCountStore.h"
#include "surveys/iba/IbaWorkTable.h"
#include "tests/support/FileOpHook.h"
#include "tests/support/ScriptedPrompts.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The operations the conversion made, when the breeding step followed it.
int conversionOperations = -1;

void convert(TVakDataModule& dm, int killAt, bool withBreedingStep) {
    TImport22Staging staging(dm);
    TObservationConversion conversion(dm, staging);
    conversion.FileKind = TImportFileKind::Vk3;
    conversion.FileName = dm.ProgramFolder + QStringLiteral("obs.txt");
    // Two initials paired with one observer.
    conversion.Mapping = {{QStringLiteral("AB"), QStringLiteral("ABC")},
                          {QStringLiteral("JK"), QStringLiteral("JKL")},
                          {QStringLiteral("XB"), QStringLiteral("ABC")}};
    conversion.RowsPerCommit = 3;
    // The file the staged rows were read from, as the read leaves it for the next start.
    dm.WriteIniString(QStringLiteral("LAST_V22_FILE"), QStringLiteral("FILENAME"), conversion.FileName);
    vaktest::fileops::arm(killAt, vaktest::fileops::Action::Kill);
    conversion.ConvertObservations();
    if (withBreedingStep) {
        conversionOperations = vaktest::fileops::count();
        conversion.TransferBreedingNumbers();
    }
}

void saveCount(TVakDataModule& dm, int killAt) {
    vak::LocalTable& counts = *dm.tblIBATaelling;
    counts.open();
    if (!counts.locate(QStringLiteral("id"), 1))
        throw std::runtime_error("no count 1");
    TIbaWorkTable work(nullptr);
    work.LoadSnapshot(IbaCountSnapshot::FilePath(dm.ProgramFolder, 1, 0));
    vak::MemTable& rows = *work.table();
    rows.first();
    rows.edit();
    rows.fieldByName(QStringLiteral("total"))->setValue(rows.fieldByName(QStringLiteral("total"))->asInteger() + 1000);
    rows.post();
    counts.edit();
    counts.fieldByName(QStringLiteral("noter"))->setValue(QStringLiteral("gemt igen"));
    vaktest::fileops::arm(killAt, vaktest::fileops::Action::Kill);
    TIbaCountStore(dm).Save(work);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: kill_point_child convert|convert-breeding|count <program folder> <n>\n");
        return 2;
    }
    const QString job = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int killAt = QByteArray(argv[3]).toInt();
    vaktest::fileops::skipDiskFlushes(true);
    vaktest::ScriptedPrompts prompts;
    prompts.clock = QDateTime(QDate(2024, 10, 15), QTime(12, 0));
    try {
        auto dm = std::make_unique<TVakDataModule>(folder + QStringLiteral("/Vaktavle3"));
        dm->ProgramVersion = QStringLiteral("3.1.3.07");
        dm->ProgramVersionNumber = 31307;
        dm->LocalDatabase.open(folder + QStringLiteral("/Data"), folder + QStringLiteral("/System"));
        dm->SelectActiveDatabase(QStringLiteral("Data"));
        VakDataModule = dm.get();
        dm->tblSystem->open();
        if (job.startsWith(QStringLiteral("convert")))
            convert(*dm, killAt, job == QStringLiteral("convert-breeding"));
        else
            saveCount(*dm, killAt);
        vaktest::fileops::disarm();
        const std::vector<std::string> operations = vaktest::fileops::trace();
        for (int i = 0; i <= int(operations.size()); ++i) {
            if (i == conversionOperations)
                std::printf("| ");
            if (i < int(operations.size()))
                std::printf("%s ", operations[i].c_str());
        }
        std::printf("\n");
        VakDataModule = nullptr;
    } catch (const std::exception& e) {
        vaktest::fileops::disarm();
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // A job that asked the user something did not run as it should; the questions say why.
    for (const QString& text : prompts.texts())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return prompts.asked.isEmpty() ? 0 : 3;
}
