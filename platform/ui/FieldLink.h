#pragma once
// Ties one control to one field of a dataset, by the field's name: tells the control when to show
// the field anew, puts the dataset in edit state when the user starts changing the value, writes
// values through the field's checks, reporting a refusal to the user, and has the control write
// its typed value when the dataset is about to end the edit.
#include "platform/db/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace vak {

class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QWidget* control);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    void setFieldName(const QString& name);
    QString fieldName() const { return m_fieldName; }
    // The field while the dataset is open and has it; null otherwise.
    Field* field() const;

    // True when the value may be changed now (open dataset that can be modified, a data field
    // that is not read-only).
    bool canModify() const;
    bool isEditing() const;

    // Puts the dataset in edit state (a no-op when it is already); a refusal is reported.
    // Gives false without a message when the value cannot be changed at all.
    bool edit();
    // Edit state, then the field's text or value; a refused value is reported, the field keeps
    // its value and the result is false.
    bool writeText(const QString& text);
    bool writeValue(const QVariant& value);

    // The field's texts in the current row; empty without a field or row.
    QString text() const;
    QString displayText() const;

    // While set, the link sends no dataChanged (the control is changing the dataset itself).
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // Writes a value typed into the control and not yet written; false when it was refused. The
    // link calls it when the dataset asks, before a post, a move or a close ends the edit.
    void setPendingWriter(std::function<bool()> writer) { m_pendingWriter = std::move(writer); }

signals:
    // The control should show the field anew. wholeRecord: another row, an opened or closed
    // dataset, an ended edit; otherwise the field's value in the current row changed.
    void dataChanged(bool wholeRecord);
    // A refused value or edit (the message is empty for a silent abort).
    void refused(const QString& message);

private:
    template <class F> bool attempt(F&& action);
    void notify(bool wholeRecord);

    QPointer<DataSet> m_dataSet;
    QString m_fieldName;
    QString m_lastText; // the field's text when last notified
    QList<QMetaObject::Connection> m_connections;
    bool m_quiet = false;
    std::function<bool()> m_pendingWriter;
};

} // namespace vak
