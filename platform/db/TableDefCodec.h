#pragma once
// The catalogue's text form of column and index declarations (JSON arrays).
#include "platform/db/TableDef.h"

#include <QPair>

namespace vak::TableDefCodec {

// (columns, indexes) as JSON texts.
QPair<QString, QString> encode(const TableDef& def);
// A definition from the stored texts; throws DbError (Corrupt) when they cannot be read.
TableDef decode(const QString& name, const QString& columns, const QString& indexes);

} // namespace vak::TableDefCodec
