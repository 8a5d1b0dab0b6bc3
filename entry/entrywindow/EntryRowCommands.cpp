/*
 * The entry window's row commands, acting on a dataset and its fields. Both ditto commands collect
 * target fields and pass them to assignRemembered. It reads the data module's last values for the
 * table before it puts the row in edit state, and only then writes them. The upload-again commands
 * use FUGLWEB_ID and MARKERING of the observation rows. padSpeciesNumber and makeValueDefault each
 * act on a single field.
 */
#include "entry/entrywindow/EntryRowCommands.h"

#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"

#include <QFileInfo>

namespace vak {

namespace {

const QString Markering = QStringLiteral("MARKERING");
const QString UploadAgainMark = QStringLiteral("UPL");

// The name the data module keeps last values under: the table's name without folder and extension.
QString lastValuesName(const DataSet& dataSet) {
    const auto* table = qobject_cast<const LocalTable*>(&dataSet);
    // A dataset that is not a LocalTable gets an empty name to look up last values under.
    return table ? QFileInfo(table->tableName()).completeBaseName() : QString();
}

// The fields that take remembered values for the field: itself, or a lookup field's key fields.
QList<Field*> dittoTargets(Field& field) {
    // A field that is not a lookup is its own target. A lookup's key names are split on ';' and
    // trimmed, and a name the dataset lacks is skipped, so the list can come out empty.
    if (field.kind() != FieldKind::Lookup)
        return {&field};
    QList<Field*> keys;
    for (const QString& name : field.keyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (Field* key = field.dataSet()->findField(name.trimmed()))
            keys << key;
    return keys;
}

// Remembered values are read before the edit starts: starting an edit remembers the row itself.
void assignRemembered(TVakDataModule& dm, DataSet& dataSet, const QList<Field*>& fields) {
    const QString name = lastValuesName(dataSet);
    QList<QPair<Field*, QVariant>> values;
    for (Field* f : fields) {
        const QVariant remembered = dm.GetLastValue(name, f->index());
        // An invalid or null remembered value is skipped, so that field keeps its current value.
        if (remembered.isValid() && !remembered.isNull())
            values.append({f, remembered});
    }
    // edit() is called only when the dataset is not already editing, so a row already being edited
    // is not put into edit again.
    if (!dataSet.isEditing())
        dataSet.edit();
    for (const auto& [field, value] : values)
        field->setValue(value);
}

} // namespace

// The field names copied for each grid; dittoRow skips any name its dataset does not have.
QStringList EntryRowCommands::dittoRowFields(Grid grid) {
    switch (grid) {
    case Grid::Trips:
        return {QStringLiteral("DATO"),   QStringLiteral("LOKNR"),  QStringLiteral("OBSERID"),
                QStringLiteral("TIDFRA"), QStringLiteral("TIDTIL"), QStringLiteral("MEDOBSER")};
    case Grid::Observations:
        return {QStringLiteral("ARTNR"),
                QStringLiteral("ANTAL"),
                QStringLiteral("ADF"),
                QStringLiteral("SEX"),
                QStringLiteral("ALDER"),
                QStringLiteral("DRAGT"),
                QStringLiteral("TID"),
                QStringLiteral("YNGLEMIN"),
                QStringLiteral("YNGLEMAX"),
                QStringLiteral("HEMMELIG"),
                Markering};
    case Grid::Breeding:
        return {QStringLiteral("ARTNR"),  QStringLiteral("YPMIN"),    QStringLiteral("YPMAX"),
                QStringLiteral("ADF"),    QStringLiteral("NOTER"),    QStringLiteral("METODE"),
                QStringLiteral("USERID"), QStringLiteral("YHEMMELIG")};
    }
    return {};
}

void EntryRowCommands::dittoField(TVakDataModule& dm, Field& field) {
    assignRemembered(dm, *field.dataSet(), dittoTargets(field));
}

void EntryRowCommands::dittoRow(TVakDataModule& dm, DataSet& dataSet, Grid grid) {
    QList<Field*> fields;
    for (const QString& name : dittoRowFields(grid))
        if (Field* f = dataSet.findField(name))
            fields << f;
    assignRemembered(dm, dataSet, fields);
}

bool EntryRowCommands::padSpeciesNumber(Field& field) {
    // Acts only on ARTNR, matched in any case, and only while its dataset is editing.
    if (field.fieldName().compare(QStringLiteral("ARTNR"), Qt::CaseInsensitive) != 0 || !field.dataSet()->isEditing())
        return false;
    const QString text = field.text();
    // Empty text, or text that already has 5 or more characters, is left alone; "123" becomes
    // "00123".
    if (text.isEmpty() || text.size() > 4)
        return false;
    field.setText(PadLeft(text, 5, QLatin1Char('0')));
    return true;
}

bool EntryRowCommands::uploadAgainAllowed(DataSet& observations) {
    const Field* webId = observations.findField(QStringLiteral("FUGLWEB_ID"));
    // A FUGLWEB_ID above 0 on the current row marks it as uploaded. A missing field or an empty
    // dataset gives false.
    return webId && !observations.isEmpty() && webId->asLargeInt() > 0;
}

void EntryRowCommands::toggleUploadAgain(DataSet& observations) {
    // Does nothing on an empty dataset or when there is no current row.
    if (observations.isEmpty() || observations.currentRow() < 0)
        return;
    observations.edit();
    Field* marking = observations.fieldByName(Markering);
    // The mark is compared after trimming, so "UPL " counts as set. Any other content, empty
    // included, becomes "UPL".
    marking->setAsString(marking->asString().trimmed() == UploadAgainMark ? QStringLiteral("0") : UploadAgainMark);
    observations.post();
}

QString EntryRowCommands::makeValueDefault(Field& field) {
    const QString value = field.text();
    field.setDefaultExpression(value);
    // The returned message is the user-facing Danish text, naming the field's display name and the
    // new value.
    return QStringLiteral("Standard-værdi for feltet\"") + field.displayName() + QStringLiteral("\" er ændret til \"") +
           value + QLatin1Char('"');
}

} // namespace vak
