// The dataset's life: opening and closing, the visible rows and the current row, the link
// notifications and master-detail following. Its fields and rows are in DatasetRows.cpp, searching,
// bookmarks and the record filter in DatasetSearch.cpp, live editing in DatasetEditing.cpp.
#include "platform/data/Dataset.h"

#include <algorithm>

namespace orv::data {
namespace {

// Runs a dataset's open and close, its list of visible rows and current position, the held-back
// link notifications and master-detail following. open() clears the row storage, lets doOpen()
// fill it, builds m_visible (indexes into m_rows of rows passing the filter) and fetches until a
// row shows; close() keeps a bookmark of the current row and resets everything to Inactive.
// Navigation calls checkBrowseMode() before moving, so a pending edit is posted or cancelled
// first. The reopen family brackets close and open with disableControls/enableControls, so
// listeners get one dataSetChanged at the end.
QString closedText() {
    return QStringLiteral("Операция невозможна: набор данных закрыт");
}

} // namespace

Dataset::Dataset(QObject* parent) : QObject(parent) {}

// Drops the master's lambdas and this dataset's entry in the master's details, which the master
// walks.
Dataset::~Dataset() {
    for (const auto& c : m_masterConnections)
        disconnect(c);
    if (m_master) m_master->m_details.removeAll(QPointer<Dataset>(this));
}

// ---------------------------------------------------------------- open / close

void Dataset::requireActive() const {
    if (!isActive()) throw DataError(DataError::Kind::State, closedText());
}

void Dataset::requireBrowse() const {
    requireActive();
    if (isEditing())
        throw DataError(DataError::Kind::State, QStringLiteral("Набор данных в режиме редактирования"));
}

void Dataset::open() {
    if (isActive()) return;
    // Master values go in before doOpen so the source reads the rows for the master's current row;
    // this open is the follow, so nothing stays pending.
    if (m_master && m_master->isActive()) applyMasterValues(*m_master);
    m_masterPending = false;
    dropRows();
    m_fetched.reset();
    m_visible.clear();
    resetFetchState();
    try {
        doOpen();
    } catch (...) {
        // The state is still Inactive here; m_openCut tells reopenWhereItStood() whether a lost
        // connection caused the failure.
        m_openCut = isLostLink(std::current_exception());
        throw;
    }
    m_openCut = false;
    m_state = DatasetState::Browse;
    m_modified = false;
    // No row to keep: the position becomes 0 when any row shows, else -1.
    rebuildVisible(0, 0);
    try {
        // A filter may hide every row of the first step.
        if (m_visible.isEmpty() && fetchVisible(1)) m_pos = 0;
    } catch (...) {
        // A failing first fetch undoes the whole open, so the dataset never stays in Browse with
        // half its rows, and the error goes on to the caller.
        doClose();
        dropRows();
        m_fetched.reset();
        m_visible.clear();
        resetFetchState();
        m_pos = -1;
        m_state = DatasetState::Inactive;
        m_openCut = isLostLink(std::current_exception());
        throw;
    }
    m_bof = true;
    m_eof = m_visible.isEmpty();
    emit stateChanged(m_state);
    emit afterOpen();
    notifyDataSetChanged();
    emitScroll(ScrollCause::Reopen);
}

void Dataset::close() {
    m_openCut = false;
    if (!isActive()) return;
    emit beforeClose();
    // The edit is dropped, not posted, without checking the details first.
    if (isEditing()) cancelEdit(false);
    // A key field the rows lack leaves no row to stand on again; the close goes on.
    try {
        m_closedOn = bookmark();
    } catch (...) {
        m_closedOn = Bookmark();
    }
    doClose();
    dropRows();
    m_fetched.reset();
    m_visible.clear();
    resetFetchState();
    m_pos = -1;
    m_bof = m_eof = true;
    m_state = DatasetState::Inactive;
    emit stateChanged(m_state);
    emit afterClose();
    notifyDataSetChanged();
}

void Dataset::reopen() {
    // Disabling first holds back the dataSetChanged of both close() and open(); the catch
    // re-enables so the count never stays raised after a throw.
    disableControls();
    try {
        close();
        open();
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

bool Dataset::reopenAndLocate(const QString& keyFields, const QVariant& keyValues) {
    disableControls();
    bool found = false;
    try {
        close();
        open();
        // An empty set skips the search and reports not found.
        if (!isEmpty()) found = locate(keyFields, keyValues);
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
    return found;
}

void Dataset::reopenKeepBookmark() {
    disableControls();
    try {
        Bookmark bm;
        // The bookmark must be taken before close(), which clears the rows; it is used only if the
        // reopened rows still hold it.
        if (isActive() && !isEmpty()) bm = bookmark();
        close();
        open();
        if (bm.isValid() && bookmarkValid(bm)) gotoBookmark(bm);
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

void Dataset::reopenWhereItStood() {
    if (isActive()) {
        reopenKeepBookmark();
        return;
    }
    // A closed list reopens only when its last open was cut by the lost link; one closed on
    // purpose stays closed, since close() clears m_openCut. It returns to the row kept at that
    // earlier close.
    if (!m_openCut) return;
    const Bookmark bm = m_closedOn;
    disableControls();
    try {
        open();
        if (bm.isValid() && bookmarkValid(bm)) gotoBookmark(bm);
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

void Dataset::endFetching() {
    // Nothing to end when no rows are pending and no fetch failed.
    if (!m_morePending && !m_fetchError) return;
    doClose();
    m_morePending = false;
    m_fetchError = nullptr;
    // No more rows will come, so eof holds when nothing shows or the current row is the last one
    // fetched.
    m_eof = m_visible.isEmpty() || m_pos == m_visible.size() - 1;
}
// ---------------------------------------------------------------- visible rows and position

bool Dataset::passesFilter(const Record& row) const {
    // The filter applies only when it is both set and switched on.
    if (!m_filtered || !m_filter) return true;
    return m_filter(row);
}

int Dataset::storageIndexOf(quint64 id) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return int(i);
    return -1;
}

void Dataset::rebuildVisible(quint64 keepRowId, int fallbackPos) {
    m_visible.clear();
    m_visible.reserve(qsizetype(m_rows.size()));
    int keepPos = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // The row being edited stays visible even when its stored values fail the filter, so the
        // edit never vanishes under the user.
        const bool pending = isEditing() && m_rows[i].id == m_editRowId;
        if (pending || passesFilter(recordOf(m_rows[i]))) {
            if (m_rows[i].id == keepRowId) keepPos = int(m_visible.size());
            m_visible << int(i);
        }
    }
    // The kept row's new position wins; otherwise the fallback is clamped, e.g. fallbackPos 7 with
    // 5 visible rows gives 4.
    if (m_visible.isEmpty())
        m_pos = -1;
    else if (keepPos >= 0)
        m_pos = keepPos;
    else
        m_pos = std::clamp(fallbackPos, 0, int(m_visible.size()) - 1);
}

Record Dataset::rowRecord(int visibleRow) const {
    const RowData& r = m_rows[size_t(m_visible[visibleRow])];
    // The edited row is read from the edit buffer so typed values show.
    if (isEditing() && r.id == m_editRowId) return Record(this, &m_buffer);
    return recordOf(r);
}

Record Dataset::record(int row) const {
    // Row 9 needs 10 visible rows, fetched if pending; beyond the end an empty Record comes back.
    if (row < 0 || !fetchVisible(qsizetype(row) + 1)) return Record(this, nullptr);
    return rowRecord(row);
}

Record Dataset::currentRecord() const {
    requireActive();
    if (m_pos < 0) return Record(this, nullptr);
    return rowRecord(m_pos);
}

QVariant Dataset::value(int row, int fieldIndex) const {
    return record(row).value(fieldIndex);
}

void Dataset::setPos(int pos) {
    if (pos == m_pos) return;
    m_pos = pos;
    notifyActiveRowChanged();
}

void Dataset::emitScroll(ScrollCause cause) {
    emit afterScroll(cause);
}

void Dataset::first() {
    requireActive();
    checkBrowseMode();
    // A filter may hide the rows fetched so far, so at least one visible row is fetched for.
    fetchVisible(1);
    setPos(m_visible.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.isEmpty();
    emitScroll(ScrollCause::User);
}

void Dataset::last() {
    requireActive();
    checkBrowseMode();
    // The last row is known only once every row is fetched.
    fetchRemaining();
    setPos(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.isEmpty();
    emitScroll(ScrollCause::User);
}

void Dataset::next() {
    requireActive();
    checkBrowseMode();
    // From position 3 five visible rows are needed for row 4 to exist; when none, only eof is set
    // and nothing moves or scrolls.
    if (fetchVisible(qsizetype(m_pos) + 2)) {
        setPos(m_pos + 1);
        m_bof = m_eof = false;
        emitScroll(ScrollCause::User);
    } else {
        m_eof = true;
    }
}

void Dataset::prior() {
    requireActive();
    checkBrowseMode();
    if (m_pos > 0) {
        setPos(m_pos - 1);
        m_bof = m_eof = false;
        emitScroll(ScrollCause::User);
    } else {
        m_bof = true;
    }
}

bool Dataset::moveTo(int row, ScrollCause cause) {
    requireActive();
    if (row < 0 || !fetchVisible(qsizetype(row) + 1)) return false;
    checkBrowseMode();
    // checkBrowseMode() may post or cancel an edit, which can change the visible rows, so the
    // range is checked again.
    if (row >= m_visible.size()) return false;
    setPos(row);
    m_bof = m_eof = false;
    emitScroll(cause);
    return true;
}
// ---------------------------------------------------------------- controls

void Dataset::disableControls() {
    ++m_disableCount;
}

void Dataset::enableControls() {
    // An enable without a matching disable is ignored.
    if (m_disableCount == 0) return;
    // Only the outermost enable speaks, and only once: every held-back link notification, of any
    // kind, comes out as a single dataSetChanged.
    if (--m_disableCount == 0 && m_heldBack) {
        m_heldBack = false;
        emit dataSetChanged();
    }
}

void Dataset::notifyDataSetChanged() {
    if (m_disableCount > 0) {
        m_heldBack = true;
        return;
    }
    emit dataSetChanged();
}

void Dataset::notifyRecordChanged(Field* field) {
    if (m_disableCount > 0) {
        m_heldBack = true;
        return;
    }
    emit recordChanged(field);
}

void Dataset::notifyActiveRowChanged() {
    if (m_disableCount > 0) {
        m_heldBack = true;
        return;
    }
    emit activeRowChanged();
}
// ---------------------------------------------------------------- master-detail

void Dataset::setMaster(Dataset* master, FollowMode mode) {
    // Old connections and the old master's details entry go first, so a dataset follows one master
    // at a time.
    for (const auto& c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    if (m_master) m_master->m_details.removeAll(QPointer<Dataset>(this));
    m_master = master;
    m_followMode = mode;
    m_masterPending = false;
    if (!master) return;
    // Only details that follow at once are listed in the master's m_details.
    if (mode == FollowMode::Immediate) master->m_details.append(QPointer<Dataset>(this));
    m_masterConnections << connect(master, &Dataset::activeRowChanged, this,
                                   [this] { masterLinkChanged(nullptr); });
    m_masterConnections << connect(master, &Dataset::dataSetChanged, this,
                                   [this] { masterLinkChanged(nullptr); });
    // Only a whole-record change (nullptr: post or cancel) moves the detail; a single field being
    // typed does not.
    m_masterConnections << connect(master, &Dataset::recordChanged, this, [this](Field* f) {
        if (!f) masterLinkChanged(nullptr);
    });
    // The master is gone: its pointer is cleared so nothing is sent to it, and its connections end
    // with it.
    m_masterConnections << connect(master, &QObject::destroyed, this, [this] {
        m_master = nullptr;
        m_masterConnections.clear();
    });
}

void Dataset::masterLinkChanged(Field*) {
    if (!m_master || !m_master->isActive()) return;
    // OnRequest details only flag the change and signal it; followMaster() does the reopen.
    if (m_followMode == FollowMode::OnRequest) {
        m_masterPending = true;
        emit masterMoved();
        return;
    }
    if (isActive()) followMaster();
}

void Dataset::followMaster() {
    // The flag is cleared even for a closed detail, whose next open() takes the master's values
    // anyway.
    m_masterPending = false;
    if (!isActive()) return;
    reopen();
}
} // namespace orv::data
