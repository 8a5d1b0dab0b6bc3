/*
 * Reads an old export or a VK3 text file into the staging table, one row per data line.
 * ReadSourceFile upgrades and empties the table and loads the lines. takeLayout finds the kind,
 * separator and field line, and resolveColumns maps each field index to a staging column. The
 * lines are then checked by quote count (old export) or for the end line (VK3), and stageLines
 * inserts the rest in one transaction. It does so through an inserter that m_inserter points to
 * only while stageLine runs. Lines whose locality number is missing from LOKALITETDATA are logged,
 * returned and saved to the error file; RestoreLayout and StagedUnknownLocalities rebuild the same
 * column map later to find that number in staged lines.
 */
#include "entry/import/Import22Reader.h"

#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ImportErrorLog.h"
#include "platform/db/Database.h"
#include "platform/ui/Prompts.h"
#include "platform/util/SafeSaveFile.h"

#include <QDate>
#include <QFile>
#include <QSet>

namespace {

const QChar Quote = QLatin1Char('"');
// A data line of an old export must hold exactly this many double quotes after continuation lines
// are joined; any other count drops the line.
constexpr int OldExportQuotes = 30;
// A line of an old export with fewer quotes than this continues the line before it.
constexpr int ContinuationQuotes = 10;
// stageLine calls ProcessMessages on every 100th line, counting from the first data line.
constexpr int LinesBetweenMessages = 100;
// A species number shorter than this is padded with leading zeros, so "42" is staged as "00042";
// longer text is kept as it is.
constexpr int SpeciesNumberLength = 5;

// Maps a name of a VK3 field line to its staging column name: KØN, TIDFRA and TIDTIL are renamed,
// and every name is trimmed and upper-cased, so " tidfra " gives "TID1".
QString fieldLineName(const QString& name) {
    const QString upper = name.trimmed().toUpper();
    if (upper == QStringLiteral("KØN"))
        return QStringLiteral("SEX");
    if (upper == QStringLiteral("TIDFRA"))
        return QStringLiteral("TID1");
    if (upper == QStringLiteral("TIDTIL"))
        return QStringLiteral("TID2");
    return upper;
}

// Error text of a data line: "Linie <index>: " and the message, then a carriage return and the raw
// line; index is 1-based and counts the data lines only.
QString lineMessage(int index, const QString& text, const QString& line) {
    return QStringLiteral("Linie %1: ").arg(index) + text + QLatin1Char('\r') + line;
}

} // namespace

TImport22Reader::TImport22Reader(TVakDataModule& dataModule, TImport22Staging& staging)
    : m_dm(dataModule), m_staging(staging) {}

const QStringList& TImport22Reader::DefaultColumnOrder() {
    static const QStringList columns{
        QStringLiteral("DATO"),        QStringLiteral("LOKNR"),       QStringLiteral("OBSER"),
        QStringLiteral("ARTNR"),       QStringLiteral("ANTAL"),       QStringLiteral("TID1"),
        QStringLiteral("TID2"),        QStringLiteral("MEDOBSER"),    QStringLiteral("ADF"),
        QStringLiteral("SEX"),         QStringLiteral("ALDER"),       QStringLiteral("DRAGT"),
        QStringLiteral("YNGLMIN"),     QStringLiteral("YNGLMAX"),     QStringLiteral("NOTER"),
        QStringLiteral("VINDRETNING"), QStringLiteral("VINDSTYRKE"),  QStringLiteral("SKYDAEKKE"),
        QStringLiteral("TEMPERATUR"),  QStringLiteral("NEDBOERTYPE"), QStringLiteral("NEDBOER"),
        QStringLiteral("SIGTBARHED"),  QStringLiteral("TURNOTER"),    QStringLiteral("METODE"),
        QStringLiteral("OBSTID1"),     QStringLiteral("OBSTID2")};
    return columns;
}

// Any index outside the resolved columns gives an empty string, so callers may ask for a field a
// line has but the layout lacks.
QString TImport22Reader::ColumnFieldName(int index) const {
    return index >= 0 && index < m_columns.size() ? m_columns.at(index) : QString();
}

// For an old export the fields are taken in the table's own column order. For VK3 each written
// name is renamed and matched case-insensitively to the first data column of that name, and the
// table's spelling is kept. An unmatched name throws before any line is staged.
void TImport22Reader::resolveColumns(const QStringList& dataColumns) {
    m_columns.clear();
    if (m_kind == TImportFileKind::OldExport) {
        m_columns = dataColumns;
        return;
    }
    // A VK3 file without a field line uses the fixed default order.
    const QStringList names = m_fieldLine.isEmpty() ? DefaultColumnOrder() : m_fieldLine;
    for (const QString& written : names) {
        const QString name = fieldLineName(written);
        int column = -1;
        for (int i = 0; i < dataColumns.size() && column < 0; ++i)
            if (dataColumns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                column = i;
        if (column < 0)
            throw EVakError(QStringLiteral("Feltnavnet \"") + written.trimmed() +
                            QStringLiteral("\" i FELTER-linien kan ikke indlæses. Filen kan ikke indlæses!"));
        m_columns << dataColumns.at(column);
    }
}

TImportReadResult TImport22Reader::ReadSourceFile(const QString& fileName, const QString& typedName,
                                                  const TImportReadEvents& events) {
    // The layout is cleared before the open, so a failed open leaves nothing of an earlier file's
    // layout in the reader.
    resetLayout();
    // The upgrade comes before DataColumns is read below, so the columns it adds can be matched by
    // a field line.
    m_staging.UpgradeImportTable();
    m_staging.EmptyImportTable();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EVakError(QStringLiteral("Filen \"") + fileName + QStringLiteral("\" kan ikke læses: ") +
                        file.errorString());
    QStringList lines = LoadLines(file.readAll());
    file.close();

    takeLayout(lines);
    // Progress maximum is the number of data lines: the first line is always dropped, and a VK3
    // end line too. Example: a VK3 start line, 10 data lines and the end line (field line already
    // taken out) give 12 − 2 = 10.
    const int maximum = int(lines.size()) - (m_kind == TImportFileKind::Vk3 ? 2 : 1);
    resolveColumns(m_staging.DataColumns());
    if (events.Started)
        events.Started(std::max(maximum, 0));
    // The file name is stored before the lines are checked, so it stays stored even when the read
    // stops later.
    m_dm.WriteIniString(QStringLiteral("LAST_V22_FILE"), QStringLiteral("FILENAME"), fileName);

    if (m_kind == TImportFileKind::OldExport) {
        checkOldExportLines(lines, events);
    } else {
        // The end line must read VK3SLUT after its first character, which is the separator; case
        // is ignored.
        if (lines.last().mid(1, 7).toUpper() != QStringLiteral("VK3SLUT"))
            throw EVakError(QStringLiteral("Filen mangler slutlinie!"));
        lines.removeLast();
    }
    // The first line holds no data row: the VK3 start line or the old export's first line, which
    // the quote check also passes over.
    if (!lines.isEmpty())
        lines.removeFirst();

    TImportReadResult result;
    stageLines(lines, typedName, events, result);
    // The count comes from the table, so lines skipped for a key violation are not counted.
    result.Rows = m_staging.RowCount();
    // The error file is written only when there are unknown lines; otherwise ErrorFile stays
    // empty.
    if (!result.Unknown.isEmpty())
        result.ErrorFile = saveUnknownLines(result.Unknown);
    return result;
}

void TImport22Reader::resetLayout() {
    m_fieldLine.clear();
    m_columns.clear();
    m_kind = TImportFileKind::OldExport;
    m_separator = QLatin1Char(',');
}

// A file is VK3 when characters 1 to 3 of its first line read VK3, and character 0 is its
// separator. Example: ";VK3" gives ';'. A field line ";FELTER;DATO;LOKNR" has its names from index
// 8, giving DATO and LOKNR.
void TImport22Reader::takeLayout(QStringList& lines) {
    resetLayout();
    const QString first = lines.value(0);
    if (first.mid(1, 3).toUpper() != QStringLiteral("VK3"))
        return;
    m_kind = TImportFileKind::Vk3;
    m_separator = first.at(0);
    if (lines.size() > 1 && lines.at(1).mid(1, 6).toUpper() == QStringLiteral("FELTER")) {
        m_fieldLine = SplitFields(lines.at(1).mid(8), m_separator);
        lines.removeAt(1);
    }
}

// Runs the layout steps of a read without touching the staging table; when the columns cannot be
// resolved, they are cleared, so ColumnFieldName gives empty strings.
bool TImport22Reader::RestoreLayout(const QString& fileName) {
    resetLayout();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = LoadLines(file.readAll());
    if (lines.isEmpty())
        return false;
    takeLayout(lines);
    try {
        resolveColumns(m_staging.DataColumns());
    } catch (const EVakError&) {
        m_columns.clear();
        return false;
    }
    return true;
}

// Rebuilds the set of known localities and lists every unconverted row whose LOKNR is null or not
// in that set. It splits the stored source line with the current separator to find the number's
// span.
QList<TUnknownLocality> TImport22Reader::StagedUnknownLocalities() const {
    QSet<qint64> localities;
    for (const QVector<QVariant>& row :
         m_dm.LocalDatabase.query(QStringLiteral("SELECT LOKNR FROM LOKALITETDATA")).rows)
        localities.insert(row.value(0).toLongLong());
    // lastIndexOf matches stageLines, where the later of two fields for the same column wins.
    const int lokNrField = int(m_columns.lastIndexOf(QStringLiteral("LOKNR")));
    QList<TUnknownLocality> unknown;
    for (const QVector<QVariant>& row :
         m_dm.LocalDatabase
             .query(QStringLiteral("SELECT RECID, SOURCELINE, LOKNR FROM IMPORT22 WHERE TRANS = FALSE ORDER BY RECID"))
             .rows) {
        const QVariant lokNr = row.value(2);
        if (!lokNr.isNull() && localities.contains(lokNr.toLongLong()))
            continue;
        TUnknownLocality line;
        line.RecId = row.value(0).toLongLong();
        line.Line = row.value(1).toString();
        QList<QPair<int, int>> spans;
        const QStringList fields = SplitFields(line.Line, m_separator, &spans);
        // The number is marked where the line holds the staged value; a file changed since the read
        // (or one that cannot be read) gives the line a mark of its own.
        if (lokNrField >= 0 && lokNrField < fields.size()) {
            const QString text = fields.at(lokNrField).trimmed();
            bool number = false;
            const qint64 written = text.toLongLong(&number);
            // A null staged number matches only an empty field; otherwise the field must parse and
            // equal it, so " 0123 " matches a staged 123.
            const bool same = lokNr.isNull() ? text.isEmpty() : number && written == lokNr.toLongLong();
            if (same) {
                line.NumberStart = spans.at(lokNrField).first;
                line.NumberLength = spans.at(lokNrField).second;
            }
        }
        unknown << line;
    }
    return unknown;
}

void TImport22Reader::checkOldExportLines(QStringList& lines, const TImportReadEvents& events) {
    auto step = [&events](int bar, int position, const QString& status) {
        if (events.Step)
            events.Step(bar, position, status);
    };
    for (int i = int(lines.size()) - 1; i >= 1; --i) {
        // The progress position rises from 1 as i falls.
        step(0, int(lines.size()) - i, QStringLiteral("Undersøger filens grundlæggende struktur. Linie %1").arg(i));
        if (i >= 2 && lines.at(i).count(Quote) < ContinuationQuotes) {
            lines[i - 1] += QLatin1Char('\n') + lines.at(i);
            lines.removeAt(i);
        }
    }
    for (int i = int(lines.size()) - 1; i >= 1; --i) {
        step(1, int(lines.size()) - i, QStringLiteral("Kontrollerer linierne. Linie %1").arg(i));
        if (lines.at(i).count(Quote) == OldExportQuotes)
            continue;
        vak::ShowMessage(QStringLiteral("Filen indeholder ugyldige data. I linie %1 er der for mange ").arg(i) + Quote +
                         QStringLiteral("-tegn. Linien kan ikke importeres!") + QLatin1Char('\r') + lines.at(i) +
                         QLatin1Char('\r') + QStringLiteral("Filen kan muligvis ikke indlæses korrekt!"));
        lines.removeAt(i);
    }
}

// Builds the per-field lookups before the loop. SOURCELINE takes slot 0 of the statement, and each
// distinct column gets the next slot. Example: fields DATO, LOKNR, DATO give columns SOURCELINE,
// DATO, LOKNR and slots 1, 2, 1, so the second DATO field overwrites the first.
void TImport22Reader::stageLines(const QStringList& lines, const QString& typedName, const TImportReadEvents& events,
                                 TImportReadResult& result) {
    // One statement for every row: the line and the distinct columns of the fields (a column a field
    // line names twice takes the later field).
    const vak::TableDef layout = m_staging.Layout();
    m_types.clear();
    m_slots.clear();
    m_insertColumns = QStringList{QStringLiteral("SOURCELINE")};
    for (const QString& column : m_columns) {
        m_types << layout.column(column)->type;
        if (!m_insertColumns.contains(column))
            m_insertColumns << column;
        m_slots << int(m_insertColumns.indexOf(column));
    }
    m_lokNrField = int(m_columns.lastIndexOf(QStringLiteral("LOKNR")));
    m_speciesField = int(m_columns.lastIndexOf(QStringLiteral("ARTNR")));
    // The inserter lives only for this call; Forget resets m_inserter on every exit, throws
    // included, and is destroyed before the inserter, so the member never keeps the address of a
    // destroyed inserter.
    vak::Database::Inserter inserter(m_dm.LocalDatabase, TImport22Staging::TableName, m_insertColumns);
    m_inserter = &inserter;
    struct Forget {
        vak::Database::Inserter*& inserter;
        ~Forget() { inserter = nullptr; }
    } forget{m_inserter};
    // The known localities are loaded once per read, so stageLine checks a set instead of querying
    // for each line.
    m_localities.clear();
    for (const QVector<QVariant>& row :
         m_dm.LocalDatabase.query(QStringLiteral("SELECT LOKNR FROM LOKALITETDATA")).rows)
        m_localities.insert(row.value(0).toLongLong());

    LocalTransaction transaction(m_dm.LocalDatabase);
    try {
        // Lines are numbered from 1 for messages and progress.
        for (int i = 0; i < lines.size(); ++i)
            stageLine(lines.at(i), i + 1, typedName, events, result);
    } catch (...) {
        // What was read before the failing line stays staged, unless the database itself failed (a
        // full disk) and the engine undid the whole read; the error that stopped the read is reported.
        if (m_dm.LocalDatabase.inTransaction())
            transaction.commit();
        throw;
    }
    transaction.commit();
}

void TImport22Reader::stageLine(const QString& line, int index, const QString& typedName,
                                const TImportReadEvents& events, TImportReadResult& result) {
    if (index % LinesBetweenMessages == 0 && events.ProcessMessages)
        events.ProcessMessages();
    if (events.Step)
        events.Step(2, index, QStringLiteral("Indlæser filen til temporært format. Linie %1").arg(index));

    QList<QPair<int, int>> spans;
    const QStringList fields = SplitFields(line, m_separator, &spans);
    // A line may have fewer fields than columns, and its missing fields stay null; more fields
    // stop the whole read.
    if (fields.size() > m_columns.size())
        throw EVakError(lineMessage(index,
                                    QStringLiteral("Linien har %1 felter, men der er kun %2 kolonner. "
                                                   "Indlæsningen stopper ved denne linie!")
                                        .arg(fields.size())
                                        .arg(m_columns.size()),
                                    line));
    // Slots start null, and empty fields are skipped, so an empty field leaves its column null.
    QVector<QVariant> values(m_insertColumns.size());
    values[0] = line;
    for (int f = 0; f < fields.size(); ++f) {
        const QString text = fields.at(f).trimmed();
        if (text.isEmpty())
            continue;
        const QString& column = m_columns.at(f);
        QVariant value;
        switch (m_types.at(f)) {
        case vak::FieldType::Date:
            value = ReadDate(text, m_separator);
            break;
        case vak::FieldType::SmallInt:
        case vak::FieldType::Integer:
        case vak::FieldType::Word:
        // Unparsable text such as "12a" leaves the value invalid, which stops the read below.
        case vak::FieldType::LargeInt: {
            bool ok = false;
            const qint64 number = text.toLongLong(&ok);
            if (ok)
                value = number;
            break;
        }
        case vak::FieldType::Float: {
            bool ok = false;
            // A decimal comma is accepted: "3,5" is staged as 3.5.
            const double number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok)
                value = number;
            break;
        }
        default:
            value = f == m_speciesField && text.size() < SpeciesNumberLength
                        ? text.rightJustified(SpeciesNumberLength, QLatin1Char('0'))
                        : text;
            break;
        }
        // ReadDate gives a valid QVariant holding an invalid QDate for a bad date, so that case is
        // checked apart from an invalid QVariant; "31-02-2020" stops the read here.
        if (!value.isValid() || (value.typeId() == QMetaType::QDate && !value.toDate().isValid()))
            throw EVakError(lineMessage(index,
                                        QStringLiteral("\"") + text +
                                            QStringLiteral("\" er ikke en gyldig værdi for feltet ") + column +
                                            QStringLiteral(". Indlæsningen stopper ved denne linie!"),
                                        line));
        values[m_slots.at(f)] = value;
    }

    qint64 recId = 0;
    try {
        // A row that breaks a key of the table is skipped without a message and is not counted as
        // unknown; any other database error stops the read.
        recId = m_inserter->insert(values);
    } catch (const vak::DbError& e) {
        if (e.isKeyViolation())
            return;
        throw;
    }
    const QVariant lokNr = m_lokNrField >= 0 ? values.at(m_slots.at(m_lokNrField)) : QVariant();
    // A null locality number counts as unknown, like a number missing from the set.
    if (!lokNr.isNull() && m_localities.contains(lokNr.toLongLong()))
        return;
    TUnknownLocality unknown;
    unknown.RecId = recId;
    unknown.Line = line;
    // When the line has fewer fields than the locality field's index, NumberStart stays −1.
    if (m_lokNrField >= 0 && m_lokNrField < spans.size()) {
        unknown.NumberStart = spans.at(m_lokNrField).first;
        unknown.NumberLength = spans.at(m_lokNrField).second;
    }
    // Each unknown line is also written to the import log under the name the user typed.
    WriteImportError(m_dm.ProgramFolder, typedName, QStringLiteral("ukendt lok-nr i linien: ") + line);
    result.Unknown << unknown;
    if (events.UnknownLocality)
        events.UnknownLocality(unknown);
}

// Writes each unknown line in UTF-8 with a newline to the program folder and returns the path; a
// failed open or commit throws with the file's error text.
QString TImport22Reader::saveUnknownLines(const QList<TUnknownLocality>& unknown) const {
    const QString path = m_dm.ProgramFolder + ErrorFileName;
    vak::SafeSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const TUnknownLocality& line : unknown)
            file.write(line.Line.toUtf8() + '\n');
        if (file.commit())
            return path;
    }
    throw EVakError(QStringLiteral("Filen \"") + path + QStringLiteral("\" kan ikke skrives: ") + file.errorString());
}
