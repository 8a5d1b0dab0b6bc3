/*
 * Keeps an IBA count's work table in one in-memory table laid out as five fixed leading columns,
 * the integer trip columns, then fixed trailing columns starting with Ialt; a field's position
 * before Ialt is what makes it a trip column. Layout changes (adding or removing a trip, loading a
 * snapshot) edit a copy of the table's image and load it back with the art index reselected. Value
 * changes go row by row through edit and post with controls disabled, so the beforePost rule sets
 * the print class. Every trip change ends by recomputing each row's sum and total, and the
 * snapshot and print copy are derived images that leave the table as it is.
 */
#include "surveys/iba/IbaWorkTable.h"

#include "core/VakError.h"
#include "platform/db/MemTable.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Ordering by species number first keeps a species' rows adjacent, which BuildSpeciesTotals'
// single pass depends on; within a species rows follow the row type, so a total row (1000) comes
// after its code rows (1, 3, 100).
const QString ArtIndex = QStringLiteral("art");
const QString SumField = QStringLiteral("Ialt");
const QString TotalField = QStringLiteral("total");
// The break between locality name and observer code in a trip column's title.
const QString TripTitleBreak = QStringLiteral("\r\n");
const QString PrintTripPrefix = QStringLiteral("TUR");

vak::ColumnDef column(const char* name, vak::FieldType type, int size = 0, const char* defaultText = "") {
    vak::ColumnDef def;
    def.name = QString::fromLatin1(name);
    def.type = type;
    def.size = size;
    def.defaultText = QString::fromLatin1(defaultText);
    return def;
}

// The columns before the trip columns, and after them.
QList<vak::ColumnDef> leadingColumns() {
    using vak::FieldType;
    // Five leading columns, so trip columns start at position 5; LoadSnapshot and PrintCopy rely
    // on this order.
    return {column("cl", FieldType::Integer, 0, "0"), column("medtag", FieldType::Boolean),
            column("artnr", FieldType::String, 5), column("artnavn", FieldType::String, 35),
            column("info", FieldType::String, 18)};
}

QList<vak::ColumnDef> trailingColumns() {
    using vak::FieldType;
    // Ialt must stay the first trailing column: tripPosition, AddTripColumn and PrintCopy take its
    // position as the end of the trip columns. The rectype default of 1 is OrdinaryRow.
    return {column("Ialt", FieldType::Integer),         column("total", FieldType::Integer),
            column("noter", FieldType::Memo),           column("rectype", FieldType::Integer, 0, "1"),
            column("adf", FieldType::String, 10, "-"),  column("sex", FieldType::String, 1, "-"),
            column("alder", FieldType::String, 5, "-"), column("dragt", FieldType::String, 5, "-"),
            column("updcols", FieldType::String, 300)};
}

// The layout with no trip columns: 5 leading plus 9 trailing, 14 fields, no rows, browsed by the
// art index.
vak::MemTableImage emptyImage() {
    vak::MemTableImage image;
    for (const QList<vak::ColumnDef>& part : {leadingColumns(), trailingColumns()})
        for (const vak::ColumnDef& def : part)
            image.fields.append(vak::MemTableFieldDef{def, QString(), true, 0});
    vak::IndexDef art;
    art.name = ArtIndex;
    art.fields = QStringLiteral("artnr;rectype;info");
    image.indexes.append(art);
    image.indexName = ArtIndex;
    return image;
}

// Case-insensitive, like the field lookups by name; -1 when absent, which AddTripColumn's Remove
// treats as nothing to do.
int fieldPosition(const vak::MemTableImage& image, const QString& name) {
    for (int i = 0; i < image.fields.size(); ++i)
        if (image.fields[i].column.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Several observations of one species and code text in a trip count together, in the order met.
struct TripNumber {
    TIbaTripObservation first;
    QString codeText;
    int count = 0;
};

// Merges a trip's observations into one number per species and code text. Example: two
// observations of species 01234, one with codes ("-", "M", "-", "-") and count 2 and one with ("",
// "M", "", "") and count 3, both give code text "M" and become one number 5 that keeps the first
// observation's names and codes.
QList<TripNumber> tripNumbers(const QList<TIbaTripObservation>& observations) {
    QList<TripNumber> numbers;
    QHash<QString, int> positions;
    for (const TIbaTripObservation& o : observations) {
        // Observations with no positive count add neither a row nor a number.
        if (o.count <= 0)
            continue;
        const QString codeText = TIbaWorkTable::CodeText(o.adf, o.sex, o.alder, o.dragt);
        // The 0x1f separator keeps apart keys that plain joining would merge, e.g. species "1"
        // with code "2K" and species "12" with code "K".
        const QString key = o.speciesNumber + QChar(0x1f) + codeText;
        const auto found = positions.constFind(key);
        if (found != positions.constEnd()) {
            numbers[*found].count += o.count;
            continue;
        }
        positions.insert(key, int(numbers.size()));
        numbers.append({o, codeText, o.count});
    }
    return numbers;
}

} // namespace

TIbaWorkTable::TIbaWorkTable(QObject* owner) : m_table(new vak::MemTable(owner)) {
    m_table->setObjectName(QStringLiteral("tblMem"));
    installRules();
    Clear();
}

TIbaWorkTable::~TIbaWorkTable() = default;

void TIbaWorkTable::installRules() {
    // The print class: adjusted when the total differs from the sum, excluded when not included;
    // a class once set is never cleared.
    m_table->beforePost = [](vak::DataSet& ds) {
        vak::Field* printClass = ds.fieldByName(QStringLiteral("cl"));
        // sumTripColumns writes one value to both Ialt and total, so only an edit of total alone
        // makes a row adjusted; exclusion is checked second and wins.
        if (ds.fieldByName(SumField)->value() != ds.fieldByName(TotalField)->value())
            printClass->setValue(AdjustedClass);
        if (!ds.fieldByName(QStringLiteral("medtag"))->asBoolean())
            printClass->setValue(ExcludedClass);
    };
}

void TIbaWorkTable::Clear() {
    reload(emptyImage());
}

// Every load reselects the art index, so rows are browsed in species order whatever image came in.
void TIbaWorkTable::reload(vak::MemTableImage image) {
    m_table->loadImage(std::move(image));
    m_table->setIndexName(ArtIndex);
}

bool TIbaWorkTable::isEmpty() const {
    // An inactive table counts as empty as well, which keeps ToggleInclusion and
    // ExcludeOtherRowTypes from editing a table with no rows.
    return !m_table->isActive() || m_table->isEmpty();
}

int TIbaWorkTable::tripPosition() const {
    // Example: with no trips Ialt is at 5 and no field is a trip field; with trips 17 and 42 they
    // sit at 5 and 6 and Ialt at 7.
    return m_table->fieldByName(SumField)->index();
}

bool TIbaWorkTable::IsTripField(const vak::Field& field) const {
    const int first = int(leadingColumns().size());
    // A field of another data set, such as the print copy, is never a trip field, even at the same
    // position.
    return field.dataSet() == m_table && field.index() >= first && field.index() < tripPosition();
}

QStringList TIbaWorkTable::TripColumns() const {
    QStringList names;
    for (vak::Field* field : m_table->fields())
        if (IsTripField(*field))
            names.append(field->fieldName());
    return names;
}

QStringList TIbaWorkTable::Titles() const {
    QStringList titles;
    for (vak::Field* field : m_table->fields())
        if (IsTripField(*field))
            titles.append(field->displayLabel());
    return titles;
}

bool TIbaWorkTable::HasTripColumn(int tripId) const {
    // Columns are named by the trip id in decimal, so trip 17 is column "17".
    return TripColumns().contains(QString::number(tripId));
}

QString TIbaWorkTable::TripTitle(const QString& localityName, const QString& observerCode) {
    return localityName + TripTitleBreak + observerCode;
}

QString TIbaWorkTable::CodeText(const QString& adf, const QString& sex, const QString& alder, const QString& dragt) {
    // Example: ("-", "M", "2K", "-") gives "- M 2K -", then " M 2K ", then "M 2K". Blanks between
    // codes stay, so ("A", "-", "-", "B") gives "A   B" with three blanks.
    QString text = adf + QLatin1Char(' ') + sex + QLatin1Char(' ') + alder + QLatin1Char(' ') + dragt;
    text.remove(QLatin1Char('-'));
    return text.trimmed();
}

// Linear search by view position over the code rows. Total rows are skipped because their info is
// empty and would match an observation whose code text is empty.
int TIbaWorkTable::findCodeRow(const QString& speciesNumber, const QString& codeText) {
    const vak::Field* species = m_table->fieldByName(QStringLiteral("artnr"));
    const vak::Field* info = m_table->fieldByName(QStringLiteral("info"));
    const vak::Field* type = m_table->fieldByName(QStringLiteral("rectype"));
    for (int row = 0; row < m_table->viewCount(); ++row) {
        if (m_table->valueAt(row, *type).toInt() == TotalRow)
            continue;
        if (m_table->valueAt(row, *species).toString() == speciesNumber &&
            m_table->valueAt(row, *info).toString() == codeText)
            return row;
    }
    return -1;
}

TIbaTripChanges TIbaWorkTable::AddTripColumn(int tripId, const QString& title, TIbaColumnMode mode,
                                             const QList<TIbaTripObservation>& observations) {
    const QString name = QString::number(tripId);
    // Add and Remove change the layout, which is done on a copy of the image that is then loaded
    // back; Refresh keeps the layout.
    if (mode != TIbaColumnMode::Refresh) {
        vak::MemTableImage image = m_table->image();
        if (mode == TIbaColumnMode::Add) {
            const int position = fieldPosition(image, SumField);
            // The new column goes just before Ialt, so it becomes the last trip column, titled by
            // title; every row gets an empty cell in it.
            vak::MemTableFieldDef def{column("", vak::FieldType::Integer), title, true, 0};
            def.column.name = name;
            image.fields.insert(position, def);
            for (QVector<QVariant>& row : image.rows)
                row.insert(position, QVariant());
        } else {
            const int position = fieldPosition(image, name);
            // Removing a trip the table lacks returns no changes and leaves rows and sums
            // untouched.
            if (position < 0)
                return {};
            image.fields.removeAt(position);
            for (QVector<QVariant>& row : image.rows)
                row.remove(position);
        }
        reload(std::move(image));
    }

    TIbaTripChanges changes;
    // Remove takes no numbers but still falls through to the resum below, which deletes rows whose
    // only numbers were in the removed column.
    if (mode != TIbaColumnMode::Remove) {
        vak::Field* trip = m_table->fieldByName(name);
        vak::Field* type = m_table->fieldByName(QStringLiteral("rectype"));
        vak::Field* changedColumns = m_table->fieldByName(QStringLiteral("updcols"));
        // The catch below cancels a pending edit and re-enables controls before rethrowing; rows
        // posted before the error keep their new numbers.
        m_table->disableControls();
        try {
            for (const TripNumber& number : tripNumbers(observations)) {
                const int row = findCodeRow(number.first.speciesNumber, number.codeText);
                if (row >= 0) {
                    m_table->setCurrentRow(row);
                    m_table->edit();
                    // Only a row that already had a positive number for this trip and gets a
                    // different one is marked changed, so Add, whose new cell holds no number,
                    // does not mark. Example: refreshing trip 17 where a row held 4 and the trip
                    // now gives 6 sets rectype 100, turns updcols "" into ";17" and counts one
                    // change.
                    if (trip->asInteger() > 0 && trip->asInteger() != number.count) {
                        type->setValue(ChangedRow);
                        changedColumns->setValue(changedColumns->asString() + QLatin1Char(';') + name);
                        ++changes.changed;
                    }
                } else {
                    const TIbaTripObservation& o = number.first;
                    m_table->append();
                    m_table->fieldByName(QStringLiteral("artnr"))->setValue(o.speciesNumber);
                    m_table->fieldByName(QStringLiteral("artnavn"))->setValue(o.speciesName);
                    m_table->fieldByName(QStringLiteral("info"))->setValue(number.codeText);
                    m_table->fieldByName(QStringLiteral("adf"))->setValue(o.adf);
                    m_table->fieldByName(QStringLiteral("sex"))->setValue(o.sex);
                    m_table->fieldByName(QStringLiteral("alder"))->setValue(o.alder);
                    m_table->fieldByName(QStringLiteral("dragt"))->setValue(o.dragt);
                    m_table->fieldByName(QStringLiteral("medtag"))->setValue(true);
                    m_table->fieldByName(QStringLiteral("cl"))->setValue(0);
                    // A row that only a refresh brings in is marked AddedRow and counted; rows
                    // created while adding a column are ordinary.
                    const bool added = mode == TIbaColumnMode::Refresh;
                    type->setValue(added ? AddedRow : OrdinaryRow);
                    if (added)
                        ++changes.added;
                }
                trip->setValue(number.count);
                m_table->post();
            }
        } catch (...) {
            if (m_table->isEditing())
                m_table->cancel();
            m_table->enableControls();
            throw;
        }
        m_table->enableControls();
    }
    // Runs after every mode, so sum and total of all rows follow the trip columns; a hand-changed
    // total is overwritten here.
    sumTripColumns();
    return changes;
}

// Sums all trip columns in 64 bits. A row whose trip cells add up to 0 is deleted, and that
// includes total rows, which hold no trip numbers, so totals have to be built again after any trip
// change.
void TIbaWorkTable::sumTripColumns() {
    QList<vak::Field*> trips;
    for (vak::Field* field : m_table->fields())
        if (IsTripField(*field))
            trips.append(field);
    vak::Field* sum = m_table->fieldByName(SumField);
    vak::Field* total = m_table->fieldByName(TotalField);
    m_table->disableControls();
    m_table->first();
    while (!m_table->eof()) {
        qint64 value = 0;
        for (const vak::Field* trip : trips)
            value += trip->asLargeInt();
        if (value == 0) {
            // deleteRecord leaves the cursor on the following row, so the loop continues without
            // next, which would skip a row.
            m_table->deleteRecord();
            continue;
        }
        m_table->edit();
        sum->setValue(value);
        total->setValue(value);
        m_table->post();
        m_table->next();
    }
    m_table->first();
    m_table->enableControls();
}

// One pass collects, per species, the number of code rows and the sum of their totals (the
// adjusted figure, not Ialt), skipping existing total rows. A new entry starts whenever the
// species number changes, so this relies on the art index keeping a species' rows adjacent.
void TIbaWorkTable::BuildSpeciesTotals(bool on) {
    vak::Field* species = m_table->fieldByName(QStringLiteral("artnr"));
    vak::Field* type = m_table->fieldByName(QStringLiteral("rectype"));
    m_table->disableControls();
    struct SpeciesSum {
        QString number;
        QString name;
        int codeRows = 0;
        qint64 total = 0;
    };
    QList<SpeciesSum> sums;
    for (m_table->first(); !m_table->eof(); m_table->next()) {
        if (type->asInteger() == TotalRow)
            continue;
        if (sums.isEmpty() || sums.last().number != species->asString())
            sums.append({species->asString(), m_table->fieldByName(QStringLiteral("artnavn"))->asString(), 0, 0});
        ++sums.last().codeRows;
        sums.last().total += m_table->fieldByName(TotalField)->asLargeInt();
    }
    // Walks the whole table and deletes matching total rows without stepping, as deleteRecord
    // already moves on.
    auto deleteTotals = [&](const std::function<bool(const QString&)>& ofSpecies) {
        m_table->first();
        while (!m_table->eof()) {
            if (type->asInteger() == TotalRow && ofSpecies(species->asString()))
                m_table->deleteRecord();
            else
                m_table->next();
        }
    };
    if (on) {
        for (const SpeciesSum& sum : sums) {
            // A species with one code row gets no total row; one with two or more has its old
            // total rows deleted before the new one is appended. Example: code rows with totals 3
            // and 5 give a total row of 8.
            if (sum.codeRows < 2)
                continue;
            deleteTotals([&](const QString& number) { return number == sum.number; });
            m_table->append();
            species->setValue(sum.number);
            m_table->fieldByName(QStringLiteral("artnavn"))->setValue(sum.name);
            m_table->fieldByName(TotalField)->setValue(sum.total);
            type->setValue(TotalRow);
            // The new total row starts excluded: on post the beforePost rule sees an empty Ialt
            // against the total and then the exclusion, so its class ends as ExcludedClass (2).
            m_table->fieldByName(QStringLiteral("medtag"))->setValue(false);
            m_table->fieldByName(QStringLiteral("cl"))->setValue(0);
            for (const char* code : {"adf", "sex", "alder", "dragt"})
                m_table->fieldByName(QString::fromLatin1(code))->setValue(QStringLiteral("-"));
            m_table->post();
        }
    } else {
        deleteTotals([](const QString&) { return true; });
    }
    m_table->first();
    m_table->enableControls();
}

void TIbaWorkTable::ToggleInclusion() {
    if (isEmpty())
        return;
    vak::Field* included = m_table->fieldByName(QStringLiteral("medtag"));
    m_table->edit();
    included->setValue(!included->asBoolean());
    m_table->post();
    // Runs whichever way the row was flipped: excluding a code row also excludes its species'
    // total row, and including a total row excludes its code rows.
    ExcludeOtherRowTypes();
}

void TIbaWorkTable::ExcludeOtherRowTypes() {
    if (isEmpty())
        return;
    // Leaves any edit state before the cursor moves, so the values read below are the posted ones.
    m_table->checkBrowseMode();
    vak::Field* species = m_table->fieldByName(QStringLiteral("artnr"));
    vak::Field* type = m_table->fieldByName(QStringLiteral("rectype"));
    vak::Field* included = m_table->fieldByName(QStringLiteral("medtag"));
    const QString clicked = species->asString();
    const bool clickedTotal = type->asInteger() == TotalRow;
    const vak::Bookmark mark = m_table->bookmark();
    m_table->disableControls();
    for (m_table->first(); !m_table->eof(); m_table->next()) {
        // Skipped are other species, rows of the clicked row's own kind and rows already excluded;
        // all the rest are excluded. The bookmark brings the cursor back to the clicked row.
        if (species->asString() != clicked || (type->asInteger() == TotalRow) == clickedTotal || !included->asBoolean())
            continue;
        m_table->edit();
        included->setValue(false);
        m_table->post();
    }
    m_table->gotoBookmark(mark);
    m_table->enableControls();
}

// Each post here goes through the beforePost rule again. Only a ChangedRow has its updcols, the
// trip columns a refresh changed, cleared.
void TIbaWorkTable::MarkSaved() {
    vak::Field* type = m_table->fieldByName(QStringLiteral("rectype"));
    vak::Field* changedColumns = m_table->fieldByName(QStringLiteral("updcols"));
    const vak::Bookmark mark = m_table->bookmark();
    m_table->disableControls();
    for (m_table->first(); !m_table->eof(); m_table->next()) {
        const int rowType = type->asInteger();
        if (rowType != AddedRow && rowType != ChangedRow)
            continue;
        m_table->edit();
        type->setValue(OrdinaryRow);
        if (rowType == ChangedRow)
            changedColumns->setValue(QString());
        m_table->post();
    }
    m_table->gotoBookmark(mark);
    m_table->enableControls();
}

// Works on a copy of the image, so the table keeps its added and changed marks until MarkSaved,
// while the file is already written as saved.
vak::MemTableImage TIbaWorkTable::SnapshotImage() {
    vak::MemTableImage image = m_table->image();
    const int type = fieldPosition(image, QStringLiteral("rectype"));
    const int changedColumns = fieldPosition(image, QStringLiteral("updcols"));
    for (QVector<QVariant>& row : image.rows) {
        const int rowType = row[type].toInt();
        if (rowType == AddedRow || rowType == ChangedRow)
            row[type] = qint64(OrdinaryRow);
        if (rowType == ChangedRow)
            row[changedColumns] = QString();
    }
    return image;
}

void TIbaWorkTable::LoadSnapshot(const QString& path) {
    vak::MemTableImage image = vak::MemTableFile::load(path);
    // The file must hold a work table: the fixed columns in their order around integer trip columns.
    const QList<vak::ColumnDef> leading = leadingColumns();
    const QList<vak::ColumnDef> trailing = trailingColumns();
    // Example: 16 fields leave 2 trip columns at positions 5 and 6, and the trailing columns are
    // checked at 7 to 15; fewer than 14 fields give a negative count and the file is refused.
    const qsizetype tripCount = image.fields.size() - leading.size() - trailing.size();
    auto sameColumn = [&image](qsizetype position, const vak::ColumnDef& def) {
        const vak::ColumnDef& stored = image.fields[position].column;
        // Only the name (case-insensitively) and the type are compared; sizes and defaults are
        // taken from the file as they are.
        return stored.name.compare(def.name, Qt::CaseInsensitive) == 0 && stored.type == def.type;
    };
    bool valid = tripCount >= 0;
    for (qsizetype i = 0; valid && i < leading.size(); ++i)
        valid = sameColumn(i, leading[i]);
    for (qsizetype i = 0; valid && i < trailing.size(); ++i)
        valid = sameColumn(leading.size() + tripCount + i, trailing[i]);
    for (qsizetype i = 0; valid && i < tripCount; ++i)
        valid = image.fields[leading.size() + i].column.type == vak::FieldType::Integer;
    if (!valid)
        throw EVakError(QStringLiteral("'%1' indeholder ikke en IBA-tælling").arg(path));
    // The numbers are 32-bit integers, as the table keeps them; larger ones come from a damaged file
    // and would overflow the sums.
    for (const QVector<QVariant>& row : image.rows)
        for (qsizetype i = 0; i < image.fields.size() && i < row.size(); ++i) {
            // Every integer column is checked, the fixed ones included; a row shorter than the
            // field list is checked as far as it goes.
            if (image.fields[i].column.type != vak::FieldType::Integer || row[i].isNull())
                continue;
            const qint64 number = row[i].toLongLong();
            if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
                throw EVakError(QStringLiteral("'%1' indeholder ikke en IBA-tælling (tallet %2 er for stort)")
                                    .arg(path)
                                    .arg(number));
        }
    // Whatever indexes the file carried are replaced by the art index alone.
    image.indexes = emptyImage().indexes;
    image.indexName = ArtIndex;
    reload(std::move(image));
}

// Trip columns are renamed by position, not by trip id: trips 17 and 42 at positions 5 and 6
// become TUR1 and TUR2. Only the names change, so their titles stay.
std::unique_ptr<vak::MemTable> TIbaWorkTable::PrintCopy(QObject* owner) {
    vak::MemTableImage image = m_table->image();
    const int first = int(leadingColumns().size());
    const int after = fieldPosition(image, SumField);
    for (int i = first; i < after; ++i)
        image.fields[i].column.name = PrintTripPrefix + QString::number(i - first + 1);
    // The print shows each row as it stands now: a row included again is printed as included.
    const int printClass = fieldPosition(image, QStringLiteral("cl"));
    const int included = fieldPosition(image, QStringLiteral("medtag"));
    const int total = fieldPosition(image, TotalField);
    for (QVector<QVariant>& row : image.rows) {
        // Exclusion wins over adjustment: an excluded row gets 2, an included row with Ialt 7 and
        // total 5 gets 1, and an included row with equal values gets 0.
        const int rowClass = !row[included].toBool() ? ExcludedClass : row[after] != row[total] ? AdjustedClass : 0;
        row[printClass] = qint64(rowClass);
    }
    // The copy loads its own image, so the work table is left as it is; the caller owns the
    // returned table.
    auto copy = std::make_unique<vak::MemTable>(owner);
    copy->setObjectName(QStringLiteral("tblPrint"));
    copy->loadImage(std::move(image));
    copy->setIndexName(ArtIndex);
    return copy;
}
