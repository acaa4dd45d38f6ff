#include "import/ulmex/UlmexProgram.h"

#include "app/LogProtocol.h"
#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/TErrorListFrm.h"

namespace orv::ulmex {

void UlmexDialogs::showMessages(const QStringList& lines) {
    orv::load::ShowErrorList(lines);
}

UlmexContext programEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings, UlmexDialogs& dialogs) {
    UlmexContext env;
    env.db = &dm.dbORV();
    env.settings = &settings;
    env.questions = &dialogs;
    env.messageList = &dialogs;
    env.insertCardDocument = orv::load::CardDocumentsOf(dm);
    env.reopenOrganiz = [&dm] { orv::load::ReopenKeepingOrganization(dm.qOrganiz); };
    env.today = [] { return QDate::currentDate(); };
    env.debugLog = [](const QString& line) {
        if (orv::app::debugMode()) orv::app::LogProtocol(line);
    };
    return env;
}

} // namespace orv::ulmex
