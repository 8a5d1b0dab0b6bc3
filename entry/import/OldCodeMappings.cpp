/*
 * Translates values from old files into current codes: times, behaviour codes, species numbers,
 * observer initials and note texts for the old code columns. The species lookups depend on Load
 * having filled two hashes from ARTDATA, and those lookups upper-case the key first. Unknown
 * values pass through: behaviour codes unchanged, notes as a column prefix plus the value, species
 * as "-" plus the number.
 */
#include "entry/import/OldCodeMappings.h"

#include "platform/db/Database.h"

namespace {

// Only digit characters count, so "0930" passes and "09:30" or "" fails; OldTimeToTime trims
// before calling.
bool isWholeNumber(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

struct CodeText {
    const char* code;
    const char* text;
};

// The value is upper-cased only for matching. An unknown value yields the prefix followed by the
// value as given, so DKNING "z" gives "Dækning: z".
QString noteOf(const QString& value, std::initializer_list<CodeText> texts, const QString& otherwise) {
    const QString code = value.toUpper();
    for (const CodeText& entry : texts)
        if (code == QString::fromUtf8(entry.code))
            return QString::fromUtf8(entry.text);
    return otherwise + value;
}

} // namespace

QVariant OldTimeToTime(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    const QString text = value.toString().trimmed();
    if (!isWholeNumber(text))
        return value;
    const QChar separator = QLatin1Char(':');
    // With four or more digits only the first four are used, so "18155" gives "18:15". Three
    // digits get a leading zero, so "930" gives "09:30".
    if (text.size() >= 4)
        return text.left(2) + separator + text.mid(2, 2);
    if (text.size() == 3)
        return QLatin1Char('0') + text.left(1) + separator + text.mid(1, 2);
    return value;
}

QString EmptyToDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString OldAdfToYfCode(const QString& code) {
    static const QHash<QString, QString> codes{
        {QStringLiteral("B"), QStringLiteral("YF B")},    {QStringLiteral("K"), QStringLiteral("YF K")},
        {QStringLiteral("P"), QStringLiteral("YF P")},    {QStringLiteral("AA"), QStringLiteral("YF AA")},
        {QStringLiteral("EN"), QStringLiteral("YF EN")},  {QStringLiteral("BR"), QStringLiteral("YF BR")},
        {QStringLiteral("YP S"), QStringLiteral("YP SY")}};
    // The lookup is exact and case-sensitive, so "b" comes back as "b".
    return codes.value(code, code);
}

QString CodePart(const QVariant& value) {
    // A null value and an empty text both give "-".
    return EmptyToDash(value.isNull() ? QString() : value.toString().toUpper());
}

QString OldCodeNote(const QString& column, const QString& value) {
    const QString name = column.toUpper();
    if (name == QStringLiteral("DKNING"))
        return noteOf(value,
                      {{"X", "Dækning (X): Arten var tilstede."},
                       {"+", "Dækning (+): Flere individer end angivet."},
                       {"V", "Dækning (V): Arten er grundigt optalt."},
                       {"CA", "Dækning (CA): cirka-tal."},
                       {"YF", "Dækning (YF): Vurderes at være ynglepar."}},
                      QStringLiteral("Dækning: "));
    if (name == QStringLiteral("DATOSPEC"))
        return noteOf(value,
                      {{"P", "Dato-spec (P): Primo måneden."},
                       {"M", "Dato-spec (M): Medio måneden"},
                       {"U", "DatoSpec (U): Ultimo måneden."},
                       {"F", "DatoSpec (F): Første halvden af måneden."},
                       {"S", "DatoSpec (S): Sidste halvden af måneden."},
                       {"H", "DatoSpec (H): Kun måneden kendes."},
                       {">", "DatoSpec (>): Stationær i en længere periode."}},
                      QStringLiteral("DatoSpec: "));
    if (name == QStringLiteral("SUPPLERENDE"))
        return noteOf(value,
                      {{"*", "Supplerende obs (*)."},
                       {"H", "Supplerende obs (H): med halsbånd"},
                       {"R", "Supplerende obs (R): Fugl med ring aflæst."},
                       {"M", "Supplerende obs (M): Ringmærkning af fugl."},
                       {"F", "Supplerende obs (F): Familieflok"}},
                      QStringLiteral("Supplerende obs: "));
    return {};
}

void TSpeciesNumbers::Load(vak::Database& database) {
    m_current.clear();
    m_byOldNumber.clear();
    // Reloading clears both hashes first. Current numbers are keyed in upper case but keep their
    // stored spelling as the value. When several rows share an old number, the first row returned
    // wins.
    const vak::ResultSet rows = database.query(QStringLiteral("SELECT ARTNR, OLD_ARTNR FROM ARTDATA"));
    for (const QVector<QVariant>& row : rows.rows) {
        const QString number = row.value(0).toString();
        m_current.insert(number.toUpper(), number);
        const QString old = row.value(1).toString().toUpper();
        if (!old.isEmpty() && !m_byOldNumber.contains(old))
            m_byOldNumber.insert(old, number);
    }
}

QString TSpeciesNumbers::MapSpeciesNumber(const QString& number, bool oldExport) const {
    QString key = number;
    if (oldExport) {
        // The two renumbered species are rewritten before the lookup, so "02945" is looked up as
        // old number "02942".
        if (key == QStringLiteral("02945"))
            key = QStringLiteral("02942");
        else if (key == QStringLiteral("02051"))
            key = QStringLiteral("02261");
        const auto found = m_byOldNumber.constFind(key.toUpper());
        if (found != m_byOldNumber.constEnd())
            return found.value();
    } else if (const auto found = m_current.constFind(key.toUpper()); found != m_current.constEnd()) {
        return found.value();
    }
    // An old export never consults the current numbers, so an unmatched number such as "12345"
    // comes back as "-12345".
    return QLatin1Char('-') + number;
}

QString MapObserverCode(const QList<QPair<QString, QString>>& mapping, const QString& initials) {
    // The first pair with exactly equal initials wins, with no trimming or case folding.
    for (const auto& [pairedInitials, code] : mapping)
        if (pairedInitials == initials)
            return code;
    return initials;
}
