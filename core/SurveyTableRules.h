#pragma once
// The rules of the data module's point-count, IBA and breeding-pair assessment tables: calculated
// fields, cascading deletes, the owner as a new route's observer, filters off at open, the work
// grid's order and tab stops, and the count's visibility shown and typed in kilometres.
// Install() binds them once, while the tables are closed.
#include <QList>
#include <QPair>
#include <QString>

class TVakDataModule;

namespace vak {
class DataSet;
class Field;
} // namespace vak

class TSurveyTableRules {
public:
    explicit TSurveyTableRules(TVakDataModule& dataModule);

    void Install();

    // (name, number) of the 14 counties, in their order.
    static const QList<QPair<QString, int>>& Counties();
    // The county's name; 14 is Frederiksberg; empty for other numbers.
    static QString CountyName(int county);

    // The number of an IBA site from its locality group's refkode: the refkode's whole-number text
    // (blanks around it allowed); 0 when the refkode is no whole number.
    static int IbaSiteNumber(const QVariant& refkode);
    // The field of the locality-group table that the IBA tables' site names are looked up by: the
    // site number of a group of type 3, null for other groups.
    static QString IbaSiteNumberField() { return QStringLiteral("ibanr"); }

    // The visibility field's text for a value in metres, and a typed kilometre text applied.
    static QString SigtText(const QVariant& metres);
    static void ApplySigtText(vak::Field& field, const QString& text);

    void tblPktRuteCalcFields(vak::DataSet& dataSet);
    void tblPktRuteBeforePost(vak::DataSet& dataSet);
    void tblPktRuteBeforeDelete(vak::DataSet& dataSet);
    void tblPktTaellingBeforeDelete(vak::DataSet& dataSet);
    // The before-open rule of every point-count table: its filter off.
    void FilterOffBeforeOpen(vak::DataSet& dataSet);
    void tblPktTaellingAfterOpen(vak::DataSet& dataSet);
    void tblPktTempAfterOpen(vak::DataSet& dataSet);
    void tblIBATaellingCalcFields(vak::DataSet& dataSet);
    void tblIBATaellingAfterOpen(vak::DataSet& dataSet);
    void tblLokGrpCalcFields(vak::DataSet& dataSet);
    void tblIBAYngleParCalcFields(vak::DataSet& dataSet);
    void tblIBAYngleParAfterOpen(vak::DataSet& dataSet);
    void tblYngleparCalcFields(vak::DataSet& dataSet);

private:
    // A calculated Boolean "uploaded": the web id is not 0 (a negated id counts too).
    static void setUploaded(vak::DataSet& dataSet, const char* flagField, const char* webIdField);
    // The locality groups read afresh, as the source of the IBA site names.
    void openSiteNames();
    void deleteWhere(const QString& table, const QString& keyColumn, const QVariant& id);

    TVakDataModule& m_dm;
};
