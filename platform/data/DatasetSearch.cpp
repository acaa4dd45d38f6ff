// Finding rows of a dataset: Locate and lookups, bookmarks by key, the record filter.
#include "platform/data/Dataset.h"
#include "platform/data/SameValue.h"

namespace orv::data {

// ---------------------------------------------------------------- searching

bool Dataset::rowMatches(const Record& rec, const QList<int>& fieldIdx, const QVariantList& vals,
                         LocateOptions options) const {
    // Each listed field is checked in turn, and the first mismatch ends the check with false; an
    // empty field list matches every record.
    for (int i = 0; i < fieldIdx.size(); ++i) {
        const Field& f = *m_fields[size_t(fieldIdx[i])];
        const QVariant have = rec.value(fieldIdx[i]);
        const bool ci = options & int(LocateOption::CaseInsensitive);
        // A partial key applies only to text, memo and lookup fields, and only when both values
        // are non-null. The row's text must then begin with the sought text, so "Sm" matches
        // "Smith". Every other case, nulls included, goes to Field::sameValue.
        if ((options & int(LocateOption::PartialKey)) && !have.isNull() && !vals[i].isNull() &&
            (f.type() == FieldType::Text || f.type() == FieldType::Memo || f.kind() == FieldKind::Lookup)) {
            if (!have.toString().startsWith(vals[i].toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                return false;
            continue;
        }
        if (!f.sameValue(have, vals[i], ci)) return false;
    }
    return true;
}

// Returns the index among visible rows of the first matching row. It returns -1 when the dataset
// is not active or no row matches, and it fetches rows beyond those already fetched while
// searching.
int Dataset::findRow(const QString& fields, const QVariant& values, LocateOptions options) const {
    if (!isActive()) return -1;
    const QStringList names = splitNames(fields);
    QList<int> idx;
    for (const QString& n : names)
        idx << fieldByName(n).index();
    const QVariantList vals = valueList(values, int(names.size()));
    // A row as fetched is compared field by field, each of its values decoded alone and already
    // in its field's type, against the values sought converted once for the whole search; a row
    // held as values (or in edit, or a lookup field) goes through rowMatches.
    const bool ci = options & int(LocateOption::CaseInsensitive);
    struct Sought {
        const Field* field;
        QVariant value; // in the field's type; null when the value sought is null
        bool convertible = true;
        bool partial = false; // compared as the start of the row's text
        QString start;
    };
    std::vector<Sought> sought;
    bool fetchedPath = true;
    for (int i = 0; i < idx.size(); ++i) {
        const Field& f = *m_fields[size_t(idx[i])];
        Sought s{&f, QVariant()};
        // Lookup fields are never read from fetched data, so a single lookup field sends every row
        // to rowMatches.
        fetchedPath = fetchedPath && f.kind() != FieldKind::Lookup;
        if (!vals[i].isNull()) {
            s.partial = (options & int(LocateOption::PartialKey)) &&
                        (f.type() == FieldType::Text || f.type() == FieldType::Memo);
            s.start = s.partial ? vals[i].toString() : QString();
            // A value the field cannot hold is marked unconvertible instead of being thrown, so it
            // simply matches no row.
            try {
                s.value = f.convert(vals[i]);
            } catch (const DataError&) {
                s.convertible = false;
            }
        }
        sought.push_back(std::move(s));
    }
    const auto fetchedRowMatches = [&](qsizetype fetchedRow) {
        for (int i = 0; i < idx.size(); ++i) {
            const Sought& s = sought[size_t(i)];
            const QVariant have = fetchedValue(fetchedRow, idx[i]);
            // A null in the row matches only a sought value that was itself null. A sought value
            // that failed conversion also leaves value null, but with convertible false it matches
            // nothing, not even a null.
            if (have.isNull() || s.value.isNull()) {
                if (!have.isNull() || !(s.value.isNull() && s.convertible)) return false;
                continue;
            }
            if (s.partial) {
                if (!have.toString().startsWith(s.start, ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
                continue;
            }
            if (!sameConvertedValues(s.field->type(), have, s.value, ci)) return false;
        }
        return true;
    };
    // The rows fetched so far first, then the source's further rows step by step.
    for (int r = 0; r < m_visible.size() || fetchVisible(qsizetype(r) + 1); ++r) {
        const RowData& row = m_rows[size_t(m_visible[r])];
        // The row being edited is compared through rowRecord, because its current values may
        // differ from the fetched ones.
        if (fetchedPath && row.fetched >= 0 && !(isEditing() && row.id == m_editRowId)) {
            if (fetchedRowMatches(row.fetched)) return r;
        } else if (rowMatches(rowRecord(r), idx, vals, options)) {
            return r;
        }
    }
    return -1;
}

// Moves to the first matching row and clears bof and eof. With no match, the position is left
// alone and false is returned. An active dataset in browse mode is required before the search
// starts.
bool Dataset::locate(const QString& fields, const QVariant& values, LocateOptions options) {
    requireActive();
    checkBrowseMode();
    int r = findRow(fields, values, options);
    if (r < 0) return false;
    setPos(r);
    m_bof = m_eof = false;
    emitScroll(ScrollCause::Locate);
    return true;
}

// Uses the default locate options. A null result comes back both when no row matches and when the
// found row's result field is null.
QVariant Dataset::lookup(const QString& keyFields, const QVariant& keyValues,
                         const QString& resultField) const {
    int r = findRow(keyFields, keyValues);
    if (r < 0) return QVariant();
    return record(r).value(resultField);
}
// ---------------------------------------------------------------- bookmarks

Bookmark Dataset::bookmark() const {
    // An inactive dataset, or one without a current row, gives a default bookmark.
    Bookmark bm;
    if (!isActive() || m_pos < 0) return bm;
    const Record rec = currentRecord();
    // Without key fields, the row id is stored. The values of the data fields other than blob and
    // memo are kept as well, so findBookmark can still search by value once the id is no longer
    // among the visible rows.
    if (m_keyFields.isEmpty()) {
        bm.byRowId = true;
        bm.rowId = m_rows[size_t(m_visible[m_pos])].id;
        for (const auto& f : m_fields) {
            if (f->kind() != FieldKind::Data || f->type() == FieldType::Blob || f->type() == FieldType::Memo)
                continue;
            bm.fields << f->name();
            bm.values << rec.value(f->index());
        }
        return bm;
    }
    bm.fields = m_keyFields;
    for (const QString& k : m_keyFields)
        bm.values << rec.value(k);
    return bm;
}

int Dataset::findBookmark(const Bookmark& bm) const {
    if (!bm.isValid() || !isActive()) return -1;
    // The id search covers only rows already visible and fetches nothing.
    if (bm.byRowId) {
        for (int r = 0; r < m_visible.size(); ++r)
            if (m_rows[size_t(m_visible[r])].id == bm.rowId) return r;
    }
    if (bm.fields.isEmpty()) return -1;
    // A field that no longer exists makes the bookmark unfindable, instead of raising an error
    // from fieldByName.
    for (const QString& f : bm.fields)
        if (!findField(f)) return -1;
    // Field names are joined with ';' into findRow's field list, and the values are passed as one
    // list in the same order.
    return findRow(bm.fields.join(QLatin1Char(';')), QVariant(bm.values));
}

bool Dataset::bookmarkValid(const Bookmark& bm) const {
    return findBookmark(bm) >= 0;
}

// Same steps as locate, but the row comes from findBookmark.
bool Dataset::gotoBookmark(const Bookmark& bm) {
    requireActive();
    checkBrowseMode();
    const int r = findBookmark(bm);
    if (r < 0) return false;
    setPos(r);
    m_bof = m_eof = false;
    emitScroll(ScrollCause::Locate);
    return true;
}
// ---------------------------------------------------------------- filter

void Dataset::setFilter(FilterFunction filter) {
    // A new filter is applied at once only while filtering is on.
    m_filter = std::move(filter);
    if (m_filtered) refilter();
}

void Dataset::setFiltered(bool on) {
    // Returning early when nothing changes avoids a rebuild and its notifications.
    if (m_filtered == on) return;
    m_filtered = on;
    refilter();
}

void Dataset::refilter() {
    if (!isActive()) return;
    checkBrowseMode();
    // The id of the current row, or 0 when there is none, is passed to rebuildVisible as the row
    // to keep.
    const quint64 keep = m_pos >= 0 ? m_rows[size_t(m_visible[m_pos])].id : 0;
    const int oldPos = m_pos;
    rebuildVisible(keep, 0);
    // When the rebuilt list is empty, one more row is fetched and, if that succeeds, made current.
    if (m_visible.isEmpty() && fetchVisible(1)) m_pos = 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
    notifyDataSetChanged();
    // A scroll is emitted when the position moved, when there was no row to keep, or when the row
    // now at the position is not the one kept.
    if (m_pos != oldPos || keep == 0 || (m_pos >= 0 && m_rows[size_t(m_visible[m_pos])].id != keep))
        emitScroll(ScrollCause::User);
}
} // namespace orv::data
