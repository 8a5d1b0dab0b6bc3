/*
 * Computes the short upload mark of trip, observation and breeding rows, and turns a mark into
 * pictures. install adds a read-only calculated string field and sets the table's calc handler,
 * which fills the field for each calculated row through the three mark functions. The mark letters
 * come from the web id, plus the interface code for trips or the marking for observations. icons
 * reads a mark letter by letter.
 */
#include "entry/entrywindow/UploadMarks.h"

#include "entry/entrywindow/EntryIcons.h"
#include "platform/db/DataSet.h"

namespace vak {

const QString UploadMarks::FieldName = QStringLiteral("UploadMark");

namespace {

// A row without a web id has never been uploaded either.
QChar uploadState(const QVariant& webId) {
    // A null, invalid or negative web id gives 'N'; any id of zero or more gives 'U', e.g. 42
    // gives 'U' and -1 gives 'N'.
    return (webId.isNull() || !webId.isValid() || webId.toLongLong() < 0) ? QLatin1Char('N') : QLatin1Char('U');
}

// A table without the field reads as an empty string, so the marking check below simply fails.
QString value(DataSet& ds, const char* field) {
    const Field* f = ds.findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

// A missing field gives an invalid QVariant, which uploadState turns into 'N' and tripMark into no
// second letter.
QVariant raw(DataSet& ds, const char* field) {
    const Field* f = ds.findField(QLatin1String(field));
    return f ? f->value() : QVariant();
}

} // namespace

Field* UploadMarks::install(DataSet& table, Table kind) {
    // Installing twice returns the first field instead of adding a duplicate; the calc handler is
    // then left as it was.
    if (Field* existing = table.findField(FieldName))
        return existing;
    Field* field = table.addCalculatedField(FieldName, FieldType::String, 2);
    field->setDisplayLabel(QStringLiteral(" "));
    field->setReadOnly(true);
    // Replaces any earlier onCalcFields of the table; kind and the field pointer are captured by
    // value for every later row calculation.
    table.onCalcFields = [kind, field](DataSet& ds) {
        switch (kind) {
        case Table::Trips:
            field->setValue(tripMark(raw(ds, "TURWEB_ID"), raw(ds, "IFACE")));
            break;
        case Table::Observations:
            field->setValue(observationMark(raw(ds, "FUGLWEB_ID"), value(ds, "MARKERING")));
            break;
        case Table::Breeding:
            field->setValue(breedingMark(raw(ds, "YNGLEWEB_ID")));
            break;
        }
    };
    return field;
}

// E.g. web id 7 and interface 1 give "UE"; a null web id and interface 998 give "NW"; a code
// outside the listed ones leaves only the state letter.
QString UploadMarks::tripMark(const QVariant& webId, const QVariant& iface) {
    QString mark(uploadState(webId));
    if (iface.isNull() || !iface.isValid())
        return mark;
    switch (iface.toInt()) {
    case 1:
        return mark + QLatin1Char('E');
    case 0:
        return mark + QLatin1Char('Z');
    case 3:
        return mark + QLatin1Char('T');
    case 2:
        return mark + QLatin1Char('V');
    case 998:
    case 999:
        return mark + QLatin1Char('W');
    default:
        return mark;
    }
}

QString UploadMarks::observationMark(const QVariant& webId, const QVariant& marking) {
    const QChar state = uploadState(webId);
    // 'A' replaces 'U' only for an uploaded row whose marking trims to "UPL"; a row that is not
    // uploaded stays 'N' whatever its marking.
    if (state == QLatin1Char('U') && marking.toString().trimmed() == QStringLiteral("UPL"))
        return QStringLiteral("A");
    return QString(state);
}

QString UploadMarks::breedingMark(const QVariant& webId) {
    return QString(uploadState(webId));
}

QList<QIcon> UploadMarks::icons(const QString& mark) {
    QList<QIcon> result;
    // Letters without a case add no picture, so the list can be shorter than the mark.
    for (const QChar c : mark) {
        switch (c.unicode()) {
        case 'N':
            result << EntryIcons::icon(EntryIcons::NotUploaded);
            break;
        case 'U':
            result << EntryIcons::icon(EntryIcons::Uploaded);
            break;
        case 'A':
            result << EntryIcons::icon(EntryIcons::UploadAgain);
            break;
        case 'E':
            result << EntryIcons::icon(EntryIcons::EnteredHere);
            break;
        case 'Z':
            result << EntryIcons::icon(EntryIcons::InterfaceZero);
            break;
        case 'T':
            result << EntryIcons::icon(EntryIcons::TextImport);
            break;
        case 'V':
            result << EntryIcons::icon(EntryIcons::OldVersionImport);
            break;
        case 'W':
            result << EntryIcons::icon(EntryIcons::AwaitingApproval);
            break;
        default:
            break;
        }
    }
    return result;
}

} // namespace vak
