#pragma once
// A flat row of buttons that moves through a dataset and starts, posts or drops its edits: first,
// prior, next, last, insert, delete, edit, post, cancel, refresh. A refused command is shown as
// an error box.
#include "platform/db/DataSet.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vak {

class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    explicit RecordNavigator(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    QToolButton* button(Button which) const { return m_buttons[which]; }
    // Runs the button's command as a click does.
    void click(Button which);

private:
    void updateButtons();

    QPointer<DataSet> m_dataSet;
    QToolButton* m_buttons[ButtonCount];
};

} // namespace vak
