/*
 * Routes the act import's warnings and information into modal OK-only message boxes over the given
 * parent, captioned by their icon, and its message lists into the loaders' error-list window.
 */
#include "shell/program/CommandWindows.h"

#include "import/framework/TErrorListFrm.h"

namespace orv::program {

void showTypedMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QString caption;
    switch (icon) {
    case QMessageBox::Warning:
        caption = QStringLiteral("Предупреждение");
        break;
    case QMessageBox::Critical:
        caption = QStringLiteral("Ошибка");
        break;
    case QMessageBox::Question:
        caption = QStringLiteral("Подтвердите");
        break;
    // Every other icon, NoIcon included, is captioned as information.
    default:
        caption = QStringLiteral("Информация");
        break;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // Modal: returns only once the user closes the box, so the import waits at each message.
    box.exec();
}

void ActImportWindows::warning(const QString& text) {
    showTypedMessage(m_parent, QMessageBox::Warning, text);
}

void ActImportWindows::information(const QString& text) {
    showTypedMessage(m_parent, QMessageBox::Information, text);
}

void ActImportWindows::showErrorList(const QStringList& lines) {
    orv::load::ShowErrorList(lines);
}

} // namespace orv::program
