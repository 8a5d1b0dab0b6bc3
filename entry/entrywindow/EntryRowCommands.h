#pragma once
// Row commands of the entry window that need no window: copying the previous row's values,
// padding species numbers, the upload-again flag and making a value the field's default.
#include <QString>
#include <QStringList>

class TVakDataModule;

namespace vak {

class DataSet;
class Field;

class EntryRowCommands {
public:
    enum class Grid { Trips, Observations, Breeding };

    // The fields that "ditto row" copies for a grid.
    static QStringList dittoRowFields(Grid grid);

    // The field takes the value remembered for it from the row last edited (a lookup field: its key
    // fields take theirs). A row in browse state is put in edit state first.
    static void dittoField(TVakDataModule& dm, Field& field);
    // The fixed fields of the grid take their remembered values; fields with nothing remembered
    // keep theirs.
    static void dittoRow(TVakDataModule& dm, DataSet& dataSet, Grid grid);

    // A species number of 1 to 4 characters in a row being edited is padded to 5 with zeros and
    // written back; true when it was.
    static bool padSpeciesNumber(Field& field);

    // Whether the current observation can be marked for upload again (it has been uploaded).
    static bool uploadAgainAllowed(DataSet& observations);
    // MARKERING becomes "UPL", or "0" when it was "UPL", and the row is posted. Nothing past the end.
    static void toggleUploadAgain(DataSet& observations);

    // The field's current value as text becomes its default expression; the message to show.
    static QString makeValueDefault(Field& field);
};

} // namespace vak
