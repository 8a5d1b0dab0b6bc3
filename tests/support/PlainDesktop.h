#pragma once
// A session in which the desktop's opener (xdg-open) finds no desktop, no display and no program for
// a page (the handlers of the user's and the system's data folders are those of an empty scratch
// folder), unless a browser is given. The environment is restored at the end.
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace vaktest {

class PlainDesktop {
public:
    PlainDesktop();
    ~PlainDesktop();
    PlainDesktop(const PlainDesktop&) = delete;
    PlainDesktop& operator=(const PlainDesktop&) = delete;

    // The browser becomes a shell script with this body, run with the page as its argument ($1).
    void setBrowser(const QByteArray& script);
    // A desktop (XDG_CURRENT_DESKTOP) whose own opening program `tool` is a shell script with this body,
    // found first on the path.
    void setDesktop(const QByteArray& desktop, const QString& tool, const QByteArray& script);
    QString file(const QString& name) const { return m_dir.file(name); }

private:
    void save(const char* name);
    void set(const char* name, const QByteArray& value);
    void unset(const char* name);

    ScratchDir m_dir;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved; // name, value before (none: unset)
};

} // namespace vaktest
