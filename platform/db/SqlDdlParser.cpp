/*
 * Recursive-descent parser that turns one tokenised DDL statement into a Translation: CREATE
 * TABLE/INDEX, DROP TABLE/INDEX, ALTER TABLE, or REPAIR/UPGRADE/EMPTY TABLE. parse dispatches on
 * the leading words. Each statement parser moves m_pos through the shared SqlTokenStream with
 * accept/expect helpers, which advance only on a match, and ends with expectEnd so leftover tokens
 * raise an error. Table names pass through the resolver to become TableRefs. parseEngineClause is
 * tried wherever a table or index may carry storage clauses; it keeps them as raw text in
 * engineOptions, or as a number for the user major version. Errors are thrown as DbError.
 */
#include "platform/db/SqlDdlParser.h"

#include "platform/db/DbError.h"

namespace vak {

namespace {

// Marked noreturn so callers such as parse and parseDrop may end on this call without a return
// statement.
[[noreturn]] void unsupported(const QString& construct) {
    throw DbError(DbErrorCode::Unsupported, QStringLiteral("SQL-konstruktionen understøttes ikke: %1").arg(construct));
}

// True when the token matches any listed word, using SqlToken::isWord's comparison.
bool wordIn(const SqlToken& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

} // namespace

SqlDdlParser::SqlDdlParser(const SqlTokenStream& s, Resolver resolver) : m_s(s), m_resolver(std::move(resolver)) {}

// Upper-cases the word, then searches the list in order. For example, DOUBLE maps to Float and
// TIMESTAMP to DateTime. An unlisted word yields Unknown; parseColumnType rejects that, and
// REDEFINE uses it to tell a new column name from a type.
FieldType SqlDdlParser::typeOfWord(const QString& word) {
    const QString w = word.toUpper();
    static const QList<QPair<QLatin1String, FieldType>> types = {
        {QLatin1String("CHAR"), FieldType::String},        {QLatin1String("CHARACTER"), FieldType::String},
        {QLatin1String("VARCHAR"), FieldType::String},     {QLatin1String("STRING"), FieldType::String},
        {QLatin1String("INTEGER"), FieldType::Integer},    {QLatin1String("INT"), FieldType::Integer},
        {QLatin1String("SMALLINT"), FieldType::SmallInt},  {QLatin1String("WORD"), FieldType::Word},
        {QLatin1String("LARGEINT"), FieldType::LargeInt},  {QLatin1String("BIGINT"), FieldType::LargeInt},
        {QLatin1String("AUTOINC"), FieldType::AutoInc},    {QLatin1String("BOOLEAN"), FieldType::Boolean},
        {QLatin1String("BOOL"), FieldType::Boolean},       {QLatin1String("DATE"), FieldType::Date},
        {QLatin1String("TIME"), FieldType::Time},          {QLatin1String("TIMESTAMP"), FieldType::DateTime},
        {QLatin1String("DATETIME"), FieldType::DateTime},  {QLatin1String("FLOAT"), FieldType::Float},
        {QLatin1String("DOUBLE"), FieldType::Float},       {QLatin1String("REAL"), FieldType::Float},
        {QLatin1String("MONEY"), FieldType::Currency},     {QLatin1String("NUMERIC"), FieldType::BCD},
        {QLatin1String("DECIMAL"), FieldType::BCD},        {QLatin1String("BCD"), FieldType::BCD},
        {QLatin1String("MEMO"), FieldType::Memo},          {QLatin1String("BLOB"), FieldType::Blob},
        {QLatin1String("GRAPHIC"), FieldType::Graphic},    {QLatin1String("BYTES"), FieldType::Bytes},
        {QLatin1String("BINARY"), FieldType::Bytes},       {QLatin1String("VARBYTES"), FieldType::VarBytes},
        {QLatin1String("VARBINARY"), FieldType::VarBytes},
    };
    for (const auto& t : types)
        if (w == t.first)
            return t.second;
    return FieldType::Unknown;
}

Translation SqlDdlParser::parse() {
    // After CREATE, UNIQUE and NOCASE may come in any order and may repeat before INDEX. "CREATE
    // NOCASE UNIQUE INDEX" gives Unique|CaseInsensitive. Any other word at that point is reported
    // as unsupported.
    if (acceptWord("CREATE")) {
        if (acceptWord("TABLE"))
            return parseCreateTable();
        int options = 0;
        for (;;) {
            if (acceptWord("UNIQUE"))
                options |= IndexOption::Unique;
            else if (acceptWord("NOCASE"))
                options |= IndexOption::CaseInsensitive;
            else
                break;
        }
        if (acceptWord("INDEX"))
            return parseCreateIndex(options);
        unsupported(QStringLiteral("CREATE %1").arg(m_s.at(m_pos).text));
    }
    if (acceptWord("DROP"))
        return parseDrop();
    if (acceptWord("ALTER"))
        return parseAlter();
    if (acceptWord("REPAIR"))
        return parseTableCommand(Translation::Kind::RepairTable);
    if (acceptWord("UPGRADE"))
        return parseTableCommand(Translation::Kind::UpgradeTable);
    if (acceptWord("EMPTY"))
        return parseTableCommand(Translation::Kind::EmptyTable);
    unsupported(QStringLiteral("statement %1").arg(m_s.at(m_pos).text));
}

Translation SqlDdlParser::parseCreateTable() {
    Translation t;
    t.kind = Translation::Kind::CreateTable;
    if (acceptWord("IF")) {
        expectWord("NOT");
        expectWord("EXISTS");
        t.ifNotExists = true;
    }
    t.target = parseTableName();
    t.tableDef.name = t.target.name;
    expectSymbol("(");
    for (;;) {
        if (acceptSymbol(")"))
            break;
        // A list item may consist only of engine clauses, with no column or key.
        if (parseEngineClause(t)) {
            while (parseEngineClause(t)) {
            }
        } else if (peekWord("PRIMARY") || peekWord("CONSTRAINT") || peekWord("UNIQUE")) {
            // A CONSTRAINT name is read and discarded. Both PRIMARY KEY and UNIQUE produce a
            // Unique index, and PRIMARY also adds Primary.
            if (acceptWord("CONSTRAINT"))
                parseName("constraint name");
            int options = IndexOption::Unique;
            QString name;
            if (acceptWord("PRIMARY")) {
                expectWord("KEY");
                options |= IndexOption::Primary;
            } else {
                expectWord("UNIQUE");
            }
            // A key name is taken only when a name is directly followed by "(". "UNIQUE (a, b)" is
            // unnamed, while "UNIQUE ByName (a)" is named ByName.
            if (m_s.isName(m_pos) && m_s.isSymbol(m_pos + 1, "("))
                name = parseName("key name");
            IndexDef index = parseIndexFields(options);
            // The primary index keeps an empty name, so SchemaSql::indexName gives it the
            // "$primary" suffix.
            index.name = (options & IndexOption::Primary) ? QString() : name;
            t.tableDef.indexes.append(index);
            while (parseEngineClause(t)) {
            }
        } else {
            bool primary = false;
            const ColumnDef column = parseColumn(false, &primary);
            // A second declaration of a name that columnIndex already finds is a syntax error.
            if (t.tableDef.columnIndex(column.name) >= 0)
                throw DbError(DbErrorCode::Syntax,
                              QStringLiteral("Kolonnen %1 er erklæret to gange.").arg(column.name));
            t.tableDef.columns.append(column);
            // An inline PRIMARY KEY becomes a one-field Primary|Unique index. SchemaSql treats it
            // as covered only when that column is the row key or names the row id.
            if (primary)
                t.tableDef.indexes.append(IndexDef{QString(), column.name, IndexOption::Primary | IndexOption::Unique});
            while (parseEngineClause(t)) {
            }
        }
        if (acceptSymbol(","))
            continue;
        expectSymbol(")");
        break;
    }
    // Engine clauses may also follow the closing parenthesis.
    while (parseEngineClause(t)) {
    }
    expectEnd();
    // Inline and table-level primary keys are counted together after parsing. "a INTEGER PRIMARY
    // KEY, PRIMARY KEY (b)" counts two and is rejected.
    int primaries = 0;
    for (const IndexDef& index : t.tableDef.indexes)
        primaries += index.isPrimary() ? 1 : 0;
    if (primaries > 1)
        throw DbError(DbErrorCode::Syntax,
                      QStringLiteral("Tabellen %1 har mere end én primærnøgle.").arg(t.target.name));
    if (t.tableDef.columns.isEmpty())
        throw DbError(DbErrorCode::Syntax, QStringLiteral("Tabellen %1 har ingen kolonner.").arg(t.target.name));
    // A USER MAJOR VERSION clause is copied into the table definition as well as kept on the
    // Translation.
    if (t.userMajorVersion)
        t.tableDef.userMajorVersion = *t.userMajorVersion;
    return t;
}

// options come from the words before INDEX; parseIndexFields may add Descending and
// CaseInsensitive.
Translation SqlDdlParser::parseCreateIndex(int options) {
    Translation t;
    t.kind = Translation::Kind::CreateIndex;
    if (acceptWord("IF")) {
        expectWord("NOT");
        expectWord("EXISTS");
        t.ifNotExists = true;
    }
    const QString name = parseName("index name");
    expectWord("ON");
    t.target = parseTableName();
    t.index = parseIndexFields(options);
    t.index.name = name;
    while (parseEngineClause(t)) {
    }
    expectEnd();
    return t;
}

// Fields are separated by "," or ";" and stored joined with ";". Each may carry ASC/ASCENDING or
// DESC/DESCENDING. Direction applies to the whole index: "(a DESC, b)" is rejected, while "(a
// DESC, b DESC)" sets Descending.
IndexDef SqlDdlParser::parseIndexFields(int options) {
    expectSymbol("(");
    QStringList fields;
    int descending = 0;
    for (;;) {
        fields << parseName("field name");
        if (acceptWord("DESC") || acceptWord("DESCENDING"))
            ++descending;
        else if (!acceptWord("ASC"))
            acceptWord("ASCENDING");
        if (acceptSymbol(",") || acceptSymbol(";"))
            continue;
        expectSymbol(")");
        break;
    }
    if (descending > 0 && descending < fields.size())
        unsupported(QStringLiteral("index with both ascending and descending fields"));
    if (descending > 0)
        options |= IndexOption::Descending;
    for (;;) {
        if (acceptWord("COMPRESS")) {
            // The token after COMPRESS is skipped without checking what it is.
            ++m_pos; // NONE / FULL / DUPLICATE / TRAILING
        } else if (acceptWord("NOCASE")) {
            options |= IndexOption::CaseInsensitive;
        } else {
            break;
        }
    }
    return IndexDef{QString(), fields.join(QLatin1Char(';')), options};
}

Translation SqlDdlParser::parseDrop() {
    Translation t;
    if (acceptWord("TABLE")) {
        t.kind = Translation::Kind::DropTable;
        if (acceptWord("IF")) {
            expectWord("EXISTS");
            t.ifExists = true;
        }
        t.target = parseTableName();
        expectEnd();
        return t;
    }
    if (acceptWord("INDEX")) {
        t.kind = Translation::Kind::DropIndex;
        if (acceptWord("IF")) {
            expectWord("EXISTS");
            t.ifExists = true;
        }
        // In the dotted form the first name is the table and goes through the resolver; the name
        // after the dot is the index.
        const int first = m_pos;
        const QString a = parseName("table or index name");
        if (acceptSymbol(".")) {
            t.target = m_resolver(m_s.at(first).name());
            t.index.name = parseName("index name");
        } else if (acceptWord("ON")) {
            t.index.name = a;
            t.target = parseTableName();
        } else {
            // A bare index name is rejected because index names are only unique per table.
            unsupported(QStringLiteral("DROP INDEX without its table (write \"table\".\"index\")"));
        }
        expectEnd();
        return t;
    }
    unsupported(QStringLiteral("DROP %1").arg(m_s.at(m_pos).text));
}

Translation SqlDdlParser::parseAlter() {
    expectWord("TABLE");
    Translation t;
    t.kind = Translation::Kind::AlterTable;
    t.target = parseTableName();
    // Actions are separated by commas. Engine clauses may stand between actions or after the last
    // one.
    for (;;) {
        AlterAction a;
        if (acceptWord("ADD")) {
            acceptWord("COLUMN");
            if (acceptWord("IF")) {
                expectWord("NOT");
                expectWord("EXISTS");
                a.ifNotExists = true;
            }
            a.kind = AlterAction::Kind::AddColumn;
            a.column = parseColumn(true);
        } else if (acceptWord("DROP")) {
            acceptWord("COLUMN");
            if (acceptWord("IF")) {
                expectWord("EXISTS");
                a.ifExists = true;
            }
            a.kind = AlterAction::Kind::DropColumn;
            a.name = parseName("column name");
        } else if (acceptWord("REDEFINE")) {
            acceptWord("COLUMN");
            if (acceptWord("IF")) {
                expectWord("EXISTS");
                a.ifExists = true;
            }
            a.kind = AlterAction::Kind::RedefineColumn;
            const bool parenthesised = acceptSymbol("(");
            a.name = parseName("column name");
            if (parenthesised)
                expectSymbol(")");
            a.column.name = a.name;
            // If the next name is not a type word, it is the column's new name. "REDEFINE a b
            // INTEGER" renames a to b, while "REDEFINE a INTEGER" keeps the name a.
            if (m_s.isName(m_pos) && typeOfWord(m_s.at(m_pos).text) == FieldType::Unknown)
                a.column.name = parseName("new column name");
            parseColumnType(a.column);
            // nullptr disables PRIMARY KEY here, so a PRIMARY word ends the options.
            parseColumnOptions(a.column, nullptr);
        } else if (acceptWord("RENAME")) {
            if (acceptWord("TO")) {
                a.kind = AlterAction::Kind::RenameTable;
                // The new table name passes through the resolver, and only its name part is kept.
                a.newName = m_resolver(parseName("table name")).name;
            } else {
                acceptWord("COLUMN");
                a.kind = AlterAction::Kind::RenameColumn;
                a.name = parseName("column name");
                expectWord("TO");
                a.newName = parseName("column name");
            }
        } else if (parseEngineClause(t)) {
            while (parseEngineClause(t)) {
            }
            // After clause-only input the statement either ends here or goes on to the next action
            // without needing a comma.
            if (atEnd())
                break;
            continue;
        } else {
            fail(QStringLiteral("ADD, DROP, REDEFINE, RENAME or an engine clause"));
        }
        t.alters.append(a);
        if (acceptSymbol(","))
            continue;
        // The last action may be followed by engine clauses before the end.
        while (parseEngineClause(t)) {
        }
        break;
    }
    expectEnd();
    return t;
}

Translation SqlDdlParser::parseTableCommand(Translation::Kind kind) {
    expectWord("TABLE");
    Translation t;
    t.kind = kind;
    t.target = parseTableName();
    // FORCEINDEXREBUILD is accepted and has no effect on the Translation.
    acceptWord("FORCEINDEXREBUILD");
    expectEnd();
    return t;
}

ColumnDef SqlDdlParser::parseColumn(bool allowPosition, bool* primary) {
    ColumnDef column;
    column.name = parseName("column name");
    parseColumnType(column);
    parseColumnOptions(column, primary);
    // Only ALTER ... ADD passes allowPosition; an AT position clause there is rejected.
    if (allowPosition && peekWord("AT"))
        unsupported(QStringLiteral("ADD ... AT <position>"));
    return column;
}

void SqlDdlParser::parseColumnType(ColumnDef& column) {
    // The type must be a Word token; quoted names or symbols here are a syntax error.
    if (atEnd() || m_s.at(m_pos).kind != SqlToken::Kind::Word)
        fail(QStringLiteral("a column type for %1").arg(column.name));
    const QString word = m_s.at(m_pos).text;
    column.type = typeOfWord(word);
    if (column.type == FieldType::Unknown)
        unsupported(QStringLiteral("column type %1 (column %2)").arg(word, column.name));
    ++m_pos;
    if (column.type == FieldType::Float && word.compare(QLatin1String("DOUBLE"), Qt::CaseInsensitive) == 0)
        acceptWord("PRECISION");
    // A scale is read and dropped. The size is kept only for text, Bytes, VarBytes and BCD types:
    // VARCHAR(40) sets size 40, while INTEGER(10) ignores the 10.
    if (acceptSymbol("(")) {
        const quint32 size = parseUnsigned("a size");
        if (acceptSymbol(","))
            parseUnsigned("a scale");
        expectSymbol(")");
        if (isTextType(column.type) || column.type == FieldType::Bytes || column.type == FieldType::VarBytes ||
            column.type == FieldType::BCD)
            column.size = int(size);
    } else if (column.type == FieldType::String && word.startsWith(QLatin1String("CHAR"), Qt::CaseInsensitive)) {
        column.size = 1;
    }
}

void SqlDdlParser::parseColumnOptions(ColumnDef& column, bool* primary) {
    // Options may come in any order, and a later one overrides an earlier one. The loop stops at
    // the first word it does not know.
    for (;;) {
        if (acceptWord("NOT")) {
            expectWord("NULL");
            column.required = true;
        } else if (acceptWord("NULL")) {
            column.required = false;
        } else if (acceptWord("DEFAULT")) {
            column.defaultText = parseValueText("a default value");
        } else if (acceptWord("MIN") || acceptWord("MINIMUM")) {
            column.minText = parseValueText("a minimum");
        } else if (acceptWord("MAX") || acceptWord("MAXIMUM")) {
            column.maxText = parseValueText("a maximum");
        } else if (acceptWord("CHARCASE")) {
            if (acceptWord("UPPER"))
                column.charCase = CharCase::Upper;
            else if (acceptWord("LOWER"))
                column.charCase = CharCase::Lower;
            else if (acceptWord("NOCHANGE"))
                column.charCase = CharCase::Unchanged;
            else
                fail(QStringLiteral("UPPER, LOWER or NOCHANGE"));
        } else if (acceptWord("DESCRIPTION")) {
            // The description text is read only to move past it.
            parseValueText("a description");
        } else if (acceptWord("COMPRESS")) {
            ++m_pos; // NONE / FULL / a level
        } else if (primary && peekWord("PRIMARY")) {
            ++m_pos;
            expectWord("KEY");
            *primary = true;
        } else {
            return;
        }
    }
}

bool SqlDdlParser::parseEngineClause(Translation& t) {
    // Each clause is recognised by its first words before anything is consumed. When none matches,
    // false is returned with m_pos unchanged. On a match, most clauses append their exact source
    // text from start to m_pos through record. The lookahead keeps a column such as "LANGUAGE
    // VARCHAR(10)" from being taken for a clause, because VARCHAR is a Word and not a literal.
    const int start = m_pos;
    auto record = [&] { t.engineOptions << m_s.text(start, m_pos); };
    auto literal = [&] {
        const SqlToken& tok = m_s.at(m_pos);
        if (tok.kind != SqlToken::Kind::String && tok.kind != SqlToken::Kind::QuotedName &&
            tok.kind != SqlToken::Kind::Number)
            fail(QStringLiteral("a name or number"));
        ++m_pos;
    };
    auto isLiteralAt = [&](int i) {
        const SqlToken::Kind k = m_s.at(i).kind;
        return k == SqlToken::Kind::String || k == SqlToken::Kind::QuotedName || k == SqlToken::Kind::Number;
    };
    if (peekWord("LOCALE") && (peekWord("CODE", 1) || isLiteralAt(m_pos + 1))) {
        ++m_pos;
        if (acceptWord("CODE"))
            parseUnsigned("a locale code");
        else
            literal();
        record();
        return true;
    }
    if ((peekWord("LANGUAGE") || peekWord("SORT")) && isLiteralAt(m_pos + 1)) {
        ++m_pos;
        literal();
        record();
        return true;
    }
    if (peekWord("ENCRYPTED") && peekWord("WITH", 1)) {
        m_pos += 2;
        literal();
        // Only the word is recorded, so the literal after WITH does not appear in engineOptions.
        t.engineOptions << QStringLiteral("ENCRYPTED"); // the password is never kept
        return true;
    }
    // The MAJOR number is stored on the Translation; a MINOR version is only kept as text.
    if (peekWord("USER") && (peekWord("MAJOR", 1) || peekWord("MINOR", 1)) && peekWord("VERSION", 2)) {
        const bool major = peekWord("MAJOR", 1);
        m_pos += 3;
        const quint32 version = parseUnsigned("a version number");
        if (major)
            t.userMajorVersion = version;
        else
            record();
        return true;
    }
    if (peekWord("DESCRIPTION") && m_s.at(m_pos + 1).kind == SqlToken::Kind::String) {
        m_pos += 2;
        record();
        return true;
    }
    if ((peekWord("INDEX") && peekWord("PAGE", 1) && peekWord("SIZE", 2)) ||
        (peekWord("BLOB") && peekWord("BLOCK", 1) && peekWord("SIZE", 2))) {
        m_pos += 3;
        parseUnsigned("a size");
        record();
        return true;
    }
    if (peekWord("LAST") && peekWord("AUTOINC", 1)) {
        m_pos += 2;
        parseUnsigned("a number");
        record();
        return true;
    }
    if (peekWord("COMPRESS") &&
        (peekWord("NONE", 1) || peekWord("FULL", 1) || m_s.at(m_pos + 1).kind == SqlToken::Kind::Number)) {
        // COMPRESS with its argument is consumed and not recorded.
        m_pos += 2;
        return true;
    }
    if ((peekWord("STOP") && peekWord("WORDS", 1)) || (peekWord("SPACE") && peekWord("CHARS", 1)) ||
        (peekWord("INCLUDE") && peekWord("CHARS", 1))) {
        m_pos += 2;
        literal();
        record();
        return true;
    }
    // Full-text clauses are rejected rather than skipped.
    if ((peekWord("TEXT") && peekWord("INDEX", 1)) || (peekWord("FULL") && peekWord("TEXT", 1))) {
        unsupported(QStringLiteral("full-text index clause"));
    }
    return false;
}

QString SqlDdlParser::parseValueText(const char* what) {
    // A sign is allowed only before a number. "-5" gives "-5" and "+5" gives "5". Strings give
    // their unquoted value and quoted names their name. The listed keywords are upper-cased; any
    // other token fails.
    const SqlToken& t = m_s.at(m_pos);
    QString sign;
    if (t.isSymbol("-") || t.isSymbol("+")) {
        sign = t.text == QLatin1String("-") ? QStringLiteral("-") : QString();
        ++m_pos;
        if (m_s.at(m_pos).kind != SqlToken::Kind::Number)
            fail(QString::fromLatin1(what));
        return sign + m_s.at(m_pos++).text;
    }
    switch (t.kind) {
    case SqlToken::Kind::Number:
        ++m_pos;
        return t.text;
    case SqlToken::Kind::String:
        ++m_pos;
        return t.stringValue();
    case SqlToken::Kind::QuotedName:
        ++m_pos;
        return t.name();
    case SqlToken::Kind::Word:
        if (wordIn(t, {"TRUE", "FALSE", "NULL", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"})) {
            ++m_pos;
            return t.text.toUpper();
        }
        break;
    default:
        break;
    }
    fail(QString::fromLatin1(what));
}

TableRef SqlDdlParser::parseTableName() {
    if (!m_s.isName(m_pos))
        fail(QStringLiteral("a table name"));
    // The token's name goes through the resolver, which decides what TableRef it stands for.
    return m_resolver(m_s.at(m_pos++).name());
}

QString SqlDdlParser::parseName(const char* what) {
    if (!m_s.isName(m_pos))
        fail(QString::fromLatin1(what));
    return m_s.at(m_pos++).name();
}

quint32 SqlDdlParser::parseUnsigned(const char* what) {
    const SqlToken& t = m_s.at(m_pos);
    bool ok = false;
    // toUInt fails for non-numeric text, negative numbers and values above quint32, so all of
    // these report `what`.
    const quint32 value = t.kind == SqlToken::Kind::Number ? t.text.toUInt(&ok) : 0;
    if (!ok)
        fail(QString::fromLatin1(what));
    ++m_pos;
    return value;
}

bool SqlDdlParser::acceptWord(const char* word) {
    if (!m_s.isWord(m_pos, word))
        return false;
    ++m_pos;
    return true;
}

void SqlDdlParser::expectWord(const char* word) {
    if (!acceptWord(word))
        fail(QString::fromLatin1(word));
}

bool SqlDdlParser::acceptSymbol(const char* symbol) {
    if (!m_s.isSymbol(m_pos, symbol))
        return false;
    ++m_pos;
    return true;
}

void SqlDdlParser::expectSymbol(const char* symbol) {
    if (!acceptSymbol(symbol))
        fail(QStringLiteral("\"%1\"").arg(QLatin1String(symbol)));
}

void SqlDdlParser::expectEnd() {
    if (!atEnd())
        unsupported(QStringLiteral("\"%1\" (unexpected here)").arg(m_s.at(m_pos).text));
}

void SqlDdlParser::fail(const QString& expected) const {
    // The message names what was expected and the token found, or the end of the statement when
    // the tokens have run out.
    const QString found =
        atEnd() ? QStringLiteral("sætningens slutning") : QStringLiteral("\"%1\"").arg(m_s.at(m_pos).text);
    throw DbError(DbErrorCode::Syntax, QStringLiteral("Her ventes %1, men der står %2.").arg(expected, found));
}

} // namespace vak
