#pragma once
// The download window's choices: per kind of data (observations, breeding-pair assessments) which
// sources the owner's rights are to be used for, how local trips are updated, and the chosen IBA site
// and county group.
struct TDownloadCriteria {
    bool OwnObservations = false;
    bool RarsyObservations = false;
    bool CaretakerObservations = false;
    bool CountyObservations = false;
    bool AllObservations = false;
    bool OwnAssessments = false;
    bool RarsyAssessments = false;
    bool CaretakerAssessments = false;
    bool CountyAssessments = false;
    bool AllAssessments = false;
    bool OverWrite = false;
    int IbaGroupId = 0;    // LOKGRP id of an IBA site; 0: none chosen
    int CountyGroupId = 0; // LOKGRP id of a county group, WholeCountryGroupId, or 0: none chosen

    bool ObservationsWanted() const {
        return OwnObservations || RarsyObservations || CaretakerObservations || CountyObservations || AllObservations;
    }
    bool AssessmentsWanted() const {
        return OwnAssessments || RarsyAssessments || CaretakerAssessments || CountyAssessments || AllAssessments;
    }
};

// CountyGroupId of "the whole country".
inline constexpr int WholeCountryGroupId = 999999;
