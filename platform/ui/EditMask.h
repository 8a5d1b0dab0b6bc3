#pragma once
// An edit mask in the program's own syntax, translated for Qt line edits in this one place.
//
// The program's syntax: "0" digit required, "9" digit optional, "#" digit or sign optional,
// "L"/"l" letter required/optional, "A"/"a" letter or digit required/optional, "C"/"c" any
// character required/optional, "/" date separator ("-" here), ":" time separator, "_" a blank,
// ">" upper case, "<" lower case, "<>" case unchanged, "!" optional blanks lead, "\" takes the
// next character literally; ";" separates the mask, the save-literals flag ("0": typed characters
// only) and the blank character (default "_").
#include <QList>
#include <QString>

namespace vak {

class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& mask);

    bool isEmpty() const { return m_positions.isEmpty(); }
    QString source() const { return m_source; }
    // The mask for QLineEdit::setInputMask, with the blank character; empty for no mask.
    QString inputMask() const { return m_inputMask; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }
    bool leadingBlanks() const { return m_leadingBlanks; }

    // The value text of what a masked line edit shows (its displayText()): literals kept or left
    // out by the save flag, blanks as spaces, trimmed; empty when nothing was typed.
    QString valueText(const QString& displayText) const;
    // True when every required position of the shown text is filled (or nothing was typed).
    bool isComplete(const QString& displayText) const;

    static QString toInputMask(const QString& mask) { return EditMask(mask).inputMask(); }

private:
    struct Position {
        bool literal = false;
        bool required = false;
    };
    bool isTyped(const QString& displayText, int i) const;

    QString m_source;
    QString m_inputMask;
    QList<Position> m_positions;
    bool m_saveLiterals = true;
    bool m_leadingBlanks = false;
    QChar m_blank = QLatin1Char('_');
};

} // namespace vak
