#pragma once
// A complete installation with the master data, trips, breeding records and breeding-pair assessments
// the assessment windows work on, scripted prompts with the clock at 15 June 2024 noon, and the data
// module opened as start-up leaves it. The module is the program's VakDataModule while the fixture lives.
//
// Species 01860 Gråand, 04930 Vibe, 00720 Skarv. Observers 7 ABC (the owner) and 8 JKL. Localities
// 101010 "Amager Fælled", 202020 "Vejlerne", 12345 "Kort nummer". Trips on 101010: 1 May 2024 and 20
// May 2024 (method 9), 10 May 2023; on 202020: 2 May 2024; each with a Gråand breeding record
// (min/max 2/4, 3/5 "Ved søen", 1/1 and 7/9). Assessments: Gråand 101010 2024 (JKL, no dates, visits
// not given, never uploaded), Vibe 202020 2023 (1 Apr - 30 Jun 2023, 3 visits, uploaded as 55), Gråand
// 202020 2024 (ABC, never uploaded).
#include "core/datamodule/DataModuleU.h"
#include "tests/core/ProgramFolderFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QVariantMap>

#include <memory>

namespace surveytest {

class AssessmentFixture {
public:
    static constexpr int OwnerId = 7;

    AssessmentFixture();
    ~AssessmentFixture();

    // Ids of the three assessments.
    int MallardAmager = 0;
    int LapwingVejlerne = 0;
    int MallardVejlerne = 0;

    // The assessment rows whose condition holds, each as column -> value.
    QList<QVariantMap> assessments(const QString& condition = QStringLiteral("1=1")) const;
    int count(const QString& condition = QStringLiteral("1=1")) const { return int(assessments(condition).size()); }
    // The next answers to message boxes, replacing any left.
    void answer(std::initializer_list<int> answers);

    coretest::ProgramFolder folder;
    vaktest::ScriptedPrompts prompts;
    vaktest::ScratchDir positions;
    std::unique_ptr<TVakDataModule> dm;

private:
    void seed();
};

} // namespace surveytest
