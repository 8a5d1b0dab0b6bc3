#pragma once
// A complete installation with master data and a few trips for the entry window, scripted
// prompts with the clock at 15 June 2024 noon, and the data module opened as start-up leaves it.
// The module is the program's VakDataModule while the fixture lives.
//
// Species 00012 "Rødstrubet Lom" RSLOM, 00720 "Skarv" SKARV, 01860 "Gråand" GRAAN, 01840 "Krikand"
// KRAND, 04930 "Vibe" VIBE, 09760 "Sanglærke" SALAE, 16360 "Bogfinke" BOFIN. Observers 7 ABC
// (the owner's code, default of OBSER_KODE) and 8 JKL. Localities 101 "Amager Fælled", 102
// "Skagen Gren", 103 "Skallingen", all in group 2 "DOF Danmark", 101 also in group 1 "København". Behaviour codes "-"
// 1, "R" 2, "T" 3, "YF" 89, "YP" 90, "YZ" 103, "X" 104; ages "-", "AD", "1K"; plumages "-", "SD"; methods 1 "Standard",
// 2 "Punkttælling". Owner 4242. Trips (active database "Data"): 1 on 1 May 2024 at 101 with observations 00720 x3
// (uploaded, web id 5001) and 01860 x12 and one breeding record 01860; 2 on 4 July 2023 at 102 with
// observation 04930 x1.
#include "core/datamodule/DataModuleU.h"
#include "tests/core/ProgramFolderFixture.h"
#include "tests/support/KeyStrokes.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QTest>

#include <memory>

class TIndtastFormMD;

namespace entrytest {

class EntryWindowFixture : public vaktest::KeyStrokes {
public:
    static constexpr int OwnerId = 4242;

    // seedTrips: the two trips with their rows (otherwise the trip tables are empty).
    explicit EntryWindowFixture(bool seedTrips = true);
    ~EntryWindowFixture();

    // A new entry window, shown and set up as the main window does; the fixture keeps it.
    TIndtastFormMD* openWindow();
    // Closes the window (through its close) and lets it go; false when it stayed open.
    bool closeWindow();

    int count(const QString& table, const QString& condition = QStringLiteral("1=1")) const;
    QVariant value(const QString& sql) const;
    // The rows of a query as "a|b|c" texts.
    QStringList rows(const QString& sql) const;

    coretest::ProgramFolder folder;
    vaktest::ScriptedPrompts prompts;
    std::unique_ptr<TVakDataModule> dm;
    TIndtastFormMD* window = nullptr;
    QStringList statusTexts; // every text the window sent to the status item

private:
    void seed(bool seedTrips) const;
};

} // namespace entrytest
