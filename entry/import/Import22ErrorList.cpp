/*
 * Keeps each entry as plain data and renders it as HTML. Adding an entry appends one paragraph,
 * while a correction or a clear rebuilds the whole view from the entries. Clicking an
 * unknown-locality link emits localityClicked with the entry's record id. PlainText gives the list
 * with the corrections applied.
 */
#include "entry/import/Import22ErrorList.h"

#include <QScrollBar>
#include <QUrl>

namespace {

const QString LinkScheme = QStringLiteral("recid");

QString html(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

TImport22ErrorList::TImport22ErrorList(QWidget* parent) : QTextBrowser(parent) {
    // Clicks are handled only through anchorClicked; with link opening on, the browser would try
    // to open the "recid:" address as a document.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setLineWrapMode(QTextEdit::NoWrap);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A link reads "recid:<id>", so its path is the id; "recid:42" emits 42.
        if (url.scheme() == LinkScheme)
            emit localityClicked(url.path().toLongLong());
    });
}

void TImport22ErrorList::Clear() {
    m_entries.clear();
    render();
}

void TImport22ErrorList::AddText(const QString& text) {
    // A record id of 0 marks a plain text, and start -1 means there is no number to replace.
    m_entries.append({text, 0, -1, 0, {}});
    append(entryHtml(m_entries.last()));
}

void TImport22ErrorList::AddUnknownLocality(qint64 recId, const QString& line, int numberStart, int numberLength) {
    m_entries.append({line, recId, numberStart, numberLength, {}});
    append(entryHtml(m_entries.last()));
}

void TImport22ErrorList::SetCorrected(qint64 recId, const QString& number) {
    // Every entry with this record id gets the number, and the whole list is rebuilt so each such
    // link turns into green text.
    for (Entry& entry : m_entries)
        if (entry.recId == recId)
            entry.corrected = number;
    render();
}

QList<qint64> TImport22ErrorList::OpenLinks() const {
    QList<qint64> links;
    for (const Entry& entry : m_entries)
        if (entry.recId != 0 && entry.corrected.isEmpty())
            links << entry.recId;
    return links;
}

QString TImport22ErrorList::entryText(const Entry& entry) {
    // A plain text or an uncorrected line is returned as read; otherwise the number's span is
    // replaced, e.g. "Lok 17 x" with start 4, length 2 and correction "205" gives "Lok 205 x".
    if (entry.corrected.isEmpty() || entry.start < 0)
        return entry.text;
    return entry.text.left(entry.start) + entry.corrected + entry.text.mid(entry.start + entry.length);
}

QString TImport22ErrorList::PlainText() const {
    QStringList lines;
    for (const Entry& entry : m_entries)
        lines << entryText(entry);
    return lines.join(QLatin1Char('\n'));
}

QString TImport22ErrorList::entryHtml(const Entry& entry) {
    QString line;
    if (entry.recId == 0) {
        line = html(entry.text);
    } else {
        // A negative start places an empty number at the front of the line, so the "?" link stands
        // before the text.
        const int start = entry.start < 0 ? 0 : entry.start;
        const int length = entry.start < 0 ? 0 : entry.length;
        // A line without a number (an empty or missing field) gets a "?" to click.
        QString number = entry.text.mid(start, length);
        if (number.trimmed().isEmpty())
            number = QStringLiteral("?");
        const QString shown =
            entry.corrected.isEmpty()
                ? QStringLiteral("<a href=\"%1:%2\" style=\"color:#0000ff; background-color:#ffffff\">%3</a>")
                      .arg(LinkScheme)
                      .arg(entry.recId)
                      .arg(html(number))
                : QStringLiteral("<span style=\"color:#008000\"><b>%1</b></span>").arg(html(entry.corrected));
        line = html(entry.text.left(start)) + shown + html(entry.text.mid(start + length));
    }
    // white-space:pre keeps the line's own spacing, and a zero margin keeps entries from being
    // spaced apart.
    return QStringLiteral("<p style=\"white-space:pre; margin:0\">") + line + QStringLiteral("</p>");
}

void TImport22ErrorList::render() {
    // clear() resets the scroll position, so it is saved first and put back after the rebuild.
    const int scrolled = verticalScrollBar()->value();
    clear();
    for (const Entry& entry : m_entries)
        append(entryHtml(entry));
    verticalScrollBar()->setValue(scrolled);
}
