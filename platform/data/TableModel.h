#pragma once
// A Qt table model over a dataset, for grids: one column per field (the visible fields, or a
// list the program gives), values in their display format, colours and bold rows through a
// rule callback, field labels as column titles, and sorting by reopening the query with a
// sort macro (ORDERFIELD) set to "F" or "F DESC". The rows are those the dataset has fetched so
// far; a view asks for more as it scrolls to the end (canFetchMore / fetchMore).

#include "platform/data/Dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <exception>
#include <functional>

class QAbstractItemView;

namespace orv::data {

class Query;

struct CellStyle {
    QColor foreground; // invalid: the view's default
    QColor background;
    bool bold = false;
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using StyleRule = std::function<void(const Record& row, const Field& field, CellStyle& style)>;

    explicit TableModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    // The columns by field name; empty: every visible field of the dataset.
    void setColumns(const QStringList& fieldNames);
    // A title other than the field's display label.
    void setColumnTitle(const QString& fieldName, const QString& title);
    Field* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const;
    void setStyleRule(StyleRule rule);
    // Enables sorting by a macro of the dataset (a Query); only the texts the query allows
    // for the macro ("F", "F DESC") are used.
    void setSortMacro(const QString& macroName = QStringLiteral("ORDERFIELD"));
    // The column the macro sorts by (-1 when none) and its direction.
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    // A title click: sorts by the column ascending, or descending when it is already sorted
    // ascending by it.
    void toggleSort(int column);
    void setEditable(bool on) { m_editable = on; }

    // Where errors raised by moves and edits made through an attached view go (a post that
    // fails when the user leaves an edited row): the application's error handler. Without one
    // they are logged with qCritical.
    using ErrorHandler = std::function<void(const std::exception&)>;
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }

    // Keeps a view's current row and the dataset's current row together.
    void attachView(QAbstractItemView* view);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // All the roles a delegate asks for at once, with the row, the field and the style rule
    // looked up once for the cell.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void reset();
    void rebuildColumns();
    void syncViewToDataset();
    Query* sortQuery() const;
    void report(const std::exception& e) const;
    // Shows the rows the dataset fetched since the model last counted, up to `upTo`.
    void takeFetchedRows(int upTo);
    // The value of one role of a cell whose row and field are known; `style` is computed on
    // the first role that needs it.
    QVariant cellData(const Record& rec, Field* f, int role, CellStyle* style, bool& styled) const;

    QPointer<Dataset> m_dataset;
    QStringList m_requested;
    QStringList m_columns; // field names in column order
    // The dataset's position of each column's field, as last found (-1: not found); checked
    // against the dataset on every use, since a reopen may move or add fields.
    mutable QVector<int> m_fieldPos;
    QHash<QString, QString> m_titles;
    StyleRule m_style;
    ErrorHandler m_onError;
    QString m_sortMacro;
    bool m_editable = false;
    int m_rows = 0;
    QPointer<QAbstractItemView> m_view;
    bool m_syncing = false;
};

} // namespace orv::data
