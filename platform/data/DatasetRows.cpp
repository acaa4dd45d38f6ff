// The dataset's fields, and its rows as a source delivers them: columns bound to fields, rows kept
// as fetched or as values, fetched in steps, calculated and lookup values.
#include "platform/data/Dataset.h"

#include "platform/fb/RowBuffer.h"

#include <algorithm>
#include <numeric>

namespace orv::data {
namespace {

// Rows asked of a source at a time when every row is wanted.
constexpr qsizetype RemainingFetchRows = 32768;

} // namespace

// ---------------------------------------------------------------- fields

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
} // namespace orv::data
