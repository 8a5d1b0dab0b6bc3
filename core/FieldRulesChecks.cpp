// Field checks: a value set in a field of the entry tables is refused here when it is not valid.
#include "core/FieldRules.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/Prompts.h"

namespace {

// Tail added to refusals that can point to the F12 list of allowed values. It ends in its own
// closing parenthesis.
const QString F12Hint = QStringLiteral(", Tryk F12 for at se tilladte værdier)");
const QString UnknownSpecies = QStringLiteral("Dette nummer/forkortelse findes ikke i databasen");

// Behaviour codes that breeding records may use, besides code number 1.
constexpr int FirstBreedingCode = 89;
// Inclusive bounds: codes 89 and 103 are accepted, 104 is refused.
constexpr int LastBreedingCode = 103;

// Turns an empty text into null, so a field written from an empty look-up result is cleared rather
// than holding an empty string.
QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

// Zero and text of only spaces do not count as blank. Only an invalid value, a null value or an
// empty string does.
bool TFieldRules::isBlank(const QVariant& value) {
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

QVariant TFieldRules::lookupIn(vak::LocalTable& table, const QString& keyField, const QVariant& value,
                               const QString& resultFields) {
    // The table is opened and closed only when it was closed, so a table the caller already has
    // open stays open after the look-up.
    const bool wasOpen = table.isActive();
    if (!wasOpen)
        table.open();
    const QVariant result = table.lookup(keyField, {value}, resultFields);
    if (!wasOpen)
        table.close();
    return result;
}

// The declaration is [[noreturn]], so code after a call is reached only when nothing was refused.
// The silent abort keeps the caller from showing a second error after the warning box.
void TFieldRules::refuseWithWarning(const QString& message) {
    vak::MessageDlg(message, vak::DialogType::Warning, vak::mbOK);
    vak::abortSilently();
}

// ---------------------------------------------------------------- species

void TFieldRules::checkSpeciesNumber(vak::Field& field, bool withHint) {
    const QString text = field.asString();
    QString number, shortcut;
    // The typed number is padded with zeros to five characters, so "42" is looked up as "00042".
    // The refusal still quotes the text as typed.
    if (!m_dm.FindSpecies(PadLeft(text, 5, QLatin1Char('0')), number, shortcut))
        throw EVakError(UnknownSpecies + QStringLiteral(" (") + text + QLatin1Char(')') +
                        (withHint ? F12Hint : QString()));
    // Tables without a SHORTCUT field skip this step. The shortcut is written without validation,
    // so the shortcut check does not run and write ARTNR back.
    if (vak::Field* shortcutField = field.dataSet()->findField(QStringLiteral("SHORTCUT")))
        shortcutField->setValueNoValidate(textOrNull(shortcut));
}

void TFieldRules::tblFugleDataARTNRValidate(vak::Field& field) {
    // In merge mode the species number is still checked; only the F12 hint is left out of the
    // refusal.
    checkSpeciesNumber(field, !m_dm.MergeMode);
}

void TFieldRules::tblDataEntryARTNRValidate(vak::Field& field) {
    // Unlike the observation check, this one is skipped entirely in merge mode.
    if (!m_dm.MergeMode)
        checkSpeciesNumber(field, true);
}

void TFieldRules::tblFugleDataSHORTCUTValidate(vak::Field& field) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    QString number, shortcut;
    // Upper-cased and trimmed first, so "ab " is looked up as "AB". The found number is written to
    // ARTNR with validation, so the species-number check also runs and fills SHORTCUT.
    if (!m_dm.FindSpecies(field.asString().toUpper().trimmed(), number, shortcut))
        throw EVakError(UnknownSpecies + F12Hint);
    if (vak::Field* speciesNumber = field.dataSet()->findField(QStringLiteral("ARTNR")))
        speciesNumber->setValue(number);
}

void TFieldRules::tblDataEntrySHORTCUTValidate(vak::Field& field) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    QString number, shortcut;
    if (!m_dm.FindSpecies(field.asString().toUpper().trimmed(), number, shortcut))
        throw EVakError(UnknownSpecies + QStringLiteral(", Tryk F12 for at se tilladte værdier"));
    // The entry table is expected to have ARTNR; unlike the observation version, there is no test
    // for the field being absent.
    field.dataSet()->fieldByName(QStringLiteral("ARTNR"))->setValue(number);
}

// ---------------------------------------------------------------- locality, sex and codes

void TFieldRules::tblFugleDataLOKNRValidate(vak::Field& field) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    // A null result means no locality row has this number.
    if (lookupIn(*m_dm.tblLokalitet, QStringLiteral("LOKNR"), field.value(), QStringLiteral("LOKNR")).isNull())
        throw EVakError(QStringLiteral("Lokalitetsnummeret er ikke gyldigt!"));
}

void TFieldRules::tblFugleDataSEXValidate(vak::Field& field) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    const QString sex = field.asString();
    // The comparison is case-sensitive, so "m" or "f" is refused.
    if (sex != QStringLiteral("M") && sex != QStringLiteral("F") && sex != QStringLiteral("-"))
        throw EVakError(QStringLiteral("Kun -/M/F er gyldige værdier!"));
}

// Shared by the age, plumage and behaviour checks. The code must match a KODE in the given table,
// and messageStart names the kind of code in the refusal.
void TFieldRules::checkCode(vak::Field& field, vak::LocalTable& codeTable, const QString& messageStart) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    if (lookupIn(codeTable, QStringLiteral("KODE"), field.value(), QStringLiteral("KODE")).isNull())
        throw EVakError(messageStart + QStringLiteral(" er ikke gyldig! (") + field.asString() + QLatin1Char(')'));
}

void TFieldRules::tblFugleDataALDERValidate(vak::Field& field) {
    checkCode(field, *m_dm.tblAlder, QStringLiteral("Alderkoden"));
}

void TFieldRules::tblFugleDataDRAGTValidate(vak::Field& field) {
    checkCode(field, *m_dm.tblDragt, QStringLiteral("Dragtkoden"));
}

void TFieldRules::tblFugleDataADFValidate(vak::Field& field) {
    checkCode(field, *m_dm.tblAdf, QStringLiteral("Adfærdskoden"));
}

void TFieldRules::tblYngleDataadfValidate(vak::Field& field) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    // The typed code is looked up by KODE, but it is that row's KODENR that gets tested. A number
    // of 1 or from 89 to 103 passes, so 95 is accepted and 50 is refused. A code not in the table
    // gives null and is refused by the null test.
    const QVariant number = lookupIn(*m_dm.tblAdf, QStringLiteral("KODE"), field.value(), QStringLiteral("KODENR"));
    const int code = number.toInt();
    if (number.isNull() || (code != 1 && (code < FirstBreedingCode || code > LastBreedingCode)))
        throw EVakError(QStringLiteral("Adfærdskoden er ikke gyldig! (") + field.asString() + QLatin1Char(')'));
}

// ---------------------------------------------------------------- observer, date and full list

void TFieldRules::tblTurDataOBSER_KODEValidate(vak::Field& field) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    // The typed code is upper-cased and trimmed before the look-up. The OBSERID found is then
    // written into the trip with validation, so the OBSERID field's own check also runs.
    const QVariant observer = lookupIn(*m_dm.tblObser, QStringLiteral("OBSERKODE"),
                                       field.asString().toUpper().trimmed(), QStringLiteral("OBSERID"));
    if (observer.isNull())
        throw EVakError(QStringLiteral("Observatøren \"") + field.asString() +
                        QStringLiteral("\" findes ikke i databasen") + F12Hint);
    field.dataSet()->fieldByName(QStringLiteral("OBSERID"))->setValue(observer);
}

void TFieldRules::tblTurDataOBSERIDValidate(vak::Field& field) {
    if (m_dm.MergeMode || isBlank(field.value()))
        return;
    if (lookupIn(*m_dm.tblObser, QStringLiteral("OBSERID"), field.value(), QStringLiteral("OBSERID")).isNull())
        throw EVakError(QStringLiteral("Observatøren findes ikke!"));
}

void TFieldRules::tblTurDataDATOValidate(vak::Field& field) {
    if (m_dm.MergeMode || m_dm.ConversionMode || field.isNull())
        return;
    const QDate date = field.asDate();
    // A future date is refused outright. Today's date passes, because the test is strictly later
    // than today.
    if (date > vak::Prompts::instance().now().date()) {
        vak::MessageDlg(QStringLiteral("Der er indtastet en fremtidig dato!!"), vak::DialogType::Information,
                        vak::mbOK);
        vak::abortSilently();
    }
    // A date before 1 January 1800 needs a Yes to confirm; any other answer aborts.
    if (date < QDate(1800, 1, 1) &&
        vak::MessageDlg(QStringLiteral("Der er indtastet en meget gammel dato. Skal der fortsættes alligevel?"),
                        vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        vak::abortSilently();
}

void TFieldRules::tblTurDatafulllistChange(vak::Field& field) {
    // Only setting the value to 1 asks for confirmation. Resetting it to 0 calls this handler
    // again, but it returns at once, so there is no loop.
    if (m_dm.MergeMode || field.asInteger() != 1)
        return;
    if (vak::MessageDlg(QStringLiteral("Det angives at alle arter er talt. Er det korrekt?"),
                        vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        field.setValue(0);
}
