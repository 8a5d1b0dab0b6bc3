#pragma once
// Recognises the statements the connection answers SELECT LAST_INSERT_ID() for without asking the
// server: a plain INSERT ... (columns) VALUES ... reports the id it generated with its own result, so
// the query that follows it asks for a value the client holds already.
#include <QString>
#include <QStringList>

#include <optional>

namespace vak {

struct PlainInsert {
    QString schema; // empty: the connection's database
    QString table;
    QStringList columns; // as written, without quotes
};

// INSERT [LOW_PRIORITY | DELAYED | HIGH_PRIORITY] [IGNORE] [INTO] table (columns) VALUE[S] (...), ...
// without ON DUPLICATE KEY UPDATE and without LAST_INSERT_ID(...) anywhere; nothing for any other text.
std::optional<PlainInsert> parsePlainInsert(const QString& sql);

// SELECT LAST_INSERT_ID() [[AS] alias] (and nothing else); true for a match.
bool isLastInsertIdQuery(const QString& sql);

} // namespace vak
