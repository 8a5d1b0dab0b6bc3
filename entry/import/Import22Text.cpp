// The text side of the import reader: lines, fields and dates of a file, without the database.
#include "entry/import/Import22Reader.h"

#include "platform/settings/Windows1252.h"

#include <QDate>

namespace {

const QChar Quote = QLatin1Char('"');
// The longest number a date part may have (the year).
constexpr int DatePartDigits = 4;

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Blanks and control characters.
bool isTrimmed(QChar c) {
    // Covers space and all C0 control characters, DEL and U+FEFF, so a byte order mark at the
    // start of the file is stripped from the first line.
    return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.unicode() == 0xFEFF;
}

QString trimLine(const QString& line) {
    int start = 0;
    int end = int(line.size());
    while (start < end && isTrimmed(line.at(start)))
        ++start;
    while (end > start && isTrimmed(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

} // namespace

// Walks the text once, splitting on '-', '.' or '/' and skipping the file separator. It needs
// exactly three parts: day and month of 1 or 2 digits and a year of 4. "5.7.2021" gives 5 July
// 2021, and "05-07-21" is rejected. QDate itself gives an invalid date for a day that does not
// exist, such as 31.02.2020.
QDate TImport22Reader::ReadDate(const QString& text, QChar fileSeparator) {
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (const QChar c : text) {
        if (c == fileSeparator)
            continue;
        if (c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/')) {
            // A fourth part is refused at once, which also keeps part within 0 to 2 as the arrays
            // need.
            if (++part > 2)
                return {};
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // A part longer than a year is no date; stopping here keeps the number small.
            if (++digits[part] > DatePartDigits)
                return {};
            parts[part] = parts[part] * 10 + (c.unicode() - '0');
        } else {
            return {};
        }
    }
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return {};
    return QDate(parts[2], parts[1], parts[0]);
}

// Splits on CR, LF or CRLF, the pair counting as one break. The pass at i == size takes a last
// line with no break after it. "a\r\n\r\nb" gives "a" and "b", since lines empty after trimming
// are dropped.
QStringList TImport22Reader::LoadLines(const QByteArray& bytes) {
    const QString text = vak::decodeSettingsText(bytes);
    QStringList lines;
    int start = 0;
    const int size = int(text.size());
    for (int i = 0; i <= size; ++i) {
        if (i < size && !isLineEnd(text.at(i)))
            continue;
        const QString line = trimLine(text.mid(start, i - start));
        if (!line.isEmpty())
            lines << line;
        if (i + 1 < size && text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return lines;
}

// A double quote toggles quoting and is left out of the field, but spans are the raw positions,
// quotes included. Example with ',': for `,"A,B",12` the leading separator is skipped, giving
// "A,B" at (1,5) and "12" at (7,2).
QStringList TImport22Reader::SplitFields(const QString& line, QChar separator, QList<QPair<int, int>>* spans) {
    QStringList fields;
    QString field;
    bool quoted = false;
    int start = 0;
    const int size = int(line.size());
    int i = 0;
    if (size > 0 && line.at(0) == separator)
        start = i = 1;
    bool endedBySeparator = false;
    for (; i < size; ++i) {
        const QChar c = line.at(i);
        endedBySeparator = false;
        if (c == Quote) {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields << field;
            if (spans)
                spans->append({start, i - start});
            field.clear();
            start = i + 1;
            endedBySeparator = true;
        } else {
            field += c;
        }
    }
    // A trailing separator adds no empty field, so "a,b," gives two fields, while "a,,b" keeps its
    // empty middle field.
    if (!endedBySeparator && start < size) {
        fields << field;
        if (spans)
            spans->append({start, size - start});
    }
    return fields;
}
