#pragma once
// The ULMEX loader as the running program uses it: on the data module's connection, with the
// customs-card orders of the data module, the organisation list reopened after each command,
// the debug log, and the questions and message list shown in windows.

#include "import/framework/LoadDialogs.h"
#include "import/framework/LoadInterfaces.h"
#include "import/ulmex/UlmexNLoader.h"

#include <memory>

class QWidget;

namespace orv::dm {
class TDM;
}

namespace orv::ulmex {

// The loaders' questions in their message boxes, and the message list in its window.
class UlmexDialogs : public orv::load::LoadQuestionsDialogs, public orv::load::MessageListSink {
public:
    explicit UlmexDialogs(QWidget* parent = nullptr) : LoadQuestionsDialogs(parent) {}
    void showMessages(const QStringList& lines) override;
};

// The environment of the program's loader: `dm` must outlive it.
UlmexContext programEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings, UlmexDialogs& dialogs);

} // namespace orv::ulmex
