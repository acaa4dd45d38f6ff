/*
 * Shows the progress of a batch load behind the LoadProgress interface. Start resets the counters
 * and the bar, each StepLoaded or StepError bumps one counter and the bar, and Stop freezes the
 * elapsed time. The labels are rewritten from this state on every step, stop and repaint.
 */
#include "import/framework/TfLoadDlg.h"

#include "import/framework/LoadRoutines.h"

#include "ui_TfLoadDlg.h"

#include <QApplication>
#include <QElapsedTimer>

TfLoadDlg::TfLoadDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TfLoadDlg>()) {
    m_ui->setupUi(this);
    // No border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The default clock is one static timer shared by every dialog and started on first use, so
    // ticks are milliseconds since that first call.
    m_clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid()) timer.start();
        return timer.elapsed();
    };
}

TfLoadDlg::~TfLoadDlg() = default;

void TfLoadDlg::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

void TfLoadDlg::Start(int total) {
    m_total = total;
    m_loaded = 0;
    m_errors = 0;
    m_ui->pgb->setRange(0, total);
    m_ui->pgb->setValue(0);
    m_startTick = m_clock();
    m_stopped = false;
    updateLabels();
}

void TfLoadDlg::step() {
    m_ui->pgb->setValue(m_ui->pgb->value() + 1);
    updateLabels();
    update();
    raise();
    // Events are pumped here so the window repaints during a load that runs on the GUI thread.
    QApplication::processEvents();
}

void TfLoadDlg::StepLoaded() {
    ++m_loaded;
    step();
}

void TfLoadDlg::StepError() {
    ++m_errors;
    step();
}

void TfLoadDlg::Stop() {
    m_stopTick = m_clock();
    m_stopped = true;
    updateLabels();
}

qint64 TfLoadDlg::GetElapsed() const {
    // The result is in whole seconds, truncated, so 2999 ms gives 2. After Stop the stop tick is
    // used, so the figure no longer grows.
    return ((m_stopped ? m_stopTick : m_clock()) - m_startTick) / 1000;
}

void TfLoadDlg::updateLabels() {
    m_ui->lbOverall->setText(QString::number(m_total));
    m_ui->lbLoaded->setText(QString::number(m_loaded));
    m_ui->lbError->setText(QString::number(m_errors));
    const qint64 elapsed = GetElapsed();
    m_ui->lbTimeSpent->setText(orv::load::LoadTimeText(elapsed));
    const qint64 rest = orv::load::RemainingSeconds(elapsed, m_total, m_loaded + m_errors);
    m_ui->lbTimeRest->setText(rest < 0 ? QString() : orv::load::LoadTimeText(rest));
}

void TfLoadDlg::paintEvent(QPaintEvent* event) {
    updateLabels();
    QDialog::paintEvent(event);
}
