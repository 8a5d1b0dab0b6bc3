#pragma once
// A complete installation with master data for the entry tables, scripted prompts with the clock at
// 15 June 2024 noon, and data modules whose local database is opened the way start-up opens it.
//
// Master data: species 00123 SKARV, 04560 GRAAND, 12345 HUMLE; observer 7 "ABC"; localities 101
// "Amager Fælled" (groups 1, 2, 3), 102 "Skagen" (group 2), 103 "Ørsted Fjord" (groups 4, 2), 104
// "Skjult" (group 2, hidden), 105 "Uden gruppe" (no group); groups 1 "København" and 4 "Norddjurs"
// are municipalities (type 5), 2 "Fuglelokaliteter" type 2, 3 "Vådområder" type 7; behaviour codes
// "-" 1, "R" 2, "TR" 88, "YF" 89, "YP" 90, "YZ" 103, "X" 104; ages "-" and "AD"; plumages "-" and
// "SD"; method 1. Owner 4242. Trips 1 (1 May 2024, two observations, one breeding record) and 2
// (4 July 2023, one observation).
#include "tests/core/ProgramFolderFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QVariantMap>

#include <functional>

namespace coretest {

class EntryFixture {
public:
    static constexpr int OwnerId = 4242;

    EntryFixture();

    // A data module on the installation's database with the master tables and the owner open, the
    // active named database selected and the locality table loaded (start-up without its passes).
    // `prepare` runs on the new data module before anything is opened.
    using Prepare = std::function<void(TVakDataModule&)>;
    std::unique_ptr<TVakDataModule> open(const Prepare& prepare = {}) const;
    // A data module whose local database is opened by start-up's OpenLocalDatabase.
    std::unique_ptr<TVakDataModule> start(const Prepare& prepare = {}) const;
    // Rows straight into a table of the installation, before a data module opens it.
    void insert(const QString& table, const QList<QVariantMap>& rows) const;
    // Number of rows of a table whose condition holds (SQL of the program's dialect).
    int count(const QString& table, const QString& condition = QStringLiteral("1=1")) const;

    ProgramFolder folder;
    vaktest::ScriptedPrompts prompts;
};

} // namespace coretest
