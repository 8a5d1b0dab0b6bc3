#pragma once
// The work table of an IBA count: one row per species and code combination, one integer column per
// trip taken into the count (named by the trip's TURID and titled by its locality and observer),
// the sum of the trips, the adjusted total that the count stores, an inclusion mark, a note, and the
// row's type and print class. It adds, refreshes and removes trip columns, builds per-species total
// rows, applies the inclusion rule, writes and reads the snapshot file and makes the print copy.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;
namespace vak {
class DataSet;
class Field;
class MemTable;
struct MemTableImage;
} // namespace vak

// One observation of a trip, as a trip column takes it.
struct TIbaTripObservation {
    QString speciesNumber;
    QString speciesName;
    int count = 0;
    QString adf;
    QString sex;
    QString alder;
    QString dragt;
};

// What adding or refreshing a trip column changed: rows added by a refresh, numbers that changed.
struct TIbaTripChanges {
    int added = 0;
    int changed = 0;
};

enum class TIbaColumnMode { Add = 1, Remove = 2, Refresh = 3 };

class TIbaWorkTable {
public:
    // Row types.
    static constexpr int OrdinaryRow = 1;
    static constexpr int AddedRow = 3;     // added by a refresh since the last save
    static constexpr int ChangedRow = 100; // a number changed by a refresh since the last save
    static constexpr int TotalRow = 1000;  // the total of a species' code rows
    // Print classes.
    static constexpr int AdjustedClass = 1;
    static constexpr int ExcludedClass = 2;

    explicit TIbaWorkTable(QObject* owner);
    ~TIbaWorkTable();

    vak::MemTable* table() const { return m_table; }
    bool isEmpty() const;

    // The table without trip columns and rows.
    void Clear();

    // The trip columns' names (trip ids), in column order, and their titles.
    QStringList TripColumns() const;
    QStringList Titles() const;
    bool HasTripColumn(int tripId) const;
    bool IsTripField(const vak::Field& field) const;
    // A trip column's title: the locality name and the observer code on two lines.
    static QString TripTitle(const QString& localityName, const QString& observerCode);
    // A row's code text: the four codes joined by blanks with every "-" removed, trimmed.
    static QString CodeText(const QString& adf, const QString& sex, const QString& alder, const QString& dragt);

    // Adds the trip's column (Add), takes the trip's numbers again (Refresh) or removes its column
    // (Remove); then every row's sum and adjusted total become the sum of its trip columns and rows
    // summing to 0 go. Observations with no number above 0 are skipped; several observations of the
    // trip with the same species and code text count together.
    TIbaTripChanges AddTripColumn(int tripId, const QString& title, TIbaColumnMode mode,
                                  const QList<TIbaTripObservation>& observations);

    // On: a total row for every species with two or more code rows, replacing its old one. Off:
    // every total row removed. The cursor goes to the first row.
    void BuildSpeciesTotals(bool on);
    // Includes or excludes the current row, then applies ExcludeOtherRowTypes.
    void ToggleInclusion();
    // Every other row of the current row's species that is of the other kind (a total row against
    // code rows) is excluded.
    void ExcludeOtherRowTypes();

    // Rows added or changed by a refresh become ordinary rows.
    void MarkSaved();
    // The table as the snapshot file holds it: rows marked as saved.
    vak::MemTableImage SnapshotImage();
    // Replaces the table by a snapshot file's; throws when the file is not a work table.
    void LoadSnapshot(const QString& path);

    // A copy whose trip columns are called "TUR1", "TUR2", ... in column order, and whose print class
    // is each row's present state (excluded, adjusted or neither).
    std::unique_ptr<vak::MemTable> PrintCopy(QObject* owner);

private:
    void installRules();
    void reload(vak::MemTableImage image);
    int tripPosition() const; // the index of the column after the trip columns (Ialt)
    int findCodeRow(const QString& speciesNumber, const QString& codeText);
    void sumTripColumns();

    vak::MemTable* m_table;
};
