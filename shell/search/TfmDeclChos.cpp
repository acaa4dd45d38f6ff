/*
 * Moves declarant names between two list widgets. Each show started by the program refills them
 * from Available and Chosen, and "Применить" copies the right list back into Chosen before
 * accepting. The buttons and the double clicks on either list all go through AddClick and
 * RemoveClick, which share one helper that moves the current item. The hints go through the
 * replaceable inform callback.
 */
#include "shell/search/TfmDeclChos.h"

#include "ui_TfmDeclChos.h"

#include <QMessageBox>
#include <QShowEvent>

namespace orv::search {

namespace {

// Moves the current item of `from` to the end of `to`; false without a selection.
bool moveCurrent(QListWidget* from, QListWidget* to) {
    QListWidgetItem* item = from->currentItem();
    // A list can keep a current item after its selection is cleared, so the item must also be
    // selected to be moved.
    if (!item || !item->isSelected()) return false;
    // Only the text is carried over, as a new item at the end of the target, so a name goes back
    // to the end of the left list rather than to its old place.
    to->addItem(from->takeItem(from->row(item))->text());
    return true;
}

QStringList itemsOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TfmDeclChos::TfmDeclChos(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TfmDeclChos>()) {
    m_ui->setupUi(this);
    // This is only the default; a caller can replace inform after construction.
    inform = [this](const QString& text) {
        QMessageBox::information(this, QStringLiteral("Информация"), text);
    };
    connect(m_ui->bAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(m_ui->bRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(m_ui->lbAvailable, &QListWidget::itemDoubleClicked, this, [this] { AddClick(); });
    connect(m_ui->lbChosen, &QListWidget::itemDoubleClicked, this, [this] { RemoveClick(); });
    connect(m_ui->bApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
}

TfmDeclChos::~TfmDeclChos() = default;

void TfmDeclChos::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as restoring the window, so
    // refilling only on the program's own shows keeps the user's moves.
    if (!event->spontaneous()) {
        m_ui->lbAvailable->clear();
        m_ui->lbAvailable->addItems(Available);
        m_ui->lbChosen->clear();
        m_ui->lbChosen->addItems(Chosen);
    }
    QDialog::showEvent(event);
}

void TfmDeclChos::AddClick() {
    if (!moveCurrent(m_ui->lbAvailable, m_ui->lbChosen))
        inform(QStringLiteral("Для добавления выберите фамилию в списке слева."));
}

void TfmDeclChos::RemoveClick() {
    if (!moveCurrent(m_ui->lbChosen, m_ui->lbAvailable))
        inform(QStringLiteral("Для удаления выберите фамилию в списке справа."));
}

void TfmDeclChos::ApplyClick() {
    // Chosen takes the right list's display order.
    Chosen = itemsOf(m_ui->lbChosen);
    accept();
}

} // namespace orv::search
