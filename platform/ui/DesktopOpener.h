#pragma once
// Hands a document or web page to the desktop's opener (xdg-open). Its start is not the page's
// opening: the opener may find no program that shows the page and give up seconds later, so its end
// is reported.
#include <QUrl>

#include <functional>

namespace vak {

// False when the opener could not be started. Otherwise `finished` is called once the opener has
// ended (from this thread's event loop) with whether it showed the page; an opener that waits for the
// viewer it started ends when that viewer does. The opener is never ended by this program.
bool OpenWithDesktop(const QUrl& url, std::function<void(bool shown)> finished = {});

} // namespace vak
