#pragma once
// Reporting through a TSyncProgressEvent: the kinds by name, and a call that is skipped when the
// callback is empty.
#include "exchange/SyncProgressEvent.h"

enum TSyncProgressKind : int { spLog = 0, spStatus = 1, spMaximum = 2 };

inline void ReportProgress(const TSyncProgressEvent& progress, const QString& text, int kind, int number = 0) {
    if (progress)
        progress(text, kind, number);
}
