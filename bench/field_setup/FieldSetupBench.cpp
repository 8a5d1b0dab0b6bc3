// Times saving the entry set-up (default, visible, required and tab stop of every field) of the trips,
// observations, one-line entry and breeding tables to the settings file, the first time (every key new)
// and again with every field changed (target below 200 ms each). Exits 1 when a target is missed.
#include "bench/common/BenchResults.h"
#include "core/ProgramVersion.h"
#include "core/datamodule/DataModuleU.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "core/installation/InstallationDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The limit that each of the two timed saves must stay below for results.below to pass; the third
// save is only noted.
constexpr qint64 TargetMs = 200;
// The same string goes to the installation as it stands, and to the data module both padded and
// converted to an integer.
const QString Version = QStringLiteral("3.1.3.7");

} // namespace

int main(int argc, char** argv) {
    // Offscreen is set only when no platform is given, so the QApplication starts without a
    // display but an explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    vak::InstallationDatabase installation(dir.path(), Version);
    installation.create();
    TVakDataModule dm(installation.programFile());
    dm.ProgramVersion = PadVersionLastPart(Version);
    dm.ProgramVersionNumber = VersionToInt(Version);
    dm.OpenLocalDatabase();

    // Each pair is a table and the prefix handed to SaveFieldSetup. The trips and observations
    // tables pass an empty prefix.
    const QList<QPair<vak::LocalTable*, QString>> tables = {{dm.tblTurData, QString()},
                                                            {dm.tblFugleData, QString()},
                                                            {dm.tblDataEntry, QStringLiteral("DATAENTRY")},
                                                            {dm.tblYngleData, QStringLiteral("YNGLEDATA")}};
    int fields = 0;
    // Each table is opened first so its fields exist; their total goes into the printed headline.
    for (const auto& [table, prefix] : tables) {
        table->open();
        fields += table->fieldCount();
    }
    vak::IniFile ini = dm.GetIniFile();
    // Times one save of all four tables into the same IniFile object and returns the elapsed
    // milliseconds.
    auto saveAll = [&] {
        QElapsedTimer timer;
        timer.start();
        for (const auto& [table, prefix] : tables)
            dm.SaveFieldSetup(*table, ini, prefix);
        return timer.elapsed();
    };
    const qint64 firstMs = saveAll();
    // Inverting visible, required and the tab-stop flag on every field makes each stored value
    // differ from the first save.
    for (const auto& [table, prefix] : tables)
        for (vak::Field* field : table->fields()) {
            field->setVisible(!field->visible());
            field->setRequired(!field->required());
            SetFieldFlags(*field, FieldFlagTabStop, !FieldHasFlags(*field, FieldFlagTabStop));
        }
    const qint64 changedMs = saveAll();
    // A third save with nothing changed since the second. It is reported as a note with no target.
    const qint64 unchangedMs = saveAll();

    std::printf("bench_field_setup: entry set-up of 4 tables, %d fields, to the settings file\n", fields);
    bench::Results results("bench_field_setup");
    results.below(QStringLiteral("first save (every key new)"), double(firstMs), double(TargetMs), "ms");
    results.below(QStringLiteral("every field changed"), double(changedMs), double(TargetMs), "ms");
    results.note(QStringLiteral("nothing changed"), double(unchangedMs), "ms");
    return results.exitCode();
}
