#pragma once
// Rows whose values are read when they are needed: a dataset whose rows live in a store (a table of
// the local database) keeps a record per row with its key and reads the values of a window of rows at
// a time. Beyond a capacity, the rows read longest ago give their values up again, so memory follows
// what is shown and worked on, not the size of the store.
#include <QSet>
#include <QtGlobal>

#include <deque>
#include <vector>

namespace vak {

struct DataRecord;

// Where paged rows come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Gives each record the values of its row (by data slot). A record whose row the store no longer
    // has gets null values and goes into `gone`.
    virtual void readValues(const std::vector<DataRecord*>& records, std::vector<DataRecord*>& gone) = 0;
    // Called before a record gives its values up: a store that does not have them keeps them now.
    virtual void keepValues(DataRecord& record) { Q_UNUSED(record); }
};

class RowPager {
public:
    // Rows a sequential pass reads at a time, rows kept at most, and rows read around a row shown.
    static int window();
    static int capacity();
    static int viewWindow();
    // Values (rows times columns) a dataset holds before it keeps its rows in a spill file.
    static qint64 spillCells();
    // For tests: smaller sizes make the windows move over a few rows (0 restores the defaults).
    static void setSizes(int capacity, int window, int viewWindow, qint64 spillCells = 0);

    explicit RowPager(RowSource& source) : m_source(source) {}
    RowPager(const RowPager&) = delete;
    RowPager& operator=(const RowPager&) = delete;

    static bool holdsValues(const DataRecord& record);
    // Reads the values of the records that hold none. Making room never takes the values of `keep`
    // (the current row) or of the records asked for.
    void read(const std::vector<DataRecord*>& records, const DataRecord* keep);
    // A record that got its values another way (a row posted): it counts towards the capacity.
    void adopt(DataRecord* record, const DataRecord* keep);
    // Records leaving the dataset.
    void forget(const DataRecord* record);
    void forget(const std::vector<DataRecord*>& records);
    void forgetAll();
    // True when the store no longer had the record's row when it was read.
    bool isGone(const DataRecord* record) const { return !m_gone.isEmpty() && m_gone.contains(record); }
    bool anyGone() const { return !m_gone.isEmpty(); }
    int loadedCount() const { return int(m_loaded.size()); }

private:
    void makeRoom(size_t needed, const DataRecord* keep, const std::vector<DataRecord*>& asked);

    RowSource& m_source;
    std::deque<DataRecord*> m_loaded; // records holding values, in the order they were read
    QSet<const DataRecord*> m_gone;
};

} // namespace vak
