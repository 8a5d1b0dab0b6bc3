/*
 * Keeps a control in step with one named field of a dataset. setDataSet connects dataset signals
 * to notify, and notify lets a same-row change through only when this field's text changed. Writes
 * go through edit and attempt, which turn a thrown refusal into the refused signal and a shown
 * message. When the dataset asks to update the record, the control's pending writer runs first.
 */
#include "platform/ui/FieldLink.h"

#include "platform/db/DataSet.h"
#include "platform/ui/RefusalNotice.h"

#include <QWidget>

namespace vak {

// The control is the parent, so the link is deleted with it.
FieldLink::FieldLink(QWidget* control) : QObject(control) {}

void FieldLink::setDataSet(DataSet* dataSet) {
    // Connections to the previous dataset are dropped first, so its signals stop reaching this
    // link.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        const auto whole = [this] { notify(true); };
        m_connections << connect(dataSet, &DataSet::currentRowChanged, this, whole)
                      << connect(dataSet, &DataSet::dataReset, this, whole)
                      << connect(dataSet, &DataSet::activeChanged, this, whole)
                      << connect(dataSet, &DataSet::fieldsChanged, this, whole)
                      << connect(dataSet, &DataSet::stateChanged, this,
                                 [this](DataSetState state) {
                                     // Only a return to browse redraws the control, such as a
                                     // posted or cancelled edit; entering edit state does not.
                                     if (state == DataSetState::Browse)
                                         notify(true);
                                 })
                      << connect(dataSet, &DataSet::rowChanged, this,
                                 [this](int row) {
                                     if (m_dataSet && row == m_dataSet->currentRow())
                                         notify(false);
                                 })
                      << connect(dataSet, &DataSet::updateRecordRequested, this, [this](bool* refused) {
                             // A refused pending value sets the flag the dataset reads to keep the
                             // edit open.
                             if (m_pendingWriter && !m_pendingWriter())
                                 *refused = true;
                         });
    }
    // This runs even with no dataset, so the control shows the empty state.
    notify(true);
}

void FieldLink::setFieldName(const QString& name) {
    m_fieldName = name;
    notify(true);
}

Field* FieldLink::field() const {
    if (!m_dataSet || !m_dataSet->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return m_dataSet->findField(m_fieldName);
}

bool FieldLink::canModify() const {
    const Field* f = field();
    return f && f->isDataField() && !f->readOnly() && m_dataSet->canModify();
}

bool FieldLink::isEditing() const {
    return m_dataSet && m_dataSet->isEditing();
}

void FieldLink::notify(bool wholeRecord) {
    // A change of another field of the row leaves the control alone (and typed text in it).
    const QString now = text();
    const bool changed = wholeRecord || now != m_lastText;
    // The text is recorded even while quiet, so a change the control made itself is not reported
    // later.
    m_lastText = now;
    if (changed && !m_quiet)
        emit dataChanged(wholeRecord);
}

template <class F> bool FieldLink::attempt(F&& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        // Only std::exception is caught; anything else reaches the caller.
        const QString message = refusalMessage(e);
        emit refused(message);
        showRefusalLater(this, message);
        return false;
    }
}

bool FieldLink::edit() {
    if (!canModify())
        return false;
    if (m_dataSet->isEditing())
        return true;
    return attempt([this] { m_dataSet->edit(); });
}

bool FieldLink::writeText(const QString& text) {
    // The write runs only once edit() has put the dataset in edit state.
    return edit() && attempt([&] { field()->setText(text); });
}

bool FieldLink::writeValue(const QVariant& value) {
    return edit() && attempt([&] { field()->setValue(value); });
}

namespace {

// A text handler that fails shows as an empty value rather than breaking the control.
template <class F> QString safeText(const Field* field, const DataSet* dataSet, F&& get) {
    // A non-null field implies a dataset, because field() returns null without one.
    if (!field || dataSet->currentRow() < 0)
        return {};
    try {
        return get(*field);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

QString FieldLink::text() const {
    return safeText(field(), m_dataSet, [](const Field& f) { return f.text(); });
}

QString FieldLink::displayText() const {
    return safeText(field(), m_dataSet, [](const Field& f) { return f.displayText(); });
}

} // namespace vak
