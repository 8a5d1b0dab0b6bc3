// Memory tables: structure, index maintenance, copying from datasets and the file form.
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"
#include "tests/platform/db/dataset_fixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vak;
using datasettest::column;

namespace {

// The field names and types of the all-types table, one per storable type. Entry i pairs by
// position with SampleValues[i], so the two lists must keep the same length and order.
const QList<QPair<QString, FieldType>> AllTypes = {
    {QStringLiteral("S"), FieldType::String},     {QStringLiteral("SI"), FieldType::SmallInt},
    {QStringLiteral("I"), FieldType::Integer},    {QStringLiteral("W"), FieldType::Word},
    {QStringLiteral("B"), FieldType::Boolean},    {QStringLiteral("F"), FieldType::Float},
    {QStringLiteral("C"), FieldType::Currency},   {QStringLiteral("D"), FieldType::Date},
    {QStringLiteral("T"), FieldType::Time},       {QStringLiteral("DT"), FieldType::DateTime},
    {QStringLiteral("BY"), FieldType::Bytes},     {QStringLiteral("AI"), FieldType::AutoInc},
    {QStringLiteral("BL"), FieldType::Blob},      {QStringLiteral("M"), FieldType::Memo},
    {QStringLiteral("FC"), FieldType::FixedChar}, {QStringLiteral("WS"), FieldType::WideString},
    {QStringLiteral("LI"), FieldType::LargeInt},  {QStringLiteral("TS"), FieldType::TimeStamp},
};

// Sample values in AllTypes order: text with non-ASCII letters, the SmallInt and Integer limits, a
// pre-1800 date, a leap-day date-time, bytes that include a zero byte, a 1000-byte blob, a memo
// with CRLF and quotes, an empty FixedChar and a LargeInt above 2^53.
const QVariantList SampleValues = {QStringLiteral("Ærø Ålborg ØSTER"),
                                   qint64(-32768),
                                   qint64(2147483647),
                                   qint64(65535),
                                   true,
                                   3.25,
                                   1234.5,
                                   QDate(1799, 12, 31),
                                   QTime(23, 59, 1),
                                   QDateTime(QDate(2024, 2, 29), QTime(6, 30)),
                                   QByteArray("\x00\x01\xff", 3),
                                   qint64(41),
                                   QByteArray(1000, 'x'),
                                   QStringLiteral("Første linje\r\nanden linje med \"citat\" og æøå"),
                                   QString(""),
                                   QStringLiteral("ß€"),
                                   qint64(9007199254740993LL),
                                   QDateTime(QDate(2000, 1, 1), QTime(0, 0))};

std::unique_ptr<MemTable> allTypesTable() {
    auto t = std::make_unique<MemTable>();
    // Only String gets a size, 40, which the round-trip test reads back. Every other type is given
    // 0.
    for (const auto& [name, type] : AllTypes)
        t->addFieldDef(name, type, type == FieldType::String ? 40 : 0);
    t->addIndexDef(QStringLiteral("BYI"), QStringLiteral("I"), IndexOption::Descending);
    t->createTable();
    t->open();
    t->append();
    // Sets the fields by position, which relies on addFieldDef keeping the order of AllTypes.
    for (int i = 0; i < SampleValues.size(); ++i)
        t->field(i)->setValue(SampleValues[i]);
    t->post();
    t->append();
    t->fieldByName(QStringLiteral("I"))->setAsInteger(-5); // all else null
    t->post();
    // Label and visibility are changed after the rows are posted, so a save must carry field
    // settings as well as data.
    t->fieldByName(QStringLiteral("S"))->setDisplayLabel(QStringLiteral("Navn"));
    t->fieldByName(QStringLiteral("M"))->setVisible(false);
    t->setIndexName(QStringLiteral("BYI"));
    return t;
}

// Saves the all-types table, loads it into a fresh MemTable and checks that the names, types,
// String size, label, visibility, current index, both rows and the nulls in row two come back.
TEST(MemTableFile, RoundTripKeepsTypesNullsTextAndStructure) {
    vaktest::ScratchDir dir;
    auto t = allTypesTable();
    const QString path = dir.file(QStringLiteral("_QLOK.MT"));
    t->saveToFile(path);

    MemTable loaded;
    loaded.loadFromFile(path);
    ASSERT_TRUE(loaded.isActive());
    ASSERT_EQ(loaded.fieldCount(), AllTypes.size());
    for (int i = 0; i < AllTypes.size(); ++i) {
        EXPECT_EQ(loaded.field(i)->fieldName(), AllTypes[i].first);
        EXPECT_EQ(loaded.field(i)->dataType(), AllTypes[i].second);
    }
    EXPECT_EQ(loaded.fieldByName(QStringLiteral("S"))->size(), 40);
    EXPECT_EQ(loaded.fieldByName(QStringLiteral("S"))->displayLabel(), QStringLiteral("Navn"));
    EXPECT_FALSE(loaded.fieldByName(QStringLiteral("M"))->visible());
    EXPECT_EQ(loaded.indexName(), QStringLiteral("BYI"));
    // Two rows are expected, because the second row counts even though it holds almost only nulls.
    ASSERT_EQ(loaded.recordCount(), 2);
    loaded.first();
    for (int i = 0; i < SampleValues.size(); ++i)
        EXPECT_EQ(loaded.field(i)->value(), SampleValues[i]) << AllTypes[i].first.toStdString();
    loaded.next();
    EXPECT_EQ(loaded.fieldByName(QStringLiteral("I"))->asInteger(), -5);
    for (int i = 0; i < AllTypes.size(); ++i) {
        if (AllTypes[i].first != QLatin1String("I") && AllTypes[i].second != FieldType::AutoInc) {
            EXPECT_TRUE(loaded.field(i)->isNull()) << AllTypes[i].first.toStdString();
        }
    }
    // Only the target file may remain in the directory, so saving leaves no side files behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("_QLOK.MT")});
}

TEST(MemTableFile, TextOfEveryUtf8LengthRoundTrips) {
    vaktest::ScratchDir dir;
    // The texts cover one-, two-, three- and four-byte UTF-8 sequences, lone high and low
    // surrogates, 300 two-byte characters, a null string and an empty string. The last two must
    // stay apart after loading.
    const QStringList texts = {QStringLiteral("plain"),
                               QStringLiteral("Ærø"),
                               QStringLiteral("€ and ‰"),
                               QStringLiteral("a bird 🐦 and 𝄞"),
                               QString::fromUtf16(u"lone \xD800 high"),
                               QString::fromUtf16(u"lone \xDC00 low"),
                               QString(300, QChar(0x7FF)),
                               QString(),
                               QStringLiteral("")};
    MemTable t;
    t.addFieldDef(QStringLiteral("S"), FieldType::Memo);
    t.createTable();
    t.open();
    for (const QString& text : texts) {
        t.append();
        // A null QString is stored as a null QVariant, so row eight is a real null rather than an
        // empty text.
        t.field(0)->setValue(text.isNull() ? QVariant() : QVariant(text));
        t.post();
    }
    const QString path = dir.file(QStringLiteral("T.MT"));
    t.saveToFile(path);
    MemTable loaded;
    loaded.loadFromFile(path);
    ASSERT_EQ(loaded.recordCount(), texts.size());
    loaded.first();
    for (const QString& text : texts) {
        // What Qt's own encoder makes of the text (a lone surrogate becomes a replacement).
        const QString expected = QString::fromUtf8(text.toUtf8());
        EXPECT_EQ(loaded.field(0)->asString(), expected) << text.toStdString();
        // This separates the null row, where isNull is true, from the empty-string row, where
        // isNull is false, even though both read back as "".
        EXPECT_EQ(loaded.field(0)->isNull(), text.isNull());
        loaded.next();
    }
}

// An image holds every stored row in the order of the current index, ignoring the filter. It also
// holds only data fields, so calculated fields are left out.
TEST(MemTableFile, SavesEveryRowInIndexOrderWithoutCalculatedFields) {
    vaktest::ScratchDir dir;
    auto t = datasettest::localities(
        {{3, QStringLiteral("C"), 1}, {1, QStringLiteral("A"), 2}, {2, QStringLiteral("B"), 1}});
    t->addIndexDef(QStringLiteral("NR"), QStringLiteral("LOKNR"));
    t->setIndexName(QStringLiteral("NR"));
    // The filter AMT = 1 hides LOKNR 1. All three rows must still appear in the image.
    t->setFilterText(QStringLiteral("AMT = 1"));
    t->setFiltered(true);
    const MemTableImage image = t->image();
    ASSERT_EQ(image.rows.size(), 3);
    // Under index NR the rows 3, 1, 2 come out as 1, 2, 3, so the first image row is LOKNR 1 and
    // the last is LOKNR 3.
    EXPECT_EQ(image.rows[0][0], QVariant(qint64(1)));
    EXPECT_EQ(image.rows[2][0], QVariant(qint64(3)));

    MemTable withCalc;
    withCalc.addFieldDef(QStringLiteral("A"), FieldType::Integer);
    withCalc.addCalculatedField(QStringLiteral("TWICE"), FieldType::Integer);
    // TWICE is computed on each record from A. Posting A = 4 shows 8, yet the image lists only
    // field A.
    withCalc.onCalcFields = [](DataSet& ds) {
        ds.fieldByName(QStringLiteral("TWICE"))->setAsInteger(2 * ds.fieldByName(QStringLiteral("A"))->asInteger());
    };
    withCalc.createTable();
    withCalc.open();
    withCalc.append();
    withCalc.field(0)->setAsInteger(4);
    withCalc.post();
    EXPECT_EQ(withCalc.fieldByName(QStringLiteral("TWICE"))->asInteger(), 8);
    EXPECT_EQ(withCalc.image().fields.size(), 1);
}

// Each bad file is loaded into a table that already holds one row. Loading must throw a
// DataSetError naming both the reason and the path, and the target must stay open with its row
// "kept".
TEST(MemTableFile, ForeignTruncatedDamagedAndNewerFilesLoadNothing) {
    vaktest::ScratchDir dir;
    const QString good = dir.file(QStringLiteral("good.kbm"));
    allTypesTable()->saveToFile(good);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();

    QByteArray newer = bytes;
    // Overwriting byte 9 with 99 must be reported with the newer-version message, not as damage.
    newer[9] = char(99);
    QByteArray flipped = bytes;
    // XOR with 0x5a flips bits of one byte in the middle of an otherwise complete file. The load
    // must still refuse it as damaged.
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x5a);
    const QList<QPair<QByteArray, QString>> cases = {
        {QByteArray("SQLite format 3\0 and more", 25), QStringLiteral("er ikke en tabelfil fra dette program")},
        {QByteArray(), QStringLiteral("er ikke en tabelfil fra dette program")},
        {bytes.left(bytes.size() - 3), QStringLiteral("er afkortet eller beskadiget")},
        {bytes.left(bytes.size() / 2), QStringLiteral("er afkortet eller beskadiget")},
        {bytes.left(14), QStringLiteral("er afkortet eller beskadiget")},
        {flipped, QStringLiteral("er afkortet eller beskadiget")},
        {newer, QStringLiteral("nyere version af programmet")},
    };
    // Each case overwrites the same path, using Truncate so that no bytes from a longer earlier
    // case remain.
    for (const auto& [content, message] : cases) {
        const QString path = dir.file(QStringLiteral("bad.kbm"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        auto target = datasettest::localities({{1, QStringLiteral("kept"), 1}});
        try {
            target->loadFromFile(path);
            ADD_FAILURE() << message.toStdString();
        } catch (const DataSetError& e) {
            EXPECT_TRUE(e.message().contains(message)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path));
        }
        EXPECT_TRUE(target->isActive());
        EXPECT_EQ(column(*target, QStringLiteral("LOKNAVN")), QStringLiteral("kept"));
    }
    MemTable none;
    // A file that does not exist also throws, here into a table that has never been opened.
    EXPECT_THROW(none.loadFromFile(dir.file(QStringLiteral("missing.kbm"))), DataSetError);
}

TEST(MemTableFile, TrailerIsTheIso3309ChecksumOfTheBody) {
    // Files written by earlier versions carry this check value; they must keep loading.
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("check.kbm"));
    allTypesTable()->saveToFile(path);
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The body starts after the 12-byte header and ends before the last 8 bytes. The checksum sits
    // in the final 4 bytes.
    const QByteArrayView body = QByteArrayView(bytes).sliced(12, bytes.size() - 20);
    const QByteArray trailer = bytes.right(4);
    // The trailer is read big-endian: for example, bytes 12 34 56 78 give 0x12345678.
    const quint32 stored = (quint32(quint8(trailer[0])) << 24) | (quint32(quint8(trailer[1])) << 16) |
                           (quint32(quint8(trailer[2])) << 8) | quint32(quint8(trailer[3]));
    EXPECT_EQ(stored, qChecksum(body, Qt::ChecksumIso3309));
}

// loadImage orders rows by the image's saved current index, here the case-insensitive index on
// NAVN, whatever order the rows have in the image.
TEST(MemTable, LoadedRowsFollowTheSavedIndexWhateverOrderTheFileHolds) {
    MemTableImage image;
    for (const auto& [name, type] : QList<QPair<QString, FieldType>>{{QStringLiteral("NR"), FieldType::Integer},
                                                                     {QStringLiteral("NAVN"), FieldType::String}}) {
        MemTableFieldDef def;
        def.column.name = name;
        def.column.type = type;
        image.fields.append(def);
    }
    image.indexes.append(IndexDef{QStringLiteral("BYNAME"), QStringLiteral("NAVN"), IndexOption::CaseInsensitive});
    image.indexName = QStringLiteral("BYNAME");
    // Builds a row as NR (qint64) and NAVN (UTF-8 decoded), matching the two field definitions
    // above.
    auto row = [](int nr, const char* name) { return QVector<QVariant>{qint64(nr), QString::fromUtf8(name)}; };
    // Rows equal by the index keep the file's order.
    const struct {
        QList<QVector<QVariant>> rows;
        QString expected;
    } cases[] = {
        {{row(1, "Aarhus"), row(2, "ærø"), row(3, "ÆRØ"), row(4, "Åbenrå")}, QStringLiteral("1,2,3,4")},
        {{row(4, "Åbenrå"), row(3, "ÆRØ"), row(1, "Aarhus"), row(2, "ærø")}, QStringLiteral("1,3,2,4")},
        {{row(1, "Aarhus"), row(3, "ÆRØ"), row(2, "ærø"), row(5, "Bornholm")}, QStringLiteral("1,5,3,2")},
    };
    for (const auto& c : cases) {
        image.rows = c.rows;
        MemTable t;
        t.loadImage(image);
        EXPECT_EQ(column(t, QStringLiteral("NR")), c.expected);
    }
}

// CopyStructure replaces the target's fields with the source's fields, labels and sizes, then
// copies only the rows the source filter shows. AppendRows keeps the target's own fields.
TEST(MemTable, CopiesStructureAndShownRowsFromAnotherDataSet) {
    auto source = datasettest::localities(
        {{1, QStringLiteral("Aa"), 1}, {2, QStringLiteral("Bø"), 2}, {3, QStringLiteral("Cå"), 2}});
    source->fieldByName(QStringLiteral("LOKNAVN"))->setDisplayLabel(QStringLiteral("Lokalitet"));
    source->setFilterText(QStringLiteral("AMT = 2"));
    source->setFiltered(true);
    source->last();

    MemTable result;
    // The target already has a field OLD. After the copy its field names must equal the source's,
    // so OLD is gone.
    result.addFieldDef(QStringLiteral("OLD"), FieldType::String, 3);
    result.createTable();
    result.open();
    result.loadFromDataSet(*source, MemTable::CopyStructure);
    EXPECT_EQ(result.fieldNames(), source->fieldNames());
    EXPECT_EQ(result.fieldByName(QStringLiteral("LOKNAVN"))->displayLabel(), QStringLiteral("Lokalitet"));
    EXPECT_EQ(result.fieldByName(QStringLiteral("LOKNAVN"))->size(), 40);
    // The filter AMT = 2 lets only Bø and Cå through, so Aa is not copied.
    EXPECT_EQ(column(result, QStringLiteral("LOKNAVN")), QStringLiteral("Bø,Cå"));
    // The source cursor stays where last() put it: record 2 of the two filtered rows.
    EXPECT_EQ(source->recNo(), 2);

    source->setFiltered(false);
    MemTable names;
    names.addFieldDef(QStringLiteral("LOKNAVN"), FieldType::String, 10);
    names.addFieldDef(QStringLiteral("EXTRA"), FieldType::Integer);
    names.createTable();
    // With AppendRows, fields are matched by name. LOKNAVN is filled and EXTRA, which the source
    // lacks, stays null. Loading twice appends all three unfiltered rows twice, for six rows.
    names.loadFromDataSet(*source, MemTable::AppendRows);
    names.loadFromDataSet(*source, MemTable::AppendRows);
    EXPECT_EQ(column(names, QStringLiteral("LOKNAVN")), QStringLiteral("Aa,Bø,Cå,Aa,Bø,Cå"));
    EXPECT_EQ(column(names, QStringLiteral("EXTRA")), QStringLiteral(",,,,,"));
}

// Copied rows share their values with the source until one side changes them; a row being edited in
// the source is copied with its edited values.
TEST(MemTable, CopiedRowsChangeApartFromTheirSource) {
    // Each table is edited on a different row and afterwards checked in full, so a change made on
    // one side must not show on the other.
    auto source = datasettest::localities({{1, QStringLiteral("Aa"), 1}, {2, QStringLiteral("Bø"), 2}});
    MemTable copy;
    copy.loadFromDataSet(*source, MemTable::CopyStructure);
    copy.first();
    copy.edit();
    copy.fieldByName(QStringLiteral("LOKNAVN"))->setValue(QStringLiteral("Kopi"));
    copy.post();
    source->last();
    source->edit();
    source->fieldByName(QStringLiteral("LOKNAVN"))->setValue(QStringLiteral("Kilde"));
    source->post();
    EXPECT_EQ(column(copy, QStringLiteral("LOKNAVN")), QStringLiteral("Kopi,Bø"));
    EXPECT_EQ(column(*source, QStringLiteral("LOKNAVN")), QStringLiteral("Aa,Kilde"));

    source->first();
    source->edit();
    // AMT is set to 7 but not posted. The copy below takes 7, and cancel then restores the
    // source's 1.
    source->fieldByName(QStringLiteral("AMT"))->setValue(7);
    MemTable again;
    again.loadFromDataSet(*source, MemTable::CopyStructure);
    EXPECT_EQ(column(again, QStringLiteral("AMT")), QStringLiteral("7,2"));
    source->cancel();
    EXPECT_EQ(column(*source, QStringLiteral("AMT")), QStringLiteral("1,2"));
}

// While indexes are disabled, edits leave rows where they are. enableIndexes sorts them again.
TEST(MemTable, IndexMaintenanceCanBePausedAndOrdersAgainWhenResumed) {
    auto t = datasettest::localities(
        {{1, QStringLiteral("B"), 1}, {2, QStringLiteral("C"), 1}, {3, QStringLiteral("A"), 1}});
    // The key is LOKNAVN then LOKNR, case-insensitive. The trailing semicolon is accepted, since
    // the index gives A,B,C.
    t->addIndexDef(QStringLiteral("NSEARCH"), QStringLiteral("LOKNAVN;LOKNR;"), IndexOption::CaseInsensitive);
    t->setIndexName(QStringLiteral("NSEARCH"));
    EXPECT_EQ(column(*t, QStringLiteral("LOKNAVN")), QStringLiteral("A,B,C"));
    t->disableIndexes();
    t->disableControls();
    // With maintenance paused, renaming A to z does not move that row during the walk, so the loop
    // steps through the rows in the order they had.
    for (t->first(); !t->eof(); t->next()) {
        t->edit();
        t->fieldByName(QStringLiteral("LOKNAVN"))
            ->setAsString(t->fieldByName(QStringLiteral("LOKNAVN"))->asString() == QLatin1String("A")
                              ? QStringLiteral("z")
                              : t->fieldByName(QStringLiteral("LOKNAVN"))->asString());
        t->post();
    }
    t->enableControls();
    // z is still first, where A was, because nothing was re-sorted while the index was disabled.
    EXPECT_EQ(column(*t, QStringLiteral("LOKNAVN")), QStringLiteral("z,B,C"));
    t->enableIndexes();
    // Re-enabling sorts again, and z now sorts after C.
    EXPECT_EQ(column(*t, QStringLiteral("LOKNAVN")), QStringLiteral("B,C,z"));
}

TEST(MemTable, KeepsRowsWhileClosedAndBuildsFromFieldAndIndexLists) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    // Closing and reopening keeps the rows. Only emptyTable, called here on the closed table,
    // removes them.
    t->close();
    t->open();
    EXPECT_EQ(t->recordCount(), 1);
    t->close();
    t->emptyTable();
    t->open();
    EXPECT_EQ(t->recordCount(), 0);

    // The shape of a memory table made from name/type and name/fields pairs.
    const QStringList fieldPairs = {QStringLiteral("RID"), QStringLiteral("3"),     QStringLiteral("AAR"),
                                    QStringLiteral("3"),   QStringLiteral("TOTAL"), QStringLiteral("6")};
    const QStringList indexPairs = {QStringLiteral("IDX"), QStringLiteral("RID;AAR")};
    MemTable made;
    // The loop reads the list in name/type pairs. The type text is turned into a FieldType by its
    // number, and the check below expects 6 to give Float.
    for (int i = 0; i + 1 < fieldPairs.size(); i += 2)
        made.addFieldDef(fieldPairs[i], FieldType(fieldPairs[i + 1].toInt()));
    for (int i = 0; i + 1 < indexPairs.size(); i += 2)
        made.addIndexDef(indexPairs[i], indexPairs[i + 1]);
    made.createTable();
    made.open();
    EXPECT_EQ(made.fieldByName(QStringLiteral("TOTAL"))->dataType(), FieldType::Float);
    made.setIndexName(QStringLiteral("IDX"));
    // The rows (2,2001), (1,2003) and (1,2002) sorted by RID then AAR become (1,2002), (1,2003),
    // (2,2001). That is why AAR reads 2002,2003,2001.
    for (const auto& [rid, year] : QList<QPair<int, int>>{{2, 2001}, {1, 2003}, {1, 2002}}) {
        made.append();
        made.fieldByName(QStringLiteral("RID"))->setAsInteger(rid);
        made.fieldByName(QStringLiteral("AAR"))->setAsInteger(year);
        made.post();
    }
    EXPECT_EQ(column(made, QStringLiteral("AAR")), QStringLiteral("2002,2003,2001"));
}

// ID is never set, yet the three posted rows receive 1, 2 and 3.
TEST(MemTable, AutoIncFillsTheNextNumber) {
    MemTable t;
    t.addFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    t.addFieldDef(QStringLiteral("N"), FieldType::String, 5);
    t.createTable();
    t.open();
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.fieldByName(QStringLiteral("N"))->setAsString(QString::number(i));
        t.post();
    }
    EXPECT_EQ(column(t, QStringLiteral("ID")), QStringLiteral("1,2,3"));
}

} // namespace
