#pragma once
// The dataset every part of the program reads and writes data through: fields, a cursor over
// rows held in memory, edit states with events, orders, filters, ranges, master-detail links and
// change notifications for views. Kinds (tables, queries, memory tables) supply the rows and
// write posted changes through.
#include "platform/db/DataRecord.h"
#include "platform/db/Field.h"
#include "platform/db/KeyRange.h"
#include "platform/db/RecordOrder.h"
#include "platform/db/RowVector.h"
#include "platform/db/TableDef.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace vak {

class FilterExpression;
class MasterLink;
class RowPager;
class RowSource;
class SpilledRows;

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A saved cursor position; valid until its row is deleted.
struct Bookmark {
    quint64 serial = 0;
    qint64 rowId = 0;
    bool isValid() const { return serial != 0; }
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(DataSet&)>;
    using FilterFunction = std::function<bool(DataSet&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // --- opening and state
    void open();
    void close(); // a pending edit is settled first, as by checkBrowseMode
    bool isActive() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool canModify() const { return !m_readOnly && isModifiable(); }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // --- fields
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int index) const;
    QList<Field*> fields() const;
    QStringList fieldNames() const;
    Field* findField(const QString& name) const;   // case-insensitive; null when there is none
    Field* fieldByName(const QString& name) const; // throws DataSetError when there is none
    int fieldIndex(const Field* field) const;
    // Open makes a field per column of the data; such fields, with their properties and handlers,
    // stay across close and open while their column exists. Declaring a data field makes the
    // field list fixed: open then binds the declared fields to the data by name and adds none.
    Field* addField(const QString& name, FieldType type, int size = 0, bool required = false);
    Field* addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field* addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                          DataSet* lookupDataSet, const QString& lookupKeyFields, const QString& resultField);
    void removeField(Field* field); // inactive datasets only
    void clearFields();             // inactive datasets only
    void moveField(Field* field, int position);

    // --- cursor
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns the distance moved
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const; // rows visible through order, filter, range and link
    int recNo() const;       // 1-based; 0 when there is no current row
    void setRecNo(int recNo);

    // --- editing
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Settles a pending edit: posts it when a value was set, else drops it (a new row nobody
    // typed into goes away). Every cursor move, order, filter or range change starts with it.
    void checkBrowseMode();
    // While editing: asks the linked controls to write the values typed into them and not yet
    // written (updateRecordRequested). A control that refuses its value has told the user; the
    // operation stops with SilentAbort. Post and checkBrowseMode start with it.
    void updateRecord();
    bool modified() const { return m_modified; }

    // --- events (assign handlers; a handler may throw SilentAbort or an error to stop the operation)
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event onCalcFields;            // sets the calculated fields of the row it is called for
    FilterFunction onFilterRecord; // true keeps the row; used while filtered

    // --- filters
    void setFilterText(const QString& text); // e.g. "(LOKNR = 5) AND (OBSERID = 7)"
    QString filterText() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    void setFilterCaseInsensitive(bool on);
    bool filterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void refilter(); // runs the filter again over all rows

    // --- orders
    QList<IndexDef> indexDefs() const { return m_indexDefs; }
    IndexDef indexDef(const QString& name) const; // empty name when there is none
    void setIndexName(const QString& name);       // empty: the entry order
    QString indexName() const { return m_indexName; }
    // "A;B" orders by the fields; a field may carry ":D" (descending) and ":N" (ignoring case).
    // Fields matching a named index take that index's options.
    void setIndexFieldNames(const QString& fields);
    QString indexFieldNames() const { return m_indexFieldNames; }
    QList<Field*> indexFields() const;

    // --- ranges over the leading fields of the current order
    void setRange(const QVariantList& start, const QVariantList& end, KeyRange::Mode mode = KeyRange::Composite);
    void cancelRange();
    bool hasRange() const { return m_range.isSet(); }

    // --- search
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    // The resultFields' values (one value, or a list for several) of the first visible row whose
    // keyFields equal the values; null when there is none. The cursor does not move.
    QVariant lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields);

    // --- bookmarks
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const;
    bool gotoBookmark(const Bookmark& bookmark);

    // --- master-detail: the rows shown are those whose detailFields equal the master's current
    // masterFields; empty detailFields: the leading fields of the current order.
    void setMasterSource(DataSet* master, const QString& masterFields, const QString& detailFields = {});
    void clearMasterSource() { setMasterSource(nullptr, {}, {}); }
    DataSet* masterSource() const;
    QStringList masterFields() const;
    QStringList detailFields() const;

    // --- views
    void disableControls();
    void enableControls(); // one reset notification when the last disable ends
    bool controlsDisabled() const { return m_disableCount > 0; }
    void refresh(); // reads the data again where the kind can; keeps the position
    // Drops the rows held in memory whose data field equals the value (null: is null), after the
    // caller deleted them in the store itself; keeps the position where the current row stays.
    // Returns the number of rows dropped.
    int forgetRows(const QString& field, const QVariant& value);

    int viewCount() const { return int(m_view.size()); } // rows a view shows (incl. a new row)
    // The number of values a result or memory table keeps in memory before its rows go to a spill
    // file (0: the pager's bound): lower for a result that is read once from start to end.
    void setSpillCells(qint64 cells) { m_spillCells = cells; }
    // Rows whose values are in memory now: a dataset that reads its rows when needed holds a few
    // windows of them.
    int heldRowCount() const;
    int currentRow() const { return m_cursor; } // 0-based; -1 when there is none
    void setCurrentRow(int row) { setRecNo(row + 1); }
    QVariant valueAt(int row, const Field& field);
    // The data values of a shown row by data slot, shared with the row rather than copied; the row
    // being edited gives its edited values. Empty for a row outside the view.
    QVector<QVariant> dataValuesAt(int row) const;
    QString displayTextAt(int row, const Field& field);
    QString textAt(int row, const Field& field);

signals:
    void dataReset();         // rows, order or values changed throughout
    void rowChanged(int row); // values of one row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentRowChanged(int row);
    void stateChanged(vak::DataSetState state);
    void fieldsChanged(); // field list, order, visibility or labels changed
    void activeChanged(bool active);
    // Write your pending value now; set *refused to true when the field refuses it.
    void updateRecordRequested(bool* refused);

protected:
    // --- the kind's part
    // Makes the structure and rows available: calls bindColumns() and adoptRecords().
    virtual void openData() = 0;
    // Releases the rows (memory tables keep them).
    virtual void closeData() { m_records.clear(); }
    // Reads the rows again (refresh, rollback); the default rebuilds the view only.
    virtual void reloadData() {}
    virtual bool isModifiable() const { return true; }
    // Write a posted row through; may fill the record (row id, values set by the store).
    virtual void writeInsert(DataRecord& record) { Q_UNUSED(record); }
    virtual void writeUpdate(const DataRecord& current, DataRecord& changed, const QList<Field*>& changedFields) {
        Q_UNUSED(current);
        Q_UNUSED(changed);
        Q_UNUSED(changedFields);
    }
    virtual void writeDelete(const DataRecord& record) { Q_UNUSED(record); }
    // True when newly posted rows are placed by the current order (memory tables can pause it).
    virtual bool maintainsOrder() const { return true; }
    // Called before the view is built: the kind may change which rows it holds (a detail table
    // reads the rows of its master's current row only).
    virtual void selectRecords() {}

    // --- rows whose values are read when needed
    // With a source, records made without values (newPagedRecord) read theirs through it, a window
    // at a time, and give them up again beyond the pager's capacity. Null: every row holds its values.
    void setRowSource(RowSource* source);
    bool pagesRows() const { return m_pager != nullptr; }
    std::unique_ptr<DataRecord> newPagedRecord(qint64 rowId);
    // A record's values, read first when it holds none.
    const QVector<QVariant>& valuesOf(const DataRecord& record) const {
        pageIn(record);
        return record.values;
    }
    // The master link, for kinds that read their rows by it.
    const MasterLink* masterLink() const { return m_masterLink.get(); }
    // For rows that live in a store: whether its index can find rows by the fields, and the row ids of
    // the rows whose fields equal the values (text without regard to case on request). The ids may
    // name rows that do not match (each is tested again), never leave one out.
    virtual bool findsRowIdsBy(const QList<Field*>& fields) const;
    virtual std::vector<qint64> rowIdsMatching(const QList<Field*>& fields, const QVariantList& values,
                                               bool caseInsensitive);

    // Binds fields to the data's columns (in this order); unknown declared fields throw.
    void bindColumns(const QList<ColumnDef>& columns);
    // Takes rows whose values follow the bound columns, in entry order.
    void adoptRecords(std::vector<std::unique_ptr<DataRecord>> records);
    // Rows handed over one at a time (a result as it is read), taken at the end as adoptRecords takes
    // them, or after the rows held. Beyond a size they go to a spill file as they come and are read
    // back a window at a time, so a large result never has to fit in memory. The fields need not be
    // bound before the end. Values of the columns given a type at the end are in their stored form
    // until then (their type was found from all of them).
    // append: the rows come after those held (else they replace them at the end).
    void beginRecords(bool append = false);
    void addRecord(QVector<QVariant> values, qint64 rowId = 0);
    void endRecords(const QVector<FieldType>& storedTypes = {});
    void abandonRecords(); // a result that failed on the way: the rows handed over are dropped
    std::unique_ptr<DataRecord> newRecord(QVector<QVariant> values = {}, qint64 rowId = 0);
    void setIndexDefs(const QList<IndexDef>& defs);
    int columnCount() const { return m_columnCount; }
    const RowVector<std::unique_ptr<DataRecord>>& records() const { return m_records; }
    const RowVector<DataRecord*>& viewRecords() const { return m_view; }
    RowVector<std::unique_ptr<DataRecord>>& mutableRecords() {
        ++m_recordsStamp;
        m_byRowIdValid = false;
        return m_records;
    }
    void rebuildView();           // applies order, filter, range and link anew
    void reloadKeepingPosition(); // drops a pending edit, reloadData(), back to the same row
    const RecordOrder& currentOrder() const { return m_order; }
    void resetRecords(); // drops all rows (active or not)
    void dataChanged();  // the kind changed rows itself: rebuild and notify
    void requireActive() const;
    static int dataSlot(const Field& field) { return field.m_slot; }
    static void touchDerived(); // derived values of every row are to be computed again

private:
    friend class Field;
    friend class RecordOrder;
    friend class FilterExpression;
    friend class KeyRange;
    friend class MasterLink;

    // Points field reads at one row for the scope's lifetime.
    class ReadScope {
    public:
        ReadScope(const DataSet* ds, const DataRecord* record) : m_ds(ds), m_saved(ds->m_readRecord) {
            ds->m_readRecord = record;
        }
        ~ReadScope() { m_ds->m_readRecord = m_saved; }

    private:
        const DataSet* m_ds;
        const DataRecord* m_saved;
    };

    // field access
    QVariant fieldValue(const Field& field) const;
    void setFieldValue(Field& field, const QVariant& value, bool validate);
    QVariant oldFieldValue(const Field& field) const;
    void fieldPropertiesChanged();
    QVariant valueOf(const DataRecord& record, const Field& field) const;
    const DataRecord* activeRecord() const;
    const DataRecord* recordAt(int row) const;
    void computeDerived(DataRecord& record) const;
    Field* createField(const QString& name, FieldType type, FieldKind kind);
    void assignDerivedSlots();
    QList<Field*> fieldList(const QString& names) const;
    void requireInactive() const;
    void requireModifiable() const;

    // view and cursor
    bool accepts(const DataRecord& record) const;
    void updateOrder();
    void applyViewChange(bool keepCurrent);
    void placeAfterPost(DataRecord* record);
    void moveCursorTo(int row);
    void startNewRecord(int position);
    void checkRequiredFields() const;
    void discardBuffer(); // drops the edit: browse state, then the views are told
    void setState(DataSetState state);
    void fire(const Event& handler);
    int findRow(const Bookmark& bookmark) const;
    bool matchesLocate(const DataRecord& record, const QList<Field*>& fields, const QVariantList& values,
                       LocateOptions options) const;

    // notifications
    void emitReset();
    void emitRowChanged(int row);
    void emitRowInserted(int row);
    void emitRowRemoved(int row);
    void emitCurrentChanged();
    void notifyDetails();
    // The index of link values follows one row's change instead of being built anew at the next
    // master move: a row added under its value, moved from the old value, or removed.
    bool linkIndexCurrent() const { return m_linkIndexField && m_linkIndexStamp == m_recordsStamp; }
    void addToLinkIndex(DataRecord* record);
    void removeFromLinkIndex(const DataRecord* record, const QVariant& value);
    void relinkToMaster();
    void eraseRecords(std::vector<DataRecord*> gone); // owned rows; the view is left to be rebuilt
    // Rebuilds the view and puts the cursor back on the bookmarked row, else on the row number it had.
    void rebuildViewAt(const Bookmark& mark, int oldRow);

    // paged rows: the record's values are read when it holds none, with a window of rows around it
    // (of the view at viewRow when that is known, else of the rows in entry order); window 0: the
    // pager's size for the case.
    void pageIn(const DataRecord& record, int viewRow = -1, int window = 0) const;
    DataRecord* viewRecord(int row, int window = 0) const {
        DataRecord* r = m_view[size_t(row)];
        pageIn(*r, row, window);
        return r;
    }
    size_t recordIndex(const DataRecord& record) const; // in m_records; m_records.size() when absent
    // Deletes the records at the places given (ascending, each once); the others keep their order.
    void removeRecordsAt(const std::vector<size_t>& positions);
    const DataRecord* currentViewRecord() const {
        return m_cursor >= 0 && m_cursor < int(m_view.size()) ? m_view[size_t(m_cursor)] : nullptr;
    }
    bool isGone(const DataRecord& record) const;
    // Keeps the rows in a spill file once they hold more values than the pager's bound for them.
    void spillIfLarge();
    qint64 spillCells() const;
    void dropSpill();
    // Finding rows through the store: when it can be used for the fields and values, and the first
    // row of the view the store names that passes `matches` (null and row -1 when none).
    bool findsThroughStore(const QList<Field*>& fields, const QVariantList& values) const;
    const DataRecord* firstStoreMatch(const QList<Field*>& fields, const QVariantList& values, bool caseInsensitive,
                                      const std::function<bool(const DataRecord&)>& matches, int& row);
    DataRecord* recordByRowId(qint64 rowId);
    void rowIdsChanged(DataRecord* added, const DataRecord* removed);
    int viewRowOf(const DataRecord* record) const;

    std::vector<std::unique_ptr<Field>> m_fields;
    std::unique_ptr<SpilledRows> m_spill; // before the pager, which reads through it
    std::unique_ptr<RowPager> m_pager;
    RowSource* m_rowSource = nullptr;
    struct Collected;
    std::unique_ptr<Collected> m_collected;
    RowVector<std::unique_ptr<DataRecord>> m_records; // every row, in entry order
    RowVector<DataRecord*> m_view;                    // rows shown, in order
    std::unique_ptr<DataRecord> m_buffer;             // the row being edited or inserted
    DataSetState m_state = DataSetState::Inactive;
    quint64 m_openSerial = 0; // raised at each open and close: fields found meanwhile stay valid
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_updatingRecord = false;
    int m_columnCount = 0;
    qint64 m_spillCells = 0;
    int m_derivedCount = 0;
    quint64 m_nextSerial = 1;

    // the row that field reads refer to while filtering, showing or calculating another row
    mutable const DataRecord* m_readRecord = nullptr;
    mutable const DataRecord* m_calculating = nullptr;
    const Field* m_validating = nullptr;
    QVariant m_validatingValue;

    QString m_filterText;
    std::shared_ptr<FilterExpression> m_filterExpression;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;

    QList<IndexDef> m_indexDefs;
    QString m_indexName;
    QString m_indexFieldNames;
    RecordOrder m_order;
    KeyRange m_range;

    std::unique_ptr<MasterLink> m_masterLink;
    std::vector<DataSet*> m_details;

    int m_disableCount = 0;
    bool m_fieldsChangedPending = false;

    // lookup cache: key text of the lookup key fields -> row, valid while m_changeStamp holds
    QString m_lookupCacheFields;
    quint64 m_lookupCacheStamp = 0;
    QHash<QString, const DataRecord*> m_lookupCache;
    QList<Field*> m_lookupKeys;
    QString m_lookupResultText; // the result fields last asked for, found while m_lookupResultStamp holds
    quint64 m_lookupResultStamp = 0;
    QList<Field*> m_lookupResults;
    bool m_lookupComplete = false; // every key of the view is in the cache (else keys found so far)
    quint64 m_changeStamp = 1;

    // records by row id, for rows found through the store
    QHash<qint64, DataRecord*> m_byRowId;
    bool m_byRowIdValid = false;

    // rows by the value of an integer master-link field, valid while m_recordsStamp holds
    const std::vector<DataRecord*>* linkedRecords();
    quint64 m_recordsStamp = 1;
    quint64 m_linkIndexStamp = 0;
    const Field* m_linkIndexField = nullptr;
    QHash<qint64, std::vector<DataRecord*>> m_linkIndex;
};

} // namespace vak

Q_DECLARE_OPERATORS_FOR_FLAGS(vak::LocateOptions)
