// Field flags, the tab-stop walk, and the data module's entry set-up from and to the settings file.
#include "core/datamodule/EntryFieldSetup.h"

#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QFileInfo>

namespace {

// Entry tables other than trips and observations read these sections with their table word and an
// underscore in front, for example "YNGLEPAR_Default".
const QString DefaultSection = QStringLiteral("Default");
const QString MaskSection = QStringLiteral("Mask");
const QString TabStopSection = QStringLiteral("TabStop");
const QString RequiredSection = QStringLiteral("Required");
const QString VisibleSection = QStringLiteral("Visible");

// Trips and observations share the unprefixed sections, so their NOTER visibility is kept under a
// key with the table word in front.
const QString Noter = QStringLiteral("NOTER");

// Hidden whatever the settings say (names compared in capitals).
const QStringList AlwaysHidden = {
    QStringLiteral("TURID"),       QStringLiteral("USERID"),      QStringLiteral("OBSNR"),
    QStringLiteral("METODE"),      QStringLiteral("OBSERID"),     QStringLiteral("IFACE"),
    QStringLiteral("ID"),          QStringLiteral("TURWEB_ID"),   QStringLiteral("YNGLEWEB_ID"),
    QStringLiteral("FUGLWEB_ID"),  QStringLiteral("LOKSHORTCUT"), QStringLiteral("VINDRETNING"),
    QStringLiteral("VINDSTYRKE"),  QStringLiteral("SKYDAEKKE"),   QStringLiteral("TEMPERATUR"),
    QStringLiteral("NEDBOERTYPE"), QStringLiteral("NEDBOER"),     QStringLiteral("SIGTBARHED"),
    QStringLiteral("MARKERING"),   QStringLiteral("KVALITET")};

// Shown only when the set-up asks for them, by table word (names compared in capitals).
QStringList hiddenByDefault(const QString& tableWord) {
    // Only YNGLEPAR has fields hidden by default; a Visible key in the settings still overrides
    // this list.
    if (tableWord.toUpper() == QStringLiteral("YNGLEPAR"))
        return {QStringLiteral("ID"),       QStringLiteral("DATOFRA"),  QStringLiteral("DATOTIL"),
                QStringLiteral("VISITS"),   QStringLiteral("NOTER"),    QStringLiteral("USERID"),
                QStringLiteral("METODEID"), QStringLiteral("HEMMELIG"), QStringLiteral("MARKERING"),
                QStringLiteral("ARTNR"),    QStringLiteral("LOKNR"),    QStringLiteral("YPWEB_ID")};
    return {};
}

// The system fields of each table word (the word as passed).
QStringList systemFields(const QString& tableWord) {
    // The word is matched exactly and with case, unlike hiddenByDefault and
    // isTripOrObservationWord, which compare in capitals.
    if (tableWord == QStringLiteral("TURDATA"))
        return {QStringLiteral("TURID"),       QStringLiteral("OBSERID"),     QStringLiteral("TURWEB_ID"),
                QStringLiteral("METODE"),      QStringLiteral("LOKSHORTCUT"), QStringLiteral("IFACE"),
                QStringLiteral("VINDRETNING"), QStringLiteral("VINDSTYRKE"),  QStringLiteral("SKYDAEKKE"),
                QStringLiteral("TEMPERATUR"),  QStringLiteral("NEDBOERTYPE"), QStringLiteral("NEDBOER"),
                QStringLiteral("SIGTBARHED")};
    if (tableWord == QStringLiteral("DATAENTRY"))
        return {QStringLiteral("ID"), QStringLiteral("OBSERID"), QStringLiteral("METODE")};
    if (tableWord == QStringLiteral("FUGLEDATA"))
        return {QStringLiteral("USERID"),   QStringLiteral("OBSNR"),    QStringLiteral("FUGLWEB_ID"),
                QStringLiteral("TURID"),    QStringLiteral("YNGLEMIN"), QStringLiteral("YNGLEMAX"),
                QStringLiteral("MARKERING")};
    if (tableWord == QStringLiteral("YNGLEDATA"))
        return {QStringLiteral("USERID"), QStringLiteral("ID"), QStringLiteral("YNGLEWEB_ID"), QStringLiteral("TURID"),
                QStringLiteral("METODE")};
    return {};
}

bool isTripOrObservationWord(const QString& tableWord) {
    const QString upper = tableWord.toUpper();
    return upper == QStringLiteral("TURDATA") || upper == QStringLiteral("FUGLEDATA");
}

QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// An empty mask (0) always gives true.
bool HasFlags(int value, int mask) {
    return (value & mask) == mask;
}

// For example, value 5 with mask 4 switched off gives 1; switched on, 1 gives 5 again.
void SetFlags(int& value, int mask, bool on) {
    value = on ? (value | mask) : (value & ~mask);
}

void SetFieldFlags(vak::Field& field, int mask, bool on) {
    field.setTag(on ? mask : 0);
}

bool FieldHasFlags(const vak::Field& field, int mask) {
    return HasFlags(field.tag(), mask);
}

// The first scan covers the columns after selected and the second wraps from 0 up to selected, so
// the selected column itself is found last; null entries never count. For example, with stops at 1
// and 3 and selected 3, the result is 1.
int NextTabStopColumn(const QList<vak::Field*>& dataColumns, int selected) {
    auto isStop = [&](int column) {
        return dataColumns[column] && FieldHasFlags(*dataColumns[column], FieldFlagTabStop);
    };
    for (int column = selected + 1; column < dataColumns.size(); ++column)
        if (isStop(column))
            return column;
    for (int column = 0; column <= selected && column < dataColumns.size(); ++column)
        if (isStop(column))
            return column;
    return -1;
}

void TVakDataModule::ApplyFieldSetup(vak::DataSet& dataSet, const vak::IniFile& ini, const QString& tableWord) {
    // Trips and observations read the unprefixed sections; every other word reads its own prefixed
    // ones.
    const bool shared = isTripOrObservationWord(tableWord);
    const QString prefix = shared ? QString() : tableWord + QLatin1Char('_');
    const bool observations = tableWord.toUpper() == QStringLiteral("FUGLEDATA");
    const QStringList hidden = hiddenByDefault(tableWord);

    for (vak::Field* field : dataSet.fields()) {
        const QString name = field->fieldName();
        // The tag starts at 0 for every field, so the system flag from an earlier call is cleared
        // here and set again after the loop.
        int tag = 0;
        const QString defaultText = ini.ReadString(prefix + DefaultSection, name, QString());
        if (!defaultText.isEmpty())
            field->setDefaultExpression(defaultText);
        const QString mask = ini.ReadString(prefix + MaskSection, name, QString());
        if (!mask.isEmpty())
            field->setEditMask(mask);
        // A field without a TabStop key is a tab stop.
        SetFlags(tag, FieldFlagTabStop, ini.ReadBool(prefix + TabStopSection, name, true));
        field->setTag(tag);

        // The fixed rules follow the settings and win over them: ANTAL is always required, USERID
        // and OBSNR never.
        bool required = ini.ReadBool(prefix + RequiredSection, name, false);
        if (name == QStringLiteral("ANTAL"))
            required = true;
        if (name == QStringLiteral("USERID") || name == QStringLiteral("OBSNR"))
            required = false;
        field->setRequired(required);

        // In the shared tables the notes key carries the table word, for example "TURDATA_NOTER".
        const QString visibleKey = name == Noter && shared ? tableWord + QLatin1Char('_') + Noter : name;
        const QString upper = name.toUpper();
        // Later rules win: the settings (defaulting by hiddenByDefault), then AlwaysHidden, then
        // UPLOADMARK forced visible, then YNGLEMIN and YNGLEMAX hidden in observations.
        bool visible = ini.ReadBool(prefix + VisibleSection, visibleKey, !hidden.contains(upper));
        if (AlwaysHidden.contains(upper))
            visible = false;
        if (upper == QStringLiteral("UPLOADMARK"))
            visible = true;
        if (observations && (upper == QStringLiteral("YNGLEMIN") || upper == QStringLiteral("YNGLEMAX")))
            visible = false;
        field->setVisible(visible);
    }

    // The system flag is added after the loop so that the tag reset above does not remove it;
    // names missing from the data set are skipped.
    for (const QString& name : systemFields(tableWord)) {
        if (vak::Field* field = dataSet.findField(name)) {
            int tag = field->tag();
            SetFlags(tag, FieldFlagSystem, true);
            field->setTag(tag);
        }
    }
    // The entry window's calculated upload-state column keeps its system flag whenever the table is
    // opened again: nothing to type there and nothing to set up.
    if (vak::Field* mark = dataSet.findField(QStringLiteral("UploadMark"))) {
        int tag = mark->tag();
        SetFlags(tag, FieldFlagSystem, true);
        mark->setTag(tag);
    }
}

void TVakDataModule::SaveFieldSetup(vak::DataSet& dataSet, vak::IniFile& ini, const QString& prefixWord) {
    // An empty word writes the unprefixed sections, the ones ApplyFieldSetup reads for trips and
    // observations.
    const QString prefix = prefixWord.isEmpty() ? QString() : prefixWord.toUpper() + QLatin1Char('_');

    // The trips' and the observations' notes are told apart by their table's name.
    QString noterKey = Noter;
    if (auto* table = qobject_cast<vak::LocalTable*>(&dataSet)) {
        // The notes key takes the base name up to its first underscore; for example,
        // "TURDATA_X.dat" gives "TURDATA_NOTER".
        const QString base = QFileInfo(table->tableName()).completeBaseName().toUpper();
        if (base.contains(QStringLiteral("TURDATA")) || base.contains(QStringLiteral("FUGLEDATA")))
            noterKey = base.section(QLatin1Char('_'), 0, 0) + QLatin1Char('_') + Noter;
    }

    // Every field's keys in one rewrite of the file.
    ini.Update([&](vak::IniFile::Batch& batch) {
        for (const vak::Field* field : dataSet.fields()) {
            const QString name = field->fieldName();
            batch.WriteString(prefix + DefaultSection, name, field->defaultExpression());
            batch.WriteString(prefix + VisibleSection, name == Noter ? noterKey : name, boolText(field->visible()));
            // No Required key is written for USERID; ApplyFieldSetup forces it to not required
            // whatever the file says.
            if (name != QStringLiteral("USERID"))
                batch.WriteString(prefix + RequiredSection, name, boolText(field->required()));
            batch.WriteString(prefix + TabStopSection, name, boolText(FieldHasFlags(*field, FieldFlagTabStop)));
        }
    });
}
