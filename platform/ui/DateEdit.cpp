/*
 * A QDateEdit that takes over typing. A digit or separator starts a DateTyping at the section
 * under the cursor, and each further key goes to it. While typing lasts, validate answers
 * Intermediate so the picker does not judge the partial text. finishTyping runs when the year is
 * complete, on any other key, on focus out or on a click. It either sets the typed date or shows a
 * refusal that brings the focus back to the day section. m_finishing marks finishTyping's own
 * setDate, so the dateChanged handler does not treat it as a date set from outside.
 */
#include "platform/ui/DateEdit.h"

#include "platform/ui/DateTyping.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RefusalNotice.h"
#include "platform/util/DateText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace vak {

DateEdit::DateEdit(QWidget* parent) : DateEdit(QDate(2000, 1, 1), parent) {}

DateEdit::DateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {
    setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // A date set from outside ends any typing.
    connect(this, &QDateTimeEdit::dateChanged, this, [this] {
        if (!m_finishing)
            m_typing.reset();
    });
}

DateEdit::~DateEdit() = default;

QValidator::State DateEdit::validate(QString& input, int& position) const {
    // The typed text is judged as a whole once the typing ends.
    if (m_typing)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, position);
}

bool DateEdit::typingKey(const QKeyEvent& event) const {
    // Shortcuts with Control, Alt or Meta are left to the picker and the window.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    // Exactly one character, a digit or a DateTyping separator: "5" or "." counts, while "a" or a
    // bare Shift (empty text) does not.
    return text.size() == 1 &&
           ((text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) || DateTyping::isSeparator(text[0]));
}

bool DateEdit::event(QEvent* event) {
    // Esc takes the typing back before a window's Esc action sees it.
    if (event->type() == QEvent::ShortcutOverride && m_typing &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QDateEdit::event(event);
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    // A read-only field never starts typing.
    if (isReadOnly()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    if (typingKey(*event)) {
        if (!m_typing) {
            const QLineEdit* edit = lineEdit();
            const bool all = edit->hasSelectedText() && edit->selectedText() == edit->text();
            // Typing starts in the day section when the whole text is selected, at the selection
            // start when part is selected, and otherwise at the cursor; a cursor at 4 in
            // "dd-MM-yyyy" gives sectionAt(4) = Month.
            const int at = all ? 0 : edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            m_typing = std::make_unique<DateTyping>(date(), DateTyping::sectionAt(at));
        }
        m_typing->type(event->text().front());
        showTyping();
        // A year typed whole is taken at once, without waiting for another key.
        if (m_typing->complete())
            finishTyping();
        event->accept();
        return;
    }
    if (m_typing) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            // Backspace takes back only digits in the current section's buffer; it never moves to
            // an earlier section.
            m_typing->erase();
            showTyping();
            event->accept();
            return;
        case Qt::Key_Escape:
            cancelTyping();
            event->accept();
            return;
        // Any other key (Tab, Enter, arrows) first finishes the typing; if the date is taken, the
        // key then reaches QDateEdit with the new date.
        default:
            // A refused date keeps the key from acting on the old one.
            if (!finishTyping()) {
                event->accept();
                return;
            }
        }
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
    if (m_typing)
        finishTyping();
    QDateEdit::focusOutEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent* event) {
    // A click first finishes the typing; when the date is refused, the click is swallowed.
    if (m_typing && !finishTyping())
        return;
    QDateEdit::mousePressEvent(event);
}

void DateEdit::showTyping() {
    QLineEdit* edit = lineEdit();
    // The picker's own handling of text and cursor changes would judge the unfinished date.
    const QSignalBlocker quiet(edit);
    // For example, with 15-03-2024 shown, typing "1" in the day section shows "1-03-2024" with the
    // cursor at 1.
    edit->setText(m_typing->text());
    // The section the next digit goes into: selected while it is untouched, else the cursor after its digits.
    if (m_typing->sectionUntouched())
        edit->setSelection(m_typing->sectionStart(), m_typing->sectionLength());
    else
        edit->setCursorPosition(m_typing->sectionStart() + m_typing->sectionLength());
}

bool DateEdit::finishTyping() {
    // m_typing is emptied before the text and date are set, so validate judges them normally
    // again.
    const std::unique_ptr<DateTyping> typing = std::move(m_typing);
    // The current year resolves a year typed with one or two digits.
    const QDate typed = typing->date(Prompts::instance().now().date().year());
    m_finishing = true;
    // The line edit shows the old date first; setDate replaces it only when the typed date is
    // accepted.
    lineEdit()->setText(dayMonthYearText(date()));
    QString refusal;
    if (!typed.isValid())
        refusal = QStringLiteral("%1 er ikke en gyldig dato. Skriv datoen som dd-mm-åååå.").arg(typing->text());
    else if (typed < minimumDate() || typed > maximumDate())
        refusal = QStringLiteral("Datoen skal ligge mellem %1 og %2.")
                      .arg(dayMonthYearText(minimumDate()), dayMonthYearText(maximumDate()));
    else
        setDate(typed);
    m_finishing = false;
    if (refusal.isEmpty())
        return true;
    // The refusal is shown later; its callback brings the focus back with the day section
    // selected.
    showRefusalLater(this, refusal, [this] {
        setFocus();
        setSelectedSection(QDateTimeEdit::DaySection);
    });
    return false;
}

void DateEdit::cancelTyping() {
    // Drops the typed text and shows the current date again, with the day selected.
    m_typing.reset();
    lineEdit()->setText(dayMonthYearText(date()));
    setSelectedSection(QDateTimeEdit::DaySection);
}

} // namespace vak
