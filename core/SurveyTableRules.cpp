/*
 * Binds rules to the data module's point-count, IBA and breeding tables and supplies the static
 * helpers those rules use. Install hooks each table's callbacks to a member of this object through
 * a lambda that captures this, so the object must stay alive as long as the tables can fire them.
 * Calculated fields give county names, season text, IBA site numbers and uploaded flags.
 * Before-delete handlers remove child rows by SQL before the parent row goes. After-open handlers
 * set the visibility text conversion, the work grid's order and tab flags, and read the locality
 * groups afresh for the IBA name lookups.
 */
#include "core/SurveyTableRules.h"

#include "core/datamodule/DataModuleU.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/db/LocalTable.h"

#include <QLocale>

#include <cmath>

namespace {

// Not in Counties(), so CountyName checks for it before searching the list.
constexpr int Frederiksberg = 14;
// Visibility is typed in kilometres below this; larger numbers are taken for a slip and ignored.
constexpr double LargestKilometres = 100;

} // namespace

TSurveyTableRules::TSurveyTableRules(TVakDataModule& dataModule) : m_dm(dataModule) {}

// A function-local static, built on the first call and shared after that; the numbers rise through
// the list but leave gaps.
const QList<QPair<QString, int>>& TSurveyTableRules::Counties() {
    static const QList<QPair<QString, int>> counties{
        {QStringLiteral("København"), 15},    {QStringLiteral("Frederiksborg"), 20}, {QStringLiteral("Roskilde"), 25},
        {QStringLiteral("Vestsjælland"), 30}, {QStringLiteral("Storstrøm"), 35},     {QStringLiteral("Bornholm"), 40},
        {QStringLiteral("Fyn"), 42},          {QStringLiteral("Sønderjylland"), 50}, {QStringLiteral("Ribe"), 55},
        {QStringLiteral("Vejle"), 60},        {QStringLiteral("Ringkøbing"), 65},    {QStringLiteral("Århus"), 70},
        {QStringLiteral("Viborg"), 76},       {QStringLiteral("Nordjylland"), 80}};
    return counties;
}

// CountyName(42) gives "Fyn" and CountyName(14) "Frederiksberg"; a number missing from the list,
// such as 17, gives an empty string, which tblPktRuteCalcFields stores as a null AmtNavn.
QString TSurveyTableRules::CountyName(int county) {
    if (county == Frederiksberg)
        return QStringLiteral("Frederiksberg");
    for (const auto& [name, number] : Counties())
        if (number == county)
            return name;
    return {};
}

void TSurveyTableRules::Install() {
    TVakDataModule& dm = m_dm;
    using DS = vak::DataSet;
    // Turns a member pointer into a DataSet callback that runs the member on this object, and so
    // against this object's m_dm.
    auto on = [this](void (TSurveyTableRules::*handler)(DS&)) {
        return [this, handler](DS& ds) { (this->*handler)(ds); };
    };

    // Sizes 30 and 10 hold the county name and the season text that tblPktRuteCalcFields writes.
    dm.tblPktRute->addCalculatedField(QStringLiteral("AmtNavn"), vak::FieldType::String, 30);
    dm.tblPktRute->addCalculatedField(QStringLiteral("Season_Str"), vak::FieldType::String, 10);
    dm.tblPktRute->onCalcFields = on(&TSurveyTableRules::tblPktRuteCalcFields);
    dm.tblPktRute->beforePost = on(&TSurveyTableRules::tblPktRuteBeforePost);
    dm.tblPktRute->beforeDelete = on(&TSurveyTableRules::tblPktRuteBeforeDelete);

    // A route's counts are its detail.
    dm.tblPktTaelling->setMasterSource(dm.tblPktRute, QStringLiteral("RuteID"), QStringLiteral("RuteID"));
    dm.tblPktTaelling->beforeDelete = on(&TSurveyTableRules::tblPktTaellingBeforeDelete);
    dm.tblPktTaelling->afterOpen = on(&TSurveyTableRules::tblPktTaellingAfterOpen);

    // All six point-count tables share one before-open handler, which turns their filter off each
    // time they open.
    for (vak::LocalTable* table :
         {dm.tblPktRute, dm.tblPktTaelling, dm.tblPktPunkt, dm.tblPktHabitat, dm.tblPktObs, dm.tblPktUnger})
        table->beforeOpen = on(&TSurveyTableRules::FilterOffBeforeOpen);

    dm.tblPktTemp->afterOpen = on(&TSurveyTableRules::tblPktTempAfterOpen);

    // The IBA tables name their site by number, the locality groups by a text refkode: the site
    // names are looked up through the groups' site number.
    dm.tblLokGrp->addCalculatedField(IbaSiteNumberField(), vak::FieldType::Integer);
    dm.tblLokGrp->onCalcFields = on(&TSurveyTableRules::tblLokGrpCalcFields);
    // The count's ibalok is matched against the groups' calculated ibanr, not a stored column; a
    // group whose refkode is no number gets a null ibanr and matches no count.
    dm.tblIBATaelling->addLookupField(QStringLiteral("ibaloknavn"), vak::FieldType::String, 50,
                                      QStringLiteral("ibalok"), dm.tblLokGrp, IbaSiteNumberField(),
                                      QStringLiteral("navn"));
    dm.tblIBATaelling->addCalculatedField(QStringLiteral("upl"), vak::FieldType::Boolean);
    dm.tblIBATaelling->onCalcFields = on(&TSurveyTableRules::tblIBATaellingCalcFields);
    dm.tblIBATaelling->afterOpen = on(&TSurveyTableRules::tblIBATaellingAfterOpen);
    // IBA observations follow the current IBA count: its id against their ibaturid.
    dm.tblIBAObs->setMasterSource(dm.tblIBATaelling, QStringLiteral("id"), QStringLiteral("ibaturid"));
    dm.tblIBAYnglePar->addLookupField(QStringLiteral("IBANavn"), vak::FieldType::String, 50, QStringLiteral("ibaid"),
                                      dm.tblLokGrp, IbaSiteNumberField(), QStringLiteral("navn"));
    dm.tblIBAYnglePar->addLookupField(QStringLiteral("Artsnavn"), vak::FieldType::String, 50, QStringLiteral("artnr"),
                                      dm.tblArtData, QStringLiteral("ARTNR"), QStringLiteral("ARTNAVN"));
    dm.tblIBAYnglePar->addCalculatedField(QStringLiteral("Upl"), vak::FieldType::Boolean);
    dm.tblIBAYnglePar->onCalcFields = on(&TSurveyTableRules::tblIBAYngleParCalcFields);
    dm.tblIBAYnglePar->afterOpen = on(&TSurveyTableRules::tblIBAYngleParAfterOpen);
    dm.tblYnglepar->addLookupField(QStringLiteral("artnavn"), vak::FieldType::String, 50, QStringLiteral("artnr"),
                                   dm.tblArtData, QStringLiteral("ARTNR"), QStringLiteral("ARTNAVN"));
    dm.tblYnglepar->addLookupField(QStringLiteral("loknavn"), vak::FieldType::String, 50, QStringLiteral("loknr"),
                                   dm.tblLokalitet, QStringLiteral("LOKNR"), QStringLiteral("LOKNAVN"));
    dm.tblYnglepar->addCalculatedField(QStringLiteral("Upl"), vak::FieldType::Boolean);
    dm.tblYnglepar->onCalcFields = on(&TSurveyTableRules::tblYngleparCalcFields);
}

// A null Amt and an unknown county number both leave AmtNavn null; Season "Y" gives "Yngle", and
// any other value, empty included, gives "Vinter".
void TSurveyTableRules::tblPktRuteCalcFields(vak::DataSet& dataSet) {
    const vak::Field* amt = dataSet.fieldByName(QStringLiteral("Amt"));
    const QString county = amt->isNull() ? QString() : CountyName(amt->asInteger());
    dataSet.fieldByName(QStringLiteral("AmtNavn"))->setValue(county.isEmpty() ? QVariant() : QVariant(county));
    const bool breeding = dataSet.fieldByName(QStringLiteral("Season"))->asString() == QStringLiteral("Y");
    dataSet.fieldByName(QStringLiteral("Season_Str"))
        ->setValue(breeding ? QStringLiteral("Yngle") : QStringLiteral("Vinter"));
}

// Acts only on new rows, so an edited route keeps its stored observer; an ObserID of 0 or below
// becomes the owner's user id.
void TSurveyTableRules::tblPktRuteBeforePost(vak::DataSet& dataSet) {
    if (dataSet.state() != vak::DataSetState::Insert)
        return;
    vak::Field* observer = dataSet.fieldByName(QStringLiteral("ObserID"));
    if (observer->asInteger() <= 0)
        observer->setAsInteger(m_dm.GetUserId());
}

// Table and column names go into the SQL text as given, while the id is bound as the :ID
// parameter; the callers pass fixed names only.
void TSurveyTableRules::deleteWhere(const QString& table, const QString& keyColumn, const QVariant& id) {
    m_dm.LocalDatabase.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyColumn +
                                QStringLiteral(" = :ID"),
                            {{QStringLiteral("ID"), id}});
}

// Removes the route's PKTPUNKT rows before the route row itself is deleted; no other table is
// cleared here.
void TSurveyTableRules::tblPktRuteBeforeDelete(vak::DataSet& dataSet) {
    deleteWhere(QStringLiteral("PKTPUNKT"), QStringLiteral("RUTEID"),
                dataSet.fieldByName(QStringLiteral("RuteID"))->value());
}

// The count's observations, habitat rows and young are removed by TaellingID before the count row
// goes.
void TSurveyTableRules::tblPktTaellingBeforeDelete(vak::DataSet& dataSet) {
    const QVariant id = dataSet.fieldByName(QStringLiteral("TaellingID"))->value();
    for (const QString& table : {QStringLiteral("PKTOBS"), QStringLiteral("PKTHABITAT"), QStringLiteral("PKTUNGER")})
        deleteWhere(table, QStringLiteral("TAELLINGID"), id);
}

void TSurveyTableRules::FilterOffBeforeOpen(vak::DataSet& dataSet) {
    dataSet.setFiltered(false);
}

// Stored metres shown as kilometres with the locale's decimal sign and the shortest exact digits:
// 2500 shows as 2.5 with a point as decimal sign; a null value or 100 metres or less shows as
// empty text.
QString TSurveyTableRules::SigtText(const QVariant& metres) {
    if (metres.isNull() || metres.toLongLong() <= 100)
        return {};
    return QLocale().toString(metres.toDouble() / 1000, 'g', QLocale::FloatingPointShortest);
}

// Blank text leaves the stored value unchanged, so typing cannot clear the field; a typed value of
// 100 km or more is dropped the same way.
void TSurveyTableRules::ApplySigtText(vak::Field& field, const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    const double kilometres = vak::textToValue(vak::FieldType::Float, text.trimmed()).toDouble();
    if (kilometres >= LargestKilometres)
        return;
    // Rounded to micrometres first, so that the binary form of e.g. 0.29 does not cut to 289.
    const double metres = std::round(kilometres * 1000 * 1e6) / 1e6;
    // Worked through: "0.29" reads as 0.29 km, 0.29*1000 is 289.99999999999997, rounding to
    // micrometres gives 290.0, stored as 290. Truncation drops fractions of a metre, so 1.2345 km
    // stores 1234.
    field.setAsInteger(int(std::trunc(metres)));
}

// Tables without a Sigt field are left alone; the text handlers are set again at each open.
void TSurveyTableRules::tblPktTaellingAfterOpen(vak::DataSet& dataSet) {
    if (vak::Field* sigt = dataSet.findField(QStringLiteral("Sigt"))) {
        sigt->onGetText = [](const vak::Field& field, bool) { return SigtText(field.value()); };
        sigt->onSetText = [](vak::Field& field, const QString& text) { ApplySigtText(field, text); };
    }
}

// The ArtNr index orders the work grid by species number.
void TSurveyTableRules::tblPktTempAfterOpen(vak::DataSet& dataSet) {
    dataSet.setIndexName(QStringLiteral("ArtNr"));
    // Tab visits every column of the work grid.
    for (vak::Field* field : dataSet.fields())
        field->setTag(FieldFlagTabStop);
}

// False when the web id field is missing, null or 0; any other id is true, so a web id of -17
// counts as uploaded.
void TSurveyTableRules::setUploaded(vak::DataSet& dataSet, const char* flagField, const char* webIdField) {
    const vak::Field* webId = dataSet.findField(QLatin1String(webIdField));
    const bool uploaded = webId && !webId->isNull() && webId->asLargeInt() != 0;
    dataSet.fieldByName(QLatin1String(flagField))->setValue(uploaded);
}

void TSurveyTableRules::tblIBATaellingCalcFields(vak::DataSet& dataSet) {
    setUploaded(dataSet, "upl", "webtid");
}

void TSurveyTableRules::tblIBAYngleParCalcFields(vak::DataSet& dataSet) {
    setUploaded(dataSet, "Upl", "web_id");
}

void TSurveyTableRules::tblIBATaellingAfterOpen(vak::DataSet&) {
    openSiteNames();
}

void TSurveyTableRules::tblIBAYngleParAfterOpen(vak::DataSet&) {
    openSiteNames();
}

// Opens the groups when closed and refreshes them when open, so the IBA name lookups see current
// names each time either IBA table opens.
void TSurveyTableRules::openSiteNames() {
    vak::LocalTable* groups = m_dm.tblLokGrp;
    if (groups->isActive())
        groups->refresh();
    else
        groups->open();
}

// " 12 " gives 12; "A12", empty text and "1.5" give 0, and so does "0", which the callers treat as
// no site.
int TSurveyTableRules::IbaSiteNumber(const QVariant& refkode) {
    bool ok = false;
    const int number = refkode.toString().trimmed().toInt(&ok);
    return ok ? number : 0;
}

// A group of type 3 with refkode "7" gets ibanr 7; groups of other types, or with a refkode that
// yields 0, get null and give no IBA site name.
void TSurveyTableRules::tblLokGrpCalcFields(vak::DataSet& dataSet) {
    constexpr int IbaGroupType = 3;
    QVariant site;
    if (dataSet.fieldByName(QStringLiteral("grptype"))->asInteger() == IbaGroupType) {
        if (const int number = IbaSiteNumber(dataSet.fieldByName(QStringLiteral("refkode"))->value()))
            site = number;
    }
    dataSet.fieldByName(IbaSiteNumberField())->setValue(site);
}

void TSurveyTableRules::tblYngleparCalcFields(vak::DataSet& dataSet) {
    setUploaded(dataSet, "Upl", "ypweb_id");
}
