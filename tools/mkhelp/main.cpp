// vak-make-help <pages folder> <output folder> <program version>
// Makes the program's help from the pages in the source tree:
//   <output>/Help/          every page "<help context>.htm", the style sheet, and index.htm: the start
//                           page with a list of all pages under their groups
//   <output>/Vaktavle3.pdf  the manual: the start page and every page, in the order of the list
// A page names its title in <title> and its group in <meta name="gruppe" content="...">.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

namespace {

// One help page: context is the number in the file name (12 for "12.htm"), fileName the name as
// found, title and group come from the page's <title> and gruppe meta tag, and html is the whole
// file as read.
struct Page {
    int context = 0;
    QString fileName;
    QString title;
    QString group;
    QString html;
};

// The order of the groups in the list and the manual; other groups follow in name order.
const QStringList GroupOrder = {
    QStringLiteral("Programmet"),     QStringLiteral("Indtastning"),
    QStringLiteral("Opslag"),         QStringLiteral("Søgninger og rapporter"),
    QStringLiteral("Dataudveksling"), QStringLiteral("Import og eksport"),
    QStringLiteral("Punkttælling"),   QStringLiteral("Ynglepar og IBA"),
};

// Reads the whole file and decodes it as UTF-8; a file that cannot be opened stops the run with an
// exception.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return QString::fromUtf8(file.readAll());
}

// Replaces the file's content with the text as UTF-8, throwing when the file cannot be opened or
// the write reports an error.
void writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// Returns the first capture group of the first match, trimmed, or an empty string when nothing
// matches; matching ignores case and lets "." cross line breaks, so a tag may span lines.
QString firstMatch(const QString& pattern, const QString& text) {
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The greedy capture runs from the first opening body tag to the last </body>, so everything
// between them is kept.
QString bodyOf(const QString& html) {
    return firstMatch(QStringLiteral("<body[^>]*>(.*)</body>"), html);
}

// A known group ranks by its place in GroupOrder ("Opslag" gives 2); any other group gets 8, one
// past the last, so it sorts after all of them.
int groupRank(const QString& group) {
    const qsizetype i = GroupOrder.indexOf(group);
    return i < 0 ? int(GroupOrder.size()) : int(i);
}

QList<Page> readPages(const QDir& source) {
    QList<Page> pages;
    // Only names made of digits plus ".htm" count as pages, so index.htm and other names are
    // skipped here.
    const QRegularExpression pageName(QStringLiteral("^([0-9]+)\\.htm$"));
    for (const QString& name : source.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = pageName.match(name);
        if (!m.hasMatch())
            continue;
        Page page;
        page.context = m.captured(1).toInt();
        page.fileName = name;
        page.html = readText(source.filePath(name));
        page.title = firstMatch(QStringLiteral("<title>(.*?)</title>"), page.html);
        page.group = firstMatch(QStringLiteral("<meta\\s+name=\"gruppe\"\\s+content=\"([^\"]*)\""), page.html);
        // A page missing its title, its group or a non-empty body stops the whole run instead of
        // being left out.
        if (page.title.isEmpty() || page.group.isEmpty() || bodyOf(page.html).isEmpty())
            throw std::runtime_error(
                (source.filePath(name) + " needs a <title>, a <meta name=\"gruppe\" content=\"...\"> and a body")
                    .toStdString());
        pages.append(page);
    }
    // Order: group rank, then group name (which only separates unknown groups, all of rank 8),
    // then context number. For pages 12 in Opslag, 3 in Andet and 7 in Programmet the order is 7,
    // 12, 3. Being stable, the sort keeps the name order of files with equal numbers, such as
    // 07.htm and 7.htm.
    std::stable_sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) {
        const int ra = groupRank(a.group), rb = groupRank(b.group);
        if (ra != rb)
            return ra < rb;
        if (a.group != b.group)
            return a.group < b.group;
        return a.context < b.context;
    });
    return pages;
}

// The list of pages under their group headings; links to the pages when linked is set.
QString pageList(const QList<Page>& pages, bool linked) {
    QString html;
    QString group;
    for (const Page& page : pages) {
        // A heading and a new list start whenever the group changes; this gives one heading per
        // group only because readPages sorted each group together.
        if (page.group != group) {
            if (!group.isEmpty())
                html += QStringLiteral("</ul>\n");
            group = page.group;
            html += QStringLiteral("<h3>") + group.toHtmlEscaped() + QStringLiteral("</h3>\n<ul>\n");
        }
        // The title goes in unescaped, as it stood inside the page's <title>, while the group name
        // is escaped.
        html += linked ? QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(page.fileName, page.title)
                       : QStringLiteral("<li>%1</li>\n").arg(page.title);
    }
    // Closes the last list; with no pages the result is an empty string.
    if (!group.isEmpty())
        html += QStringLiteral("</ul>\n");
    return html;
}

// The comment in index.htm that is replaced by the list of pages.
const QString ListMarker = QStringLiteral("<!-- SIDER -->");
// The link back to the start page, put at the top of every page in the help folder.
const QString NavLine = QStringLiteral("<p class=\"nav\"><a href=\"index.htm\">Indhold</a></p>");

void writeHelpFolder(const QDir& source, const QList<Page>& pages, const QString& startPage, const QDir& help) {
    const QRegularExpression bodyTag(QStringLiteral("(<body[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    for (const Page& page : pages) {
        QString html = page.html;
        // Inserts the nav line right after each opening body tag, keeping the tag itself through
        // the capture.
        html.replace(bodyTag, QStringLiteral("\\1\n") + NavLine);
        writeText(help.filePath(page.fileName), html);
    }
    QString index = startPage;
    index.replace(ListMarker, pageList(pages, true));
    writeText(help.filePath(QStringLiteral("index.htm")), index);
    // Each style sheet in the pages folder is copied under its own name.
    for (const QString& name : source.entryList({QStringLiteral("*.css")}, QDir::Files))
        writeText(help.filePath(name), readText(source.filePath(name)));
}

void writeManual(const QDir& source, const QList<Page>& pages, const QString& startPage, const QString& version,
                 const QString& pdf) {
    // The manual opens with a title page carrying the escaped version, then the start page with an
    // unlinked list, then each page's body, every part on a new page.
    QString html = QStringLiteral("<h1 class=\"forside\">Vaktavlen 3</h1><p class=\"forside\">Manual</p>"
                                  "<p class=\"forside\">Version %1</p>")
                       .arg(version.toHtmlEscaped());
    QString start = bodyOf(startPage);
    start.replace(ListMarker, pageList(pages, false));
    html += QStringLiteral("<div style=\"page-break-before: always\">") + start + QStringLiteral("</div>");
    for (const Page& page : pages)
        html +=
            QStringLiteral("<div style=\"page-break-before: always\">") + bodyOf(page.html) + QStringLiteral("</div>");

    QTextDocument document;
    QString css;
    for (const QString& name : source.entryList({QStringLiteral("*.css")}, QDir::Files))
        css += readText(source.filePath(name));
    // The style sheet is set before setHtml because QTextDocument applies its default style sheet
    // while it parses the HTML.
    document.setDefaultStyleSheet(css);
    document.setHtml(html);
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Vaktavlen 3 - Manual"));

    QPdfWriter writer(pdf);
    writer.setTitle(QStringLiteral("Vaktavlen 3 - Manual"));
    writer.setCreator(QStringLiteral("Vaktavlen 3"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    // Lays the document out on A4 pages with 18 mm margins and writes them to the PDF.
    document.print(&writer);
}

} // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform lets QGuiApplication, which the text layout and PDF writer need,
    // start without a display; a platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // Three arguments after the program's path; a wrong count exits with 2, any error later with
    // 1.
    if (args.size() != 4) {
        err << "usage: vak-make-help <pages folder> <output folder> <program version>\n";
        return 2;
    }
    try {
        const QDir source(args[1]);
        const QList<Page> pages = readPages(source);
        const QString startPage = readText(source.filePath(QStringLiteral("index.htm")));
        if (!startPage.contains(ListMarker))
            throw std::runtime_error("index.htm needs the marker <!-- SIDER --> where the list of pages goes");

        QDir output(args[2]);
        // The old Help folder is removed first so pages deleted from the source do not linger;
        // mkpath also creates the output folder when missing.
        QDir(output.filePath(QStringLiteral("Help"))).removeRecursively();
        if (!output.mkpath(QStringLiteral("Help")))
            throw std::runtime_error(("cannot make " + output.filePath(QStringLiteral("Help"))).toStdString());
        writeHelpFolder(source, pages, startPage, QDir(output.filePath(QStringLiteral("Help"))));
        const QString pdf = output.filePath(QStringLiteral("Vaktavle3.pdf"));
        // The manual goes to a .part file that replaces Vaktavle3.pdf only once complete; the old
        // PDF is removed first because QFile::rename does not overwrite an existing file.
        const QString partial = pdf + QStringLiteral(".part");
        writeManual(source, pages, startPage, args[3], partial);
        QFile::remove(pdf);
        if (!QFile::rename(partial, pdf))
            throw std::runtime_error(("cannot write " + pdf).toStdString());
    } catch (const std::exception& e) {
        err << "vak-make-help: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
