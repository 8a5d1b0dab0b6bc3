#pragma once
// Hands a document or web page to the desktop's opener (xdg-open). Its start is not the page's
// opening: the opener may find no program that shows the page and give up seconds later, so its end
// is reported.
#include <QUrl>

#include <functional>

namespace vak {

// How the opener ended, read from its documented exit codes.
enum class OpenerEnd {
    Shown,           // 0: it handed the page on (or the viewer it waited for ended well)
    NothingToShowIt, // 3: a program it needs could not be found, so nothing could show the page
    Failed,          // anything else: the action failed (4: a viewer that ran and failed), the file was
                     // gone (2), a wrong call (1), or the opener itself crashed
};

// The end of an opener with this exit status.
OpenerEnd OpenerEndOf(int exitCode, bool crashed);

// False when the opener could not be started. Otherwise `finished` is called once the opener has
// ended (from this thread's event loop) with how it ended; an opener that waits for the viewer it
// started ends when that viewer does. The opener is never ended by this program.
bool OpenWithDesktop(const QUrl& url, std::function<void(OpenerEnd)> finished = {});

} // namespace vak
