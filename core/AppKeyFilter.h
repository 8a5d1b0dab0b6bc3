#pragma once
// The application-wide key filter the main window installs: in the entry windows Enter acts as Tab
// while a data-aware edit box or a grid has the focus; F1 anywhere opens the help topic of the focused
// control.
#include <QObject>
#include <QStringList>

class QWidget;

namespace vak {

class AppKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit AppKeyFilter(QObject* parent = nullptr);

    // Installs one filter on the application; later calls return the same one.
    static AppKeyFilter* install();

    // Window classes in which Enter acts as Tab (a subclass counts as its base).
    static QStringList entryWindowClasses();
    static void setEntryWindowClasses(const QStringList& classNames);
    static bool isEntryWindow(const QWidget* window);

    // A data-aware edit box, combo box or grid, any other grid, or a part of one (a cell editor). A
    // list with the property "vakEnterActivates" keeps its Enter.
    static bool isDataEditOrGrid(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vak
