#pragma once
// Translates statements of the original SQL dialect into SQLite statements or schema commands.
// Works on tokens only: literals, quoted names and comments pass unchanged. A construct it cannot
// translate raises DbError (DbErrorCode::Unsupported) naming the construct.
#include "platform/db/SqlTranslation.h"

#include <QList>
#include <QString>

namespace vak {

class SqlTokenStream;

class SqlTranslator {
public:
    SqlTranslator() = default;
    SqlTranslator(const QString& dataFolder, const QString& systemFolder);

    // One translation per statement of the text (statements are separated by ";").
    QList<Translation> translate(const QString& sql) const;
    // A condition alone (the WHERE text of a table read); its parameters are added to `into`.
    QString translateCondition(const QString& condition, Translation& into) const;

    // A table name as statements write it: a quoted path to a table file (with "/" or "\", with or
    // without ".dat") gives the table in that folder's file; "MEMORY\x" a memory table; anything else
    // the logical name, not yet resolved (Data first, then System).
    TableRef resolveTableName(const QString& name) const;
    static bool isPathName(const QString& name);

    // ":NAME" parameters of a text in order of appearance, unique (case-insensitive).
    static QStringList parameterNames(const QString& sql);

private:
    Translation translateStatement(const SqlTokenStream& s) const;
    Translation translateQuery(const SqlTokenStream& s, Translation::Kind kind) const;

    QString m_dataFolder;
    QString m_systemFolder;
};

} // namespace vak
