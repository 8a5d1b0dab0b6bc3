#include "platform/db/RowPager.h"

#include "platform/db/DataRecord.h"

#include <algorithm>

namespace vak {

namespace {

// A window of a few hundred rows costs one statement; the capacity holds many screens of a grid
// and the rows a pass over the store reads ahead.
constexpr int DefaultWindow = 256;
constexpr int DefaultCapacity = 8192;
constexpr int DefaultViewWindow = 64;
// About 200 MB of values before a result is kept in a spill file: an export of 100 000
// observations stays in memory, one of a million goes to the file.
constexpr qint64 DefaultSpillCells = 6000000;

int s_window = DefaultWindow;
int s_capacity = DefaultCapacity;
int s_viewWindow = DefaultViewWindow;
qint64 s_spillCells = DefaultSpillCells;

} // namespace

int RowPager::window() {
    return s_window;
}
int RowPager::capacity() {
    return s_capacity;
}
int RowPager::viewWindow() {
    return s_viewWindow;
}
qint64 RowPager::spillCells() {
    return s_spillCells;
}

void RowPager::setSizes(int capacity, int window, int viewWindow, qint64 spillCells) {
    s_spillCells = spillCells > 0 ? spillCells : DefaultSpillCells;
    s_capacity = capacity > 0 ? capacity : DefaultCapacity;
    s_window = window > 0 ? window : DefaultWindow;
    s_viewWindow = viewWindow > 0 ? viewWindow : DefaultViewWindow;
}

bool RowPager::holdsValues(const DataRecord& record) {
    return !record.values.isEmpty();
}

void RowPager::read(const std::vector<DataRecord*>& records, const DataRecord* keep) {
    std::vector<DataRecord*> wanted;
    wanted.reserve(records.size());
    for (DataRecord* r : records)
        if (!holdsValues(*r))
            wanted.push_back(r);
    if (wanted.empty())
        return;
    makeRoom(wanted.size(), keep, wanted);
    std::vector<DataRecord*> gone;
    m_source.readValues(wanted, gone);
    for (DataRecord* r : wanted) {
        r->derivedStamp = 0;
        m_loaded.push_back(r);
    }
    for (const DataRecord* r : gone)
        m_gone.insert(r);
}

void RowPager::adopt(DataRecord* record, const DataRecord* keep) {
    makeRoom(1, keep, {record});
    m_loaded.push_back(record);
}

void RowPager::makeRoom(size_t needed, const DataRecord* keep, const std::vector<DataRecord*>& asked) {
    const size_t limit = size_t(std::max(capacity(), 1));
    // Each record is looked at once at most: those that must stay go to the back.
    for (size_t turns = m_loaded.size(); turns > 0 && m_loaded.size() + needed > limit; --turns) {
        DataRecord* r = m_loaded.front();
        m_loaded.pop_front();
        if (r == keep || std::find(asked.begin(), asked.end(), r) != asked.end()) {
            m_loaded.push_back(r);
            continue;
        }
        m_source.keepValues(*r);
        r->values = {};
        r->derived = {};
        r->derivedStamp = 0;
    }
}

void RowPager::forget(const DataRecord* record) {
    const auto it = std::find(m_loaded.begin(), m_loaded.end(), record);
    if (it != m_loaded.end())
        m_loaded.erase(it);
    m_gone.remove(record);
}

void RowPager::forget(const std::vector<DataRecord*>& records) {
    if (records.size() < 8) {
        for (const DataRecord* r : records)
            forget(r);
        return;
    }
    const QSet<const DataRecord*> leaving(records.begin(), records.end());
    m_loaded.erase(
        std::remove_if(m_loaded.begin(), m_loaded.end(), [&](const DataRecord* r) { return leaving.contains(r); }),
        m_loaded.end());
    for (const DataRecord* r : records)
        m_gone.remove(r);
}

void RowPager::forgetAll() {
    m_loaded.clear();
    m_gone.clear();
}

} // namespace vak
