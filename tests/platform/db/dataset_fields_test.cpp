// Fields: typed values, text conversion, checks, events, calculated and lookup fields.
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"
#include "tests/platform/db/dataset_fixtures.h"

#include <gtest/gtest.h>

using namespace vak;

namespace {

struct TextCase {
    FieldType type;
    QString typed;
    QVariant stored;
    QString shown;
};

class FieldText : public ::testing::TestWithParam<TextCase> {};

// Every case uses size 10, but only the String cases depend on it: "abcdefghijklm" has 13
// characters and is cut to its first 10, "abcdefghij", both in the value and in the display text.
TEST_P(FieldText, TypedTextIsStoredAndShownByTheFieldType) {
    const TextCase& c = GetParam();
    MemTable t;
    t.addFieldDef(QStringLiteral("F"), c.type, 10);
    t.createTable();
    t.open();
    t.append();
    // The field is defined as "F" but looked up as "f", so this lookup also shows that fieldByName
    // ignores case.
    Field* f = t.fieldByName(QStringLiteral("f"));
    f->setText(c.typed);
    // The value is checked twice, once in the edit buffer before post and once after post, so a
    // conversion applied in only one of the two places would fail here.
    EXPECT_EQ(f->value(), c.stored);
    EXPECT_EQ(f->displayText(), c.shown);
    t.post();
    EXPECT_EQ(f->value(), c.stored);
}

// Among the cases: surrounding spaces are trimmed (" 42 " gives 42), empty text on an Integer
// gives a null QVariant and an empty display, "Ja" is taken as true and shown as "True", a Date is
// accepted both as 03-05-2021 and as 2021-05-03 and shown the first way, and "8:05" is shown
// padded as "08:05".
INSTANTIATE_TEST_SUITE_P(
    Types, FieldText,
    ::testing::Values(
        TextCase{FieldType::String, QStringLiteral("Grå Hejre"), QStringLiteral("Grå Hejre"),
                 QStringLiteral("Grå Hejre")},
        TextCase{FieldType::String, QStringLiteral("abcdefghijklm"), QStringLiteral("abcdefghij"),
                 QStringLiteral("abcdefghij")},
        TextCase{FieldType::Integer, QStringLiteral(" 42 "), qint64(42), QStringLiteral("42")},
        TextCase{FieldType::SmallInt, QStringLiteral("-7"), qint64(-7), QStringLiteral("-7")},
        TextCase{FieldType::Integer, QString(), QVariant(), QString()},
        TextCase{FieldType::Float, QStringLiteral("2.5"), 2.5, QStringLiteral("2.5")},
        TextCase{FieldType::Boolean, QStringLiteral("Ja"), true, QStringLiteral("True")},
        TextCase{FieldType::Boolean, QStringLiteral("false"), false, QStringLiteral("False")},
        TextCase{FieldType::Date, QStringLiteral("03-05-2021"), QDate(2021, 5, 3), QStringLiteral("03-05-2021")},
        TextCase{FieldType::Date, QStringLiteral("2021-05-03"), QDate(2021, 5, 3), QStringLiteral("03-05-2021")},
        TextCase{FieldType::Time, QStringLiteral("8:05"), QTime(8, 5), QStringLiteral("08:05")},
        TextCase{FieldType::DateTime, QStringLiteral("31-12-1999 23:59:58"),
                 QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), QStringLiteral("31-12-1999 23:59:58")},
        TextCase{FieldType::Memo, QStringLiteral("lang\nnote æøå"), QStringLiteral("lang\nnote æøå"),
                 QStringLiteral("lang\nnote æøå")}));

// Each text is one the field's type cannot parse. A freshly appended row starts null, so "the old
// value stays" is checked as isNull after the throw.
TEST(Field, TextThatDoesNotConvertIsRefusedAndTheOldValueStays) {
    const QList<QPair<FieldType, QString>> cases = {
        {FieldType::Integer, QStringLiteral("12a")},     {FieldType::Float, QStringLiteral("x")},
        {FieldType::Date, QStringLiteral("32-01-2020")}, {FieldType::Time, QStringLiteral("25:00")},
        {FieldType::Boolean, QStringLiteral("måske")},
    };
    // A new table is built per case, so a failure for one type leaves nothing behind for the next.
    for (const auto& [type, text] : cases) {
        MemTable t;
        t.addFieldDef(QStringLiteral("F"), type);
        t.createTable();
        t.open();
        t.append();
        Field* f = t.field(0);
        // The streamed text names the failing case in the test output.
        EXPECT_THROW(f->setText(text), DataSetError) << text.toStdString();
        EXPECT_TRUE(f->isNull());
    }
}

TEST(Field, TypedAccessorsConvertBetweenTypes) {
    // The row gives LOKNR 7, LOKNAVN "12" and AMT 3, and the fixture leaves it current in browse
    // state.
    auto t = datasettest::localities({{7, QStringLiteral("12"), 3}});
    Field* name = t->fieldByName(QStringLiteral("LOKNAVN"));
    // The accessors convert across types: the string "12" reads as the integer 12, and the integer
    // 7 reads as 7.0 and as "7".
    EXPECT_EQ(name->asInteger(), 12);
    EXPECT_DOUBLE_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asFloat(), 7.0);
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asString(), QStringLiteral("7"));
    // edit() comes before clear() because any write outside edit state throws; see
    // SettingAValueOutsideEditStateIsAnError.
    t->edit();
    name->clear();
    EXPECT_TRUE(name->isNull());
    // A null field reads as 0, false and an invalid QDate instead of throwing.
    EXPECT_EQ(name->asInteger(), 0);
    EXPECT_FALSE(name->asBoolean());
    EXPECT_FALSE(name->asDate().isValid());
}

TEST(Field, FindsFieldsWithoutRegardToCaseAndNamesAMissingOne) {
    auto t = datasettest::localities({});
    // findField and fieldByName return the same Field pointer for a name given in another case.
    EXPECT_EQ(t->findField(QStringLiteral("loknavn")), t->fieldByName(QStringLiteral("LOKNAVN")));
    EXPECT_EQ(t->findField(QStringLiteral("nope")), nullptr);
    // fieldByName throws for a missing name, while findField returns nullptr. FAIL() is reached
    // only if no exception is thrown, and the message must name the field asked for.
    try {
        t->fieldByName(QStringLiteral("NOPE"));
        FAIL();
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOPE")));
    }
}

TEST(Field, SettingAValueOutsideEditStateIsAnError) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    // The fixture's last post leaves the table in browse state, so the write is refused and the
    // stored 1 is kept.
    EXPECT_THROW(t->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(2), DataSetError);
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asInteger(), 1);
}

TEST(Field, ValidateSeesTheNewValueAndARefusalKeepsTheOldOne) {
    auto t = datasettest::localities({{1, QStringLiteral("Vejlerne"), 1}});
    Field* name = t->fieldByName(QStringLiteral("LOKNAVN"));
    QStringList seen;
    // onValidate already sees the new value through f, and throwing from it cancels the
    // assignment.
    name->onValidate = [&](Field& f) {
        seen << f.asString();
        if (f.asString().contains(QLatin1Char('"')))
            throw DataSetError(QStringLiteral("Der er indtastet et ugyldigt tegn"));
    };
    int changes = 0;
    // onChange counts only changes that were accepted.
    name->onChange = [&](Field&) { ++changes; };
    t->edit();
    // The refused value still reached onValidate, which is why seen holds it even though the field
    // is back to "Vejlerne" and changes is still 0.
    EXPECT_THROW(name->setAsString(QStringLiteral("Bad \"name\"")), DataSetError);
    EXPECT_EQ(name->asString(), QStringLiteral("Vejlerne"));
    EXPECT_EQ(changes, 0);
    name->setAsString(QStringLiteral("Vejlerne Øst"));
    EXPECT_EQ(name->asString(), QStringLiteral("Vejlerne Øst"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, QStringList({QStringLiteral("Bad \"name\""), QStringLiteral("Vejlerne Øst")}));
    // oldValue is still the value before the accepted change; the refused attempt did not replace
    // it.
    EXPECT_EQ(name->oldValue(), QVariant(QStringLiteral("Vejlerne")));
}

TEST(Field, ASilentAbortInValidateRefusesTheValueQuietly) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    Field* nr = t->fieldByName(QStringLiteral("LOKNR"));
    // abortSilently throws SilentAbort, a type apart from DataSetError. The value reverts, but the
    // table stays in Edit, so editing the rest of the row can go on.
    nr->onValidate = [](Field& f) {
        if (f.asInteger() > 100)
            abortSilently();
    };
    t->edit();
    EXPECT_THROW(nr->setAsInteger(500), SilentAbort);
    EXPECT_EQ(nr->asInteger(), 1);
    EXPECT_EQ(t->state(), DataSetState::Edit);
}

TEST(Field, ValidateMaySetAnotherFieldWithoutItsCheck) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    Field* nr = t->fieldByName(QStringLiteral("LOKNR"));
    Field* name = t->fieldByName(QStringLiteral("LOKNAVN"));
    int nameChecks = 0;
    name->onValidate = [&](Field&) { ++nameChecks; };
    // setValueNoValidate writes LOKNAVN without running its onValidate. For nr = 9 this gives "Lok
    // 9" while nameChecks stays 0.
    nr->onValidate = [&](Field& f) { name->setValueNoValidate(QStringLiteral("Lok %1").arg(f.asInteger())); };
    t->edit();
    nr->setAsInteger(9);
    EXPECT_EQ(name->asString(), QStringLiteral("Lok 9"));
    EXPECT_EQ(nameChecks, 0);
}

TEST(Field, GetAndSetTextEventsAndBooleanDisplayValues) {
    MemTable t;
    t.addFieldDef(QStringLiteral("HEMMELIG"), FieldType::Boolean);
    t.addFieldDef(QStringLiteral("TID"), FieldType::String, 5);
    t.createTable();
    t.open();
    Field* secret = t.field(0);
    Field* time = t.field(1);
    // The first part of "Ja;Nej" stands for true and the second for false. The text "nej" is read
    // as false and shown as "Nej", so matching ignores case.
    secret->setDisplayValues(QStringLiteral("Ja;Nej"));
    // onSetText replaces the built-in conversion: "830" is padded on the left to "0830" before it
    // is stored.
    time->onSetText = [](Field& f, const QString& text) { f.setAsString(text.rightJustified(4, QLatin1Char('0'))); };
    // display is true for displayText and false for text(). Only a 4-character value gets the
    // colon: "0830" is shown as "08:30", while text() returns "0830".
    time->onGetText = [](const Field& f, bool display) {
        const QString s = f.asString();
        return display && s.size() == 4 ? s.left(2) + QLatin1Char(':') + s.mid(2) : s;
    };
    // Both handlers are set before append, so they already apply to the new row.
    t.append();
    secret->setText(QStringLiteral("nej"));
    time->setText(QStringLiteral("830"));
    EXPECT_FALSE(secret->asBoolean());
    EXPECT_EQ(secret->displayText(), QStringLiteral("Nej"));
    EXPECT_EQ(time->asString(), QStringLiteral("0830"));
    EXPECT_EQ(time->displayText(), QStringLiteral("08:30"));
    EXPECT_EQ(time->text(), QStringLiteral("0830"));
    t.post();
    // displayTextAt on a stored row also goes through onGetText.
    EXPECT_EQ(t.displayTextAt(0, *time), QStringLiteral("08:30"));
}

TEST(Field, RequiredFieldsAreCheckedAfterBeforePost) {
    auto t = datasettest::localities({});
    Field* name = t->fieldByName(QStringLiteral("LOKNAVN"));
    // The required check runs after beforePost, so a beforePost rule can still fill a required
    // field.
    name->setRequired(true);
    t->beforePost = [](DataSet& ds) {
        if (ds.fieldByName(QStringLiteral("AMT"))->asInteger() == 99)
            ds.fieldByName(QStringLiteral("LOKNAVN"))->setAsString(QStringLiteral("filled by the rule"));
    };
    t->append();
    // AMT stays null, so the rule does not fire and post fails with RequiredField naming LOKNAVN.
    t->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(1);
    try {
        t->post();
        FAIL();
    } catch (const DataSetError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::RequiredField);
        EXPECT_TRUE(e.message().contains(QStringLiteral("LOKNAVN")));
    }
    // A failed post keeps the row in Insert, so it can be corrected and posted again.
    EXPECT_EQ(t->state(), DataSetState::Insert);
    name->setAsString(QString()); // an empty text counts as missing
    EXPECT_THROW(t->post(), DataSetError);
    // AMT 99 makes beforePost fill LOKNAVN, so this post passes the required check.
    t->fieldByName(QStringLiteral("AMT"))->setAsInteger(99);
    t->post();
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(name->asString(), QStringLiteral("filled by the rule"));
}

TEST(Field, CalculatedFieldsAreComputedPerRow) {
    MemTable t;
    t.addFieldDef(QStringLiteral("WEBID"), FieldType::Integer);
    // A calculated field has no stored column; its value comes only from onCalcFields.
    t.addCalculatedField(QStringLiteral("UploadMark"), FieldType::Integer);
    // A negative WEBID gives 0, any other gives 1, so rows -1, 17, -1 give "0,1,0".
    t.onCalcFields = [](DataSet& ds) {
        ds.fieldByName(QStringLiteral("UploadMark"))
            ->setAsInteger(ds.fieldByName(QStringLiteral("WEBID"))->asInteger() < 0 ? 0 : 1);
    };
    t.createTable();
    t.open();
    for (int id : {-1, 17, -1}) {
        t.append();
        t.fieldByName(QStringLiteral("WEBID"))->setAsInteger(id);
        t.post();
    }
    // column goes through displayTextAt for each row in the view, so the calculation runs for
    // every row, not only the current one.
    EXPECT_EQ(datasettest::column(t, QStringLiteral("UploadMark")), QStringLiteral("0,1,0"));
    t.first();
    t.edit();
    // Changing WEBID during edit recalculates at once: 5 gives 1.
    t.fieldByName(QStringLiteral("WEBID"))->setAsInteger(5);
    EXPECT_EQ(t.fieldByName(QStringLiteral("UploadMark"))->asInteger(), 1);
    t.cancel();
    // cancel restores WEBID -1, and the calculated value goes back to 0 with it.
    EXPECT_EQ(t.fieldByName(QStringLiteral("UploadMark"))->asInteger(), 0);
    // This write comes after cancel, in browse state, and is refused with DataSetError.
    EXPECT_THROW(t.fieldByName(QStringLiteral("UploadMark"))->setAsInteger(3), DataSetError);
}

TEST(Field, LookupFieldsFollowTheKeyAndTheLookupTable) {
    // species is held by a unique_ptr so it can be destroyed partway through the test; see reset()
    // below.
    auto species = std::make_unique<MemTable>();
    species->addFieldDef(QStringLiteral("ARTNR"), FieldType::String, 6);
    species->addFieldDef(QStringLiteral("ARTNAVN"), FieldType::String, 40);
    species->createTable();
    species->open();
    for (const auto& [nr, name] :
         QList<QPair<QString, QString>>{{QStringLiteral("00120"), QStringLiteral("Grå Hejre")},
                                        {QStringLiteral("00200"), QStringLiteral("Knopsvane")}}) {
        species->append();
        species->field(0)->setAsString(nr);
        species->field(1)->setAsString(name);
        species->post();
    }
    MemTable obs;
    obs.addFieldDef(QStringLiteral("ARTNR"), FieldType::String, 6);
    // The arguments are the lookup field's name, type and size, the key field in obs, the lookup
    // table, the field matched there, and the field whose value is shown.
    obs.addLookupField(QStringLiteral("ARTNAVN"), FieldType::String, 40, QStringLiteral("ARTNR"), species.get(),
                       QStringLiteral("ARTNR"), QStringLiteral("ARTNAVN"));
    obs.createTable();
    obs.open();
    obs.append();
    Field* nr = obs.fieldByName(QStringLiteral("ARTNR"));
    Field* name = obs.fieldByName(QStringLiteral("ARTNAVN"));
    // The lookup follows the key during the insert: "00120" finds "Grå Hejre", and "99999", with
    // no match, makes the field null.
    nr->setAsString(QStringLiteral("00120"));
    EXPECT_EQ(name->asString(), QStringLiteral("Grå Hejre"));
    nr->setAsString(QStringLiteral("99999"));
    EXPECT_TRUE(name->isNull());
    nr->setAsString(QStringLiteral("00200"));
    obs.post();
    // The last species row is "00200". Renaming it changes what the already posted obs row shows,
    // so the name is looked up when read, not copied when posted.
    species->last();
    species->edit();
    species->field(1)->setAsString(QStringLiteral("Knopsvane (ad.)"));
    species->post();
    EXPECT_EQ(name->asString(), QStringLiteral("Knopsvane (ad.)"));
    EXPECT_TRUE(name->readOnly());
    // After the lookup table is destroyed, the lookup field reads null.
    species.reset();
    EXPECT_TRUE(name->isNull());
}

} // namespace
