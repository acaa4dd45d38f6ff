#include "reports/excel/ExportUi.h"

#include "reports/TfExpProgr.h"

#include "app/AppMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QWindow>

namespace orv::excelexport {

WindowExportUi::WindowExportUi(QWidget* owner) : m_owner(owner) {}

WindowExportUi::~WindowExportUi() = default;

void WindowExportUi::message(const QString& text) {
    orv::app::showPlainMessage(text, m_owner);
}

void WindowExportUi::information(const QString& text) {
    QMessageBox::information(m_owner, orv::app::applicationTitle(), text, QMessageBox::Ok);
}

void WindowExportUi::startProgress(int count) {
    m_progress = std::make_unique<orv::reports::TfExpProgr>();
    m_progress->setRecordCount(count);
    m_progress->show();
    // The window is drawn once the window system has mapped it: its events run now, before the
    // office keeps the program busy (briefly bounded, should the window system not answer).
    QElapsedTimer waited;
    waited.start();
    QWindow* window = m_progress->windowHandle();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (window && !window->isExposed() && waited.elapsed() < 500);
    m_progress->repaint();
}

void WindowExportUi::stepProgress(const QString& text) {
    if (!m_progress) return;
    m_progress->stepIt();
    m_progress->Label2()->setText(text);
    m_progress->repaint();
}

bool WindowExportUi::cancelled() {
    QCoreApplication::processEvents();
    return m_progress && m_progress->ExportCancelled();
}

void WindowExportUi::endProgress() {
    m_progress.reset();
}

} // namespace orv::excelexport
