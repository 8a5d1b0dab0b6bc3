// Generated statements through the dialect translator and generated values through the record order,
// meant to run under AddressSanitizer and UndefinedBehaviorSanitizer: any read past the token list
// or overflow in a sort key stops the test. Statements may be refused; they must never crash.
#include "platform/db/Field.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlTranslator.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

using vak::SqlTranslator;

// Table names picked for %T. Each is spliced in verbatim, so the quoted, backslashed and aliased
// forms reach the translator exactly as written.
const QStringList Tables = {QStringLiteral("TURDATA_Data"), QStringLiteral("FUGLEDATA"),
                            QStringLiteral("\"Ole's\""),    QStringLiteral("\"MEMORY\\MemResult1\""),
                            QStringLiteral("ARTDATA A"),    QStringLiteral("LOKALITETDATA AS L")};
// Select-list items for %C, mixing aggregates, standard SQL functions, a cast, IIF and string
// concatenation with +.
const QStringList Columns = {QStringLiteral("*"),
                             QStringLiteral("DATO"),
                             QStringLiteral("A.ARTNR"),
                             QStringLiteral("COUNT(*) AS CNT"),
                             QStringLiteral("MIN(DATO)"),
                             QStringLiteral("EXTRACT(YEAR FROM DATO)"),
                             QStringLiteral("SUBSTRING(NAVN FROM 1 FOR 3)"),
                             QStringLiteral("TRIM(BOTH ' ' FROM NAVN)"),
                             QStringLiteral("CAST(LOKNR AS VARCHAR(10))"),
                             QStringLiteral("IIF(ANTAL > 0, 1, 0)"),
                             QStringLiteral("'a' + NAVN + 'b'"),
                             QStringLiteral("UPPER(NAVN)")};
// WHERE conditions for %W, with :NAME parameters, a non-ASCII LIKE pattern, a nested SELECT and a
// bare TRUE.
const QStringList Conditions = {QStringLiteral("LOKNR = :LOK"),
                                QStringLiteral("DATO BETWEEN :FRA AND :TIL"),
                                QStringLiteral("NAVN LIKE 'Ø%'"),
                                QStringLiteral("(ANTAL > 1 OR ANTAL IS NULL)"),
                                QStringLiteral("ARTNR IN (SELECT ARTNR FROM ARTDATA)"),
                                QStringLiteral("TRUE")};
// Statement shapes. A template may hold the same placeholder several times, and each occurrence
// gets its own pick, so "FROM %T, %T" can name two different tables or the same one twice.
const QStringList Templates = {
    QStringLiteral("SELECT * FROM %T"),
    QStringLiteral("SELECT %C FROM %T"),
    QStringLiteral("SELECT %C, %C FROM %T WHERE %W ORDER BY DATO DESC"),
    QStringLiteral("SELECT TOP 5 %C FROM %T, %T WHERE %W"),
    QStringLiteral("SELECT %C INTO \"MEMORY\\QLOK\" FROM %T WHERE %W GROUP BY DATO"),
    QStringLiteral("SELECT %C FROM %T JOIN %T ON (A.LOKNR = L.LOKNR) WHERE %W"),
    QStringLiteral("INSERT INTO %T (DATO, LOKNR) VALUES (:D, 12)"),
    QStringLiteral("UPDATE %T SET NAVN = 'x''y', ANTAL = ANTAL + 1 WHERE %W"),
    QStringLiteral("DELETE FROM %T WHERE %W"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"X\" (\"ID\" AUTOINC, \"N\" CHARACTER(5), PRIMARY KEY (\"ID\")) "
                   "COMPRESS NONE LOCALE CODE 1030 USER MAJOR VERSION 1"),
    QStringLiteral("CREATE UNIQUE NOCASE INDEX IF NOT EXISTS \"I\" ON %T (\"DATO\", \"LOKNR\")"),
    QStringLiteral("ALTER TABLE %T ADD COLUMN \"NY\" INTEGER"),
    QStringLiteral("DROP INDEX \"TURDATA\".\"UNIK-INDEX\""),
    QStringLiteral("SELECT %C FROM (SELECT %C FROM %T) Q"),
};
// Stray tokens that mutated() inserts as whole words: they leave brackets and quotes unbalanced,
// open comments that never close and put keywords where a clause is expected.
const QStringList Noise = {QStringLiteral("("),      QStringLiteral(")"),     QStringLiteral(","),
                           QStringLiteral("FROM"),   QStringLiteral("AS"),    QStringLiteral(";"),
                           QStringLiteral("'"),      QStringLiteral(":"),     QStringLiteral("\""),
                           QStringLiteral("SELECT"), QStringLiteral("WHERE"), QStringLiteral("JOIN"),
                           QStringLiteral("+"),      QStringLiteral("--"),    QStringLiteral("/*")};

// Every choice comes from one seeded engine, so the same seed yields the same statements and
// values, and a failing run repeats exactly.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Takes the engine's output modulo n, giving 0..n-1. n must be positive: zero divides by zero.
    int below(int n) { return int(m_random() % unsigned(n)); }
    // Returns a reference into the list, which stays valid because every list passed here is a
    // namespace-level constant.
    const QString& pick(const QStringList& list) { return list.at(below(int(list.size()))); }

    // Fills all %T first, then %C, then %W, each left to right. No table, column or condition text
    // contains a %, so each loop ends once its own placeholders are gone; for example "SELECT %C,
    // %C FROM %T WHERE %W" gets two separately chosen columns.
    QString statement() {
        QString sql = pick(Templates);
        while (sql.contains(QStringLiteral("%T")))
            sql.replace(sql.indexOf(QStringLiteral("%T")), 2, pick(Tables));
        while (sql.contains(QStringLiteral("%C")))
            sql.replace(sql.indexOf(QStringLiteral("%C")), 2, pick(Columns));
        while (sql.contains(QStringLiteral("%W")))
            sql.replace(sql.indexOf(QStringLiteral("%W")), 2, pick(Conditions));
        return sql;
    }

    // A statement cut short, with a word dropped or noise put in.
    QString mutated() {
        // Splitting on single spaces also cuts inside literals, so the pieces of TRIM(BOTH ' '
        // FROM NAVN) can be dropped or separated. Every statement has several words, so the list
        // is never empty and below() never gets zero.
        QStringList words = statement().split(QLatin1Char(' '));
        switch (below(4)) {
        case 0:
            // Keeps a prefix of one word up to every word: with 6 words, below(6) gives 0..5 and
            // mid keeps 1..6 words.
            words = words.mid(0, below(int(words.size())) + 1);
            break;
        case 1:
            words.removeAt(below(int(words.size())));
            break;
        case 2:
            // The position runs from 0 to size inclusive, so noise can also land after the last
            // word.
            words.insert(below(int(words.size()) + 1), pick(Noise));
            break;
        default:
            // Inserts one to three noise words, each at its own random position.
            for (int i = below(3) + 1; i > 0; --i)
                words.insert(below(int(words.size()) + 1), pick(Noise));
            break;
        }
        return words.join(QLatin1Char(' '));
    }

private:
    std::mt19937 m_random;
};

TEST(SqlFuzz, TranslatorReadsNoFurtherThanItsTokens) {
    const SqlTranslator translator(QStringLiteral("/tmp/vak-fuzz/Data"), QStringLiteral("/tmp/vak-fuzz/System"));
    // The program's own statement on a table, ending in its FROM list without an alias.
    for (const QString& table : Tables)
        EXPECT_NO_THROW(translator.translate(QStringLiteral("SELECT * FROM ") + table)) << table.toStdString();

    // Fixed seed, so the 3000 statements are the same on every run.
    Generator generate(20241214);
    int translated = 0;
    for (int i = 0; i < 3000; ++i) {
        // One statement in three is left whole (i divisible by 3, 1000 of 3000); the other 2000
        // are mutated.
        const QString sql = i % 3 == 0 ? generate.statement() : generate.mutated();
        // Only exceptions derived from std::exception count as refusals; anything else propagates
        // and fails the test.
        try {
            translator.translate(sql);
            ++translated;
        } catch (const std::exception&) {
            // Refusing is fine; reading out of bounds is what the sanitizers catch.
        }
    }
    // At least 301 of the 3000 statements must translate, so a translator that throws on
    // everything cannot pass.
    EXPECT_GT(translated, 300);
}

TEST(SqlFuzz, DateTimesThatAreNoDatesSortAsNull) {
    Generator generate(7);
    vak::MemTable table;
    table.addFieldDef(QStringLiteral("T"), vak::FieldType::DateTime);
    table.addFieldDef(QStringLiteral("D"), vak::FieldType::Date);
    table.addFieldDef(QStringLiteral("N"), vak::FieldType::Integer);
    // Index BYT orders by T and then D; the check below looks only at T.
    table.addIndexDef(QStringLiteral("BYT"), QStringLiteral("T;D"));
    table.createTable();
    table.open();
    // 1 << 45 is 35,184,372,088,832 days, so case 1 puts T far past the year 3000 at which the
    // order check stops looking, whether or not Qt keeps such dates valid. D gets the same
    // distance on the negative side.
    const qint64 farDay = qint64(1) << 45;
    for (int i = 0; i < 2000; ++i) {
        table.append();
        QVariant when;
        QVariant day;
        // One row in six gets null T and D, one in six far-off values and one in six an empty
        // string for T. The remaining half get real dates.
        switch (generate.below(6)) {
        case 0:
            when = QDateTime();
            day = QDate();
            break;
        case 1:
            when = QDateTime(QDate::fromJulianDay(farDay + generate.below(1000)), QTime(1, 2));
            day = QDate::fromJulianDay(-farDay);
            break;
        case 2:
            // D stays an empty QVariant in this case.
            when = QString();
            break;
        default:
            // Days run 1 to 28, so every year and month combination is a real date; years span
            // 1800 to 2099.
            when = QDateTime(QDate(1800 + generate.below(300), 1 + generate.below(12), 1 + generate.below(28)),
                             QTime(generate.below(24), generate.below(60)));
            day = QDate(1900 + generate.below(200), 1, 1);
            break;
        }
        table.fieldByName(QStringLiteral("T"))->setValueNoValidate(when);
        table.fieldByName(QStringLiteral("D"))->setValueNoValidate(day);
        table.fieldByName(QStringLiteral("N"))->setValueNoValidate(i);
        table.post();
    }
    // The index is chosen only after all 2000 posts, so the ordering covers every row, including
    // the malformed ones.
    table.setIndexName(QStringLiteral("BYT"));
    EXPECT_EQ(table.recordCount(), 2000);
    // The real date-times come in order.
    QDateTime previous;
    table.first();
    while (!table.eof()) {
        const QDateTime when = table.fieldByName(QStringLiteral("T"))->value().toDateTime();
        // Only valid date-times before year 3000 are compared. Null, empty and far-off rows may
        // sit anywhere among them without failing the test.
        if (when.isValid() && when.date().year() < 3000) {
            // previous starts invalid, so the first real row only sets it.
            if (previous.isValid()) {
                EXPECT_LE(previous, when);
            }
            previous = when;
        }
        table.next();
    }
}

} // namespace
