#pragma once
// Parses the dialect's schema statements (CREATE TABLE / INDEX, DROP, ALTER TABLE, REPAIR / UPGRADE /
// EMPTY TABLE) into schema commands with logical column and index declarations.
#include "platform/db/SqlTokenStream.h"
#include "platform/db/SqlTranslation.h"

#include <functional>

namespace vak {

class SqlDdlParser {
public:
    using Resolver = std::function<TableRef(const QString&)>;

    SqlDdlParser(const SqlTokenStream& s, Resolver resolver);

    // Translation of a statement starting with CREATE, DROP, ALTER, REPAIR, UPGRADE or EMPTY.
    Translation parse();

    // The logical type of a dialect type word; Unknown when the word is no type.
    static FieldType typeOfWord(const QString& word);

private:
    Translation parseCreateTable();
    Translation parseCreateIndex(int options);
    Translation parseDrop();
    Translation parseAlter();
    Translation parseTableCommand(Translation::Kind kind);

    ColumnDef parseColumn(bool allowPosition, bool* primary = nullptr);
    void parseColumnType(ColumnDef& column);
    void parseColumnOptions(ColumnDef& column, bool* primary);
    bool parseEngineClause(Translation& t);
    IndexDef parseIndexFields(int options);
    QString parseValueText(const char* what);
    TableRef parseTableName();
    QString parseName(const char* what);
    quint32 parseUnsigned(const char* what);

    bool atEnd() const { return m_pos >= m_s.size(); }
    bool peekWord(const char* word, int ahead = 0) const { return m_s.isWord(m_pos + ahead, word); }
    bool acceptWord(const char* word);
    void expectWord(const char* word);
    bool acceptSymbol(const char* symbol);
    void expectSymbol(const char* symbol);
    void expectEnd();
    [[noreturn]] void fail(const QString& expected) const;

    const SqlTokenStream& m_s;
    Resolver m_resolver;
    int m_pos = 0;
};

} // namespace vak
