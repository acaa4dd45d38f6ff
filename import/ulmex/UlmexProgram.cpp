#include "import/ulmex/UlmexProgram.h"

#include "app/AppMessages.h"
#include "app/LogProtocol.h"
#include "app/dm/TDM.h"
#include "import/framework/TErrorListFrm.h"

#include <QMessageBox>
#include <QPushButton>

namespace orv::ulmex {

UlmexDialogs::Answer UlmexDialogs::askReplace(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтвердите"), question, QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* noToAll = box.addButton(QStringLiteral("Нет для всех"), QMessageBox::NoRole);
    QPushButton* yesToAll = box.addButton(QStringLiteral("Да для всех"), QMessageBox::YesRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    const auto* clicked = box.clickedButton();
    if (clicked == yes) return Answer::Yes;
    if (clicked == noToAll) return Answer::NoToAll;
    if (clicked == yesToAll) return Answer::YesToAll;
    return Answer::No;
}

void UlmexDialogs::inform(const QString& message) { orv::app::showPlainMessage(message, m_parent); }

void UlmexDialogs::showMessages(const QStringList& lines) { orv::load::ShowErrorList(lines); }

UlmexEnvironment programEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings, UlmexDialogs& dialogs) {
    UlmexEnvironment env;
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
