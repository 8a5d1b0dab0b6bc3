// Danish case-insensitive order and case mapping, directly and inside SQLite.
#include "platform/db/DanishCollation.h"
#include "platform/db/Database.h"
#include "tests/platform/db/EngineFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vak;

TEST(EngineCollation, OrdersTheDanishAlphabet) {
    struct Pair {
        const char* before;
        const char* after;
    } pairs[] = {
        {"zebra", "Æble"}, // æ, ø, å come after z
        {"Æble", "ø"},
        {"Øster", "Åbenrå"},
        {"Aalborg", "Abildskov"}, // aa stays two letters
        {"Aarhus", "Århus"},
        {"Ab", "ab "},       // a prefix first
        {"Äb", "Æc"},        // ä sorts with æ
        {"Æb", "Äb"},        // ... after the plain letter
        {"über", "Zander"},  // ü sorts as y
        {"Ørsted", "Östra"}, // ö sorts with ø, after it
        {"école", "Elling"}, // é sorts with e, accents only break ties
        {"10", "2"},         // text, not numbers
        {"Zz", "æ"},
        {"\xef\xbf\xbd", "\xf0\x9f\x98\x80"}, // beyond the 16-bit plane, after it
    };
    // Each pair is checked in both directions, as QString and again as the raw UTF-8 bytes.
    for (const Pair& p : pairs) {
        const QString a = QString::fromUtf8(p.before);
        const QString b = QString::fromUtf8(p.after);
        EXPECT_LT(DanishCollation::compare(a, b), 0) << p.before << " < " << p.after;
        EXPECT_GT(DanishCollation::compare(b, a), 0) << p.after << " > " << p.before;
        // The stored form (UTF-8, as SQLite hands it over) orders the same.
        const int na = int(strlen(p.before)), nb = int(strlen(p.after));
        EXPECT_LT(DanishCollation::compareUtf8(p.before, na, p.after, nb), 0) << p.before << " < " << p.after;
        EXPECT_GT(DanishCollation::compareUtf8(p.after, nb, p.before, na), 0) << p.after << " > " << p.before;
    }
    // Strings that differ only in letter case compare equal, including the Danish letters, and two
    // empty strings are equal.
    const char* equal[][2] = {{"ærø", "ÆRØ"}, {"Åbenrå", "åBENRÅ"}, {"Skagen", "SKAGEN"}, {"", ""}};
    for (const auto& e : equal)
        EXPECT_EQ(DanishCollation::compare(QString::fromUtf8(e[0]), QString::fromUtf8(e[1])), 0) << e[0];
    // Aa is not folded into Å, which matches the Aalborg before Abildskov pair above.
    EXPECT_NE(DanishCollation::compare(QStringLiteral("Aa"), QStringLiteral("Å")), 0);
}

TEST(EngineCollation, MapsCaseOfDanishLetters) {
    // The case mapping also covers ä and ö, not only æ, ø and å.
    EXPECT_EQ(DanishCollation::toUpper(QStringLiteral("æøå ärö abc")), QStringLiteral("ÆØÅ ÄRÖ ABC"));
    EXPECT_EQ(DanishCollation::toLower(QStringLiteral("ÆØÅ ABC")), QStringLiteral("æøå abc"));
}

TEST(EngineCollation, ServesIndexesAndQueries) {
    enginetest::Folders f;
    Database db;
    db.open(f.data, f.system);
    db.exec(QStringLiteral("CREATE TABLE L (NR INTEGER, NAVN VARCHAR(50))"));
    // A NOCASE unique index uses the Danish collation, so ÆRØ counts as a duplicate of the stored
    // Ærø.
    db.exec(QStringLiteral("CREATE UNIQUE NOCASE INDEX NAVN ON L (NAVN)"));
    const QStringList names = {QStringLiteral("Åbenrå"),  QStringLiteral("Ærø"),     QStringLiteral("amager"),
                               QStringLiteral("Zealand"), QStringLiteral("Øresund"), QStringLiteral("Aarhus")};
    for (int i = 0; i < names.size(); ++i)
        db.insertRow(QStringLiteral("L"), {{QStringLiteral("NR"), i}, {QStringLiteral("NAVN"), names[i]}});
    try {
        // NR is left out on purpose; the key violation comes from the NAVN index alone.
        db.insertRow(QStringLiteral("L"), {{QStringLiteral("NAVN"), QStringLiteral("ÆRØ")}});
        ADD_FAILURE() << "case-insensitive duplicate accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), KeyViolationCode);
    }
    // Aarhus sorts before amager because aa stays two letters and a comes before m. Æ, Ø and Å
    // follow Z, in that order.
    const QStringList expected = {QStringLiteral("Aarhus"), QStringLiteral("amager"),  QStringLiteral("Zealand"),
                                  QStringLiteral("Ærø"),    QStringLiteral("Øresund"), QStringLiteral("Åbenrå")};
    // readTable orders by the named index. NAVN is column 1 of each row, after NR.
    const ResultSet byTable = db.readTable(QStringLiteral("L"), QStringLiteral("NAVN"));
    QStringList got;
    for (const auto& row : byTable.rows)
        got << row[1].toString();
    EXPECT_EQ(got, expected);
    // NR = 1 is Ærø, so the SQL UPPER and LOWER functions also map the Danish letters.
    const ResultSet upper = db.query(QStringLiteral("SELECT UPPER(NAVN), LOWER(NAVN) FROM L WHERE NR = 1"));
    EXPECT_EQ(upper.rows[0][0], QVariant(QStringLiteral("ÆRØ")));
    EXPECT_EQ(upper.rows[0][1], QVariant(QStringLiteral("ærø")));
    // COLLATE DANISH is available in queries, and in descending order Å comes first.
    const ResultSet ordered = db.query(QStringLiteral("SELECT NAVN FROM L ORDER BY NAVN COLLATE DANISH DESC"));
    EXPECT_EQ(ordered.rows[0][0], QVariant(QStringLiteral("Åbenrå")));
}
