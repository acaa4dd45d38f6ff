#pragma once
// The main window's ТПО commands: "Считать из ТПО" (N31Click) and the batch of "Пакетная
// загрузка из ТПО" (N23Click) and of "Пакетная загрузка из формата ТПО-Т" (N32Click), one
// command told which tables it reads. The windows that gather their arguments are the
// program's own unless hooks replace them.

#include "import/framework/Declaration.h"
#include "import/tpo/TpoLoader.h"
#include "import/tpo/TpoTables.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;
class TfmSelectTPO;

namespace orv::tpo {

struct TpoCommandContext {
    // The current declaration's number (empty when the card has none).
    std::function<QString()> currentGtd;
    // The write-off choice of the window TfDeclData; nothing when it was not closed with OK.
    std::function<std::optional<orv::load::WriteOffChoice>()> writeOffChoice;
    // The folder of a ТПО-Т set ("ТПО в формате ТПО-Т:"); nothing when cancelled. Default: the
    // folder browser.
    std::function<std::optional<QString>()> chooseTpoTFolder;
    // Shows the filled chooser modally; true on OK. Default: exec().
    std::function<bool(TfmSelectTPO&)> execChooser;
};

class TpoCommands {
public:
    // `env.tables` is ignored: the commands keep the ТПО tables the chooser and the loads share.
    TpoCommands(TpoContext env, TpoCommandContext hooks);
    ~TpoCommands();

    // "Считать из ТПО": after the write-off choice returned OK, the single load into the current
    // declaration under the wait cursor.
    void N31Click();
    // The batch of the Paradox tables or of a ТПО-Т set (`form`): for ТПО-Т the folder first
    // (cancel ends the command); the chooser opens the tables and lists the orders (its errors
    // end the command); on OK the marked orders load.
    void N23Click(TpoForm form);

    TpoTables& tables() { return *m_tables; }
    TpoLoader& loader() { return *m_loader; }

private:
    std::unique_ptr<TpoTables> m_tables;
    std::unique_ptr<TpoLoader> m_loader;
    TpoCommandContext m_hooks;
};

// The main window's handler names with their commands, for the window to bind: N31Click, and
// the batch of the Paradox tables (N23Click) and of a ТПО-Т set (N32Click).
std::vector<std::pair<QString, std::function<void()>>> tpoHandlers(TpoCommands& commands);

} // namespace orv::tpo
