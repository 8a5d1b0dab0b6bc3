#pragma once
// The program's date field: a date picker shown as dd-MM-yyyy that also takes a date typed whole,
// with or without separators, wherever the cursor or the selection starts (see DateTyping). The typed
// date is taken when the year is typed whole or the typing ends (Enter, Tab, another key, a click);
// a date that does not exist is refused with a message and the field keeps its date.
#include <QDateEdit>

#include <memory>

namespace vak {

class DateTyping;

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    explicit DateEdit(const QDate& date, QWidget* parent = nullptr);
    ~DateEdit() override;

    QValidator::State validate(QString& input, int& position) const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool typingKey(const QKeyEvent& event) const;
    void showTyping();
    // Takes the typed date or refuses it; false when refused.
    bool finishTyping();
    void cancelTyping();

    std::unique_ptr<DateTyping> m_typing;
    bool m_finishing = false;
};

} // namespace vak
