#pragma once
// Progress of a download and its merge: a text and a running number. An empty callback reports nothing.
#include <QString>

#include <functional>

using TMergeProgressEvent = std::function<void(const QString& text, int number)>;
