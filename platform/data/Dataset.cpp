#include "platform/data/Dataset.h"
#include "platform/data/SameValue.h"

#include "platform/fb/RowBuffer.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace orv::data {
namespace {

QString closedText() {
    return QStringLiteral("Операция невозможна: набор данных закрыт");
}
QString notEditingText() {
    return QStringLiteral("Набор данных не в режиме редактирования или вставки");
}

// Rows asked of a source at a time when every row is wanted.
constexpr qsizetype RemainingFetchRows = 32768;

} // namespace

// ---------------------------------------------------------------- Record

QVariant Record::value(const QString& fieldName) const {
    int idx = m_dataset->fieldIndex(fieldName);
    if (idx < 0)
        throw DataError(DataError::Kind::UnknownField, QStringLiteral("Поле '%1' не найдено").arg(fieldName));
    return value(idx);
}

QVariant Record::value(int fieldIndex) const {
    if (!m_values && m_fetchedRow < 0) return QVariant();
    const Field* f = m_dataset->field(fieldIndex);
    if (f->kind() == FieldKind::Lookup) return m_dataset->lookupValue(*f, *this);
    if (!m_values) return m_dataset->fetchedValue(m_fetchedRow, fieldIndex);
    return fieldIndex < m_values->size() ? m_values->at(fieldIndex) : QVariant();
}

QString Record::displayText(const QString& fieldName) const {
    return m_dataset->fieldByName(fieldName).formatDisplay(value(fieldName));
}

// ---------------------------------------------------------------- fields

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::~Dataset() {
    for (const auto& c : m_masterConnections)
        disconnect(c);
    if (m_master) m_master->m_details.removeAll(QPointer<Dataset>(this));
}

QStringList Dataset::splitNames(const QString& names) {
    QStringList out;
    for (const QString& p : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

Field& Dataset::addFieldObject(std::unique_ptr<Field> f, bool declared) {
    if (findField(f->name()))
        throw DataError(DataError::Kind::UnknownField,
                        QStringLiteral("Поле '%1' уже есть в наборе данных").arg(f->name()));
    if (isActive() && f->kind() == FieldKind::Data)
        throw DataError(DataError::Kind::State,
                        QStringLiteral("Поле данных '%1' нельзя добавить в открытый набор").arg(f->name()));
    f->m_declared = declared;
    m_fields.push_back(std::move(f));
    reindexFields();
    Field& added = *m_fields.back();
    // Rows kept as fetched have no calculated values to hold: they become rows of values.
    if (added.kind() == FieldKind::Calculated) takeFetchedAsValues();
    // Keep stored rows the width of the field list.
    for (RowData& r : m_rows)
        if (r.fetched < 0) heldValues(r).resize(fieldCount());
    if (isEditing()) {
        m_buffer.resize(fieldCount());
        m_original.resize(fieldCount());
    }
    if (isActive() && added.kind() == FieldKind::Calculated) {
        for (RowData& r : m_rows)
            computeCalculated(heldValues(r));
        if (isEditing()) computeCalculated(m_buffer);
    }
    return added;
}

Field& Dataset::addField(const QString& name, FieldType type, int size, int scale) {
    auto f = std::make_unique<Field>(this, name, type, FieldKind::Data);
    f->setSize(size).setScale(scale);
    return addFieldObject(std::move(f), true);
}

Field& Dataset::addCalculatedField(const QString& name, FieldType type, Field::CalcFunction calc, int size,
                                   int scale) {
    auto f = std::make_unique<Field>(this, name, type, FieldKind::Calculated);
    f->setSize(size).setScale(scale);
    f->m_calc = std::move(calc);
    return addFieldObject(std::move(f), true);
}

Field& Dataset::addLookupField(const QString& name, FieldType type, Dataset* list, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& resultField, int size) {
    auto f = std::make_unique<Field>(this, name, type, FieldKind::Lookup);
    f->setSize(size);
    f->m_lookup = {list, splitNames(keyFields), splitNames(lookupKeyFields), resultField};
    if (f->m_lookup.keyFields.size() != f->m_lookup.lookupKeyFields.size() || !list)
        throw DataError(DataError::Kind::UnknownField,
                        QStringLiteral("Неверное описание поля подстановки '%1'").arg(name));
    return addFieldObject(std::move(f), true);
}

void Dataset::reindexFields() {
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
}

Field* Dataset::findField(const QString& name) const {
    for (const auto& f : m_fields)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f) throw DataError(DataError::Kind::UnknownField, QStringLiteral("Поле '%1' не найдено").arg(name));
    return *f;
}

int Dataset::fieldIndex(const QString& name) const {
    Field* f = findField(name);
    return f ? f->index() : -1;
}

QList<Field*> Dataset::fields() const {
    QList<Field*> out;
    for (const auto& f : m_fields)
        out << f.get();
    return out;
}

// ---------------------------------------------------------------- columns and rows (subclasses)

void Dataset::beginColumns() {
    // Undeclared data fields are rebuilt from the new result; keep the objects aside so that
    // pointers handed out earlier stay valid.
    std::vector<std::unique_ptr<Field>> kept;
    for (auto& f : m_fields) {
        if (f->m_declared || f->kind() != FieldKind::Data)
            kept.push_back(std::move(f));
        else
            m_retiredFields.push_back(std::move(f));
    }
    m_fields = std::move(kept);
    reindexFields();
    m_columnTargets.clear();
}

int Dataset::addColumn(const QString& name, FieldType type, int size, int scale, bool nullable) {
    (void)nullable;
    QString colName = name;
    Field* f = findField(colName);
    // A name an earlier column of this result already took (two tables' NAME): NAME_1, NAME_2...
    for (int n = 1; f && f->kind() == FieldKind::Data && m_columnTargets.contains(f->index()); ++n) {
        colName = QStringLiteral("%1_%2").arg(name).arg(n);
        f = findField(colName);
    }
    const bool renamed = colName != name;
    if (f && f->kind() != FieldKind::Data) {
        m_columnTargets << -1; // a calculated/lookup field shadows the column
        return -1;
    }
    if (!f) {
        // Reuse a retired field object of that name so pointers survive a reopen.
        for (auto it = m_retiredFields.begin(); it != m_retiredFields.end(); ++it) {
            if ((*it)->name().compare(colName, Qt::CaseInsensitive) == 0) {
                m_fields.push_back(std::move(*it));
                m_retiredFields.erase(it);
                f = m_fields.back().get();
                break;
            }
        }
        if (!f) {
            m_fields.push_back(std::make_unique<Field>(this, colName, type, FieldKind::Data));
            f = m_fields.back().get();
        }
        // No table has a column of the made-up name: live editing leaves it out.
        if (renamed) f->m_inUpdate = false;
        f->m_type = type;
        f->m_size = size;
        f->m_scale = scale;
        reindexFields();
    } else {
        f->m_type = type;
        if (f->m_size == 0) f->m_size = size;
        if (type == FieldType::Decimal) f->m_scale = scale;
    }
    m_columnTargets << f->index();
    return f->index();
}

void Dataset::endColumns() {
    for (const auto& f : m_fields) {
        if (f->kind() == FieldKind::Data && !m_columnTargets.contains(f->index()))
            throw DataError(DataError::Kind::UnknownField,
                            QStringLiteral("Поле '%1' не найдено").arg(f->name()));
    }
}

void Dataset::dropRows() {
    m_rows.clear();
    m_held.clear();
}

qint32 Dataset::hold(QVector<QVariant> values) {
    m_held.push_back(std::move(values));
    return qint32(m_held.size() - 1);
}

QVector<QVariant>& Dataset::heldValues(RowData& r) {
    if (r.held < 0) r.held = hold(QVector<QVariant>(fieldCount()));
    return m_held[size_t(r.held)];
}

void Dataset::clearRows() {
    dropRows();
    m_fetched.reset();
    resetFetchState();
}

void Dataset::resetFetchState() {
    m_fetchedTaken = 0;
    m_morePending = false;
    m_fetchError = nullptr;
}

void Dataset::setRows(const QVector<QVector<QVariant>>& columnRows) {
    dropRows();
    m_fetched.reset();
    resetFetchState();
    m_rows.reserve(size_t(columnRows.size()));
    const int n = fieldCount();
    for (const auto& src : columnRows) {
        RowData r;
        r.id = m_nextRowId++;
        QVector<QVariant> values(n);
        for (int c = 0; c < src.size() && c < m_columnTargets.size(); ++c) {
            int t = m_columnTargets[c];
            if (t >= 0) values[t] = m_fields[size_t(t)]->convert(src[c]);
        }
        computeCalculated(values);
        r.held = hold(std::move(values));
        m_rows.push_back(r);
    }
}

void Dataset::setFetchedRows(std::shared_ptr<const orv::fb::RowBuffer> rows, bool more) {
    dropRows();
    resetFetchState();
    m_fetched = std::move(rows);
    m_morePending = more;
    m_fetchedColumn.fill(-1, fieldCount());
    for (int c = 0; c < m_columnTargets.size() && c < m_fetched->columnCount(); ++c)
        if (m_columnTargets[c] >= 0) m_fetchedColumn[m_columnTargets[c]] = c;
    m_rows.reserve(size_t(m_fetched->rowCount()));
    takeNewFetchedRows();
}

// Gives the rows the buffer gained since the last call a row entry each. With calculated fields
// they become rows of values as they come.
void Dataset::takeNewFetchedRows() {
    if (!m_fetched) return;
    const qsizetype n = m_fetched->rowCount();
    const size_t from = m_rows.size();
    if (m_fetchedTaken < n) {
        m_rows.resize(from + size_t(n - m_fetchedTaken));
        for (size_t i = from; i < m_rows.size(); ++i) {
            m_rows[i].id = m_nextRowId++;
            m_rows[i].fetched = qint32(m_fetchedTaken++);
        }
    }
    for (const auto& f : m_fields) {
        if (f->kind() == FieldKind::Calculated) {
            takeFetchedAsValues(from);
            break;
        }
    }
}

// One step of the source: its new rows are appended, those passing the filter become visible.
// A failure is kept and thrown again by every later step.
void Dataset::fetchStep(qsizetype rows) {
    if (m_fetchError) std::rethrow_exception(m_fetchError);
    if (!m_morePending) return;
    const size_t before = m_rows.size();
    auto takeNew = [&] {
        takeNewFetchedRows();
        if (!m_filtered || !m_filter) {
            // Every new row is visible.
            const qsizetype at = m_visible.size();
            m_visible.resize(at + qsizetype(m_rows.size() - before));
            std::iota(m_visible.begin() + at, m_visible.end(), int(before));
            return;
        }
        for (size_t i = before; i < m_rows.size(); ++i)
            if (passesFilter(recordOf(m_rows[i]))) m_visible << int(i);
    };
    try {
        m_morePending = doFetchMore(rows);
    } catch (...) {
        m_fetchError = std::current_exception();
        takeNew(); // the rows that came before the failure
        throw;
    }
    takeNew();
}

bool Dataset::fetchVisible(qsizetype visibleRows) const {
    if (m_visible.size() >= visibleRows || !m_morePending) return m_visible.size() >= visibleRows;
    // Fetching the rows still to come changes nothing the dataset holds, only how much of it is
    // in memory: the object itself is never const (datasets are made by their owners).
    auto* self = const_cast<Dataset*>(this);
    while (m_visible.size() < visibleRows && m_morePending)
        self->fetchStep(std::max<qsizetype>(visibleRows - m_visible.size(), 1));
    return m_visible.size() >= visibleRows;
}

void Dataset::fetchRemaining() const {
    auto* self = const_cast<Dataset*>(this);
    while (m_morePending)
        self->fetchStep(RemainingFetchRows);
}

int Dataset::recordCount() const {
    fetchRemaining();
    return int(m_visible.size());
}

void Dataset::fetchMore(int rows) {
    if (m_morePending && rows > 0) fetchStep(rows);
}

void Dataset::fetchAll() {
    fetchRemaining();
}

QVariant Dataset::fetchedValue(qsizetype fetchedRow, int fieldIndex) const {
    if (!m_fetched || fieldIndex < 0 || fieldIndex >= m_fetchedColumn.size()) return QVariant();
    const int c = m_fetchedColumn[fieldIndex];
    if (c < 0) return QVariant();
    return m_fields[size_t(fieldIndex)]->convert(m_fetched->variant(fetchedRow, c));
}

QVector<QVariant> Dataset::valuesOf(const RowData& r) const {
    if (r.fetched < 0) return r.held >= 0 ? m_held[size_t(r.held)] : QVector<QVariant>(fieldCount());
    QVector<QVariant> values(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[size_t(i)]->kind() == FieldKind::Data) values[i] = fetchedValue(r.fetched, i);
    return values;
}

void Dataset::takeFetchedAsValues(size_t from) {
    if (!m_fetched) return;
    for (size_t i = from; i < m_rows.size(); ++i) {
        RowData& r = m_rows[i];
        if (r.fetched < 0) continue;
        QVector<QVariant> values = valuesOf(r);
        computeCalculated(values);
        r.held = hold(std::move(values));
        r.fetched = -1;
    }
    // The rows still to come arrive in the same buffer.
    if (!m_morePending) m_fetched.reset();
}

Record Dataset::recordOf(const RowData& r) const {
    if (r.fetched >= 0) return Record(this, qsizetype(r.fetched));
    return Record(this, r.held >= 0 ? &m_held[size_t(r.held)] : nullptr);
}

void Dataset::computeCalculated(QVector<QVariant>& values) const {
    if (values.size() < fieldCount()) values.resize(fieldCount());
    for (const auto& f : m_fields) {
        if (f->kind() != FieldKind::Calculated || !f->m_calc) continue;
        Record rec(this, &values);
        QVariant v = f->m_calc(rec);
        try {
            values[f->index()] = f->convert(v);
        } catch (const DataError&) {
            values[f->index()] = v;
        }
    }
}

QVariant Dataset::lookupValue(const Field& f, const Record& row) const {
    const Field::LookupSpec& s = f.m_lookup;
    if (!s.dataset || !s.dataset->isActive()) return QVariant();
    QVariantList keys;
    for (const QString& k : s.keyFields) {
        int idx = fieldIndex(k);
        if (idx < 0) return QVariant();
        QVariant v = row.value(idx);
        if (v.isNull()) return QVariant();
        keys << v;
    }
    return s.dataset->lookup(s.lookupKeyFields.join(QLatin1Char(';')),
                             keys.size() == 1 ? keys[0] : QVariant(keys), s.resultField);
}

QVariantList Dataset::valueList(const QVariant& values, int count) const {
    if (count > 1 || values.metaType().id() == QMetaType::QVariantList) {
        QVariantList l = values.toList();
        if (l.size() != count)
            throw DataError(DataError::Kind::Conversion,
                            QStringLiteral("Число значений не совпадает с числом полей"));
        return l;
    }
    return QVariantList{values};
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
    if (m_master && m_master->isActive()) applyMasterValues(*m_master);
    m_masterPending = false;
    dropRows();
    m_fetched.reset();
    m_visible.clear();
    resetFetchState();
    try {
        doOpen();
    } catch (...) {
        m_openCut = isLostLink(std::current_exception());
        throw;
    }
    m_openCut = false;
    m_state = DatasetState::Browse;
    m_modified = false;
    rebuildVisible(0, 0);
    try {
        // A filter may hide every row of the first step.
        if (m_visible.isEmpty() && fetchVisible(1)) m_pos = 0;
    } catch (...) {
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
    if (!m_morePending && !m_fetchError) return;
    doClose();
    m_morePending = false;
    m_fetchError = nullptr;
    m_eof = m_visible.isEmpty() || m_pos == m_visible.size() - 1;
}

// ---------------------------------------------------------------- visible rows and position

bool Dataset::passesFilter(const Record& row) const {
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
        const bool pending = isEditing() && m_rows[i].id == m_editRowId;
        if (pending || passesFilter(recordOf(m_rows[i]))) {
            if (m_rows[i].id == keepRowId) keepPos = int(m_visible.size());
            m_visible << int(i);
        }
    }
    if (m_visible.isEmpty())
        m_pos = -1;
    else if (keepPos >= 0)
        m_pos = keepPos;
    else
        m_pos = std::clamp(fallbackPos, 0, int(m_visible.size()) - 1);
}

Record Dataset::rowRecord(int visibleRow) const {
    const RowData& r = m_rows[size_t(m_visible[visibleRow])];
    if (isEditing() && r.id == m_editRowId) return Record(this, &m_buffer);
    return recordOf(r);
}

Record Dataset::record(int row) const {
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
    fetchVisible(1);
    setPos(m_visible.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.isEmpty();
    emitScroll(ScrollCause::User);
}

void Dataset::last() {
    requireActive();
    checkBrowseMode();
    fetchRemaining();
    setPos(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.isEmpty();
    emitScroll(ScrollCause::User);
}

void Dataset::next() {
    requireActive();
    checkBrowseMode();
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
    if (row >= m_visible.size()) return false;
    setPos(row);
    m_bof = m_eof = false;
    emitScroll(cause);
    return true;
}

// ---------------------------------------------------------------- searching

bool Dataset::rowMatches(const Record& rec, const QList<int>& fieldIdx, const QVariantList& vals,
                         LocateOptions options) const {
    for (int i = 0; i < fieldIdx.size(); ++i) {
        const Field& f = *m_fields[size_t(fieldIdx[i])];
        const QVariant have = rec.value(fieldIdx[i]);
        const bool ci = options & int(LocateOption::CaseInsensitive);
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
        fetchedPath = fetchedPath && f.kind() != FieldKind::Lookup;
        if (!vals[i].isNull()) {
            s.partial = (options & int(LocateOption::PartialKey)) &&
                        (f.type() == FieldType::Text || f.type() == FieldType::Memo);
            s.start = s.partial ? vals[i].toString() : QString();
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
        if (fetchedPath && row.fetched >= 0 && !(isEditing() && row.id == m_editRowId)) {
            if (fetchedRowMatches(row.fetched)) return r;
        } else if (rowMatches(rowRecord(r), idx, vals, options)) {
            return r;
        }
    }
    return -1;
}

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

QVariant Dataset::lookup(const QString& keyFields, const QVariant& keyValues,
                         const QString& resultField) const {
    int r = findRow(keyFields, keyValues);
    if (r < 0) return QVariant();
    return record(r).value(resultField);
}

// ---------------------------------------------------------------- bookmarks

Bookmark Dataset::bookmark() const {
    Bookmark bm;
    if (!isActive() || m_pos < 0) return bm;
    const Record rec = currentRecord();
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
    if (bm.byRowId) {
        for (int r = 0; r < m_visible.size(); ++r)
            if (m_rows[size_t(m_visible[r])].id == bm.rowId) return r;
    }
    if (bm.fields.isEmpty()) return -1;
    for (const QString& f : bm.fields)
        if (!findField(f)) return -1;
    return findRow(bm.fields.join(QLatin1Char(';')), QVariant(bm.values));
}

bool Dataset::bookmarkValid(const Bookmark& bm) const {
    return findBookmark(bm) >= 0;
}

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
    m_filter = std::move(filter);
    if (m_filtered) refilter();
}

void Dataset::setFiltered(bool on) {
    if (m_filtered == on) return;
    m_filtered = on;
    refilter();
}

void Dataset::refilter() {
    if (!isActive()) return;
    checkBrowseMode();
    const quint64 keep = m_pos >= 0 ? m_rows[size_t(m_visible[m_pos])].id : 0;
    const int oldPos = m_pos;
    rebuildVisible(keep, 0);
    if (m_visible.isEmpty() && fetchVisible(1)) m_pos = 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
    notifyDataSetChanged();
    if (m_pos != oldPos || keep == 0 || (m_pos >= 0 && m_rows[size_t(m_visible[m_pos])].id != keep))
        emitScroll(ScrollCause::User);
}

// ---------------------------------------------------------------- controls

void Dataset::disableControls() {
    ++m_disableCount;
}

void Dataset::enableControls() {
    if (m_disableCount == 0) return;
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

// ---------------------------------------------------------------- editing

void Dataset::setState(DatasetState s) {
    if (m_state == s) return;
    m_state = s;
    emit stateChanged(s);
}

int Dataset::addBeforePostHook(std::function<void()> hook) {
    m_postHooks.emplace_back(m_nextHook, std::move(hook));
    return m_nextHook++;
}

void Dataset::removeBeforePostHook(int handle) {
    m_postHooks.erase(std::remove_if(m_postHooks.begin(), m_postHooks.end(),
                                     [&](const auto& p) { return p.first == handle; }),
                      m_postHooks.end());
}

void Dataset::startNewRow(bool atEnd) {
    requireActive();
    checkBrowseMode();
    if (!canModify())
        throw DataError(DataError::Kind::NotEditable, QStringLiteral("Набор данных только для чтения"));
    // A new row goes among all the rows, and a row written while the source's cursor is still
    // open could come from it once more.
    fetchRemaining();
    m_returnRowId = m_pos >= 0 ? m_rows[size_t(m_visible[m_pos])].id : 0;
    RowData r;
    r.id = m_nextRowId++;
    r.held = hold(QVector<QVariant>(fieldCount()));
    int insertAt = atEnd || m_pos < 0 ? int(m_rows.size()) : m_visible[m_pos];
    const int visPos = atEnd || m_pos < 0 ? int(m_visible.size()) : m_pos;
    m_rows.insert(m_rows.begin() + insertAt, r);
    m_editRowId = r.id;
    m_buffer = m_held[size_t(r.held)];
    m_original = m_buffer;
    m_modified = false;
    m_writeCut = false;
    m_state = DatasetState::Insert;
    rebuildVisible(r.id, visPos);
    m_bof = m_eof = false;
    emit stateChanged(m_state);
    notifyDataSetChanged();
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
    if (m_pos < 0) {
        append();
        return;
    }
    RowData& r = m_rows[size_t(m_visible[m_pos])];
    m_editRowId = r.id;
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
    const bool same = (old.isNull() && v.isNull()) || (!old.isNull() && !v.isNull() && f->sameValue(old, v) &&
                                                       old.metaType() == v.metaType());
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
    doDelete(recordOf(m_rows[size_t(si)]));
    m_rows.erase(m_rows.begin() + si);
    const int pos = m_pos;
    rebuildVisible(0, pos);
    m_eof = m_visible.isEmpty() || (m_pos == m_visible.size() - 1 && !m_morePending);
    if (m_visible.isEmpty()) m_bof = true;
    emit afterDelete();
    notifyDataSetChanged();
    emitScroll(ScrollCause::User);
}

void Dataset::checkDetailsBrowseMode() {
    for (const QPointer<Dataset>& d : QList<QPointer<Dataset>>(m_details))
        if (d && d->m_master == this && d->isActive()) d->checkBrowseMode();
}

void Dataset::checkBrowseMode() {
    checkDetailsBrowseMode();
    if (!isEditing()) return;
    if (m_modified)
        post();
    else
        cancel();
}

// ---------------------------------------------------------------- master-detail

void Dataset::setMaster(Dataset* master, FollowMode mode) {
    for (const auto& c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    if (m_master) m_master->m_details.removeAll(QPointer<Dataset>(this));
    m_master = master;
    m_followMode = mode;
    m_masterPending = false;
    if (!master) return;
    if (mode == FollowMode::Immediate) master->m_details.append(QPointer<Dataset>(this));
    m_masterConnections << connect(master, &Dataset::activeRowChanged, this,
                                   [this] { masterLinkChanged(nullptr); });
    m_masterConnections << connect(master, &Dataset::dataSetChanged, this,
                                   [this] { masterLinkChanged(nullptr); });
    m_masterConnections << connect(master, &Dataset::recordChanged, this, [this](Field* f) {
        if (!f) masterLinkChanged(nullptr);
    });
    m_masterConnections << connect(master, &QObject::destroyed, this, [this] {
        m_master = nullptr;
        m_masterConnections.clear();
    });
}

void Dataset::masterLinkChanged(Field*) {
    if (!m_master || !m_master->isActive()) return;
    if (m_followMode == FollowMode::OnRequest) {
        m_masterPending = true;
        emit masterMoved();
        return;
    }
    if (isActive()) followMaster();
}

void Dataset::followMaster() {
    m_masterPending = false;
    if (!isActive()) return;
    reopen();
}

} // namespace orv::data
