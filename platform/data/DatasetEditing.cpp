// Live editing of a dataset: a new row or the current one into edit, field values, post, cancel
// and delete, and the details that follow it brought to browse first.
#include "platform/data/Dataset.h"

#include <algorithm>
#include <functional>

namespace orv::data {
namespace {

QString notEditingText() {
    return QStringLiteral("Набор данных не в режиме редактирования или вставки");
}

} // namespace

// ---------------------------------------------------------------- editing

void Dataset::setState(DatasetState s) {
    // Setting the current state again returns early, so stateChanged is emitted only on a real
    // change.
    if (m_state == s) return;
    m_state = s;
    emit stateChanged(s);
}

// Handles come from a counter that only grows, so a removed handle does not match a later hook.
// post runs the hooks in the order they were added, before it checks details and required fields.
int Dataset::addBeforePostHook(std::function<void()> hook) {
    m_postHooks.emplace_back(m_nextHook, std::move(hook));
    return m_nextHook++;
}

void Dataset::removeBeforePostHook(int handle) {
    m_postHooks.erase(std::remove_if(m_postHooks.begin(), m_postHooks.end(),
                                     [&](const auto& p) { return p.first == handle; }),
                      m_postHooks.end());
}

// With atEnd, the row goes after all stored rows. Otherwise it goes before the current row, both
// in storage and at the current visible position. Example: with m_pos 2 and m_visible [0,3,5], it
// is stored at index 5 and shown at visible position 2.
void Dataset::startNewRow(bool atEnd) {
    requireActive();
    checkBrowseMode();
    if (!canModify())
        throw DataError(DataError::Kind::NotEditable, QStringLiteral("Набор данных только для чтения"));
    // A new row goes among all the rows, and a row written while the source's cursor is still
    // open could come from it once more.
    fetchRemaining();
    // This id is where cancelling the insert returns to; it is 0 when there is no current row.
    m_returnRowId = m_pos >= 0 ? m_rows[size_t(m_visible[m_pos])].id : 0;
    RowData r;
    r.id = m_nextRowId++;
    r.held = hold(QVector<QVariant>(fieldCount()));
    // With no current row (m_pos < 0), insert behaves like append.
    int insertAt = atEnd || m_pos < 0 ? int(m_rows.size()) : m_visible[m_pos];
    const int visPos = atEnd || m_pos < 0 ? int(m_visible.size()) : m_pos;
    m_rows.insert(m_rows.begin() + insertAt, r);
    m_editRowId = r.id;
    m_buffer = m_held[size_t(r.held)];
    m_original = m_buffer;
    m_modified = false;
    m_writeCut = false;
    // The state is assigned directly instead of through setState, so stateChanged fires only after
    // the visible list is rebuilt and bof and eof are cleared.
    m_state = DatasetState::Insert;
    rebuildVisible(r.id, visPos);
    m_bof = m_eof = false;
    emit stateChanged(m_state);
    notifyDataSetChanged();
    // Calculated fields are worked out from the all-null buffer before newRecord is emitted, so
    // handlers already see them.
    computeCalculated(m_buffer);
    emit newRecord();
    emitScroll(ScrollCause::User);
}

void Dataset::append() {
    startNewRow(true);
}
void Dataset::insert() {
    startNewRow(false);
}

void Dataset::edit() {
    requireActive();
    if (isEditing()) return;
    if (!canModify())
        throw DataError(DataError::Kind::NotEditable, QStringLiteral("Набор данных только для чтения"));
    // With no current row, edit appends instead, so the dataset ends up in Insert state rather
    // than Edit.
    if (m_pos < 0) {
        append();
        return;
    }
    RowData& r = m_rows[size_t(m_visible[m_pos])];
    m_editRowId = r.id;
    // valuesOf returns a copy for both fetched and held rows, so the stored row stays unchanged
    // until post. m_original is what post compares against to find changed fields.
    m_buffer = valuesOf(r);
    m_original = m_buffer;
    m_modified = false;
    m_writeCut = false;
    setState(DatasetState::Edit);
}

void Dataset::setFieldValue(int fieldIndex, const QVariant& value) {
    requireActive();
    if (!isEditing()) throw DataError(DataError::Kind::State, notEditingText());
    Field* f = field(fieldIndex);
    if (f->readOnly())
        throw DataError(DataError::Kind::NotEditable,
                        QStringLiteral("Поле '%1' нельзя изменить").arg(f->displayLabel()));
    QVariant v = f->convert(value);
    const QVariant& old = m_buffer[fieldIndex];
    // Two non-null values count as the same only when sameValue agrees and their meta types are
    // equal.
    const bool same = (old.isNull() && v.isNull()) || (!old.isNull() && !v.isNull() && f->sameValue(old, v) &&
                                                       old.metaType() == v.metaType());
    // m_modified is set even for an equal value, so checkBrowseMode will post rather than cancel.
    // An equal value then returns without recomputing or signalling.
    m_modified = true;
    if (same) return;
    m_buffer[fieldIndex] = v;
    computeCalculated(m_buffer);
    emit fieldChanged(f);
    notifyRecordChanged(f);
}

void Dataset::post() {
    requireActive();
    if (!isEditing()) return;
    for (auto& h : m_postHooks)
        h.second();
    checkDetailsBrowseMode(); // they are reopened once this row is written
    emit beforePost();
    // Only data fields are checked. A null required field throws before anything is written, and
    // the dataset stays in edit with its buffer intact.
    for (const auto& f : m_fields) {
        if (f->kind() == FieldKind::Data && f->required() && m_buffer[f->index()].isNull())
            throw DataError(DataError::Kind::Required,
                            QStringLiteral("Поле '%1' должно иметь значение").arg(f->displayLabel()));
    }
    // A row changed while the source's cursor is still open could come from it once more (as
    // its new version, further on in the order).
    fetchRemaining();
    const int si = storageIndexOf(m_editRowId);
    Record newRec(this, &m_buffer);
    // A write the lost link cut may have been committed: it is not written a second time.
    auto write = [&](bool inserted, const QList<int>& changed, const std::function<void()>& doWrite) {
        try {
            if (!(m_writeCut && alreadyWritten(newRec, inserted, changed))) doWrite();
        } catch (...) {
            m_writeCut = isLostLink(std::current_exception());
            throw;
        }
    };
    if (m_state == DatasetState::Insert) {
        write(true, {}, [&] { doInsert(newRec); });
        refreshPostedRow(m_buffer, true);
    } else {
        QList<int> changed;
        for (const auto& f : m_fields) {
            if (f->kind() != FieldKind::Data) continue;
            const QVariant& a = m_original[f->index()];
            const QVariant& b = m_buffer[f->index()];
            // A field counts as changed when null-ness differs or two non-null values differ by
            // sameValue. With none changed, nothing is written, but the row still returns to
            // browse.
            if (a.isNull() != b.isNull() || (!a.isNull() && !f->sameValue(a, b))) changed << f->index();
        }
        if (!changed.isEmpty()) {
            Record oldRec(this, &m_original);
            write(false, changed, [&] { doUpdate(oldRec, newRec, changed); });
            refreshPostedRow(m_buffer, false);
        }
    }
    m_writeCut = false;
    // Written: the buffer becomes the row.
    m_rows[size_t(si)].fetched = -1;
    QVector<QVariant>& stored = heldValues(m_rows[size_t(si)]);
    stored = m_buffer;
    computeCalculated(stored);
    const quint64 id = m_editRowId;
    const int pos = m_pos;
    m_editRowId = 0;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_state = DatasetState::Browse;
    rebuildVisible(id, pos);
    if (m_visible.isEmpty()) m_bof = m_eof = true; // the filter hides the row just written
    emit stateChanged(m_state);
    emit afterPost();
    notifyDataSetChanged();
}

void Dataset::cancel() {
    cancelEdit(true);
}

void Dataset::cancelEdit(bool checkDetails) {
    if (!isEditing()) return;
    if (checkDetails) checkDetailsBrowseMode(); // they are reopened once this row is restored
    // An edit only resets the buffer and reports a record change. An inserted row is removed from
    // storage, and the visible list is rebuilt around the row that was current before the insert.
    const bool wasInsert = m_state == DatasetState::Insert;
    m_writeCut = false;
    const quint64 id = m_editRowId;
    const int pos = m_pos;
    m_editRowId = 0;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_state = DatasetState::Browse;
    if (wasInsert) {
        int si = storageIndexOf(id);
        if (si >= 0) m_rows.erase(m_rows.begin() + si);
        // Example: an insert cancelled at visible position 3 passes 2, and one at position 0
        // passes 0.
        rebuildVisible(m_returnRowId, pos > 0 ? pos - 1 : 0);
        m_eof = m_visible.isEmpty();
        if (m_visible.isEmpty()) m_bof = true;
    }
    emit stateChanged(m_state);
    emit afterCancel();
    if (wasInsert) {
        notifyDataSetChanged();
        emitScroll(ScrollCause::User);
    } else {
        notifyRecordChanged(nullptr);
    }
}

void Dataset::deleteRecord() {
    requireActive();
    // In Insert, deleting just discards the new row. An edit in progress is cancelled, not posted,
    // before the delete.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (isEditing()) cancel();
    if (m_pos < 0) throw DataError(DataError::Kind::State, QStringLiteral("Нет текущей записи"));
    if (!canModify())
        throw DataError(DataError::Kind::NotEditable, QStringLiteral("Набор данных только для чтения"));
    checkDetailsBrowseMode();
    emit beforeDelete();
    const int si = m_visible[m_pos];
    // doDelete runs before the erase, so if it throws the row stays stored and current.
    doDelete(recordOf(m_rows[size_t(si)]));
    m_rows.erase(m_rows.begin() + si);
    const int pos = m_pos;
    rebuildVisible(0, pos);
    // Example: with 3 visible rows, m_pos 2 and no more rows pending, eof becomes true.
    m_eof = m_visible.isEmpty() || (m_pos == m_visible.size() - 1 && !m_morePending);
    if (m_visible.isEmpty()) m_bof = true;
    emit afterDelete();
    notifyDataSetChanged();
    emitScroll(ScrollCause::User);
}

void Dataset::checkDetailsBrowseMode() {
    // The loop runs over a copy of m_details, so changes to the list during the calls do not
    // disturb it. It skips null pointers, details whose master is no longer this dataset, and
    // inactive details.
    for (const QPointer<Dataset>& d : QList<QPointer<Dataset>>(m_details))
        if (d && d->m_master == this && d->isActive()) d->checkBrowseMode();
}

void Dataset::checkBrowseMode() {
    // Details are settled first, recursively, and then this row is posted if modified or cancelled
    // if not; a failing post propagates.
    checkDetailsBrowseMode();
    if (!isEditing()) return;
    if (m_modified)
        post();
    else
        cancel();
}

} // namespace orv::data
