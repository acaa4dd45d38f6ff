#pragma once
// The grid of the manifest windows (DBGridEh1) over the row list: the columns in their order
// and widths, green title buttons over the receiver and contract columns, the pick list of the
// regime, and rows without receiver painted silver.

#include <QList>
#include <QStyledItemDelegate>
#include <functional>

#include "platform/data/TableModel.h"

class QTableView;

namespace orv::manifest {

class ManifestList;

// The columns shown, in order.
QStringList ManifestGridColumns();

class ManifestGridModel : public orv::data::TableModel {
    Q_OBJECT
public:
    explicit ManifestGridModel(orv::data::Dataset* rows, QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Whether a column's title acts as a button (RECEIVER, NumBrokerDog).
    bool isTitleButton(int column) const;
};

// The pick list "ИМ", "ЭК" of the regime column.
class RezimDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Sets the grid up over the list's rows with the column widths given (0: the default width).
// `titleClicked` gets the field name of a title button clicked.
ManifestGridModel* SetupManifestGrid(QTableView* grid, ManifestList& list, const QList<int>& widths,
                                     std::function<void(const QString& field)> titleClicked);

// The silver of rows without receiver.
inline constexpr QRgb kNoReceiverColor = 0xC0C0C0;

} // namespace orv::manifest
