#pragma once
// Searching one field of a dataset for a text, from the first row or from the row after the
// current one.
#include <QString>

namespace vak {

class DataSet;

// Flags of FindInDataSet.
enum FindFlag : int {
    FindCaseInsensitive = 1, // letter case does not count
    FindContains = 2,        // the text may stand anywhere in the field's text (else all of it)
};

// Moves to the first row (fromFirst) or the row after the current one whose field text matches,
// and returns true; when no row matches, the cursor goes back where it was and false is returned.
// The dataset's controls are disabled while it runs. A field the dataset lacks raises its error.
bool FindInDataSet(DataSet& dataSet, const QString& fieldName, const QString& text, bool fromFirst, int flags);

} // namespace vak
