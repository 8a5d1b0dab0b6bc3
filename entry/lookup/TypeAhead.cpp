/*
 * Holds the text typed into a lookup grid and turns it into row filtering. add and removeLast edit
 * the text, and matches and passes judge one row against it. apply turns the dataset's filter off
 * and on, so that the caller's record filter, which calls passes, runs again over the new text.
 */
#include "entry/lookup/TypeAhead.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QKeyEvent>

namespace vak {

// A lone blank is kept so that names of several words can be typed: "ST" then " " then "O" gives
// "ST O".
void TypeAhead::add(const QString& typed) {
    if (typed == QStringLiteral(" "))
        m_text += typed;
    else
        m_text += typed.trimmed();
}

QString TypeAhead::typedText(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    const QString text = event.text();
    return text.isEmpty() || !text.at(0).isPrint() ? QString() : text;
}

// After chopping, trailing blanks go too: "ST O" becomes "ST " and then "ST".
void TypeAhead::removeLast() {
    m_text.chop(1);
    m_text = m_text.trimmed();
}

bool TypeAhead::isTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::WideString;
}

bool TypeAhead::isWholeNumberType(FieldType type) {
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word ||
           type == FieldType::AutoInc;
}

bool TypeAhead::filters(const Field* column) {
    return column && (isTextType(column->dataType()) || isWholeNumberType(column->dataType()));
}

// "*VIG" matches "SKOVVIG" through contains("VIG"), while "VIG" must start the value.
bool TypeAhead::matches(const QString& value, const QString& typed) {
    const QString v = value.toUpper();
    const QString t = typed.toUpper();
    if (t.startsWith(QLatin1Char('*')))
        return v.contains(t.mid(1));
    return v.startsWith(t);
}

bool TypeAhead::passes(const Field* column) const {
    return !filters(column) || matches(column->asString(), m_text);
}

bool TypeAhead::isNumber(qint64* number) const {
    bool ok = false;
    const qint64 value = m_text.trimmed().toLongLong(&ok);
    if (ok && number)
        *number = value;
    return ok;
}

void TypeAhead::apply(DataSet& dataSet, const Field* column, Mode mode) {
    dataSet.setFilterCaseInsensitive(true);
    if (!column)
        return;
    const bool locate = mode == Mode::Lookup;
    // Switching the filter off and on makes the dataset judge every row again against the new
    // text.
    auto refilter = [&](const QVariant& exact) {
        dataSet.setFiltered(false);
        dataSet.setFiltered(true);
        if (locate)
            dataSet.locate(column->fieldName(), exact, LocateOption::CaseInsensitive);
    };
    if (isTextType(column->dataType())) {
        // Only a text that sorts after a single blank refilters. A lone blank switches the filter
        // off in Lookup mode and leaves it as it is in Browse mode.
        if (m_text > QStringLiteral(" "))
            refilter(m_text);
        else if (mode == Mode::Lookup || m_text.isEmpty())
            dataSet.setFiltered(false);
    } else if (isWholeNumberType(column->dataType())) {
        qint64 number = 0;
        if (m_text.isEmpty())
            dataSet.setFiltered(false);
        else if (isNumber(&number))
            refilter(number);
        else
            m_text.clear();
    }
}

} // namespace vak
