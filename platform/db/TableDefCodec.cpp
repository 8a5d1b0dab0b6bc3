/*
 * Serialises a TableDef's columns and indexes to two compact JSON array texts for the catalogue
 * and rebuilds a TableDef from them. encode leaves out column keys whose value equals the
 * ColumnDef default. decode reads missing keys as 0, false or empty, which are those same
 * defaults, so an encoded definition decodes to equal fields. Enumerations travel as their integer
 * values.
 */
#include "platform/db/TableDefCodec.h"

#include "platform/db/DbError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vak::TableDefCodec {

QPair<QString, QString> encode(const TableDef& def) {
    QJsonArray columns;
    for (const ColumnDef& c : def.columns) {
        // Name and type are always written; the optional keys below appear only when they differ
        // from the default.
        QJsonObject o{{QStringLiteral("name"), c.name}, {QStringLiteral("type"), int(c.type)}};
        if (c.size)
            o.insert(QStringLiteral("size"), c.size);
        if (c.required)
            o.insert(QStringLiteral("required"), true);
        if (!c.defaultText.isEmpty())
            o.insert(QStringLiteral("default"), c.defaultText);
        if (c.charCase != CharCase::Unchanged)
            o.insert(QStringLiteral("charcase"), int(c.charCase));
        if (!c.minText.isEmpty())
            o.insert(QStringLiteral("min"), c.minText);
        if (!c.maxText.isEmpty())
            o.insert(QStringLiteral("max"), c.maxText);
        columns.append(o);
    }
    QJsonArray indexes;
    for (const IndexDef& i : def.indexes)
        indexes.append(QJsonObject{{QStringLiteral("name"), i.name},
                                   {QStringLiteral("fields"), i.fields},
                                   {QStringLiteral("options"), i.options}});
    return {QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact)),
            QString::fromUtf8(QJsonDocument(indexes).toJson(QJsonDocument::Compact))};
}

TableDef decode(const QString& name, const QString& columns, const QString& indexes) {
    QJsonParseError e1, e2;
    const QJsonDocument c = QJsonDocument::fromJson(columns.toUtf8(), &e1);
    const QJsonDocument i = QJsonDocument::fromJson(indexes.toUtf8(), &e2);
    // Any parse error, or a document that is not an array, rejects both texts together with a
    // Corrupt error naming the table.
    if (e1.error != QJsonParseError::NoError || e2.error != QJsonParseError::NoError || !c.isArray() || !i.isArray())
        throw DbError(DbErrorCode::Corrupt,
                      QStringLiteral("Tabeloversigtens oplysninger om tabellen %1 er beskadiget.").arg(name));
    TableDef def;
    def.name = name;
    for (const QJsonValue& v : c.array()) {
        // An element that is not an object reads as an empty object, giving a column with an empty
        // name and default fields.
        const QJsonObject o = v.toObject();
        ColumnDef col;
        col.name = o.value(QStringLiteral("name")).toString();
        // The type number goes through fieldTypeFromCode rather than a cast, while charcase below
        // is cast straight from its integer.
        col.type = fieldTypeFromCode(o.value(QStringLiteral("type")).toInt());
        col.size = o.value(QStringLiteral("size")).toInt();
        col.required = o.value(QStringLiteral("required")).toBool();
        col.defaultText = o.value(QStringLiteral("default")).toString();
        col.charCase = static_cast<CharCase>(o.value(QStringLiteral("charcase")).toInt());
        col.minText = o.value(QStringLiteral("min")).toString();
        col.maxText = o.value(QStringLiteral("max")).toString();
        def.columns.append(col);
    }
    for (const QJsonValue& v : i.array()) {
        const QJsonObject o = v.toObject();
        def.indexes.append(IndexDef{o.value(QStringLiteral("name")).toString(),
                                    o.value(QStringLiteral("fields")).toString(),
                                    o.value(QStringLiteral("options")).toInt()});
    }
    return def;
}

} // namespace vak::TableDefCodec
