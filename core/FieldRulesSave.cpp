// Save rules: what a row of the entry tables must satisfy, and what it gets, when it is posted; and
// the delete rule of trips.
#include "core/FieldRules.h"

#include "core/LocalTransaction.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/Prompts.h"

#include <QRegularExpression>

namespace {

const QString BreedingRange = QStringLiteral("Minimums-antal for ynglepar må ikke overstige maximums-antal");

// A trip time is stored as "hh:mm".
constexpr int TimeLength = 5;

} // namespace

bool TFieldRules::IsValidTime(const QString& text) {
    static const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return clock.match(text).hasMatch();
}

void TFieldRules::refuseInvalidNoteChar(const vak::Field* notes) {
    if (!notes)
        return;
    const QString invalid = InvalidNoteChar(notes->asString());
    if (!invalid.isEmpty())
        refuseWithWarning(QStringLiteral("Der er indtastet et ugyldigt tegn i notefeltet (") + invalid +
                          QLatin1Char(')'));
}

void TFieldRules::tblFugleDataBeforePost(vak::DataSet& dataSet) {
    vak::Field* marking = dataSet.findField(QStringLiteral("MARKERING"));
    if (marking && marking->isNull())
        marking->setValue(m_dm.ConversionMode ? QStringLiteral("KONV") : QStringLiteral(""));
    if (m_dm.MergeMode)
        return;
    dataSet.fieldByName(QStringLiteral("USERID"))->setValue(m_dm.GetUserId());
    if (m_dm.ConversionMode)
        return;
    if (dataSet.fieldByName(QStringLiteral("ANTAL"))->asInteger() < 0)
        refuseWithWarning(QStringLiteral("Der må ikke indtastes et negativt antal!"));
    refuseInvalidNoteChar(dataSet.findField(QStringLiteral("NOTER")));
    RememberLastValues(dataSet);
}

// A time typed shorter than "hh:mm" is completed; a time that is no clock time is refused, also
// when completing it gives none ("830" would give 83:00).
void TFieldRules::normalizeTripTime(vak::Field& field) {
    const QString typed = field.asString();
    const QString time = typed.size() < TimeLength ? TVakDataModule::NormalizeTime(typed) : typed;
    if (!IsValidTime(time))
        refuseWithWarning(QStringLiteral("Tidspunktet \"%1\" i feltet %2 er ikke et gyldigt klokkeslæt. "
                                         "Angiv tiden som tt:mm, f.eks. 08:30.")
                              .arg(typed, field.displayName()));
    if (time != typed)
        field.setValue(time);
}

void TFieldRules::tblTurDataBeforePost(vak::DataSet& dataSet) {
    if (!m_dm.MergeMode) {
        normalizeTripTime(*dataSet.fieldByName(QStringLiteral("TIDFRA")));
        normalizeTripTime(*dataSet.fieldByName(QStringLiteral("TIDTIL")));
        refuseInvalidNoteChar(dataSet.findField(QStringLiteral("NOTER")));
    }
    RememberLastValues(dataSet);
}

void TFieldRules::tblDataEntryBeforePost(vak::DataSet& dataSet) {
    const int lowest = dataSet.fieldByName(QStringLiteral("YNGLEMIN"))->asInteger();
    const int highest = dataSet.fieldByName(QStringLiteral("YNGLEMAX"))->asInteger();
    if (highest < lowest)
        refuseWithWarning(BreedingRange);
    const QString behaviour = dataSet.fieldByName(QStringLiteral("ADF"))->asString().toUpper();
    if ((lowest >= 1 || highest >= 1) && !behaviour.startsWith(QStringLiteral("YP")) &&
        !behaviour.startsWith(QStringLiteral("YF")))
        refuseWithWarning(
            QStringLiteral("Der skal benyttes adfærdskode med ynglepar/ynglefugle, når antal ynglepar er angivet"));
    if (behaviour.startsWith(QStringLiteral("YP")) && dataSet.fieldByName(QStringLiteral("ANTAL"))->asInteger() != 0)
        refuseWithWarning(QStringLiteral("Når adfærdskode med ynglepar (YP) benyttes, skal antal være 0"));
    RememberLastValues(dataSet);
}

void TFieldRules::breedingBeforePost(vak::DataSet& dataSet, bool rememberValues) {
    if (m_dm.MergeMode)
        return;
    dataSet.fieldByName(QStringLiteral("userid"))->setValue(m_dm.GetUserId());
    if (m_dm.ConversionMode)
        return;
    if (dataSet.fieldByName(QStringLiteral("ypmax"))->asInteger() <
        dataSet.fieldByName(QStringLiteral("ypmin"))->asInteger())
        refuseWithWarning(BreedingRange);
    refuseInvalidNoteChar(dataSet.findField(QStringLiteral("noter")));
    if (rememberValues)
        RememberLastValues(dataSet);
}

void TFieldRules::tblYngleDataBeforePost(vak::DataSet& dataSet) {
    breedingBeforePost(dataSet, true);
}

void TFieldRules::tblYngleparBeforePost(vak::DataSet& dataSet) {
    breedingBeforePost(dataSet, false);
}

QList<vak::DataSet*> TFieldRules::details() const {
    return {m_dm.tblFugleData, m_dm.tblYngleData};
}

// A trip owns its observations and breeding records: they go with it, and all three deletes run in
// one transaction, so a failure leaves the trip with everything it had. The trip's own row is
// deleted here too; the table's delete then finds it gone.
void TFieldRules::tblTurDataBeforeDelete(vak::DataSet& dataSet) {
    // A row being typed in a detail table is settled first: it is saved (and deleted with the trip)
    // or refused before anything is deleted.
    for (vak::DataSet* detail : details())
        if (detail->isActive())
            detail->checkBrowseMode();
    const vak::Params trip{{QStringLiteral("TUR"), dataSet.fieldByName(QStringLiteral("TURID"))->value()}};
    const QString observations = m_dm.QuotedTableName(tkFugleData);
    const QString breeding = m_dm.QuotedTableName(tkYngleData);
    auto count = [&](const QString& sql) {
        const vak::ResultSet result = m_dm.LocalDatabase.query(sql, trip);
        return result.rows.isEmpty() ? 0 : result.rows.first().value(0).toInt();
    };
    const int owned =
        count(QStringLiteral("SELECT COUNT(OBSNR) AS CNT FROM ") + observations +
              QStringLiteral(" WHERE TURID =:TUR")) +
        count(QStringLiteral("SELECT COUNT(id) AS CNT FROM ") + breeding + QStringLiteral(" WHERE turid =:TUR"));
    if (owned > 0 && vak::MessageDlg(QStringLiteral("Skal alle observationer, der tilhører denne optælling slettes?"),
                                     vak::DialogType::Confirmation, vak::mbOKCancel) != vak::mrOk)
        vak::abortSilently();

    LocalTransaction transaction(m_dm.LocalDatabase);
    m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM ") + observations + QStringLiteral(" WHERE TURID = :TUR"),
                            trip);
    m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM ") + breeding + QStringLiteral(" WHERE turid = :TUR"), trip);
    m_dm.LocalDatabase.exec(
        QStringLiteral("DELETE FROM ") + m_dm.QuotedTableName(tkTurData) + QStringLiteral(" WHERE TURID = :TUR"), trip);
    transaction.commit();
    // The detail tables hold their rows in memory: drop the deleted ones (a reload of every row
    // would cost as much as the table is large, at each deleted trip).
    for (vak::DataSet* detail : details())
        if (detail->isActive())
            detail->forgetRows(QStringLiteral("TURID"), trip.value(QStringLiteral("TUR")));
}
