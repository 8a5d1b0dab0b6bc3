// Every help context number the program uses has a help page, and the built help and manual hold them.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Where a help context number is used.
struct Use {
    int context = 0;
    QString place; // "<file>:<line>"
};

// Returns an empty string when the file cannot be opened, so an unreadable source yields no uses
// and an unreadable page fails the length and title checks.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int lineAt(const QString& text, qsizetype offset) {
    return int(text.left(offset).count(QLatin1Char('\n'))) + 1;
}

// The arguments of the call whose "(" stands at open, split at top-level commas; string and character
// literals are skipped.
QStringList callArguments(const QString& text, qsizetype open) {
    // open must be the index of the call's own "(". Example: for f(a, g(b, c), "x,y") this returns
    // "a", "g(b, c)" and "\"x,y\"", each trimmed.
    QStringList args;
    QString current;
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype start = i;
            // A backslash skips the next character, so an escaped quote does not end the literal
            // early.
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == QLatin1Char('\\'))
                    ++i;
            // The literal is copied whole, quotes included, so a comma or bracket inside it never
            // splits or closes an argument.
            if (depth > 0)
                current += text.mid(start, i - start + 1);
            continue;
        }
        // Round, square and curly brackets share one depth counter, so a brace-initialised
        // argument stays one argument.
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            // The bracket that takes depth from 0 to 1 is the call's own parenthesis and is not
            // part of any argument.
            if (depth++ == 0)
                continue;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            // Returning to depth 0 closes the call and the last argument is added. An empty call
            // such as f() gives one empty string.
            if (--depth == 0) {
                args << current.trimmed();
                return args;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // If the text ends before the call closes, no arguments are returned.
    return {};
}

// Calls that take a help context, and the position of that argument.
const QList<QPair<QString, int>>& helpCalls() {
    // The number is the zero-based index of the argument holding the context: for MessageDlg it is
    // the fourth argument.
    static const QList<QPair<QString, int>> calls = {
        {QStringLiteral("SetHelpContext"), 1}, {QStringLiteral("ShowHelpTopic"), 0},
        {QStringLiteral("MessageDlg"), 3},     {QStringLiteral("messageDlg"), 3},
        {QStringLiteral("ConfirmYesNo"), 1},   {QStringLiteral("ConfirmYesNoCancel"), 1},
        {QStringLiteral("ShowMessageBox"), 2},
    };
    return calls;
}

// Help context numbers in the program's sources: literal arguments of the calls above and of
// setProperty("helpContext", n), and constants whose name speaks of a help context or topic.
QList<Use> helpContextUses(const QString& sourceDir, QStringList& wrongProperty) {
    QList<Use> uses;
    // Matches an identifier containing one of these spellings, then = or {, then digits, and
    // captures the digits. Example: "kEntryHelpTopic = 3001" captures 3001.
    const QRegularExpression constant(
        QStringLiteral("\\b\\w*(?:HelpContext|helpContext|HelpTopic|helpTopic)\\w*\\s*(?:=|\\{)\\s*([0-9]+)"));
    // Accepts any capitalisation of the H and the C, so misspelt properties are found as well as
    // the right one.
    const QRegularExpression property(QStringLiteral("setProperty\\(\\s*\"([Hh]elp[Cc]ontext)\""));
    // Anchored so that only a plain decimal literal counts; named constants and expressions passed
    // to the calls are ignored here.
    const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    // Only these source folders are scanned; a context used elsewhere is not seen.
    for (const char* folder : {"app", "core", "entry", "exchange", "surveys", "platform", "upgrader", "swap"}) {
        QDirIterator it(sourceDir + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = readText(path);
            // Places are reported relative to the source root, e.g. "app/Foo.cpp:42".
            const QString file = QDir(sourceDir).relativeFilePath(path);
            const auto add = [&](const QString& value, qsizetype offset) {
                // QString::toInt returns 0 on overflow, so a value too large for int is dropped
                // together with zero.
                if (number.match(value).hasMatch() && value.toInt() > 0)
                    uses.append({value.toInt(), file + QLatin1Char(':') + QString::number(lineAt(text, offset))});
            };
            for (auto m = constant.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                // The line reported is where the constant's name starts, not where its digits are.
                add(match.captured(1), match.capturedStart());
            }
            for (const auto& [name, position] : helpCalls()) {
                // The leading \b keeps a longer name ending in the call's name from matching, and
                // \s*\( keeps ConfirmYesNo from matching ConfirmYesNoCancel.
                const QRegularExpression call(QStringLiteral("\\b") + name + QStringLiteral("\\s*\\("));
                for (auto m = call.globalMatch(text); m.hasNext();) {
                    const auto match = m.next();
                    // capturedEnd() - 1 is the position of the "(" that ends the match.
                    const QStringList args = callArguments(text, match.capturedEnd() - 1);
                    // Calls with too few arguments, or whose parentheses never close, are skipped.
                    if (args.size() > position)
                        add(args[position], match.capturedStart());
                }
            }
            for (auto m = property.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                // The first "(" from the match start is setProperty's own parenthesis; the context
                // is its second argument.
                const QStringList args = callArguments(text, text.indexOf(QLatin1Char('('), match.capturedStart()));
                // Any spelling other than exactly "helpContext" is only recorded as wrong and
                // never counted as a use, e.g. setProperty("HelpContext", 3001).
                if (match.captured(1) != QLatin1String("helpContext"))
                    wrongProperty << file + QLatin1Char(':') + QString::number(lineAt(text, match.capturedStart()));
                else if (args.size() > 1)
                    add(args[1], match.capturedStart());
            }
        }
    }
    return uses;
}

QString pagesDir() {
    return vaktest::sourceDir() + QStringLiteral("/app/help");
}

QString howToAdd(int context) {
    return QStringLiteral("Add the page app/help/%1.htm: a Danish page about the window (what it is for, its "
                          "fields and buttons, its keys), with <title>, <meta name=\"gruppe\" content=\"...\"> "
                          "(one of the groups the other pages use, e.g. \"Punkttælling\" or \"Ynglepar og IBA\") "
                          "and a body; copy app/help/10001.htm as a pattern (groups: tools/mkhelp/main.cpp). The build "
                          "puts it into the "
                          "program's Help folder, its index page and the manual Vaktavle3.pdf.")
        .arg(context);
}

class HelpPagesTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the sources are scanned again before every
    // test.
    void SetUp() override { uses = helpContextUses(vaktest::sourceDir(), wrongProperty); }

    // Groups places by context number; repeated uses keep every place, and QMap keeps the contexts
    // in ascending order for the reports.
    QMap<int, QStringList> contexts() const {
        QMap<int, QStringList> byContext;
        for (const Use& use : uses)
            byContext[use.context] << use.place;
        return byContext;
    }

    QList<Use> uses;
    QStringList wrongProperty;
};

TEST_F(HelpPagesTest, FindsTheContextsOfTheWindows) {
    // The scan itself: the entry window's topic and the synchronisation question's context.
    const QMap<int, QStringList> byContext = contexts();
    EXPECT_TRUE(byContext.contains(3001));
    EXPECT_TRUE(byContext.contains(10001));
    EXPECT_TRUE(byContext.contains(15001));
    // At least 14 distinct context numbers must be found, so a scan that silently finds too little
    // fails.
    EXPECT_GE(byContext.size(), 14);
}

TEST_F(HelpPagesTest, EveryHelpContextInTheCodeHasAPage) {
    const QMap<int, QStringList> byContext = contexts();
    for (auto it = byContext.begin(); it != byContext.end(); ++it) {
        // A context's page is named after its number, e.g. 3001 needs app/help/3001.htm.
        const QString page = pagesDir() + QStringLiteral("/%1.htm").arg(it.key());
        EXPECT_TRUE(QFile::exists(page)) << "Help context " << it.key() << " is used in "
                                         << it.value().join(QStringLiteral(", ")).toStdString()
                                         << " but has no help page. " << howToAdd(it.key()).toStdString();
    }
}

TEST_F(HelpPagesTest, HelpContextIsSetThroughTheRoutineF1Reads) {
    EXPECT_TRUE(wrongProperty.isEmpty())
        << "F1 reads the widget property \"helpContext\"; these places set another spelling, so F1 finds no "
           "topic there: "
        << wrongProperty.join(QStringLiteral(", ")).toStdString()
        << ". Use SetHelpContext(this, <number>) from core/ContextHelp.h.";
}

TEST_F(HelpPagesTest, EveryPageBelongsToAContextAndHasTitleGroupAndText) {
    const QMap<int, QStringList> byContext = contexts();
    const QRegularExpression title(QStringLiteral("<title>([^<]+)</title>"));
    const QRegularExpression group(QStringLiteral("<meta\\s+name=\"gruppe\"\\s+content=\"([^\"]+)\""));
    const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    const QDir dir(pagesDir());
    // The wildcard takes every file whose name starts with a digit and ends in .htm.
    const QStringList pages = dir.entryList({QStringLiteral("[0-9]*.htm")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& name : pages) {
        // The number is the name up to the first dot. A name such as "1a.htm" gives 0, which no
        // use can hold, so it is reported.
        const int context = name.section(QLatin1Char('.'), 0, 0).toInt();
        EXPECT_TRUE(byContext.contains(context))
            << "app/help/" << name.toStdString() << " belongs to no help context used in the code "
            << "(a typing error in the file name, or a window that no longer exists)";
        const QString html = readText(dir.filePath(name));
        EXPECT_TRUE(title.match(html).hasMatch()) << name.toStdString() << " has no <title>";
        EXPECT_TRUE(group.match(html).hasMatch()) << name.toStdString() << " has no <meta name=\"gruppe\">";
        QString text = html;
        // Tags are removed before measuring, so only visible text counts towards the 400
        // characters after whitespace is collapsed.
        text.remove(tags);
        EXPECT_GT(text.simplified().size(), 400) << name.toStdString() << " says too little about its window";
        EXPECT_TRUE(html.contains(QStringLiteral("lang=\"da\""))) << name.toStdString() << " is not marked Danish";
    }
}

TEST_F(HelpPagesTest, BuiltHelpFolderAndManualHoldEveryPage) {
    // The built help folder and the manual sit in help beside the directory holding the test
    // binaries.
    const QString built = vaktest::binDir() + QStringLiteral("/../help");
    const QDir help(built + QStringLiteral("/Help"));
    ASSERT_TRUE(help.exists()) << "the build makes " << help.path().toStdString();
    const QString index = readText(help.filePath(QStringLiteral("index.htm")));
    ASSERT_FALSE(index.isEmpty());

    QProcess pdftotext;
    // The "-" output argument makes pdftotext write the text to standard output, which is read
    // below.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), built + QStringLiteral("/Vaktavle3.pdf"), QStringLiteral("-")});
    // waitForFinished returns false both when the run takes longer than 60 seconds and when
    // pdftotext cannot be started, so either case stops the test.
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    ASSERT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    // Collapsing whitespace undoes the column spacing of -layout, so a title spread over padded
    // text can still be found.
    const QString manual = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    EXPECT_TRUE(manual.contains(QStringLiteral("Vaktavlen 3")));

    const QRegularExpression title(QStringLiteral("<title>([^<]+)</title>"));
    for (const QString& name : QDir(pagesDir()).entryList({QStringLiteral("[0-9]*.htm")}, QDir::Files)) {
        EXPECT_TRUE(help.exists(name)) << name.toStdString();
        EXPECT_TRUE(index.contains(QStringLiteral("href=\"") + name + QLatin1Char('"')))
            << "index.htm does not link " << name.toStdString();
        // Titles are taken from the source pages and simplified the same way as the manual text
        // before searching.
        const QString pageTitle = title.match(readText(QDir(pagesDir()).filePath(name))).captured(1).simplified();
        EXPECT_TRUE(manual.contains(pageTitle)) << "the manual lacks \"" << pageTitle.toStdString() << '"';
        // Every page leads back to the start page.
        EXPECT_TRUE(readText(help.filePath(name)).contains(QStringLiteral("href=\"index.htm\""))) << name.toStdString();
    }
}

} // namespace
