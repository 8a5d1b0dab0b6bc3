#pragma once
// The progress callback of the synchronisation, the update check and the news download.
#include <QString>

#include <functional>

// text, kind (0 a log line, 1 a status text and position, 2 the maximum), number. An empty callback
// means the routine runs silently.
using TSyncProgressEvent = std::function<void(const QString& text, int kind, int number)>;
