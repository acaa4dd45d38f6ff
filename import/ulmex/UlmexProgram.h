#pragma once
// The ULMEX loader as the running program uses it: on the data module's connection, with the
// customs-card orders of the data module, the organisation list reopened after each command,
// the debug log, and the questions and message list shown in windows.

#include "import/framework/LoadInterfaces.h"
#include "import/ulmex/UlmexNLoader.h"

#include <memory>

class QWidget;

namespace orv::dm {
class TDM;
}

namespace orv::ulmex {

// The replace question with the buttons "Да", "Нет", "Нет для всех", "Да для всех" (caption
// "Подтвердите"), the summary in a plain message box, the message list in its window.
class UlmexDialogs : public orv::load::LoadQuestions, public orv::load::MessageListSink {
public:
    explicit UlmexDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    Answer askReplace(const QString& question) override;
    void inform(const QString& message) override;
    void showMessages(const QStringList& lines) override;

private:
    QWidget* m_parent;
};

// The environment of the program's loader: `dm` must outlive it.
UlmexEnvironment programEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings, UlmexDialogs& dialogs);

} // namespace orv::ulmex
