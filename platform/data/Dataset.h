#pragma once
// A dataset: rows held in memory, a current row, navigation, Locate, bookmarks by key,
// record filters, calculated and lookup fields, master-detail following and live editing
// (browse / edit / insert with post and cancel). Subclasses say where rows come from and where
// changes go: Query (a database statement) and MemoryDataset (rows kept in memory only).
//
// A source may deliver its rows in steps (a Query's open cursor): the dataset then holds the rows
// fetched so far and fetches more when something needs them. Moving to a row, reading a row by
// its position, next() at the last fetched row and Locate fetch as far as they need; recordCount(),
// last(), append/insert and posting an edit fetch every row first. A grid shows the rows fetched
// so far (fetchedRecordCount) and asks for more as it scrolls (canFetchMore, fetchMore). A fetch
// that fails is thrown, and again by everything that needs more rows, until the dataset is closed.
//
// Two kinds of notifications:
// - events (afterScroll, beforePost, afterPost, newRecord, stateChanged, ...) always fire;
// - link notifications (dataSetChanged, recordChanged, activeRowChanged), which grids, editors
//   and detail datasets follow, are held back while controls are disabled
//   (disableControls/enableControls nest); the last enableControls sends one dataSetChanged
//   when anything was held back.

#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/data/Record.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace orv::fb {
class RowBuffer;
} // namespace orv::fb

namespace orv::data {

enum class DatasetState { Inactive, Browse, Edit, Insert };

// What moved the current row.
enum class ScrollCause {
    User,   // navigation, append/insert, delete, cancel of a new row
    Reopen, // the dataset was (re)opened
    Locate, // Locate or a bookmark jump
};

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int; // LocateOption values or-ed

// A bookmark: the key values of a row. A dataset without key fields marks the row itself and
// the values of its data fields (blobs aside), so that after a reopen the bookmark finds the
// first row with the same values.
struct Bookmark {
    QStringList fields; // the fields whose values identify the row
    QVariantList values;
    bool byRowId = false; // no key fields: rowId marks the row while the dataset stays open
    quint64 rowId = 0;
    bool isValid() const { return !values.isEmpty() || rowId != 0; }
};

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class FollowMode {
        Immediate, // reopen at once whenever the master's current row changes
        OnRequest, // only note it (masterMoved) and reopen on followMaster()
    };

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // ---- fields ----
    // Declared fields are kept across close/open and keep their presentation. A declared data
    // field must be a column of the rows when the dataset opens.
    Field& addField(const QString& name, FieldType type, int size = 0, int scale = 0);
    Field& addCalculatedField(const QString& name, FieldType type, Field::CalcFunction calc, int size = 0,
                              int scale = 0);
    // A value of `list`: the row whose `lookupKeyFields` equal this row's `keyFields` ("A;B"
    // lists allowed), its `resultField`.
    Field& addLookupField(const QString& name, FieldType type, Dataset* list, const QString& keyFields,
                          const QString& lookupKeyFields, const QString& resultField, int size = 0);
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int index) const { return m_fields.at(size_t(index)).get(); }
    Field* findField(const QString& name) const;   // case-insensitive; nullptr when absent
    Field& fieldByName(const QString& name) const; // throws DataError(UnknownField)
    int fieldIndex(const QString& name) const;     // -1 when absent
    QList<Field*> fields() const;

    // The fields that identify a row ("ID_ORGANIZ" or "NUM_BF;DATE_BF"): bookmarks and live
    // updates use them.
    void setKeyFields(const QString& fields) { m_keyFields = splitNames(fields); }
    QStringList keyFields() const { return m_keyFields; }

    // ---- open and close ----
    void open();
    void close(); // cancels an edit in progress
    bool isActive() const { return m_state != DatasetState::Inactive; }
    // Close and open with controls disabled.
    void reopen();
    // Reopens and, unless the reopened set is empty, locates the row by the key (exact match).
    // Returns whether the row was found.
    bool reopenAndLocate(const QString& keyFields, const QVariant& keyValues);
    // Reopens and goes back to the row that was current, when it still exists.
    void reopenKeepBookmark();
    // The last open failed because the connection was lost (a refresh closed the list, then
    // could not read it again); cleared by a good open and by close().
    bool openCutByLostLink() const { return m_openCut; }
    // The row that was current when the dataset was last closed (none when it stood on none).
    const Bookmark& closedOn() const { return m_closedOn; }
    // After the connection was made again: a list that is open, or whose open was cut by the
    // lost link, is read again and stands on the row it stood on.
    void reopenWhereItStood();
    // After the connection was made again, for a list that keeps its rows (a row of it is being
    // edited): the rows still to come of the old connection's cursor will not come; the rows
    // read so far are the list until it is read again.
    void endFetching();
    // The last post's write was cut by the lost connection; the server may have committed it
    // before the link broke. The next post first looks whether the target already holds the
    // row as it is to be written, and then does not write it again. Cleared by a good post,
    // a cancel and a new edit.
    bool writeCutByLostLink() const { return m_writeCut; }

    // ---- rows and the current row ----
    // Rows passing the filter; fetches every row of the source first.
    int recordCount() const;
    bool isEmpty() const { return !fetchVisible(1); }
    // Rows passing the filter among those fetched so far (nothing is fetched).
    int fetchedRecordCount() const { return int(m_visible.size()); }
    // Whether the source has rows still to fetch (false after a failed fetch).
    bool canFetchMore() const { return m_morePending && !m_fetchError; }
    // Fetches up to `rows` more rows of the source (filtered ones count too); throws a failed
    // fetch's error.
    void fetchMore(int rows);
    // Fetches every row still to come.
    void fetchAll();
    int recNo() const { return m_pos; } // 0-based position of the current row, -1 when none
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    // Moves to a visible row; false when out of range.
    bool moveTo(int row, ScrollCause cause = ScrollCause::User);
    Record record(int row) const; // the row as shown (the edit buffer for the row being edited)
    Record currentRecord() const; // throws DataError(State) when there is no current row
    QVariant value(int row, int fieldIndex) const;

    // ---- searching ----
    // fields "A;B", values a single value or a QVariantList for several fields.
    bool locate(const QString& fields, const QVariant& values, LocateOptions options = 0);
    int findRow(const QString& fields, const QVariant& values, LocateOptions options = 0) const;
    // The resultField of the first visible row matching; null when none.
    QVariant lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField) const;

    // ---- bookmarks ----
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bm) const;
    bool gotoBookmark(const Bookmark& bm);

    // ---- record filter ----
    using FilterFunction = std::function<bool(const Record&)>;
    void setFilter(FilterFunction filter);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // Applies the filter again (call when something the filter reads has changed).
    void refilter();

    // ---- controls ----
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- editing ----
    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    bool modified() const { return m_modified; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    virtual bool canModify() const { return !m_readOnly; }
    void append(); // new row at the end
    void insert(); // new row before the current one
    void edit();   // the current row into edit state
    void post();   // writes the edit; on failure the state and the typed values stay
    void cancel();
    void deleteRecord(); // deletes the current row
    // Posts an edit with modifications, cancels one without (what moving away does). The
    // details that follow this dataset at once do the same first, here and before a post,
    // cancel or delete of this dataset, since those reopen them.
    void checkBrowseMode();
    // Sets a field of the current row (state Edit or Insert).
    void setFieldValue(int fieldIndex, const QVariant& value);

    // Run before every post, in order, before the beforePost signal; an exception stops the
    // post (editors flush typed text here). Returns a handle for removeBeforePostHook.
    int addBeforePostHook(std::function<void()> hook);
    void removeBeforePostHook(int handle);

    // ---- master-detail ----
    void setMaster(Dataset* master, FollowMode mode = FollowMode::Immediate);
    Dataset* master() const { return m_master; }
    FollowMode followMode() const { return m_followMode; }
    // OnRequest: reopens with the master's current values (also usable in Immediate mode).
    void followMaster();
    bool masterPending() const { return m_masterPending; }

signals:
    void afterOpen();
    void beforeClose();
    void afterClose();
    void afterScroll(orv::data::ScrollCause cause);
    void beforePost();
    void afterPost();
    void afterCancel();
    void newRecord(); // a new row was started; set defaults here
    void beforeDelete();
    void afterDelete();
    void stateChanged(orv::data::DatasetState state);
    void fieldChanged(orv::data::Field* field);
    void masterMoved(); // OnRequest details: the master's row changed

    // Link notifications, held back while controls are disabled.
    void dataSetChanged();
    void recordChanged(orv::data::Field* field); // nullptr: the whole record (post, cancel)
    void activeRowChanged();

protected:
    // Fills the dataset on open: call beginColumns, addColumn per result column, then setRows.
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Writes of live editing; throw on failure. `changed` lists the field indexes that differ.
    virtual void doInsert(const Record& row) = 0;
    virtual void doUpdate(const Record& original, const Record& row, const QList<int>& changed) = 0;
    virtual void doDelete(const Record& original) = 0;
    // After a successful doInsert (or a doUpdate that wrote something): brings the written row
    // in line with what the target stored (a key or defaults the database gave). Must not throw:
    // the write is done by then. Nothing by default.
    virtual void refreshPostedRow(QVector<QVariant>& values, bool inserted) {
        (void)values;
        (void)inserted;
    }
    // After a write the lost link cut: whether the target already holds the row as the post
    // would write it (an insert: the row by its key with every value written; an update: the
    // row by its key with the `changed` fields as they are to be). False by default.
    virtual bool alreadyWritten(const Record& row, bool inserted, const QList<int>& changed) {
        (void)row;
        (void)inserted;
        (void)changed;
        return false;
    }
    // Takes parameters from the master's current row (Query); nothing by default.
    virtual void applyMasterValues(const Dataset& master) { (void)master; }
    // Whether an error of the source is a lost connection (Query); none by default.
    virtual bool isLostLink(std::exception_ptr error) const {
        (void)error;
        return false;
    }

    // For doOpen: rebinds data fields to the result's columns. Declared data fields get the
    // column's type (and size/scale unless set); other columns get fields of their own.
    void beginColumns();
    // Returns the field index the column's values go to.
    int addColumn(const QString& name, FieldType type, int size, int scale, bool nullable);
    // Throws DataError(UnknownField) for a declared data field that got no column.
    void endColumns();
    // Rows with one value per column in the order of addColumn.
    void setRows(const QVector<QVector<QVariant>>& columnRows);
    // The rows as fetched, one column per addColumn in that order, kept as they are: a value is
    // decoded (and converted to its field's type) when it is read, and a row becomes a row of
    // values only when it is edited. A dataset with calculated fields takes its rows as values as
    // they come (the calculation runs once per row, as with setRows).
    // `more`: further rows will come into the same buffer through doFetchMore.
    void setFetchedRows(std::shared_ptr<const orv::fb::RowBuffer> rows, bool more = false);
    // A source delivering rows in steps: appends up to `rows` more rows to the buffer given to
    // setFetchedRows and returns whether rows may remain (false: the source is exhausted and
    // closed). Throws when the fetch fails. None by default.
    virtual bool doFetchMore(qsizetype rows) {
        (void)rows;
        return false;
    }
    // Row storage in field order, for subclasses that keep their own rows.
    void clearRows();

    static QStringList splitNames(const QString& names);
    QVariantList valueList(const QVariant& values, int count) const;

private:
    // A row: kept as fetched (a row of m_fetched), or as values of its own (a slot of m_held) once
    // it was edited, made by setRows or given calculated values. Sixteen bytes, since a grid may
    // hold a million of them.
    struct RowData {
        quint64 id = 0;
        qint32 fetched = -1; // a row of m_fetched while it is kept as fetched
        qint32 held = -1;    // its values in m_held otherwise
    };

    friend class Record;
    friend class Field;

    Field& addFieldObject(std::unique_ptr<Field> f, bool declared);
    void reindexFields();
    void computeCalculated(QVector<QVariant>& values) const;
    QVariant lookupValue(const Field& f, const Record& row) const;
    Record rowRecord(int visibleRow) const;
    Record recordOf(const RowData& r) const;
    QVector<QVariant> valuesOf(const RowData& r) const;
    // The row's own values (a slot made for it when it has none).
    QVector<QVariant>& heldValues(RowData& r);
    qint32 hold(QVector<QVariant> values);
    void dropRows();
    QVariant fetchedValue(qsizetype fetchedRow, int fieldIndex) const;
    // Makes the rows from `from` on that are kept as fetched rows of values.
    void takeFetchedAsValues(size_t from = 0);
    // Fetches from the source until `visibleRows` rows pass the filter or the source has no more
    // rows; returns whether that many do. The rows still to come are part of what the dataset
    // holds, so const reads fetch them too.
    bool fetchVisible(qsizetype visibleRows) const;
    void fetchRemaining() const;
    void fetchStep(qsizetype rows);
    void takeNewFetchedRows();
    void resetFetchState();
    bool rowMatches(const Record& row, const QList<int>& fieldIdx, const QVariantList& vals,
                    LocateOptions options) const;
    bool passesFilter(const Record& row) const;
    int findBookmark(const Bookmark& bm) const;
    void rebuildVisible(quint64 keepRowId, int fallbackPos);
    int storageIndexOf(quint64 id) const;
    void setPos(int pos);
    void setState(DatasetState s);
    void startNewRow(bool atEnd);
    void emitScroll(ScrollCause cause);
    void notifyDataSetChanged();
    void notifyRecordChanged(Field* field);
    void notifyActiveRowChanged();
    void requireActive() const;
    void requireBrowse() const;
    void masterLinkChanged(Field* field);
    void checkDetailsBrowseMode();
    void cancelEdit(bool checkDetails);

    bool m_openCut = false;
    bool m_writeCut = false; // the last post's write was cut by the lost link
    Bookmark m_closedOn;     // the row current when the dataset was last closed
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<std::unique_ptr<Field>> m_retiredFields; // undeclared fields dropped on reopen
    QList<int> m_columnTargets;
    QStringList m_keyFields;
    std::vector<RowData> m_rows;
    std::deque<QVector<QVariant>> m_held;                // values of rows not kept as fetched (never moved)
    std::shared_ptr<const orv::fb::RowBuffer> m_fetched; // rows kept as fetched
    QVector<int> m_fetchedColumn;                        // field index -> its column there, -1 none
    qsizetype m_fetchedTaken = 0;                        // rows of m_fetched that have a row entry
    bool m_morePending = false;                          // the source has rows still to come
    std::exception_ptr m_fetchError;                     // a later fetch failed: thrown again
    QVector<int> m_visible;
    quint64 m_nextRowId = 1;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    DatasetState m_state = DatasetState::Inactive;
    bool m_readOnly = false;

    // editing
    QVector<QVariant> m_buffer;
    QVector<QVariant> m_original;
    bool m_modified = false;
    quint64 m_editRowId = 0;
    quint64 m_returnRowId = 0; // current row before an insert

    FilterFunction m_filter;
    bool m_filtered = false;

    int m_disableCount = 0;
    bool m_heldBack = false;

    std::vector<std::pair<int, std::function<void()>>> m_postHooks;
    int m_nextHook = 1;

    Dataset* m_master = nullptr;
    FollowMode m_followMode = FollowMode::Immediate;
    bool m_masterPending = false;
    QList<QMetaObject::Connection> m_masterConnections;
    QList<QPointer<Dataset>> m_details; // datasets following this one at once
};

} // namespace orv::data
