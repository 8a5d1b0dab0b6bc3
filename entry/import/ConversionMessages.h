#pragma once
// What the conversion wizard tells the user when a conversion is approved or discarded with less to do
// than the whole file: the counts of what was and was not done.
#include <QString>

// "1 observation" or "<n> observationer".
QString ObservationCount(int observations);

// Approving when no converted observation waits for approval; `unconverted` staged rows are left.
QString NothingToApproveMessage(int unconverted);

// After a discard that deleted `unapproved` converted observations and `unconverted` staged rows;
// `partApproved`: observations of the same conversion were approved before and stay.
QString DiscardedMessage(int unapproved, int unconverted, bool partApproved);
