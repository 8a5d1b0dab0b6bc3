#pragma once
// The calculated upload-state field "UploadMark" of the trip, observation and breeding tables, and
// the pictures its cells show. The mark is a short text: the first letter is the upload state ('N'
// not uploaded, 'U' uploaded, 'A' marked for upload again), a trip's second letter how it was
// entered ('E' here, 'Z' interface 0, 'T' approved text-file import, 'V' approved old-version
// import, 'W' import awaiting approval).
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

namespace vak {

class DataSet;
class Field;

class UploadMarks {
public:
    enum class Table { Trips, Observations, Breeding };

    static const QString FieldName;

    // Adds the calculated field to a closed table that has none yet; the field to use.
    static Field* install(DataSet& table, Table kind);

    static QString tripMark(const QVariant& webId, const QVariant& iface);
    static QString observationMark(const QVariant& webId, const QVariant& marking);
    static QString breedingMark(const QVariant& webId);

    // The pictures of a mark, left to right.
    static QList<QIcon> icons(const QString& mark);
};

} // namespace vak
