#pragma once
// The progress callback of the synchronisation, the stored-query exchange and the update and news
// downloads: a text, a kind and a number. Kind 0: the text is a log line; kind 1: the text is the
// current status and the number the progress position; kind 2: the number is the progress maximum.
// An empty callback means the routine reports nothing.
#include <QString>

#include <functional>

using TSyncProgressEvent = std::function<void(const QString& text, int kind, int number)>;

enum TSyncProgressKind : int { spLog = 0, spStatus = 1, spMaximum = 2 };

inline void ReportProgress(const TSyncProgressEvent& progress, const QString& text, int kind, int number = 0) {
    if (progress)
        progress(text, kind, number);
}
