/*
 * Implements the main window's service commands over the data module TDM, the settings store and a
 * ServiceQuestions that talks to the user. The constructor fills the gaps of ServiceContext: it
 * creates a ServiceWindows owned by this object when no questions are given, and a rate-window
 * hook over the main database when none is given. Most commands read the current row of a
 * data-module dataset, ask, run a database routine, then reopen or relocate the dataset so its
 * grid shows the result. handlers() exposes the commands by name for the main window to bind.
 */
#include "shell/service/ServiceCommands.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/TfOrgMerge.h"
#include "accounting/TfOrganiz.h"
#include "accounting/UserQuestions.h"
#include "accounting/rates/TfmValuta.h"
#include "app/LogProtocol.h"
#include "app/dm/DmStatements.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"
#include "shell/service/OrganizDeletion.h"
#include "shell/service/RateCheck.h"
#include "shell/service/ServiceQuestions.h"

#include <stdexcept>

namespace orv::service {

using orv::accounting::RecordCommands;
using orv::dm::TDM;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The value of a field in the current row; null when the dataset is closed or has no row.
QVariant currentValue(const orv::data::Dataset* ds, const QString& field) {
    // A null dataset pointer or a row number below zero also counts as no row, so callers only
    // need to test isNull() on the result.
    if (!ds || !ds->isActive() || ds->isEmpty() || ds->recNo() < 0) return {};
    return ds->currentRecord().value(field);
}

} // namespace

ServiceCommands::ServiceCommands(TDM& dm, orv::SettingsIni& settings,
                                 orv::accounting::UserQuestions& userQuestions, ServiceContext hooks,
                                 QWidget* owner, ServiceQuestions* questions)
    : m_dm(dm), m_settings(settings),
      m_context(orv::accounting::RecordContextOf(dm, settings, userQuestions)), m_hooks(std::move(hooks)),
      m_owner(owner), m_questions(questions) {
    // m_questions must point at something before any command runs. An owned ServiceWindows lives
    // as long as this object through m_ownQuestions.
    if (!m_questions) {
        m_ownQuestions = std::make_unique<ServiceWindows>(owner);
        m_questions = m_ownQuestions.get();
    }
    if (!m_hooks.showKursWindow) {
        orv::fb::Attachment* db = &dm.dbORV();
        orv::SettingsIni* store = &settings;
        // The lambda captures the database, settings and owner pointers, not this, so the database
        // and settings must outlive the hook wherever it is copied.
        m_hooks.showKursWindow = [db, store, owner] {
            orv::rates::RatesContext rates;
            rates.db = db;
            rates.settings = store;
            orv::rates::ShowKursWindow(rates, owner);
        };
    }
}

ServiceCommands::~ServiceCommands() = default;

QDate ServiceCommands::today() const {
    // A given today hook replaces the machine's date. Only the date suggested by
    // mnOrganizDeleteManyClick uses it.
    return m_hooks.today ? m_hooks.today() : QDate::currentDate();
}

bool ServiceCommands::CheckKursOnDate(const QString& valCode, const QDate& onDate) {
    // Forwards to the free function with the main database, this object's questions and the
    // rate-window hook, so the invoice dialog gets the same prompts as the service menu.
    return orv::service::CheckKursOnDate(m_dm.dbORV(), *m_questions, m_hooks.showKursWindow, valCode, onDate);
}

void ServiceCommands::mnSystemTBDataClick() {
    orv::data::Dataset* organiz = m_dm.qOrganiz;
    // No organisation list, or a closed one: the command does nothing.
    if (!organiz || !organiz->isActive()) return;
    // The brokerage's own row; nothing when the list does not hold it.
    if (!organiz->locate(QStringLiteral("ID_ORGANIZ"), 0)) return;
    bool ok = false;
    {
        orv::accounting::TfOrganiz dialog(m_context, m_owner);
        dialog.PrepareEdit();
        ok = dialog.exec() == QDialog::Accepted;
    }
    if (!ok) return;
    // After OK, the organisation list is re-read at the same ID_ORGANIZ and the lookup list is
    // reopened, so both show the edited record.
    RecordCommands::relocate(organiz, QStringLiteral("ID_ORGANIZ"));
    RecordCommands::reopen(m_dm.qOrganizLookup);
}

void ServiceCommands::mnOrganizMergeClick() {
    // The merge dialog does its own work. Nothing is reopened here, whatever its result.
    orv::accounting::TfOrgMerge dialog(m_context, m_owner);
    dialog.PrepareOrganizMerge();
    dialog.exec();
}

void ServiceCommands::mnDogovorMergeClick() {
    orv::accounting::TfOrgMerge dialog(m_context, m_owner);
    dialog.PrepareDogovorMerge();
    dialog.exec();
}

// Shared by the three recalculation commands. Example: mnPPRecalcClick passes its warning line,
// EXECUTE PROCEDURE RecalcPP with the row's number and date, and qPP with keys PP_NUMBER;PP_DATE.
// Cancel on the warning leaves the database untouched. An exception from exec skips both commit
// and relocate.
void ServiceCommands::recalc(const QString& firstLine, const QString& sql, const orv::fb::Params& params,
                             orv::data::Dataset* dataset, const QString& keyFields) {
    const QString text = firstLine + kCrLf +
                         QStringLiteral("Не рекомендуется без необходимости проводить эту операцию!") +
                         kCrLf + QStringLiteral("Вы уверены?");
    if (!m_questions->warning(text)) return;
    {
        // Rolled back by the guard when the procedure fails; the error goes on to the caller.
        orv::fb::TransactionGuard tx(m_dm.dbORV());
        m_dm.dbORV().exec(tx, sql, params);
        tx.commit();
    }
    // Runs only after a successful commit. The dataset is re-read and kept at the same key, so the
    // recounted balance shows on the same row.
    RecordCommands::relocate(dataset, keyFields);
}

void ServiceCommands::mnVirtBillRecalcClick() {
    // The id comes from the organisation list's current row, but qOrganizVB, the virtual-bill
    // list, is the one relocated afterwards.
    const QVariant id = currentValue(m_dm.qOrganiz, QStringLiteral("ID_ORGANIZ"));
    recalc(QStringLiteral("Сумма на виртуальном счете будет пересчитана!"),
           orv::dm::DmStatements::instance().text(QStringLiteral("spRecalcVB")),
           {{QStringLiteral("ID_ORG"), orv::fb::Value::fromVariant(id)}}, m_dm.qOrganizVB,
           QStringLiteral("ID_ORGANIZ"));
}

void ServiceCommands::mnPPRecalcClick() {
    const QVariant number = currentValue(m_dm.qPP, QStringLiteral("PP_NUMBER"));
    const QVariant date = currentValue(m_dm.qPP, QStringLiteral("PP_DATE"));
    // A missing number becomes an explicit null Value. A missing date becomes the invalid QDate
    // that toDate() returns for a null QVariant.
    recalc(QStringLiteral("Остаток по текущему платежному поручению будет пересчитан!"),
           QStringLiteral("EXECUTE PROCEDURE RecalcPP(:Pp_Number, :Pp_Date)"),
           {{QStringLiteral("Pp_Number"),
             number.isNull() ? orv::fb::Value() : orv::fb::Value(number.toString())},
            {QStringLiteral("Pp_Date"), orv::fb::Value(date.toDate())}},
           m_dm.qPP, QStringLiteral("PP_NUMBER;PP_DATE"));
}

void ServiceCommands::mnZPRecalcClick() {
    const QVariant number = currentValue(m_dm.qZP, QStringLiteral("ZP_NUMBER"));
    const QVariant date = currentValue(m_dm.qZP, QStringLiteral("ZP_DATE"));
    // Same steps as mnPPRecalcClick, over the transfer-application list qZP.
    recalc(QStringLiteral("Остаток по текущему заявлению на перевод будет пересчитан!"),
           QStringLiteral("EXECUTE PROCEDURE RecalcZP(:Zp_Number, :Zp_Date)"),
           {{QStringLiteral("Zp_Number"),
             number.isNull() ? orv::fb::Value() : orv::fb::Value(number.toString())},
            {QStringLiteral("Zp_Date"), orv::fb::Value(date.toDate())}},
           m_dm.qZP, QStringLiteral("ZP_NUMBER;ZP_DATE"));
}

void ServiceCommands::mnOrganizDeleteOneClick() {
    const QVariant id = currentValue(m_dm.qOrganiz, QStringLiteral("ID_ORGANIZ"));
    // No organisation chosen: nothing to delete.
    if (id.isNull()) return;
    // Id 0 is refused before any warning. When m_context.questions is null, the refusal is silent.
    if (id.toInt() == 0) {
        // The brokerage's own record stays (the procedure refuses it as well).
        if (m_context.questions)
            m_context.questions->message(
                QStringLiteral("Нельзя удалить организацию с кодом 0: это сам таможенный брокер."));
        return;
    }
    const QString name = currentValue(m_dm.qOrganiz, QStringLiteral("NAME_ORGANIZ")).toString();
    const QString lfCr = QStringLiteral("\n\r");
    if (!m_questions->warning(QStringLiteral("Вы собираетесь удалить организацию ") + lfCr + name +
                              QLatin1Char(' ') + lfCr +
                              QStringLiteral("вместе со всеми данными, относящимися к ней! Вы уверены?")))
        return;
    // Two confirmations come first: the general warning above, then the optional heavy-deletion
    // hook. Either refusal stops before DeleteOrganiz.
    if (m_hooks.heavyDeletionWarning && !m_hooks.heavyDeletionWarning()) return;
    DeleteOrganiz(m_dm.dbORV(), id.toInt());
    // The list is reopened only after DeleteOrganiz returns. An exception leaves the list as it
    // was and goes on to the caller.
    TDM::ReopenQuery(*m_dm.qOrganiz);
}

void ServiceCommands::mnOrganizDeleteManyClick() {
    // Suggests 1 January of the previous year, written in the short date format. Example: in year
    // Y the box starts with the first of January of Y-1.
    const QDate suggested(today().year() - 1, 1, 1);
    const std::optional<QString> typed = m_questions->inputQuery(
        QStringLiteral("Дата последней УК"), QStringLiteral("Задайте дату последней УК"),
        suggested.toString(orv::app::shortDateFormat()));
    if (!typed) return;
    // Spaces around the typed text are dropped before parsing. The error message quotes the
    // untrimmed text.
    const QString dateText = typed->trimmed();
    const QDate lastDate = QDate::fromString(dateText, orv::app::shortDateFormat());
    // An unparsable date throws std::invalid_argument to the caller before anything is asked or
    // deleted.
    if (!lastDate.isValid())
        throw std::invalid_argument(
            (QStringLiteral("\"") + *typed + QStringLiteral("\" не является датой (ДД.ММ.ГГГГ)"))
                .toStdString());

    const QString text = QStringLiteral("Произвести удаление организаций все УК которых ") + kCrLf +
                         QStringLiteral("закрыты и отправлены в архив не позднее ") + dateText + kCrLf +
                         QStringLiteral("со всеми относящимися к ним данными ?") + kCrLf +
                         QStringLiteral("предварительно рекомендуется сделать архивную копию БД.") + kCrLf +
                         QStringLiteral("ВНИМАНИЕ ! Операция удаления может занять много времени.");
    if (!m_questions->warning(text)) return;

    // The candidates are read before the progress window opens, because the window's maximum is
    // their count.
    const QList<OrganizRow> rows = OldOrganizations(m_dm.dbORV(), lastDate);
    QStringList messages;
    // Tracks whether progressEnd is still owed, so that the catch block closes the window at most
    // once.
    bool progressShown = false;
    try {
        m_questions->progressStart(QStringLiteral("Удаление организаций"), int(rows.size()));
        progressShown = true;
        const DeletionCount count = DeleteOrganizations(
            m_dm.dbORV(), rows, messages, [this](int done) { m_questions->progressPosition(done); });
        progressShown = false;
        m_questions->progressEnd();
        // The totals line goes after the messages collected during the run.
        messages << DeletionSummary(count);
        TDM::ReopenQuery(*m_dm.qOrganiz);
    } catch (...) {
        if (progressShown) m_questions->progressEnd();
        // What was done so far is shown before the error goes on.
        m_questions->showMessageList(messages);
        throw;
    }
    m_questions->showMessageList(messages);
}

void ServiceCommands::N37Click() {
    // A Decl::Manifest_Command value of 1 picks the second manifest window and any other value
    // picks the first. A reference to the member is bound, so the hook is not copied.
    const std::function<void()>& show = m_settings.readInteger(orv::cfg::Decl::Manifest_Command) == 1
                                            ? m_hooks.showManifest2
                                            : m_hooks.showManifest;
    if (show) show();
}

QList<QPair<QString, std::function<void()>>> ServiceCommands::handlers() {
    QList<QPair<QString, std::function<void()>>> list;
    // add wraps a member pointer in a lambda that captures this, which is why the list must not
    // outlive the object.
    const auto add = [&list, this](const char* name, void (ServiceCommands::*run)()) {
        list.append({QString::fromLatin1(name), [this, run] { (this->*run)(); }});
    };
    add("mnSystemTBDataClick", &ServiceCommands::mnSystemTBDataClick);
    add("mnOrganizMergeClick", &ServiceCommands::mnOrganizMergeClick);
    add("mnDogovorMergeClick", &ServiceCommands::mnDogovorMergeClick);
    add("mnVirtBillRecalcClick", &ServiceCommands::mnVirtBillRecalcClick);
    add("mnPPRecalcClick", &ServiceCommands::mnPPRecalcClick);
    add("mnZPRecalcClick", &ServiceCommands::mnZPRecalcClick);
    add("mnOrganizDeleteOneClick", &ServiceCommands::mnOrganizDeleteOneClick);
    add("mnOrganizDeleteManyClick", &ServiceCommands::mnOrganizDeleteManyClick);
    add("N37Click", &ServiceCommands::N37Click);
    // Hook commands are listed as given, without wrapping, and only when set. The two manifest
    // hooks are not listed because N37Click chooses between them.
    if (m_hooks.showLicense) list.append({QStringLiteral("mnLicenseClick"), m_hooks.showLicense});
    if (m_hooks.xmlSingleLoad) list.append({QStringLiteral("pmGTDXMLClick"), m_hooks.xmlSingleLoad});
    if (m_hooks.xmlBatchLoad) list.append({QStringLiteral("mnXMLDeclPackedClick"), m_hooks.xmlBatchLoad});
    return list;
}

} // namespace orv::service
