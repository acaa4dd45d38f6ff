#pragma once
// The windows through which the main window's loading commands gather their arguments and
// report: the ULMEX folder dialog, the write-off choice, the act list's file dialog, the message
// boxes, and the questions and message lists of the loaders. A member left empty takes the
// program's own window (ProgramCommands fills them in).

#include "import/ActNumberImport.h"
#include "import/framework/TfDeclData.h"

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
namespace orv::secrets {
class SecretStore;
}
namespace orv::load {
class LoadQuestions;
class LoadProgress;
class MessageListSink;
class ProtocolViewer;
} // namespace orv::load

namespace orv::program {

struct CommandWindows {
    // Tfulmexload: the folder typed or chosen; nothing on Cancel.
    std::function<std::optional<QString>()> ulmexFolder;
    // TfDeclData over the current declaration: the user's choice; nothing on Cancel.
    std::function<std::optional<orv::load::WriteOffChoice>()> writeOffChoice;
    // "Укажите путь к файлу со списком актов": the file; empty on Cancel.
    std::function<QString()> actListFile;
    // A plain message box (captioned with the application's title).
    std::function<void(const QString&)> showMessage;
    // An error box with OK.
    std::function<void(const QString&)> showError;
    // The loaders' replace question and summary, and their message list.
    orv::load::LoadQuestions* loadQuestions = nullptr;
    orv::load::MessageListSink* messageList = nullptr;
    // The progress window of the older layouts' batches and the protocol of their errors.
    orv::load::LoadProgress* loadProgress = nullptr;
    orv::load::ProtocolViewer* protocol = nullptr;
    // A warning with OK and Cancel: true on OK.
    std::function<bool(const QString&)> warnOkCancel;
    // No US-dollar rate for today at start-up: the rate window, modally.
    std::function<void()> missingRate;
    // The act import's warnings, information and message list.
    orv::ActImportMessages* actMessages = nullptr;
    // Where the passwords are kept (proxy, dial-up, server database). Null: the desktop's keyring.
    orv::secrets::SecretStore* secretStore = nullptr;
    // Asks for a password, `caption` naming it; nothing on Cancel. Null: a password box.
    std::function<std::optional<QString>(const QString& caption)> askPassword;
};

// The act import's messages in typed message boxes over `parent`, its message list in
// TErrorListFrm.
class ActImportWindows : public orv::ActImportMessages {
public:
    explicit ActImportWindows(QWidget* parent) : m_parent(parent) {}
    void warning(const QString& text) override;
    void information(const QString& text) override;
    void showErrorList(const QStringList& lines) override;

private:
    QWidget* m_parent;
};

// A message box with OK: "Предупреждение", "Ошибка" or "Информация" by its icon.
void showTypedMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

} // namespace orv::program
