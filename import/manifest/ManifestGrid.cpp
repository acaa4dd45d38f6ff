/*
 * Sets up the manifest list's dataset (RxMD) as an editable grid of nine columns. The receiver and
 * contract columns can't be edited in their cells; their green titles act as buttons that hand the
 * field name to the caller's titleClicked. REZIM is edited through a two-item combo box, and rows
 * without RECEIVER_ID are painted kNoReceiverColor. Model errors go to the application's exception
 * handler with the grid as sender.
 */
#include "import/manifest/ManifestGrid.h"

#include "import/manifest/ManifestList.h"

#include "app/AppException.h"
#include "platform/data/GridColumns.h"
#include "platform/data/MemoryDataset.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace orv::manifest {

QStringList ManifestGridColumns() {
    return {QStringLiteral("NumberUK"), QStringLiteral("PLACES"),       QStringLiteral("WEIGHT"),
            QStringLiteral("INVOICE"),  QStringLiteral("CURNAME"),      QStringLiteral("POLUCHAT"),
            QStringLiteral("RECEIVER"), QStringLiteral("NumBrokerDog"), QStringLiteral("REZIM")};
}

ManifestGridModel::ManifestGridModel(orv::data::Dataset* rows, QObject* parent) : TableModel(rows, parent) {}

bool ManifestGridModel::isTitleButton(int column) const {
    // A column with no field behind it is never a title button.
    const orv::data::Field* f = fieldAt(column);
    return f && (f->name() == QLatin1String("RECEIVER") || f->name() == QLatin1String("NumBrokerDog"));
}

QVariant ManifestGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::ForegroundRole && isTitleButton(section))
        return QColor(Qt::darkGreen);
    return TableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ManifestGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = TableModel::flags(index);
    // The receiver and the contract are set through the choosers only.
    if (isTitleButton(index.column())) f &= ~Qt::ItemIsEditable;
    return f;
}

QWidget* RezimDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("ИМ"), QStringLiteral("ЭК")});
    return box;
}

void RezimDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = static_cast<QComboBox*>(editor);
    const int i = box->findText(index.data(Qt::EditRole).toString());
    // A value that is not in the list opens the box on its first item.
    box->setCurrentIndex(i < 0 ? 0 : i);
}

void RezimDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

ManifestGridModel* SetupManifestGrid(QTableView* grid, ManifestList& list, const QList<int>& widths,
                                     std::function<void(const QString& field)> titleClicked) {
    orv::data::MemoryDataset* rows = list.RxMD();
    // The model and the REZIM delegate are children of the grid and are freed with it.
    auto* model = new ManifestGridModel(rows, grid);
    model->setColumns(ManifestGridColumns());
    model->setEditable(true);
    model->setStyleRule(
        [](const orv::data::Record& row, const orv::data::Field&, orv::data::CellStyle& style) {
            if (row.isNull(QStringLiteral("RECEIVER_ID"))) style.background = QColor(kNoReceiverColor);
        });
    // The exception reference is not used; std::current_exception() is passed to the application
    // handler instead.
    model->setErrorHandler([grid](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(grid), std::current_exception());
    });
    grid->setModel(model);
    model->attachView(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setItemDelegateForColumn(model->columnOf(QStringLiteral("REZIM")), new RezimDelegate(grid));
    // The given widths, widened where a title would be cut.
    for (int c = 0; c < model->columnCount(); ++c) {
        // A missing width counts as 0. A column is resized only for a positive width or a title
        // wider than the column is now, and it takes the larger of the two. Given 60 and needing
        // 80 gives 80; given 0 and needing 50 at width 100 keeps 100.
        const int given = c < widths.size() ? widths.at(c) : 0;
        const int need = orv::data::headerColumnWidth(grid->horizontalHeader(), c);
        if (given > 0 || need > grid->columnWidth(c)) grid->setColumnWidth(c, std::max(given, need));
    }
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(true);
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid,
                     [model, titleClicked](int column) {
                         // Clicks on other titles, or with no titleClicked given, do nothing.
                         if (model->isTitleButton(column) && titleClicked)
                             titleClicked(model->fieldAt(column)->name());
                     });
    return model;
}

} // namespace orv::manifest
