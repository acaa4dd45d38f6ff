#include "shell/TfmTitle.h"

#include "app/VersionInfo.h"
#include "ui_TfmTitle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TfmTitle::TfmTitle(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TfmTitle>()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(419, 295);
    ui->lFileVersion->setText(ui->lFileVersion->text() + QLatin1Char(' ') + orv::app::productVersion());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool TfmTitle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen &&
            isVisible())
            hide();
    }
    return QWidget::eventFilter(watched, event);
}

TfmTitle::~TfmTitle() = default;

void TfmTitle::SetProgressMax(int max) {
    ui->ProgressBar1->setMaximum(max);
}

void TfmTitle::StepProgress() {
    ui->ProgressBar1->setValue(ui->ProgressBar1->value() + 1);
    ui->ProgressBar1->repaint();
}

QLabel* TfmTitle::lFileVersion() const {
    return ui->lFileVersion;
}
QProgressBar* TfmTitle::ProgressBar1() const {
    return ui->ProgressBar1;
}

void TfmTitle::paintEvent(QPaintEvent*) {
    // The picture stretched over the window.
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0.0, QColor(24, 58, 110));
    g.setColorAt(1.0, QColor(86, 140, 200));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(36);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, 0, -60), Qt::AlignCenter, QStringLiteral("Ливорт"));
}
