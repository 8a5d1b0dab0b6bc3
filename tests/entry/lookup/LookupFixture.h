#pragma once
// A complete installation with master data for the lookups, scripted prompts, and the data module
// opened as start-up leaves it (master tables open, active named database chosen, locality table
// built). The module is the program's VakDataModule while the fixture lives.
//
// Species (all VIS, KATEGORI 1 unless said): 31 Danish species; SU species (DK "SU") Amerikansk
// Krikand 01891, Alpesejler 07980, Rosenstær 13350; 99990 "Gammel art" is not shown (VIS false).
// Observers 7 ABC Anne Bech, 8 JKL Jens Kristensen, 9 MPN Mette Poulsen. Localities 101-112 and
// 123, 150, 200 in groups: types 7 "Vådområder", 5 "Kommuner", 3 "IBA-områder" (not listed by
// the lookup), 2 "Lokalafdelinger"; 130 "Skjult sted" has SHOWSTATUS 1, 140 "Uden gruppe" no group.
// Trips of the active database: 101/ABC, 102/JKL, 101/JKL.
#include "core/datamodule/DataModuleU.h"
#include "tests/core/ProgramFolderFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QVariantMap>

#include <memory>

namespace entrytest {

class LookupFixture {
public:
    LookupFixture();
    ~LookupFixture();

    // Group ids.
    static constexpr int Copenhagen = 31;   // "København", type 5
    static constexpr int NorthJutland = 11; // "DOF Nordjylland", type 2
    static constexpr int WaddenSea = 41;    // "Vadehavet", type 7

    // Number of rows of a table whose condition holds.
    int count(const QString& table, const QString& condition = QStringLiteral("1=1")) const;
    QVariant value(const QString& sql) const;

    coretest::ProgramFolder folder;
    vaktest::ScriptedPrompts prompts;
    std::unique_ptr<TVakDataModule> dm;

private:
    void seed() const;
};

} // namespace entrytest
