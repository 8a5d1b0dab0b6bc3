#pragma once
// The data link the data-aware controls share. DataAwareControl ties a control to one field of a
// dataset through a FieldLink and shows the field anew whenever the link says so. DataAwareEditor
// adds what the controls the user types into share: typing puts the dataset in edit state and the
// text waits ("dirty") until it is written through the field's checks (when the focus leaves, on
// Enter, or when the dataset ends the edit from code); a refused text brings the focus back, and
// Esc gives back the field's value.
#include "platform/ui/DataAware.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/RefusalNotice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vak {

template <class Widget> class DataAwareControl : public Widget {
public:
    void setDataSet(DataSet* dataSet) { m_link->setDataSet(dataSet); }
    DataSet* dataSet() const { return m_link->dataSet(); }
    void setDataField(const QString& fieldName) { m_link->setFieldName(fieldName); }
    QString dataField() const { return m_link->fieldName(); }
    Field* field() const { return m_link->field(); }
    FieldLink* link() const { return m_link; }

protected:
    DataAwareControl(QWidget* parent, DataAwareKind kind) : Widget(parent), m_link(new FieldLink(this)) {
        markDataAware(this, kind);
        // Any change from outside (another row, a value set by a command) shows the field anew.
        QObject::connect(m_link, &FieldLink::dataChanged, this, [this] { load(); });
    }
    // The link outlives this part of the control (it goes with the widget's children).
    ~DataAwareControl() override { QObject::disconnect(m_link, &FieldLink::dataChanged, this, nullptr); }

    // Shows the field's value in the control.
    virtual void load() = 0;

    FieldLink* m_link;
};

template <class Widget> class DataAwareEditor : public DataAwareControl<Widget> {
public:
    // True while typed text waits to be written.
    bool isDirty() const { return m_dirty; }
    // Writes waiting text through the field; false when it was refused.
    virtual bool updateRecord() = 0;
    // Shows the field's value again, dropping typed text.
    void reset() { this->load(); }

protected:
    DataAwareEditor(QWidget* parent, DataAwareKind kind) : DataAwareControl<Widget>(parent, kind) {
        this->m_link->setPendingWriter([this] { return updateRecord(); });
    }
    ~DataAwareEditor() override { this->m_link->setPendingWriter({}); }

    // The user began to type: the dataset goes into edit state and the text waits to be written.
    // Starting the edit may show the field anew (an empty dataset inserts a row); keepTyped puts
    // the typed text back. When the value cannot be changed the field is shown again.
    void startTyping(const std::function<void()>& keepTyped) {
        FieldLink* link = this->m_link;
        link->setQuiet(true);
        const bool editing = link->edit();
        link->setQuiet(false);
        if (!editing) {
            this->load();
            return;
        }
        m_loading = true;
        keepTyped();
        m_loading = false;
        m_dirty = true;
    }

    // Writes the text through the field; the control shows the field itself afterwards.
    bool writeQuietly(const QString& text) {
        FieldLink* link = this->m_link;
        link->setQuiet(true);
        const bool written = link->writeText(text);
        link->setQuiet(false);
        return written;
    }

    // After the focus has left: waiting text is written when the focus moved on to another control
    // of the window (a message box of our own takes it for a moment); a refused text brings the
    // focus back. True when the focus moved on and nothing was refused.
    bool writeOnFocusOut() {
        const QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != this->window() || this->isAncestorOf(now))
            return false;
        if (updateRecord())
            return true;
        QPointer<Widget> self(this);
        showRefusalLater(this, {}, [self] {
            if (self)
                self->setFocus();
        });
        return false;
    }

    // Esc with waiting text shows the field again (true: the key is taken); Enter, when it writes,
    // writes waiting text and goes on to the control.
    bool editKey(QKeyEvent* event, bool enterWrites) {
        if (event->key() == Qt::Key_Escape && m_dirty) {
            this->load();
            event->accept();
            return true;
        }
        if (enterWrites && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_dirty)
            updateRecord();
        return false;
    }

    bool m_dirty = false;
    bool m_loading = false;
};

} // namespace vak
