#pragma once
// A date typed into a date field shown as dd-MM-yyyy, key by key: digits fill the section they are
// typed into (day, month or year) and move on to the next one once it is full; a separator ends a
// section early (a day or month of one digit), and one typed right after a full section only
// confirms that move. So "01-01-2024", "01012024" and "1.1.2024" all give the same date, from any
// section the typing starts in.
#include <QDate>
#include <QString>

namespace vak {

class DateTyping {
public:
    enum Section { Day = 0, Month = 1, Year = 2 };

    // Starts from the date shown (its sections keep their values until typed over) in `start`.
    DateTyping(const QDate& shown, Section start);

    // Whether the field treats the character as a separator between sections.
    static bool isSeparator(QChar c);
    // The section of the shown text "dd-MM-yyyy" a cursor position lies in.
    static Section sectionAt(int position);

    // A digit or a separator; anything else is ignored.
    void type(QChar c);
    // Takes the last digit typed into the current section back.
    void erase();

    // The year has all its four digits: the date is typed whole.
    bool complete() const { return m_complete; }
    // The text as the field shows it now.
    QString text() const;
    // Where the current section's text lies in text(), and whether nothing is typed into it yet.
    int sectionStart() const;
    int sectionLength() const;
    bool sectionUntouched() const { return m_buffer.isEmpty(); }

    // The date the sections give, or an invalid date when they give none (31-02, month 13, a
    // three-digit year). A year typed with one or two digits lies within 20 years ahead of
    // `thisYear` and 80 years back.
    QDate date(int thisYear) const;

private:
    QString sectionText(int section) const;
    bool sectionFull() const;
    void closeSection();

    QString m_parts[3]; // the shown text of each section
    QString m_buffer;   // digits typed into the current section
    int m_section = Day;
    bool m_moved = false; // the last digit filled its section and moved on
    bool m_complete = false;
};

} // namespace vak
