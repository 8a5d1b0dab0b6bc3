#pragma once
// The data dictionary: the program's own description of the local database, for each table its columns
// (name, type, size, required flag, default text) and its indexes (name, fields, options). Built once
// and read by the dictionary upgrade pass and the version stamping at start-up.
#include "platform/db/FieldType.h"

#include <QAnyStringView>
#include <QString>

#include <memory>
#include <vector>

namespace vak::dict {

// The dataset field-type numbers the dictionary declares (the platform's numbering).
using FieldType = vak::FieldType;

// Index-option bits.
inline constexpr int Primary = 1;
inline constexpr int Unique = 2;
inline constexpr int CaseInsensitive = 8;

// Letter-case codes a field declaration may give.
inline constexpr int CaseUnchanged = 0;
inline constexpr int UpperCase = 2;

} // namespace vak::dict

// One column declaration.
struct TFldDef {
    QString Name;
    vak::dict::FieldType DataType = vak::dict::FieldType::String;
    int Size = 0; // characters for string fields, 0 for all others
    bool Required = false;
    QString Default; // the default as text; empty when the declaration gives none
};

// The column declarations of one table, in declaration order.
class TFldDefs {
public:
    const TFldDef& Add(const QString& name, vak::dict::FieldType dataType, int size, bool required,
                       const QString& defaultText);
    int Count() const { return static_cast<int>(m_items.size()); }
    const TFldDef& Items(int index) const { return m_items.at(static_cast<size_t>(index)); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TFldDef> m_items;
};

// One index declaration. An empty name is the primary index; the fields are kept as declared
// ("A;B", or "\"A\",\"B\""); a primary index over RecordID means the engine's row id is the key.
struct TIndexDef {
    QString Name;
    QString Fields;
    int Options = 0; // vak::dict::Primary, Unique, CaseInsensitive
};

// The index declarations of one table, in declaration order.
class TIndexDefs {
public:
    const TIndexDef& Add(const QString& name, const QString& fields, int options);
    int Count() const { return static_cast<int>(m_items.size()); }
    const TIndexDef& Items(int index) const { return m_items.at(static_cast<size_t>(index)); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TIndexDef> m_items;
};

// One table of the dictionary; the name is spelled as the table files and statements use it.
class TDictionaryTable {
public:
    explicit TDictionaryTable(const QString& name) : m_name(name) {}

    const QString& Name() const { return m_name; }
    const TFldDefs& FieldDefs() const { return m_fieldDefs; }
    const TIndexDefs& IndexDefs() const { return m_indexDefs; }

    // Minimum, maximum, spare text and letter case are accepted and not kept: only the statements
    // that create the per-database tables carry such rules into a table.
    void AddField(QAnyStringView name, vak::dict::FieldType fieldType, int size, bool required,
                  QAnyStringView defaultText = {}, QAnyStringView minimum = {}, QAnyStringView maximum = {},
                  QAnyStringView spareText = {}, int letterCase = vak::dict::CaseUnchanged);
    void AddIndex(QAnyStringView name, QAnyStringView fields, int options);

private:
    QString m_name;
    TFldDefs m_fieldDefs;
    TIndexDefs m_indexDefs;
};

// The ordered list of dictionary tables; the upgrade pass walks it in this order.
class TVaktavleDataDict {
public:
    int Count() const { return static_cast<int>(m_tables.size()); }
    const TDictionaryTable& Tables(int index) const { return *m_tables.at(static_cast<size_t>(index)); }
    TDictionaryTable* LastTable() const { return m_tables.empty() ? nullptr : m_tables.back().get(); }

    TDictionaryTable* AddTable(QAnyStringView name);
    // Appends every table of the local database with its columns and indexes.
    void Build();

private:
    std::vector<std::unique_ptr<TDictionaryTable>> m_tables;
};

// The dictionary of the running program, built on first use and never changed afterwards.
const TVaktavleDataDict& DataDictionary();

// The column text of one field for ALTER TABLE ... ADD and CREATE TABLE: name, type word, NOT NULL
// when required, DEFAULT with the default text. Raises std::runtime_error for a type without a
// column word here (smallint, time, auto-increment, memo, large integer).
QString ColumnSql(const TFldDef& field);
