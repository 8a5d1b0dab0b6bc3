/*
 * Searches one field row by row through the dataset's cursor, comparing its text whole or as a
 * substring, with both sides upper-cased when letter case should not count. A scoped guard
 * disables the dataset's controls for the whole walk and enables them again on every exit, an
 * exception included. On a miss the cursor goes back by bookmark, or by row number when the
 * bookmark cannot be restored.
 */
#include "platform/db/FindInDataSet.h"

#include "platform/db/DataSet.h"

namespace vak {

namespace {

// Enables the controls again however the search ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet& dataSet) : m_dataSet(dataSet) { m_dataSet.disableControls(); }
    ~ControlsDisabled() { m_dataSet.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    DataSet& m_dataSet;
};

} // namespace

bool FindInDataSet(DataSet& dataSet, const QString& fieldName, const QString& text, bool fromFirst, int flags) {
    const Field* field = dataSet.fieldByName(fieldName);
    const bool ignoreCase = flags & FindCaseInsensitive;
    const bool contains = flags & FindContains;
    // Upper-cased once here, so each row only upper-cases its own value.
    const QString wanted = ignoreCase ? text.toUpper() : text;

    // Made before the cursor moves, so controls stay disabled through the restore below as well.
    ControlsDisabled disabled(dataSet);
    const Bookmark start = dataSet.bookmark();
    const int startRow = dataSet.currentRow();
    if (fromFirst)
        dataSet.first();
    else
        dataSet.next(); // from the last row this sets eof without moving
    for (; !dataSet.eof(); dataSet.next()) {
        const QString value = ignoreCase ? field->asString().toUpper() : field->asString();
        if (contains ? value.contains(wanted) : value == wanted)
            return true;
    }
    // When the bookmark fails and the start row is negative, the cursor stays at eof.
    if (!dataSet.gotoBookmark(start) && startRow >= 0)
        dataSet.setCurrentRow(startRow);
    return false;
}

} // namespace vak
