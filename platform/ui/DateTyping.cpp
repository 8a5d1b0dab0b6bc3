/*
 * Keeps the text of the three sections, taken from the shown date, plus a buffer for the section
 * being typed. type appends digits and closes the section once sectionFull says it is full, while
 * a separator closes it early. text and the section positions show the buffer in place of the
 * current section's old part. date() parses the sections, widening a short year around thisYear.
 */
#include "platform/ui/DateTyping.h"

namespace vak {

namespace {

const QChar Separator = QLatin1Char('-');

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

DateTyping::DateTyping(const QDate& shown, Section start) : m_section(start) {
    // An invalid shown date falls back to 01-01-2000, so every part has text.
    const QDate date = shown.isValid() ? shown : QDate(2000, 1, 1);
    m_parts[Day] = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    m_parts[Month] = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    m_parts[Year] = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

bool DateTyping::isSeparator(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char(' ');
}

DateTyping::Section DateTyping::sectionAt(int position) {
    if (position <= 2)
        return Day;
    return position <= 5 ? Month : Year;
}

void DateTyping::type(QChar c) {
    if (isDigit(c)) {
        // A digit after the whole date starts the year again.
        if (m_complete) {
            m_complete = false;
            m_buffer.clear();
        }
        m_moved = false;
        m_buffer += c;
        if (sectionFull())
            closeSection();
        return;
    }
    if (!isSeparator(c))
        return;
    // A separator typed right after an automatic move is swallowed, so in "01.01.2024" the first
    // "." does not skip the month.
    if (m_moved) {
        m_moved = false;
        return;
    }
    // In the year, a separator only stores the buffer; there is no section after Year.
    if (m_section == Year) {
        if (!m_buffer.isEmpty())
            m_parts[Year] = m_buffer;
        return;
    }
    if (!m_buffer.isEmpty())
        m_parts[m_section] = m_buffer.rightJustified(2, QLatin1Char('0'));
    m_buffer.clear();
    ++m_section;
}

void DateTyping::erase() {
    m_buffer.chop(1);
    m_moved = false;
}

bool DateTyping::sectionFull() const {
    // The buffer is never empty here, since type has just appended a digit.
    const QChar first = m_buffer.front();
    switch (m_section) {
    case Day:
        // A day is full at two digits or when its first digit is 4 to 9, so "5" closes as "05";
        // for a month, the first digit must be 2 to 9.
        return m_buffer.size() == 2 || first > QLatin1Char('3');
    case Month:
        return m_buffer.size() == 2 || first > QLatin1Char('1');
    default:
        return m_buffer.size() == 4;
    }
}

void DateTyping::closeSection() {
    if (m_section == Year) {
        m_parts[Year] = m_buffer;
        m_buffer.clear();
        m_complete = true;
        return;
    }
    m_parts[m_section] = m_buffer.rightJustified(2, QLatin1Char('0'));
    m_buffer.clear();
    ++m_section;
    m_moved = true;
}

QString DateTyping::sectionText(int section) const {
    return section == m_section && !m_buffer.isEmpty() ? m_buffer : m_parts[section];
}

QString DateTyping::text() const {
    return sectionText(Day) + Separator + sectionText(Month) + Separator + sectionText(Year);
}

int DateTyping::sectionStart() const {
    int start = 0;
    for (int section = Day; section < m_section; ++section)
        start += int(sectionText(section).size()) + 1;
    return start;
}

int DateTyping::sectionLength() const {
    return int(sectionText(m_section).size());
}

QDate DateTyping::date(int thisYear) const {
    const QString yearText = sectionText(Year);
    int year = yearText.toInt();
    if (yearText.size() == 3)
        return {};
    if (yearText.size() <= 2) {
        // With thisYear 2024, "30" becomes 2030, which is within 2044 and stays; "50" becomes
        // 2050, which is past 2044 and turns into 1950.
        year += thisYear - thisYear % 100;
        if (year > thisYear + 20)
            year -= 100;
    }
    // QDate gives an invalid date for combinations such as 31-02 or month 13.
    return QDate(year, sectionText(Month).toInt(), sectionText(Day).toInt());
}

} // namespace vak
