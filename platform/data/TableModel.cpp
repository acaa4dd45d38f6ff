/*
 * Presents the rows a dataset has fetched as a Qt table whose columns are field names, and keeps
 * an attached view and the dataset on the same current row. The dataset's signals drive the model:
 * a changed data set rebuilds the columns and the row count, a changed record repaints its row,
 * and a moved row moves the view. Rows grow only through takeFetchedRows, fed by fetchMore as a
 * view scrolls or by syncViewToDataset when the dataset moves past them. Sorting writes a query
 * macro named by setSortMacro. Edits from the view move the dataset to the row and put it in edit
 * mode before the field is set.
 */
#include "platform/data/TableModel.h"

#include "platform/core/ModelRoles.h"

#include "platform/data/DatasetRoutines.h"
#include "platform/data/Query.h"

#include <QAbstractItemView>
#include <QFont>
#include <QItemSelectionModel>

#include <algorithm>

namespace orv::data {

TableModel::TableModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(dataset) {
    connect(dataset, &Dataset::dataSetChanged, this, &TableModel::reset);
    // Only the dataset's current row is repainted, and only when the model already shows it; a row
    // at or beyond m_rows appears later through takeFetchedRows.
    connect(dataset, &Dataset::recordChanged, this, [this](Field*) {
        if (!m_dataset || m_dataset->recNo() < 0 || m_dataset->recNo() >= m_rows) return;
        emit dataChanged(index(m_dataset->recNo(), 0), index(m_dataset->recNo(), columnCount() - 1));
    });
    connect(dataset, &Dataset::activeRowChanged, this, &TableModel::syncViewToDataset);
    rebuildColumns();
    // No view can be attached yet, so the count is set without insert signals.
    m_rows = dataset->isActive() ? dataset->fetchedRecordCount() : 0;
}

void TableModel::reset() {
    beginResetModel();
    rebuildColumns();
    m_rows = m_dataset && m_dataset->isActive() ? m_dataset->fetchedRecordCount() : 0;
    endResetModel();
    // This runs after endResetModel, because a reset drops the view's current index; the view is
    // then put back on the dataset's row.
    syncViewToDataset();
}

void TableModel::rebuildColumns() {
    m_columns.clear();
    m_fieldPos.clear();
    if (!m_dataset) return;
    // Requested names are kept even when the dataset has no field of that name: fieldAt then gives
    // null, the cells stay empty and the header shows the name itself.
    if (!m_requested.isEmpty())
        m_columns = m_requested;
    else
        for (Field* f : m_dataset->fields())
            if (f->visible()) m_columns << f->name();
    // Every position starts unknown (-1); fieldAt fills each one in on first use.
    m_fieldPos.fill(-1, m_columns.size());
}

void TableModel::setColumns(const QStringList& fieldNames) {
    beginResetModel();
    m_requested = fieldNames;
    rebuildColumns();
    endResetModel();
}

void TableModel::setColumnTitle(const QString& fieldName, const QString& title) {
    // The title is keyed in upper case, so headerData finds it whatever the case of the name. It
    // is kept even when no column shows the field yet.
    m_titles.insert(fieldName.toUpper(), title);
    int c = columnOf(fieldName);
    if (c >= 0) emit headerDataChanged(Qt::Horizontal, c, c);
}

Field* TableModel::fieldAt(int column) const {
    if (!m_dataset || column < 0 || column >= m_columns.size()) return nullptr;
    // A view asks for every cell several times a paint: the field found last time is taken
    // while it still has the column's name at its position.
    const int pos = m_fieldPos.value(column, -1);
    if (pos >= 0 && pos < m_dataset->fieldCount()) {
        Field* f = m_dataset->field(pos);
        if (f->name().compare(m_columns[column], Qt::CaseInsensitive) == 0) return f;
    }
    // The cached position missed, on first use or because the dataset's fields moved, so the field
    // is looked up by name; its index, or -1 when there is none, is cached for the next call.
    Field* f = m_dataset->findField(m_columns[column]);
    if (column < m_fieldPos.size()) m_fieldPos[column] = f ? f->index() : -1;
    return f;
}

int TableModel::columnOf(const QString& fieldName) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(fieldName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TableModel::setStyleRule(StyleRule rule) {
    m_style = std::move(rule);
    // Every shown cell is repainted, because the rule may change any of them; nothing is emitted
    // when no rows are shown.
    if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

void TableModel::setSortMacro(const QString& macroName) {
    // Sorting stays off until this is set: sortQuery needs a non-empty macro name that the
    // dataset, as a Query, has.
    m_sortMacro = macroName;
}

Query* TableModel::sortQuery() const {
    if (m_sortMacro.isEmpty()) return nullptr;
    auto* q = qobject_cast<Query*>(m_dataset.data());
    return q && q->hasMacro(m_sortMacro) ? q : nullptr;
}

int TableModel::sortColumn() const {
    Query* q = sortQuery();
    if (!q) return -1;
    // Example: a macro of " City desc " trims to "City desc", which ends with " DESC" ignoring
    // case, leaving "City", and that column is returned; text that names no column gives -1.
    QString text = q->macro(m_sortMacro).trimmed();
    if (text.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive))
        text = text.left(text.size() - 5).trimmed();
    return columnOf(text);
}

Qt::SortOrder TableModel::sortOrder() const {
    Query* q = sortQuery();
    if (q && q->macro(m_sortMacro).trimmed().endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive))
        return Qt::DescendingOrder;
    return Qt::AscendingOrder;
}

void TableModel::sort(int column, Qt::SortOrder order) {
    Query* q = sortQuery();
    Field* f = fieldAt(column);
    if (!q || !f) return;
    // The macro gets the field's name as the dataset spells it, not the title shown, followed by "
    // DESC" for a descending order.
    const QString text = order == Qt::AscendingOrder ? f->name() : f->name() + QStringLiteral(" DESC");
    if (!q->macroAllows(m_sortMacro, text)) return; // not a sortable column
    SetMacroValue(*q, m_sortMacro, text);
}

void TableModel::toggleSort(int column) {
    Query* q = sortQuery();
    Field* f = fieldAt(column);
    if (!q || !f) return;
    // The sort is taken as ascending on this column only when the whole macro equals the field's
    // name. Example: with "CITY", a click on CITY gives "CITY DESC"; a second click, or a click
    // while another field is set, gives ascending.
    const bool ascendingNow = q->macro(m_sortMacro).trimmed().compare(f->name(), Qt::CaseInsensitive) == 0;
    sort(column, ascendingNow ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

// Rows a view is given at a time as it scrolls to the end.
constexpr int FetchRows = 256;

bool TableModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !m_dataset || !m_dataset->isActive()) return false;
    // This is also true when the dataset already holds rows the model has not shown, so those rows
    // are handed out before anything more is fetched.
    return m_rows < m_dataset->fetchedRecordCount() || m_dataset->canFetchMore();
}

void TableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_dataset || !m_dataset->isActive()) return;
    // Example: with 256 rows shown and 300 fetched, want is 512. If one fetch brings the dataset
    // to 556, the loop stops and rows 256 to 511 are shown, leaving 44 for the next call.
    const int want = m_rows + FetchRows;
    try {
        while (m_dataset->fetchedRecordCount() < want && m_dataset->canFetchMore())
            m_dataset->fetchMore(FetchRows);
    } catch (const std::exception& e) {
        // A failed fetch is reported rather than thrown into the view; the rows fetched before it
        // are still shown below.
        report(e);
    }
    takeFetchedRows(want);
}

void TableModel::takeFetchedRows(int upTo) {
    if (!m_dataset || !m_dataset->isActive()) return;
    const int to = std::min(upTo, m_dataset->fetchedRecordCount());
    // The count only grows here; a dataset that holds fewer rows is taken up by reset.
    if (to <= m_rows) return;
    beginInsertRows(QModelIndex(), m_rows, to - 1);
    m_rows = to;
    endInsertRows();
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex& idx, int role) const {
    // Both counts are checked, because the dataset may hold fewer rows than the model shows until
    // dataSetChanged resets it.
    if (!idx.isValid() || !m_dataset || !m_dataset->isActive() || idx.row() >= m_rows ||
        idx.row() >= m_dataset->fetchedRecordCount())
        return {};
    Field* f = fieldAt(idx.column());
    if (!f) return {};
    CellStyle style;
    bool styled = false;
    // A fresh style is made on each call, so the rule runs again for every style role asked for
    // through data; multiData shares one style across the roles.
    return cellData(m_dataset->record(idx.row()), f, role, &style, styled);
}

void TableModel::multiData(const QModelIndex& idx, QModelRoleDataSpan roleDataSpan) const {
    for (QModelRoleData& rd : roleDataSpan)
        rd.clearData();
    if (!idx.isValid() || idx.model() != this || !m_dataset || !m_dataset->isActive() ||
        idx.row() >= m_rows || idx.row() >= m_dataset->fetchedRecordCount())
        return;
    Field* f = fieldAt(idx.column());
    if (!f) return;
    const Record rec = m_dataset->record(idx.row());
    CellStyle style;
    bool styled = false;
    for (QModelRoleData& rd : roleDataSpan)
        rd.setData(cellData(rec, f, rd.role(), &style, styled));
}

QVariant TableModel::cellData(const Record& rec, Field* f, int role, CellStyle* style, bool& styled) const {
    switch (role) {
    case Qt::DisplayRole:
        return f->formatDisplay(rec.value(f->index()));
    case Qt::EditRole:
        return f->formatEdit(rec.value(f->index()));
    case Qt::TextAlignmentRole:
        return f->alignRight() ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                               : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::FontRole: {
        if (!m_style) return {};
        // The rule runs at most once per style object, on the first of the three roles asked for;
        // later roles reuse its result.
        if (!styled) {
            m_style(rec, *f, *style);
            styled = true;
        }
        const CellStyle& st = *style;
        if (role == Qt::ForegroundRole) return st.foreground.isValid() ? QVariant(st.foreground) : QVariant();
        if (role == Qt::BackgroundRole) return st.background.isValid() ? QVariant(st.background) : QVariant();
        if (!st.bold) return {};
        // The font is a default one with only bold set; a cell that is not bold gets no font and
        // keeps the view's own.
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) return {};
    // Gives the raw column name for any shown section, even one whose field the dataset lacks.
    if (role == orv::FieldNameRole) return m_columns[section];
    if (role != Qt::DisplayRole) return {};
    auto it = m_titles.constFind(m_columns[section].toUpper());
    if (it != m_titles.constEnd()) return *it;
    Field* f = fieldAt(section);
    // Without a field of that name, the header shows the column name itself.
    return f ? f->displayLabel() : m_columns[section];
}

Qt::ItemFlags TableModel::flags(const QModelIndex& idx) const {
    Qt::ItemFlags fl = QAbstractTableModel::flags(idx);
    Field* f = fieldAt(idx.column());
    // All of these must hold: setEditable is on, the field is known and not read-only, and the
    // dataset allows changes.
    if (m_editable && f && !f->readOnly() && m_dataset && m_dataset->canModify()) fl |= Qt::ItemIsEditable;
    return fl;
}

bool TableModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (role != Qt::EditRole || !m_editable || !m_dataset) return false;
    Field* f = fieldAt(idx.column());
    if (!f) return false;
    try {
        // The dataset is moved to the edited row and put in edit mode first. A failure in either
        // step, or in setting the field, is reported and returns false.
        if (m_dataset->recNo() != idx.row()) m_dataset->moveTo(idx.row());
        if (!m_dataset->isEditing()) m_dataset->edit();
        if (value.metaType().id() == QMetaType::QString)
            f->setText(value.toString());
        else
            f->setValue(value);
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
    // True means the value went into the field; nothing is posted here.
    return true;
}

void TableModel::report(const std::exception& e) const {
    if (m_onError)
        m_onError(e);
    else
        qCritical("%s", e.what());
}

void TableModel::attachView(QAbstractItemView* view) {
    m_view = view;
    // The selection model exists only after setModel, so the connection has to come after it.
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                // m_syncing is set while syncViewToDataset moves the view, so that move is not
                // sent back to the dataset.
                if (m_syncing || !cur.isValid() || !m_dataset || !m_dataset->isActive()) return;
                if (cur.row() == m_dataset->recNo()) return;
                try {
                    m_dataset->moveTo(cur.row(), ScrollCause::User);
                } catch (const std::exception& e) {
                    report(e);
                    syncViewToDataset(); // the row could not be left: the view goes back to it
                }
            });
    syncViewToDataset();
}

void TableModel::syncViewToDataset() {
    if (!m_view || !m_dataset || !m_view->selectionModel()) return;
    const int row = m_dataset->isActive() ? m_dataset->recNo() : -1;
    // Example: with 512 rows shown, 700 fetched and the dataset on row 600, rows up to 600 are
    // shown, so that row can be made current.
    if (row >= m_rows) takeFetchedRows(row + 1); // the dataset moved past the rows shown so far
    if (row < 0 || row >= m_rows) return;
    const QModelIndex cur = m_view->currentIndex();
    if (cur.isValid() && cur.row() == row) return;
    m_syncing = true;
    // The view keeps the column it was on; with no current index it goes to the first column.
    m_view->setCurrentIndex(index(row, cur.isValid() ? cur.column() : 0));
    m_syncing = false;
}

} // namespace orv::data
