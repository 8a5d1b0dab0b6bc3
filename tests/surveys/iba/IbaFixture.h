#pragma once
// IBA test data and a data module on it. Clock: 15 October 2024 noon.
//
// Species 01860 Gråand, 04930 Vibe, 00720 Skarv, 02590 Knortegås. Observers 7 ABC (the owner) and
// 8 JKL. Behaviour codes R (5) and T (7), age AD (2), plumage "-" (1) and sex "-".
// IBA sites (locality groups of type 3): "Vestfjorden" refkode "07" with localities 301010 "Nordstrand"
// and 302020 "Sydengen"; "Østmosen" refkode "12" with 303030 "Mosen". A county group of type 2
// "Lokalafd" with refkode "7". Locality 304040 "Udenfor" is in no group.
// Trips (TURID, locality, date, method, observer: observations):
//   1 301010 14-09-2024 9 ABC: Gråand 120 R, Vibe 30, Skarv 5 T
//   2 302020 14-09-2024 9 JKL: Gråand 80 R, Gråand 10 T AD, Vibe 0
//   3 301010 21-09-2024 9 ABC: Vibe 12
//   4 303030 14-09-2024 9 ABC: Skarv 40
//   5 301010 14-09-2024 1 ABC: Gråand 3
//   6 302020 01-06-2024 1 JKL
// Breeding records (trip: Gråand min/max): 1: 2/3 "Ved vejen", 3: 4/6, 4: 5/5, 6: 1/2.
// Locality assessments (ynglepar_Data) of Gråand: 301010 2024 4/6 by owner 7, 302020 2023 2/2 by 8,
// 303030 2024 9/9 by 7.
// IBA assessments: MallardWest (Gråand, Vestfjorden, 2024, 10/12, JKL, never uploaded), LapwingEast (Vibe,
// Østmosen, 2023, 1-4-2023 to 30-6-2023, 3 visits, 3/4, uploaded as 55), LapwingWest (Vibe, Vestfjorden,
// 2024, 1/2, marked for deletion as -56).
#include "core/datamodule/DataModuleU.h"
#include "tests/core/ProgramFolderFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QVariantMap>

#include <memory>

namespace vak {
class Database;
}

namespace surveytest {

// Writes the data above into an installation's database ("Data" the active named database).
void SeedIbaData(vak::Database& db);

// Rows of a local table as column (lower case) -> value.
QList<QVariantMap> TableRows(vak::Database& db, const QString& sql);

class IbaFixture {
public:
    static constexpr int OwnerId = 7;
    static constexpr int Vestfjorden = 7;
    static constexpr int Oestmosen = 12;

    // Ids of the three IBA assessments.
    int MallardWest = 0;
    int LapwingEast = 0;
    int LapwingWest = 0;

    IbaFixture();
    ~IbaFixture();

    // Rows of a statement on the fixture's database, through a connection of its own.
    QList<QVariantMap> rows(const QString& sql) const;
    // The next answers to message boxes, replacing any left.
    void answer(std::initializer_list<int> answers);
    QString snapshotFolder() const { return folder.file(QStringLiteral("IBA/Taellinger")); }

    coretest::ProgramFolder folder;
    vaktest::ScriptedPrompts prompts;
    vaktest::ScratchDir positions;
    std::unique_ptr<TVakDataModule> dm;
};

} // namespace surveytest
