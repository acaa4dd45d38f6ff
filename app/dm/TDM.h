#pragma once
// TDM: the data module every window shares. It holds the main database connection (dbORV,
// opened by start-up and given to the module), the shared datasets and their links, the browse
// cascade with its three timers, and the routines: reopening and locating, one-statement
// queries through the scratch query QQ, the table test, the customs-card payment orders.
// Its statements live in TDM.sql beside it.
//
// The outside programs' older databases and their tables belong to the loaders that read them.

#include "app/dm/BrowseCascade.h"
#include "app/dm/CardPayments.h"
#include "app/dm/CascadeTimer.h"

#include "platform/data/Query.h"
#include "platform/fb/Params.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb
namespace orv::app {
class StartupProgress;
class AppDatabase;
} // namespace orv::app

namespace orv::dm {

class TDM : public QObject {
    Q_OBJECT
public:
    // What the module reaches outside itself; each has a default that does nothing (or the
    // program's own), tests give their own.
    struct Context {
        // Creation step 1: the main window binds its grids, labels and combos to the module and
        // rebuilds the user toolbars.
        std::function<void(TDM&)> bindDataSources;
        // No US-dollar rate for today: the rate window is shown modally.
        std::function<void()> rateMissingForToday;
        // Repaints the splash window.
        std::function<void()> repaintSplash;
        // The start-up trace (debug mode only in the program).
        std::function<void(const QString&)> trace;
        // Whether the outside declaration program's table of box 44 has the column GR_DOC.
        std::function<bool()> g44HasGrDoc;
        // Today's date.
        std::function<QDate()> today;
        // The cascade's timers.
        CascadeTimerFactory timers;
    };

    TDM(orv::fb::Attachment& dbORV, orv::SettingsIni& settings, Context hooks = {},
        QObject* parent = nullptr);
    ~TDM() override;

    // The creation event: binds the main window, checks today's dollar rate, prepares the
    // procedures, opens the shared datasets in 45 steps advancing `progress`, sets the timers'
    // interval. A dataset the user has no rights to stays closed; any other error ends the
    // creation and is raised.
    void DMCreate(orv::app::StartupProgress& progress);

    // Prepares `q` unless noPrepare, opens it unless noOpen. Returns false when the database
    // refused the user the rights (the dataset stays closed); other errors are raised.
    static bool OpenStartupDataSet(orv::data::Query& q, bool noOpen, bool noPrepare);

    // After the main database was attached again (the connection had been lost): every open
    // dataset is reopened, since its rows came through the lost connection and a list still
    // fetching holds a cursor of it, and the navigation chain stands again on the organisation,
    // contract, card and declaration it stood on. A dataset being edited (a record dialog is
    // open over it) keeps its row, and so do its master's other details and the levels of the
    // chain below it: nothing the dialog stands on moves, so that OK writes that row, once,
    // through the new connection. When the edit ends they are read again as well. A list whose
    // refresh the lost link cut (closed, then not read again) counts as open, and so do the
    // windows' own lists on the same connection.
    void reopenAfterReconnect();

    // ---- reopening ----
    static void ReopenQuery(orv::data::Dataset& q);
    static bool ReopenAndLocate(orv::data::Dataset& q, const QString& keyFields, const QVariant& keyValues);
    static void ReopenKeepBookmark(orv::data::Dataset& t);

    // ---- one-statement queries ----
    // Closes QQ, gives it the statement and opens it with the parameters.
    orv::data::Query& OpenSQL(const QString& sql, const orv::fb::Params& params = {});
    // Whether the main database has a table or view of that name (from the system tables).
    bool TableExists(const QString& tableName);

    // ---- customs-card payment orders (in the caller's transaction) ----
    QString NextCardPaymentNumber(orv::fb::Transaction& tx, CardPaymentKind kind, const QDate& date);
    CardPayment InsertCardPayment(orv::fb::Transaction& tx, CardPaymentKind kind, const QString& idGtd,
                                  const QList<orv::Decimal>& amounts);
    // For the current row of qPayRub / qPayVal.
    CardPayment InsertCardPaymentPP(orv::fb::Transaction& tx);
    CardPayment InsertCardPaymentZP(orv::fb::Transaction& tx);
    bool IsCardPaymentPP() const;

    QString MapDocumentCode(const QString& code) const;
    QString DefaultDogG44Num() const;

    // The colour of the balance label for the current row of qOrganizVB.
    QColor balanceLabelColor(const QColor& windowText) const;

    orv::fb::Attachment& dbORV() { return m_db; }
    // The older-layout loaders' switch read by their payment filters: on, the payments of the
    // current goods; off, the customs-fee rows of goods 1.
    bool PaymentsPerGoods = true;
    BrowseCascade& cascade() { return *m_cascade; }
    bool StartingUp() const { return m_cascade->StartingUp; }
    // The datasets of the creation steps in their order, the name as traced.
    QList<QPair<QString, orv::data::Query*>> startupOrder() const;

    // ---- datasets ----
    orv::data::Query *qOrganiz, *qOrganizScroll, *qOrganizVB, *qDogovor, *qDogovorScroll, *qUchCard,
        *qUchCardScroll, *qTovUchCard, *qDocUchCard, *qUchCardCodes, *qTovSklad, *qGetGTD, *qGTD, *qPaysRub,
        *qPayRub, *qPayVal, *qGTDTov, *qPP, *qZP, *qVirtBillDebit, *qVirtBillCredit, *qDogovorLookup,
        *qStorOrg, *qStOrgNameLookup, *qStOrgUslLookup, *tComissCatalog, *qComiss, *qUCUsl, *qDoBF,
        *qBFReport, *tDogType, *tTransport, *tDogState, *tPayType, *tBlankTypes, *tUchCardCode,
        *qGTDBlanksCand, *qGTDBlanksCandAll, *qGTDBlanksSost, *tKodTam, *tDeclarants, *tree, *codes2,
        *tOtpravit, *tPerevoz, *qOrganizLookup, *qPPLookup, *qZPLookup, *tComissCatalogEdit, *qKurs, *QQ,
        *QQ1;

    // The texts the macros take at start (more are registered by the filters and sorts).
    static const QString kDogovorWhere; // "(ID_Organiz = :ID_Organiz) AND (STATE = 2)"
    static const QString kUchCardWhere; // "(ID_DOG = :ID_Dog) AND (ARCHIVED=0)"

signals:
    // qOrganizVB's row changed: the balance label's colour is red for a debt.
    void balanceChanged();

private:
    void reopenWindowLists();
    void reopenWhenEditsEnd(const QList<orv::data::Query*>& editing);
    orv::data::Query* makeQuery(const QString& name);
    void defineDatasets();
    void checkTodayDollarRate();
    void prepareProcedures();
    void openStartupDatasets(orv::app::StartupProgress& progress);
    void trace(const QString& line) const;
    QDate today() const;

    orv::fb::Attachment& m_db;
    orv::SettingsIni& m_settings;
    Context m_hooks;
    std::unique_ptr<BrowseCascade> m_cascade;
    QList<QMetaObject::Connection> m_heldWatch; // the datasets kept in edit across a reconnect
};

// Start-up's creation step: the module on start-up's connection (attached first when it is
// not yet) with the settings store, created and kept for the life of the process (the program
// frees it before the connection closes), then its creation event. `hooks` carries the main
// window's binding and the rate window; the trace, the splash repaint, the date and the timers
// default to the program's own.
TDM* createDataModule(orv::app::AppDatabase& database, orv::SettingsIni& settings,
                      orv::app::StartupProgress& progress, TDM::Context hooks);

} // namespace orv::dm
