/*
 * Runs the error summary dialog, whose detail list can be folded and unfolded. The first show
 * fixes the folded height and places the window. Each press of bDetails then changes the fixed
 * height by the list's height, and m_unfolded and m_listHeight track that state between presses.
 */
#include "accounting/rates/TfDetails.h"

#include "ui_TfDetails.h"

#include <QGuiApplication>
#include <QScreen>

namespace orv::rates {

TfDetails::TfDetails(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<Ui::TfDetails>()) {
    m_ui->setupUi(this);
    m_ui->lbDetails->hide();
    connect(m_ui->bDetails, &QPushButton::clicked, this, [this] { bDetailsClick(); });
}

TfDetails::~TfDetails() = default;

void TfDetails::setMessage(const QString& message) {
    m_ui->lMessage->setText(message);
}

void TfDetails::setDetails(const QStringList& lines) {
    m_ui->lbDetails->clear();
    m_ui->lbDetails->addItems(lines);
}

void TfDetails::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is placed only once, so showing it again keeps the place and height it had.
    if (m_placed) return;
    m_placed = true;
    // Folded, with its top at a third of the screen's height, centred across it.
    adjustSize();
    setFixedHeight(sizeHint().height());
    // The list first opens as tall as the folded dialog: folded at 120 px, the dialog becomes 240
    // px.
    m_listHeight = height();
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - frameGeometry().width()) / 2, area.y() + area.height() / 3);
    }
}

void TfDetails::bDetailsClick() {
    // When no show has set m_listHeight yet, it is still zero, and the current height stands in
    // for it.
    if (m_listHeight <= 0) m_listHeight = height();
    if (!m_unfolded) {
        m_ui->lbDetails->show();
        m_ui->lbDetails->setFixedHeight(m_listHeight);
        setFixedHeight(height() + m_listHeight);
        m_ui->bDetails->setText(QStringLiteral("<<Подробнее"));
    } else {
        // The list's height is read before it is hidden, so the next unfold gives it that height
        // again.
        m_listHeight = m_ui->lbDetails->height();
        m_ui->lbDetails->hide();
        setFixedHeight(height() - m_listHeight);
        m_ui->bDetails->setText(QStringLiteral("Подробнее>>"));
    }
    m_unfolded = !m_unfolded;
}

} // namespace orv::rates
