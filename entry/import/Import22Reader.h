#pragma once
// Reads an export of the older program versions (".vak") or a text file of the VK3 import standard
// into the staging table Import22, line by line, with the checks of each format.
#include "platform/db/Database.h"
#include "platform/db/FieldType.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TImport22Staging;
class TVakDataModule;

enum class TImportFileKind { OldExport, Vk3 };

// A staged line whose locality number is no locality of the locality table.
struct TUnknownLocality {
    qint64 RecId = 0;
    QString Line;
    // Where the number stands in the line; NumberStart is -1 when the line has no such field.
    int NumberStart = -1;
    int NumberLength = 0;
};

// What a read reports while it runs; every member may be empty.
struct TImportReadEvents {
    // The three progress bars run from 0 to the maximum.
    std::function<void(int maximum)> Started;
    // Bar 0 checks the lines, bar 1 the fields, bar 2 writes the rows.
    std::function<void(int bar, int position, const QString& status)> Step;
    std::function<void()> ProcessMessages;
    std::function<void(const TUnknownLocality&)> UnknownLocality;
};

struct TImportReadResult {
    int Rows = 0; // staging rows after the read
    QList<TUnknownLocality> Unknown;
    QString ErrorFile; // where the lines of Unknown were saved; empty when there were none
};

class TImport22Reader {
public:
    // The file of the lines with unknown locality numbers, in the program folder.
    static inline const QString ErrorFileName = QStringLiteral("VakImportError.vak");

    TImport22Reader(TVakDataModule& dataModule, TImport22Staging& staging);

    // Empties the staging table and reads the file into it; `typedName` is the name as the user
    // typed it (the section of the import log). Lines refused by the old export's quote check are
    // reported one by one and left out. Ends with EVakError when the file cannot be read, a VK3 file
    // lacks its end line or names a field that cannot be read, or a line has more fields than
    // columns or a value its column cannot hold; the rows read before stay staged. When the database
    // fails (a full disk) its error is raised and nothing of the read is staged.
    TImportReadResult ReadSourceFile(const QString& fileName, const QString& typedName,
                                     const TImportReadEvents& events = {});

    // After a restart with rows still staged: takes the kind, separator and columns of the file they
    // were read from, as a read does; false when the file cannot be read or its columns resolved.
    bool RestoreLayout(const QString& fileName);
    // The staged rows not converted yet whose locality number is missing or no locality, in the order
    // read, each with the place of its number in the line as the file read last (or restored) gives it.
    QList<TUnknownLocality> StagedUnknownLocalities() const;

    // The staging column of field `index` of a data line of the file read last; empty when the field
    // has no column.
    QString ColumnFieldName(int index) const;
    TImportFileKind Kind() const { return m_kind; }
    // The names of a VK3 file's field line as written; empty without one.
    QStringList FieldLineNames() const { return m_fieldLine; }

    // The columns of a VK3 file without a field line.
    static const QStringList& DefaultColumnOrder();
    // The file's text (UTF-8 when valid, else Windows-1252) as lines, each trimmed of blanks and
    // control characters at both ends, empty lines dropped.
    static QStringList LoadLines(const QByteArray& bytes);
    // The fields of a data line: a separator inside double quotes belongs to the field, every double
    // quote is removed, a separator opening or ending the line adds no field. `spans` receives each
    // field's place in the line (start, length).
    static QStringList SplitFields(const QString& line, QChar separator, QList<QPair<int, int>>* spans = nullptr);
    // A date field: day, month and four-digit year separated by "-", "." or "/" (the file's field
    // separator is passed over); an invalid date for anything else.
    static QDate ReadDate(const QString& text, QChar fileSeparator);

private:
    void resetLayout();
    // The kind, separator and field line from the file's first lines; a field line is taken out.
    void takeLayout(QStringList& lines);
    // Column of each field of a data line.
    void resolveColumns(const QStringList& dataColumns);
    void checkOldExportLines(QStringList& lines, const TImportReadEvents& events);
    void stageLines(const QStringList& lines, const QString& typedName, const TImportReadEvents& events,
                    TImportReadResult& result);
    void stageLine(const QString& line, int index, const QString& typedName, const TImportReadEvents& events,
                   TImportReadResult& result);
    QString saveUnknownLines(const QList<TUnknownLocality>& unknown) const;

    TVakDataModule& m_dm;
    TImport22Staging& m_staging;
    TImportFileKind m_kind = TImportFileKind::OldExport;
    QChar m_separator = QLatin1Char(',');
    QStringList m_fieldLine;
    QStringList m_columns; // column per field index
    // While lines are staged: the fields' types, the statement's columns and each field's place in
    // them, the fields of the locality and species numbers, and the locality numbers there are.
    QList<vak::FieldType> m_types;
    QStringList m_insertColumns;
    QList<int> m_slots;
    int m_lokNrField = -1;
    int m_speciesField = -1;
    vak::Database::Inserter* m_inserter = nullptr;
    QSet<qint64> m_localities;
};
