// The data module's routines around the field checks: species and code look-ups, last values,
// trip times and the trips' date range.
#include "core/FieldRules.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/Prompts.h"

#include <QRegularExpression>

// The value is tried first as ARTNR, then as SHORTCUT, and each look-up returns both columns. When
// neither matches, the result is false and both outputs are left as they were.
bool TVakDataModule::FindSpecies(const QString& value, QString& speciesNumber, QString& speciesShortcut) {
    const QString result = QStringLiteral("ARTNR;SHORTCUT");
    QVariant found = TFieldRules::lookupIn(*tblArtData, QStringLiteral("ARTNR"), value, result);
    if (found.isNull())
        found = TFieldRules::lookupIn(*tblArtData, QStringLiteral("SHORTCUT"), value, result);
    if (found.isNull())
        return false;
    const QVariantList values = found.toList();
    speciesNumber = values.value(0).toString();
    speciesShortcut = values.value(1).toString();
    return true;
}

void TVakDataModule::RememberLastValues(vak::DataSet& table) {
    m_fieldRules->RememberLastValues(table);
}

QVariant TVakDataModule::GetLastValue(const QString& tableName, int fieldIndex) const {
    return m_fieldRules->GetLastValue(tableName, fieldIndex);
}

// Four digits that form a clock time ("1630") and an hour of one digit before the colon ("8:30")
// are written as "hh:mm"; other texts of four characters or more stay as they are.
QString TVakDataModule::NormalizeTime(const QString& text) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression shortHour(QStringLiteral("^[0-9]:[0-9][0-9]$"));
    // A single-digit hour gets a leading zero when its minutes are below 60; for example, "8:30"
    // becomes "08:30".
    if (shortHour.match(trimmed).hasMatch() && trimmed.mid(2).toInt() < 60)
        return QLatin1Char('0') + trimmed;
    QString digits = text;
    digits.remove(QLatin1Char(':'));
    digits.remove(QLatin1Char(' '));
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    // Colons and spaces are removed first, so "16 30" and "16:30" both give "16:30"; "2575" fails
    // the hour test and goes on to the length cases.
    if (fourDigits.match(digits).hasMatch() && digits.left(2).toInt() < 24 && digits.mid(2).toInt() < 60)
        return digits.left(2) + QLatin1Char(':') + digits.mid(2);
    // Short inputs are padded: "" gives "00:00", "8" gives "08:00", "16" gives "16:00", and "123"
    // gives "12:30".
    switch (digits.size()) {
    case 0:
        return QStringLiteral("00:00");
    case 1:
        return QLatin1Char('0') + digits + QStringLiteral(":00");
    case 2:
        return digits + QStringLiteral(":00");
    case 3:
        return digits.left(2) + QLatin1Char(':') + digits.mid(2) + QLatin1Char('0');
    default:
        return text;
    }
}

void TVakDataModule::GetTripDateRange(QDate& firstDate, QDate& lastDate) {
    // Today is kept for either end whose MIN or MAX comes back null, as it does when the trips
    // table has no dates.
    firstDate = lastDate = vak::Prompts::instance().now().date();
    const vak::ResultSet result = LocalDatabase.query(
        QStringLiteral("SELECT MIN(DATO) AS MIN_DATE, MAX(DATO) AS MAX_DATE FROM ") + QuotedTableName(tkTurData));
    if (result.rows.isEmpty())
        return;
    const QVariant first = result.rows.first().value(0);
    const QVariant last = result.rows.first().value(1);
    if (!first.isNull() && first.isValid())
        firstDate = first.toDate();
    if (!last.isNull() && last.isValid())
        lastDate = last.toDate();
}

int TVakDataModule::GetCodeNumber(const QString& tableName, const QString& code) {
    const QString upper = tableName.toUpper();
    // Only these three code tables are looked up; any other table name, or a code that is not
    // found, gives 1.
    vak::LocalTable* table = upper == QStringLiteral("ADF")     ? tblAdf
                             : upper == QStringLiteral("ALDER") ? tblAlder
                             : upper == QStringLiteral("DRAGT") ? tblDragt
                                                                : nullptr;
    if (!table)
        return 1;
    const QVariant number = TFieldRules::lookupIn(*table, QStringLiteral("KODE"), code, QStringLiteral("KODENR"));
    return number.isNull() ? 1 : number.toInt();
}
