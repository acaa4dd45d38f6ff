/*
 * Answers the service commands' questions with Qt's standard message and input boxes, and with the
 * program's progress and message-list windows.
 */
#include "shell/service/ServiceQuestions.h"

#include "app/TFormProgress.h"
#include "import/framework/TErrorListFrm.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressBar>

namespace orv::service {

ServiceWindows::ServiceWindows(QWidget* owner) : m_owner(owner) {}

ServiceWindows::~ServiceWindows() = default;

bool ServiceWindows::warning(const QString& text) {
    // The service operations delete or recount: Enter does not start them.
    return QMessageBox::warning(m_owner, QStringLiteral("Предупреждение"), text,
                                QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
}

bool ServiceWindows::confirmation(const QString& text) {
    // Unlike warning, this names no default button, so the message box picks its own.
    return QMessageBox::question(m_owner, QStringLiteral("Подтверждение"), text,
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<QString> ServiceWindows::inputQuery(const QString& caption, const QString& prompt,
                                                  const QString& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(m_owner, caption, prompt, QLineEdit::Normal, value, &ok);
    // Cancel gives nullopt, while OK on an empty field gives an empty string, so callers can tell
    // the two apart.
    if (!ok) return std::nullopt;
    return text;
}

void ServiceWindows::progressStart(const QString& caption, int maximum) {
    // A second progressStart replaces the previous window and frees it.
    m_progress = std::make_unique<TFormProgress>();
    m_progress->setWindowTitle(caption);
    m_progress->ProgressBar()->setRange(0, maximum);
    m_progress->ProgressBar()->setValue(0);
    m_progress->show();
    // Events other than user input are processed so the window paints before the long run keeps
    // the thread busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ServiceWindows::progressPosition(int position) {
    // A position reported before progressStart or after progressEnd is ignored.
    if (!m_progress) return;
    m_progress->ProgressBar()->setValue(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ServiceWindows::progressEnd() {
    m_progress.reset();
}

void ServiceWindows::showMessageList(const QStringList& lines) {
    orv::load::ShowErrorList(lines);
}

} // namespace orv::service
