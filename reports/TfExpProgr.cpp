/*
 * Builds the progress dialog from its form and centres it on the primary screen's free area. It
 * keeps the bar within 0..count, and stepIt never goes past the end. Both done and closeEvent set
 * the cancel flag, so Button1, Esc, accept and reject all count as a cancel.
 */
#include "reports/TfExpProgr.h"

#include "ui_TfExpProgr.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace orv::reports {

TfExpProgr::TfExpProgr(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TfExpProgr>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("fExpProgr"));
    m_ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    connect(m_ui->Button1, &QPushButton::clicked, this, &QWidget::close);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

TfExpProgr::~TfExpProgr() = default;

QProgressBar* TfExpProgr::pb() const {
    return m_ui->pb;
}
QLabel* TfExpProgr::Label2() const {
    return m_ui->Label2;
}

void TfExpProgr::setRecordCount(int count) {
    // A negative count gives the empty range 0..0; for example, -5 leaves the bar at 0 and stepIt
    // then does nothing.
    m_ui->pb->setRange(0, std::max(count, 0));
    m_ui->pb->setValue(0);
}

void TfExpProgr::stepIt() {
    if (m_ui->pb->value() < m_ui->pb->maximum()) m_ui->pb->setValue(m_ui->pb->value() + 1);
}

void TfExpProgr::done(int result) {
    m_cancelled = true;
    QDialog::done(result);
}

void TfExpProgr::closeEvent(QCloseEvent* event) {
    m_cancelled = true;
    event->accept();
}

} // namespace orv::reports
