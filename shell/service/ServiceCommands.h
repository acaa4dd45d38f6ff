#pragma once
// The main window's service commands: the brokerage's own organisation record, the merge
// window, the recalculations of balances, the full deletion of organisations, the rate check
// the invoice dialog asks (CheckKursOnDate), and the commands whose windows other parts of the
// program build (the licence record, the XML load, the manifest loads), reached through hooks.
//
// Every command runs on the user-interface thread and lets its errors go to the caller (the
// main window runs each one under its error guard); its windows are freed first.

#include "accounting/RecordContext.h"
#include "platform/fb/Params.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace orv {
class SettingsIni;
}
namespace orv::dm {
class TDM;
}
namespace orv::accounting {
class UserQuestions;
}

namespace orv::service {

class ServiceQuestions;

struct ServiceContext {
    // The warning before a deletion that may slow the database down; true to go on. Empty:
    // the deletion goes on without it.
    std::function<bool()> heavyDeletionWarning;
    // The rate window, shown as "Курсы валют" shows it. Empty: the rate window over the main
    // database without dial-up.
    std::function<void()> showKursWindow;
    // "Сведения для НСИ": the licence record window (TfLicense). Empty: the command is not bound.
    std::function<void()> showLicense;
    // "Считать из XML" and "Пакетная загрузка из XML" (TXMLLoad, then the ULMEX loads). Empty:
    // the command is not bound.
    std::function<void()> xmlSingleLoad;
    std::function<void()> xmlBatchLoad;
    // "Загрузка манифеста": the manifest window of each kind (ShowManifest, ShowManifest2);
    // Decl\Manifest chooses. Empty: that kind does nothing.
    std::function<void()> showManifest;
    std::function<void()> showManifest2;
    // Today's date. Empty: the machine's.
    std::function<QDate()> today;
};

class ServiceCommands {
public:
    // `questions` null: the program's windows over `owner`. The references must outlive the
    // commands.
    ServiceCommands(orv::dm::TDM& dm, orv::SettingsIni& settings,
                    orv::accounting::UserQuestions& userQuestions, ServiceContext hooks, QWidget* owner,
                    ServiceQuestions* questions = nullptr);
    ~ServiceCommands();
    ServiceCommands(const ServiceCommands&) = delete;
    ServiceCommands& operator=(const ServiceCommands&) = delete;

    // The rate check of the invoice dialog (InvoiceContext::checkKursOnDate).
    bool CheckKursOnDate(const QString& valCode, const QDate& onDate);

    void mnSystemTBDataClick();     // "Система" > "Данные о ТБ"
    void mnOrganizMergeClick();     // "Организации" > "Слияние"
    void mnDogovorMergeClick();     // "Договоры" > "Слияние"
    void mnVirtBillRecalcClick();   // "Виртуальный счет" > "Пересчитать"
    void mnPPRecalcClick();         // "Платежные поручения" > "Пересчитать"
    void mnZPRecalcClick();         // "Заявления на перевод" > "Пересчитать"
    void mnOrganizDeleteOneClick(); // "Полное удаление" > "Текущей организации"
    void mnOrganizDeleteManyClick(); // "Полное удаление" > "Старых организаций"
    void N37Click(); // "Учетные карточки" > "Загрузка манифеста"

    // The main window's handler names with their commands (on this object, which must outlive
    // them). The licence and XML commands are listed only when their hooks are given.
    QList<QPair<QString, std::function<void()>>> handlers();

    ServiceQuestions& questions() { return *m_questions; }

private:
    // The warning of three lines, then `run` in one transaction on the main database, then
    // `dataset` relocated by `keyFields`.
    void recalc(const QString& firstLine, const QString& sql, const orv::fb::Params& params,
                orv::data::Dataset* dataset, const QString& keyFields);
    QDate today() const;

    orv::dm::TDM& m_dm;
    orv::SettingsIni& m_settings;
    orv::accounting::RecordContext m_context;
    ServiceContext m_hooks;
    QWidget* m_owner;
    std::unique_ptr<ServiceQuestions> m_ownQuestions;
    ServiceQuestions* m_questions;
};

} // namespace orv::service
