#pragma once
// A record navigator: buttons first, prior, next, last, insert, delete, post and cancel for the
// dataset it is bound to, enabled as the dataset's position and state allow.
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

namespace vak {

class DataSet;

class DataSetNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Post, Cancel, ButtonCount };

    explicit DataSetNavigator(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }

    QToolButton* button(Button which) const { return m_buttons[which]; }
    // Runs a button's command (as a click does).
    void click(Button which);

    // Runs before every command (e.g. a cell editor writes its text first); false stops it.
    std::function<bool()> beforeAction;
    // Replaces the delete button's own command.
    std::function<void()> onDelete;

signals:
    // A refused command; empty for a silent abort.
    void refused(const QString& message);

private:
    void updateButtons();
    void run(Button which);

    QPointer<DataSet> m_dataSet;
    QToolButton* m_buttons[ButtonCount] = {};
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vak
