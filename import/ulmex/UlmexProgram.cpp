#include "import/ulmex/UlmexProgram.h"

#include "app/LogProtocol.h"
#include "app/dm/TDM.h"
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
    env.insertCardDocument = [&dm](orv::fb::Transaction& tx, bool currency, const QString& idGtd,
                                   const QList<orv::Decimal>& amounts) {
        const auto kind = currency ? orv::dm::CardPaymentKind::ZP : orv::dm::CardPaymentKind::PP;
        const orv::dm::CardPayment p = dm.InsertCardPayment(tx, kind, idGtd, amounts);
        return CardDocument{p.number, p.date};
    };
    env.reopenOrganiz = [&dm] { orv::dm::TDM::ReopenQuery(*dm.qOrganiz); };
    env.today = [] { return QDate::currentDate(); };
    env.debugLog = [](const QString& line) {
        if (orv::app::debugMode()) orv::app::LogProtocol(line);
    };
    return env;
}

} // namespace orv::ulmex
