#include "shell/TfmTitle.h"

#include "app/VersionInfo.h"
#include "ui_TfmTitle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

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

void TfmTitle::showAtOnce(int waitMs) {
    show();
    if (m_painted) return;
    QEventLoop loop;
    m_firstPicture = &loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    // Only what puts the window on the screen: the user's keys and clicks wait for the program.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_firstPicture = nullptr;
}

void TfmTitle::SetProgressMax(int max) {
    ui->ProgressBar1->setMaximum(max);
}

void TfmTitle::StepProgress() {
    QProgressBar* bar = ui->ProgressBar1;
    // No event loop runs between the steps, so the bar is drawn here rather than at each of its
    // changes: a few times a second is as much as the eye follows (the steps come a few
    // milliseconds apart), and the last step always.
    bar->setUpdatesEnabled(false);
    bar->setValue(bar->value() + 1);
    bar->setUpdatesEnabled(true);
    constexpr qint64 kFrameMs = 40;
    if (m_drawn.isValid() && m_drawn.elapsed() < kFrameMs && bar->value() < bar->maximum()) return;
    bar->repaint();
    m_drawn.start();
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
    // Drawn where the user sees it only once the window system has put the window up.
    if (!windowHandle() || !windowHandle()->isExposed()) return;
    m_painted = true;
    if (m_firstPicture) m_firstPicture->quit();
}
