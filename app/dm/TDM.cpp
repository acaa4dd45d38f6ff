/*
 * Builds every named dataset of the main window over one attachment: SQL text, masters, update
 * tables, keys, and lookup and calculated fields. It then hands the navigation lists to a
 * BrowseCascade. createDataModule connects, constructs the module and runs DMCreate. DMCreate
 * checks the connection and today's dollar rate, prepares procedures, and opens the datasets in a
 * fixed 45-step order, keeping the cascade's StartingUp true until they are open. After a lost
 * connection, reopenAfterReconnect reads the lists again, but holds back any tree with a dataset
 * in edit until its edits end. The remaining routines wrap dataset reopen calls, run ad hoc SQL
 * through QQ, and insert card payments taken from the current payment rows.
 */
#include "app/dm/TDM.h"

#include "app/AppDatabase.h"
#include "app/AppException.h"
#include "app/DBErrors.h"
#include "app/LogProtocol.h"
#include "app/StartupProgress.h"
#include "app/dm/DmStatements.h"
#include "app/dm/FieldRules.h"
#include "app/dm/TDMFieldLabels.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/ReadTransaction.h"
#include "platform/settings/SettingsIni.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>

namespace orv::dm {

using orv::data::Dataset;
using orv::data::Field;
using orv::data::FieldType;
using orv::data::Query;
using orv::data::Record;

// Filters given to the WHERECONDITION macros of the contract and card lists. Contracts are those
// of one organisation with STATE 2; cards are the unarchived ones of one contract.
const QString TDM::kDogovorWhere = QStringLiteral("(ID_Organiz = :ID_Organiz) AND (STATE = 2)");
const QString TDM::kUchCardWhere = QStringLiteral("(ID_DOG = :ID_Dog) AND (ARCHIVED=0)");

namespace {

// Makes a dataset writable: the same key fields identify rows both for locating and for posting to
// the update table. When updateFields is given, it names the columns posted.
void live(Query* q, const QString& table, const QString& keys, const QString& updateFields = QString()) {
    q->setKeyFields(keys);
    q->setUpdateTable(table, keys);
    if (!updateFields.isEmpty()) q->setUpdateFields(updateFields);
}

// Key fields for locating rows, but nothing is ever posted.
void keyed(Query* q, const QString& keys) {
    q->setKeyFields(keys);
    q->setReadOnly(true);
}

// A null value gives an empty string, so the field rules always get text.
QString textOf(const Record& r, const QString& field) {
    const QVariant v = r.value(field);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Missing hooks get defaults here, so the rest of the module calls trace, today and timers without
// checking. The datasets must exist before their labels are attached and before the cascade takes
// their pointers.
TDM::TDM(orv::fb::Attachment& dbORV, orv::SettingsIni& settings, Context hooks, QObject* parent)
    : QObject(parent), m_db(dbORV), m_settings(settings), m_hooks(std::move(hooks)) {
    if (!m_hooks.trace) m_hooks.trace = [](const QString& line) { orv::app::traceStartup(line); };
    if (!m_hooks.today) m_hooks.today = [] { return QDate::currentDate(); };
    if (!m_hooks.timers) m_hooks.timers = qtCascadeTimers();
    defineDatasets();
    AttachFieldLabels(*this);
    // Database errors name a column by the title its grids show.
    orv::app::setColumnTitleLookup([](const QString& table, const QString& column) {
        // A key column's own title wins; otherwise the column's general grid title is used.
        const QString key = KeyColumnTitleOf(table, column);
        return key.isEmpty() ? ColumnTitleOf(column) : key;
    });
    BrowseCascade::Lists lists;
    lists.qOrganiz = qOrganiz;
    lists.qOrganizScroll = qOrganizScroll;
    lists.qOrganizVB = qOrganizVB;
    lists.qDogovor = qDogovor;
    lists.qDogovorScroll = qDogovorScroll;
    lists.qUchCard = qUchCard;
    lists.qUchCardScroll = qUchCardScroll;
    lists.qGetGTD = qGetGTD;
    // The cascade is built last because it needs the dataset pointers set by defineDatasets.
    m_cascade = std::make_unique<BrowseCascade>(lists, m_hooks.timers);
}

TDM::~TDM() {
    // The datasets are children of this QObject and are deleted only after this body. Resetting
    // the cascade first stops its timers and uses of the lists while they still exist.
    m_cascade.reset();
}

Query* TDM::makeQuery(const QString& name) {
    // The statement text is looked up by dataset name. The object name is the same, so traces and
    // findChildren see it.
    auto* q = new Query(&m_db, DmStatements::instance().text(name), this);
    q->setObjectName(name);
    return q;
}

void TDM::defineDatasets() {
    // Organisations
    qOrganiz = makeQuery(QStringLiteral("qOrganiz"));
    qOrganiz->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("NAME_ORGANIZ")},
                            QStringLiteral("NAME_ORGANIZ"));
    live(qOrganiz, QStringLiteral("V_ORGANIZ"), QStringLiteral("ID_ORGANIZ"));
    qOrganizScroll = makeQuery(QStringLiteral("qOrganizScroll"));
    keyed(qOrganizScroll, QStringLiteral("ID_ORGANIZ"));
    qOrganizVB = makeQuery(QStringLiteral("qOrganizVB"));
    // The balance follows the organisation scroll query, not qOrganiz, so it changes when the
    // cascade moves that query's parameter.
    qOrganizVB->setMaster(qOrganizScroll);
    // The balance is kept by the database's triggers; it sums rows that a recompute replaces, so
    // each open reads one committed state.
    qOrganizVB->setSnapshotReads(true);
    keyed(qOrganizVB, QStringLiteral("ID_ORGANIZ"));
    // Emitted both on scroll and on close, so the balance label is recoloured, falling back to the
    // window text once the dataset closes (see balanceLabelColor).
    connect(qOrganizVB, &Dataset::afterScroll, this, [this] { emit balanceChanged(); });
    connect(qOrganizVB, &Dataset::afterClose, this, [this] { emit balanceChanged(); });

    // Reference tables
    tDogType = makeQuery(QStringLiteral("tDogType"));
    live(tDogType, QStringLiteral("ZZDOGTYPE"), QStringLiteral("ID"));
    tTransport = makeQuery(QStringLiteral("tTransport"));
    live(tTransport, QStringLiteral("ZZTRANSPORT"), QStringLiteral("ID"));
    tDogState = makeQuery(QStringLiteral("tDogState"));
    live(tDogState, QStringLiteral("ZZDOGSTATE"), QStringLiteral("ID"));
    tPayType = makeQuery(QStringLiteral("tPayType"));
    live(tPayType, QStringLiteral("ZZPAYTYPE"), QStringLiteral("ID"));
    tBlankTypes = makeQuery(QStringLiteral("tBlankTypes"));
    live(tBlankTypes, QStringLiteral("BLANK_TYPES"), QStringLiteral("ID_BLANK"));
    tUchCardCode = makeQuery(QStringLiteral("tUchCardCode"));
    live(tUchCardCode, QStringLiteral("ZZUCTYPE"), QStringLiteral("ID"));
    tKodTam = makeQuery(QStringLiteral("tKodTam"));
    live(tKodTam, QStringLiteral("ZZTAM"), QStringLiteral("KOD"));
    tDeclarants = makeQuery(QStringLiteral("tDeclarants"));
    live(tDeclarants, QStringLiteral("ZZDECLARANTS"), QStringLiteral("ID"));
    tree = makeQuery(QStringLiteral("tree"));
    live(tree, QStringLiteral("ZZUCTYPETREE"), QStringLiteral("ID"));
    codes2 = makeQuery(QStringLiteral("codes2"));
    live(codes2, QStringLiteral("ZZUCTYPE"), QStringLiteral("ID"));
    // The tree name is looked up by IDTREE against tree.ID, as text of up to 50 characters.
    codes2->addLookupField(QStringLiteral("codes"), FieldType::Text, tree, QStringLiteral("IDTREE"),
                           QStringLiteral("ID"), QStringLiteral("NAME"), 50);
    tOtpravit = makeQuery(QStringLiteral("tOtpravit"));
    live(tOtpravit, QStringLiteral("OTPRAVIT"), QStringLiteral("GRUZ_FROM"));
    tPerevoz = makeQuery(QStringLiteral("tPerevoz"));
    live(tPerevoz, QStringLiteral("PEREVOZ"), QStringLiteral("ID_PEREVOZ"));
    tComissCatalog = makeQuery(QStringLiteral("tComissCatalog"));
    live(tComissCatalog, QStringLiteral("COMISS_CATALOG"), QStringLiteral("ID"));
    tComissCatalogEdit = makeQuery(QStringLiteral("tComissCatalogEdit"));
    live(tComissCatalogEdit, QStringLiteral("COMISS_CATALOG"), QStringLiteral("ID"));

    // Contracts
    qDogovor = makeQuery(QStringLiteral("qDogovor"));
    qDogovor->registerMacro(QStringLiteral("WHERECONDITION"), {kDogovorWhere}, kDogovorWhere);
    qDogovor->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("NAME_ORGANIZ, NUM_DOG")},
                            QStringLiteral("NAME_ORGANIZ, NUM_DOG"));
    qDogovor->setMaster(qOrganizScroll);
    // Only the listed columns are posted to VIEWDOGOVOR. The NAME_* lookups and UCHCNT are not
    // among them and never reach the database.
    live(qDogovor, QStringLiteral("VIEWDOGOVOR"), QStringLiteral("ID_DOG"),
         QStringLiteral(
             "ID_DOG;ID_ORGANIZ;NUM_DOG;DOG_TYPE;DOG_DATE;SROK;KOD_CENTRA;STATE;TRANSPORT;SOTRUDNIK;"
             "RESURS;PAY_TYPE;PAY_DAYS;TEXT_DOG_FILE;BR_DOG;TARIF_ID"));
    qDogovor->addLookupField(QStringLiteral("NAME_DOGTYPE"), FieldType::Text, tDogType,
                             QStringLiteral("DOG_TYPE"), QStringLiteral("ID"), QStringLiteral("NAME"), 100);
    qDogovor->addLookupField(QStringLiteral("NAME_TRANSPORT"), FieldType::Text, tTransport,
                             QStringLiteral("TRANSPORT"), QStringLiteral("ID"), QStringLiteral("NAME"), 100);
    qDogovor->addLookupField(QStringLiteral("NAME_PAYTYPE"), FieldType::Text, tPayType,
                             QStringLiteral("PAY_TYPE"), QStringLiteral("ID"), QStringLiteral("NAME"), 100);
    // The cards of each contract come with the list's own rows.
    qDogovor->addField(QStringLiteral("UCHCNT"), FieldType::Integer).setReadOnly(true);
    qDogovorScroll = makeQuery(QStringLiteral("qDogovorScroll"));
    keyed(qDogovorScroll, QStringLiteral("ID_DOG"));
    qDogovorLookup = makeQuery(QStringLiteral("qDogovorLookup"));
    keyed(qDogovorLookup, QStringLiteral("ID_DOG"));

    // Cards and their details
    qUchCard = makeQuery(QStringLiteral("qUchCard"));
    qUchCard->registerMacro(QStringLiteral("WHERECONDITION"), {kUchCardWhere}, kUchCardWhere);
    qUchCard->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("UCHCARD_DATE, ID_UCHCARD")},
                            QStringLiteral("UCHCARD_DATE, ID_UCHCARD"));
    // Cards follow the contract scroll query, which the cascade drives, not the contract list
    // itself.
    qUchCard->setMaster(qDogovorScroll);
    live(qUchCard, QStringLiteral("UCHCARD"), QStringLiteral("ID_UCHCARD"),
         QStringLiteral(
             "ID_UCHCARD;ID_DOG;GRUZ_FROM;PEREVOZ;GRUZ_TO;UCHCARD_DATE;NUM_POST;CARNET;VTT;TRANSP_DOC;"
             "TRANSP_SRED;TRANSP_COL;WEIGTH;PLACES;REZIM;INVOICE;NUM_KD;ARCHIVED;SURNAME;UCHCARD_OUT;"
             "ADDITIONAL;ADDR_DOST"));
    qUchCardScroll = makeQuery(QStringLiteral("qUchCardScroll"));
    keyed(qUchCardScroll, QStringLiteral("ID_UCHCARD"));
    qTovUchCard = makeQuery(QStringLiteral("qTovUchCard"));
    qTovUchCard->setMaster(qUchCard);
    live(qTovUchCard, QStringLiteral("TOV_UCHCARD"), QStringLiteral("ID_TOV"));
    qDocUchCard = makeQuery(QStringLiteral("qDocUchCard"));
    qDocUchCard->setMaster(qUchCard);
    live(qDocUchCard, QStringLiteral("DOCS_UCHCARD"), QStringLiteral("ID_DOCS"));
    qUchCardCodes = makeQuery(QStringLiteral("qUchCardCodes"));
    qUchCardCodes->setMaster(qUchCard);
    live(qUchCardCodes, QStringLiteral("UCHCARD_CODES"), QStringLiteral("ID"));
    qUchCardCodes->addLookupField(QStringLiteral("NAME"), FieldType::Text, tUchCardCode,
                                  QStringLiteral("ID_CODE"), QStringLiteral("ID"), QStringLiteral("NAME"),
                                  50);
    qTovSklad = makeQuery(QStringLiteral("qTovSklad"));
    qTovSklad->setMaster(qUchCard);
    // TOV_SKLAD rows are identified by the card together with the operation time.
    live(qTovSklad, QStringLiteral("TOV_SKLAD"), QStringLiteral("ID_UCHCARD;OPERDATETIME"));

    // Declarations and payments
    qGetGTD = makeQuery(QStringLiteral("qGetGTD"));
    // The rows come from the Get_GTD procedure, with :ID_Uchcard taken from the card scroll query,
    // its master.
    qGetGTD->registerMacro(QStringLiteral("FROMCONDITION"), {QStringLiteral("Get_GTD(:ID_Uchcard)")},
                           QStringLiteral("Get_GTD(:ID_Uchcard)"));
    qGetGTD->setMaster(qUchCardScroll);
    keyed(qGetGTD, QStringLiteral("ID_GTD"));
    for (const char* name : {"SUM_GTD_BR", "SUM_GTD_KL", "SUM_GTD_ALL"}) {
        qGetGTD->addField(QString::fromLatin1(name), FieldType::Text, 15)
            .setAlignRight(true)
            .setDisplayFunction([](const QVariant& v, const Field&) {
                return FormatGTDSumIfKnown(v.isNull() ? QString() : v.toString());
            });
    }
    qGTD = makeQuery(QStringLiteral("qGTD"));
    qGTD->setMaster(qGetGTD);
    live(qGTD, QStringLiteral("GTD"), QStringLiteral("ID_GTD"));
    // qPaysRub is the read-only list of one declaration's rouble payments. qPayRub below is its
    // editable detail, posted through VIEW_PAY_RUB.
    qPaysRub = makeQuery(QStringLiteral("qPaysRub"));
    qPaysRub->registerMacro(QStringLiteral("WHERECONDITION"), {QStringLiteral("ID_GTD = :ID_GTD")},
                            QStringLiteral("ID_GTD = :ID_GTD"));
    qPaysRub->setMaster(qGetGTD);
    keyed(qPaysRub, QStringLiteral("ID_RPAY"));
    qPayRub = makeQuery(QStringLiteral("qPayRub"));
    qPayRub->setMaster(qPaysRub);
    live(qPayRub, QStringLiteral("VIEW_PAY_RUB"), QStringLiteral("ID_RPAY"),
         QStringLiteral(
             "ID_GTD;ID_RPAY;PP_NUMBER;PP_DATE;R_WHOPAID;R_TAMPROC;R_IMPPOSHL;R_AKCIZ;R_NDS;R_SPECPOSHL;"
             "R_DOP3;R_PENI;R_DOPLATA;R_KTS"));
    qPayVal = makeQuery(QStringLiteral("qPayVal"));
    qPayVal->setMaster(qGetGTD);
    live(qPayVal, QStringLiteral("VIEW_PAY_VAL"), QStringLiteral("ID_VPAY"),
         QStringLiteral(
             "ID_GTD;ID_VPAY;ZP_NUMBER;ZP_DATE;V_WHOPAID;V_TAMPROC;V_IMPPOSHL;V_AKCIZ;V_NDS;V_SPECPOSHL;"
             "V_DOP3;V_PENI;V_DOPLATA"));
    qGTDTov = makeQuery(QStringLiteral("qGTDTov"));
    qGTDTov->setMaster(qGetGTD);
    live(qGTDTov, QStringLiteral("GTD_TOV"), QStringLiteral("ID_GTD;ID_TOV"));

    // Payment orders
    qPP = makeQuery(QStringLiteral("qPP"));
    // Only payment orders whose rouble remainder is above 0.009 are listed; qZP does the same with
    // the currency remainder.
    qPP->registerMacro(QStringLiteral("WHERECONDITION"), {QStringLiteral("OSTATOK_RUB > 0.009")},
                       QStringLiteral("OSTATOK_RUB > 0.009"));
    qPP->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("PP_NUMBER")},
                       QStringLiteral("PP_NUMBER"));
    live(qPP, QStringLiteral("PP"), QStringLiteral("PP_NUMBER;PP_DATE"));
    qZP = makeQuery(QStringLiteral("qZP"));
    qZP->registerMacro(QStringLiteral("WHERECONDITION"), {QStringLiteral("OSTATOK_VAL > 0.009")},
                       QStringLiteral("OSTATOK_VAL > 0.009"));
    qZP->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("ZP_NUMBER")},
                       QStringLiteral("ZP_NUMBER"));
    live(qZP, QStringLiteral("ZP"), QStringLiteral("ZP_NUMBER;ZP_DATE"));
    qPPLookup = makeQuery(QStringLiteral("qPPLookup"));
    keyed(qPPLookup, QStringLiteral("PP_NUMBER;PP_DATE"));
    qZPLookup = makeQuery(QStringLiteral("qZPLookup"));
    keyed(qZPLookup, QStringLiteral("ZP_NUMBER;ZP_DATE"));

    // Virtual account
    qVirtBillDebit = makeQuery(QStringLiteral("qVirtBillDebit"));
    qVirtBillDebit->registerMacro(QStringLiteral("WHERECONDITION"),
                                  {QStringLiteral("(OI.ID_Organiz = :ID_Organiz)")},
                                  QStringLiteral("(OI.ID_Organiz = :ID_Organiz)"));
    qVirtBillDebit->setMaster(qOrganizScroll);
    live(qVirtBillDebit, QStringLiteral("OPER_IN"), QStringLiteral("NUM_PP_PKO;DATE_PP_PKO;ID_ORGANIZ"));
    qVirtBillCredit = makeQuery(QStringLiteral("qVirtBillCredit"));
    qVirtBillCredit->setMaster(qDogovorScroll);
    live(qVirtBillCredit, QStringLiteral("BF"), QStringLiteral("NUM_BF;DATE_BF"));
    qVirtBillCredit->addLookupField(QStringLiteral("NUM_DOG"), FieldType::Text, qDogovorLookup,
                                    QStringLiteral("ID_DOG"), QStringLiteral("ID_DOG"),
                                    QStringLiteral("NUM_DOG"), 50);
    // While a bill row is edited, filling one of NUM_BF and NUM_BF20 also fills the other when the
    // other is empty. For example, NUM_BF20 "ABCDEFGHIJKL" (12 characters) makes NUM_BF
    // "ABCDGHIJKL", taking characters 1-4 and 7-12.
    connect(qVirtBillCredit, &Dataset::fieldChanged, this, [this](Field* f) {
        // Changes outside an edit are ignored, so rows being read are never rewritten.
        if (!f || !qVirtBillCredit->isEditing()) return;
        Field& numBf = qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF"));
        Field& numBf20 = qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF20"));
        if (f == &numBf && numBf20.asString().isEmpty()) {
            numBf20.setValue(numBf.value());
        } else if (f == &numBf20 && numBf.asString().isEmpty()) {
            numBf.setValue(NumBfFromNumBf20(numBf20.asString()));
        }
    });
    qBFReport = makeQuery(QStringLiteral("qBFReport"));
    qBFReport->setMaster(qVirtBillCredit);
    live(qBFReport, QStringLiteral("BF_REPORT"), QStringLiteral("NUM_BF;DATE_BF"));
    qDoBF = makeQuery(QStringLiteral("qDoBF"));
    // qDoBF has no update table and is never opened at start, only prepared.
    qDoBF->setReadOnly(true);

    // Storage organisations, services, commission
    qStorOrg = makeQuery(QStringLiteral("qStorOrg"));
    qStorOrg->setMaster(qUchCardScroll);
    // The key includes ID_UCHCARD, and the posted columns are limited to the stored service fields
    // of the view.
    live(qStorOrg, QStringLiteral("V_USL_STOR_ORG"),
         QStringLiteral("NUM_BF_STORG;DATE_BF_STORG;ID_STOR_ORGANIZ;ID_UCHCARD"),
         QStringLiteral(
             "ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG;SUMMA_BF_STORG;ID_POSSIB_USL;ID_STAT;ID_UCHCARD"));
    qStOrgNameLookup = makeQuery(QStringLiteral("qStOrgNameLookup"));
    live(qStOrgNameLookup, QStringLiteral("STOR_ORGANIZ"), QStringLiteral("ID_STOR_ORGANIZ"));
    qStOrgUslLookup = makeQuery(QStringLiteral("qStOrgUslLookup"));
    live(qStOrgUslLookup, QStringLiteral("POSSIB_USL"), QStringLiteral("ID_POSSIB_USL"));
    qComiss = makeQuery(QStringLiteral("qComiss"));
    qComiss->setMaster(qUchCardScroll);
    live(qComiss, QStringLiteral("COMISSION"), QStringLiteral("ID_COMISSION"));
    qComiss->addLookupField(QStringLiteral("TEXT"), FieldType::Text, tComissCatalog, QStringLiteral("ID"),
                            QStringLiteral("ID"), QStringLiteral("TEXT"), 100);
    // ID_VAL comes from the catalog row, and the calculated NAME_VAL maps it to a name, e.g. "840"
    // gives "USD". Any other code goes to CommissionCurrencyName as it is.
    qComiss->addLookupField(QStringLiteral("ID_VAL"), FieldType::Text, tComissCatalog, QStringLiteral("ID"),
                            QStringLiteral("ID"), QStringLiteral("ID_VAL"), 10);
    qComiss->addCalculatedField(
        QStringLiteral("NAME_VAL"), FieldType::Text,
        [](const Record& r) -> QVariant {
            return CommissionCurrencyName(textOf(r, QStringLiteral("ID_VAL")));
        },
        3);
    qUCUsl = makeQuery(QStringLiteral("qUCUsl"));
    qUCUsl->setMaster(qUchCard);
    keyed(qUCUsl, QStringLiteral("NUM_BF_STORG;DATE_BF_STORG;ID_STOR_ORGANIZ"));
    qUCUsl->addLookupField(QStringLiteral("STORG"), FieldType::Text, qStOrgNameLookup,
                           QStringLiteral("ID_STOR_ORGANIZ"), QStringLiteral("ID_STOR_ORGANIZ"),
                           QStringLiteral("NAME_STOR_ORGANIZ"), 70);
    qUCUsl->addLookupField(QStringLiteral("USLUGA"), FieldType::Text, qStOrgUslLookup,
                           QStringLiteral("ID_POSSIB_USL"), QStringLiteral("ID_POSSIB_USL"),
                           QStringLiteral("NAME_POSSIB_USL"), 100);

    // Blanks
    qGTDBlanksCand = makeQuery(QStringLiteral("qGTDBlanksCand"));
    qGTDBlanksCand->setMaster(tBlankTypes);
    keyed(qGTDBlanksCand, QStringLiteral("ID_BLANK;NUM_BLANK"));
    qGTDBlanksCandAll = makeQuery(QStringLiteral("qGTDBlanksCandAll"));
    live(qGTDBlanksCandAll, QStringLiteral("BLANKS"), QStringLiteral("ID_BLANK;NUM_BLANK"));
    qGTDBlanksSost = makeQuery(QStringLiteral("qGTDBlanksSost"));
    qGTDBlanksSost->setMaster(qGTD);
    keyed(qGTDBlanksSost, QStringLiteral("ID_BLANK;NUM_BLANK"));

    // Receivers of the card dialog
    qOrganizLookup = makeQuery(QStringLiteral("qOrganizLookup"));
    keyed(qOrganizLookup, QStringLiteral("ID_ORGANIZ"));
    // The receiver's display is the name, a blank, and the address, up to 181 characters.
    qOrganizLookup->addCalculatedField(
        QStringLiteral("NAME"), FieldType::Text,
        [](const Record& r) -> QVariant {
            return OrganizLookupName(textOf(r, QStringLiteral("NAME_ORGANIZ")),
                                     textOf(r, QStringLiteral("ADR_ORGANIZ")));
        },
        181);

    qKurs = makeQuery(QStringLiteral("qKurs"));
    live(qKurs, QStringLiteral("V_KURS"), QStringLiteral("DATE_KURS;ID_VAL"));
    // QQ and QQ1 start without SQL. OpenSQL loads QQ with the caller's statement.
    QQ = new Query(&m_db, QString(), this);
    QQ->setObjectName(QStringLiteral("QQ"));
    QQ1 = new Query(&m_db, QString(), this);
    QQ1->setObjectName(QStringLiteral("QQ1"));
}

// ---------------------------------------------------------------- creation

QList<QPair<QString, Query*>> TDM::startupOrder() const {
    // Lists the datasets in the same order as the steps of openStartupDatasets, one pair per step;
    // step 17 is named by qPayRub, its last dataset.
    return {
        {QStringLiteral("qOrganiz"), qOrganiz},
        {QStringLiteral("qOrganizScroll"), qOrganizScroll},
        {QStringLiteral("qOrganizVB"), qOrganizVB},
        {QStringLiteral("qDogovor"), qDogovor},
        {QStringLiteral("qDogovorScroll"), qDogovorScroll},
        {QStringLiteral("tOtpravit"), tOtpravit},
        {QStringLiteral("tPerevoz"), tPerevoz},
        {QStringLiteral("qOrganizLookup"), qOrganizLookup},
        {QStringLiteral("qUchCard"), qUchCard},
        {QStringLiteral("qUchCardScroll"), qUchCardScroll},
        {QStringLiteral("qTovUchCard"), qTovUchCard},
        {QStringLiteral("qDocUchCard"), qDocUchCard},
        {QStringLiteral("qUchCardCodes"), qUchCardCodes},
        {QStringLiteral("qTovSklad"), qTovSklad},
        {QStringLiteral("qGetGTD"), qGetGTD},
        {QStringLiteral("qGTD"), qGTD},
        {QStringLiteral("qPayRub"), qPayRub},
        {QStringLiteral("qPayVal"), qPayVal},
        {QStringLiteral("qGTDTov"), qGTDTov},
        {QStringLiteral("qPP"), qPP},
        {QStringLiteral("qZP"), qZP},
        {QStringLiteral("qVirtBillDebit"), qVirtBillDebit},
        {QStringLiteral("qVirtBillCredit"), qVirtBillCredit},
        {QStringLiteral("qDogovorLookup"), qDogovorLookup},
        {QStringLiteral("qStorOrg"), qStorOrg},
        {QStringLiteral("qStOrgNameLookup"), qStOrgNameLookup},
        {QStringLiteral("qStOrgUslLookup"), qStOrgUslLookup},
        {QStringLiteral("tComissCatalog"), tComissCatalog},
        {QStringLiteral("qComiss"), qComiss},
        {QStringLiteral("qUCUsl"), qUCUsl},
        {QStringLiteral("qDoBF"), qDoBF},
        {QStringLiteral("qBFReport"), qBFReport},
        {QStringLiteral("tDogType"), tDogType},
        {QStringLiteral("tTransport"), tTransport},
        {QStringLiteral("tDogState"), tDogState},
        {QStringLiteral("tPayType"), tPayType},
        {QStringLiteral("tBlankTypes"), tBlankTypes},
        {QStringLiteral("tUchCardCode"), tUchCardCode},
        {QStringLiteral("qGTDBlanksCand"), qGTDBlanksCand},
        {QStringLiteral("qGTDBlanksCandAll"), qGTDBlanksCandAll},
        {QStringLiteral("qGTDBlanksSost"), qGTDBlanksSost},
        {QStringLiteral("tKodTam"), tKodTam},
        {QStringLiteral("tDeclarants"), tDeclarants},
        {QStringLiteral("tree"), tree},
        {QStringLiteral("codes2"), codes2},
    };
}

void TDM::trace(const QString& line) const {
    if (m_hooks.trace) m_hooks.trace(line);
}

QDate TDM::today() const {
    // Comes from the hook, which defaults to the system date, so every date-based rule in the
    // module uses one source.
    return m_hooks.today();
}

// Returns false only for a permission error: a dataset the user may not read stays closed and the
// start goes on. Any other error propagates. noPrepare skips the prepare, and noOpen skips the
// open.
bool TDM::OpenStartupDataSet(Query& q, bool noOpen, bool noPrepare) {
    try {
        if (!noPrepare) q.prepare();
        if (!noOpen) q.open();
        return true;
    } catch (const orv::fb::Error& e) {
        if (e.category() == orv::fb::ErrorCategory::NoPermission) return false;
        throw;
    }
}

void TDM::DMCreate(orv::app::StartupProgress& progress) {
    // 1. The main window takes its data sources and rebuilds the user toolbars.
    if (m_hooks.bindDataSources) m_hooks.bindDataSources(*this);
    // 2. The connection: start-up attached the main database before the module is created.
    if (!m_db.isAttached())
        throw orv::fb::Error(orv::fb::ErrorCategory::Usage, QStringLiteral("Нет соединения с базой данных"));
    // The trace and splash repaint come only after the connection check has passed.
    trace(QStringLiteral("After dbORV.Connected := true"));
    if (m_hooks.repaintSplash) m_hooks.repaintSplash();
    // 3. The outside programs' databases are connected by their loaders when needed.
    // 4. Today's US-dollar rate.
    checkTodayDollarRate();
    // 5. The procedures.
    prepareProcedures();
    // 6-8. The datasets; the cascade starts its timers only once they are all open.
    try {
        // StartingUp is cleared on both paths, so a failed start does not leave the cascade
        // thinking it is still starting. reopenAfterReconnect tests that flag.
        openStartupDatasets(progress);
    } catch (...) {
        m_cascade->StartingUp = false;
        throw;
    }
    m_cascade->StartingUp = false;
    // 9. The timers' interval.
    m_cascade->setTimersInterval(m_settings.readInteger(orv::cfg::Settings::Timer));
}

void TDM::checkTodayDollarRate() {
    try {
        // The whole check sits in the try, so even an unreadable setting cannot stop the start.
        // When the setting is off, nothing is queried.
        if (!m_settings.readBool(orv::cfg::Settings::USDKursQueryOnStartup)) return;
        const orv::fb::Value rate = m_db.scalar(DmStatements::instance().text(QStringLiteral("usdRateToday")),
                                                {{QStringLiteral("TODAY"), today()}});
        // A null scalar means no dollar rate is stored for today. The hook is told, and the splash
        // is repainted after whatever it showed.
        if (rate.isNull()) {
            if (m_hooks.rateMissingForToday) m_hooks.rateMissingForToday();
            if (m_hooks.repaintSplash) m_hooks.repaintSplash();
        }
    } catch (...) {
        // The rate check never stops the start.
    }
}

void TDM::prepareProcedures() {
    // The four procedure statements are prepared in the connection's read transaction.
    orv::fb::Transaction& tx = orv::fb::readTransaction(m_db);
    for (const char* name : {"spGenerateID", "spAddBlanks", "spPeni", "spRecalcVB"})
        m_db.prepare(tx, DmStatements::instance().text(QString::fromLatin1(name)));
}

void TDM::openStartupDatasets(orv::app::StartupProgress& progress) {
    // No cascade timer may fire while the lists open one by one.
    m_cascade->stopTimers();
    progress.SetProgressMax(45);
    auto stamp = [] { return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss")); };
    trace(stamp() + QStringLiteral(" Начало открытия запросов при запуске"));

    struct Entry {
        Query* q;
        bool noOpen;
        bool noPrepare;
    };
    // Tables and the lookup lists open without preparing; qDoBF and qBFReport are only prepared.
    const QList<QList<Entry>> steps = {
        {{qOrganiz, false, false}},
        {{qOrganizScroll, false, false}},
        {{qOrganizVB, false, false}},
        {{qDogovor, false, false}},
        {{qDogovorScroll, false, false}},
        {{tOtpravit, false, true}},
        {{tPerevoz, false, true}},
        {{qOrganizLookup, false, true}},
        {{qUchCard, false, false}},
        {{qUchCardScroll, false, false}},
        {{qTovUchCard, false, false}},
        {{qDocUchCard, false, false}},
        {{qUchCardCodes, false, false}},
        {{qTovSklad, false, false}},
        {{qGetGTD, false, false}},
        {{qGTD, false, false}},
        {{qPaysRub, false, true}, {qPayRub, false, false}},
        {{qPayVal, false, false}},
        {{qGTDTov, false, false}},
        {{qPP, false, false}},
        {{qZP, false, false}},
        {{qVirtBillDebit, false, false}},
        {{qVirtBillCredit, false, false}},
        {{qDogovorLookup, false, true}},
        {{qStorOrg, false, false}},
        {{qStOrgNameLookup, false, true}},
        {{qStOrgUslLookup, false, true}},
        {{tComissCatalog, false, true}},
        {{qComiss, false, false}},
        {{qUCUsl, false, false}},
        {{qDoBF, true, false}},
        {{qBFReport, true, false}},
        {{tDogType, false, true}},
        {{tTransport, false, true}},
        {{tDogState, false, true}},
        {{tPayType, false, true}},
        {{tBlankTypes, false, true}},
        {{tUchCardCode, false, true}},
        {{qGTDBlanksCand, false, false}},
        {{qGTDBlanksCandAll, false, true}},
        {{qGTDBlanksSost, false, false}},
        {{tKodTam, false, true}},
        {{tDeclarants, false, true}},
        {{tree, false, true}},
        {{codes2, false, true}},
    };

    // Gives null when the dataset is closed or empty, so a driver query then opens with a null
    // parameter.
    auto current = [](Query* q, const QString& field) -> QVariant {
        if (!q->isActive() || q->isEmpty()) return QVariant();
        return q->currentRecord().value(field);
    };
    for (int i = 0; i < steps.size(); ++i) {
        const int step = i + 1;
        // Each scroll query's parameter is set from the list opened just before it: step 2 from
        // qOrganiz, step 5 from qDogovor, and step 10 from qUchCard. Step 10 passes the card id as
        // text.
        if (step == 2)
            qOrganizScroll->setParam(QStringLiteral("ID_ORGANIZ"),
                                     current(qOrganiz, QStringLiteral("ID_ORGANIZ")));
        if (step == 5)
            qDogovorScroll->setParam(QStringLiteral("ID_DOG"), current(qDogovor, QStringLiteral("ID_DOG")));
        if (step == 10) {
            const QVariant id = current(qUchCard, QStringLiteral("ID_UCHCARD"));
            qUchCardScroll->setParam(QStringLiteral("ID_UCHCARD"),
                                     id.isNull() ? QVariant() : QVariant(id.toString()));
        }
        // The result of OpenStartupDataSet is not used: a dataset refused for lack of permission
        // stays closed, and the step still counts.
        for (const Entry& e : steps[i])
            OpenStartupDataSet(*e.q, e.noOpen, e.noPrepare);
        // Step 17 opens the payments list with its detail and names the detail.
        trace(stamp() + QStringLiteral(" открыт ") + steps[i].last().q->objectName());
        // One progress step per entry of steps, 45 in all, matching SetProgressMax.
        progress.StepProgress();
    }
}

// ---------------------------------------------------------------- after a lost connection

void TDM::reopenAfterReconnect() {
    // While the module still opens its lists (the rate window asked for at start), the
    // start-up opens them; only the windows' lists are read again.
    if (m_cascade->StartingUp) {
        // Only the windows' lists are read here; the module's own are opened by the start-up still
        // in progress.
        reopenWindowLists();
        return;
    }
    m_cascade->stopTimers();
    // Only the module's own datasets, including QQ and QQ1. The windows' lists are handled by
    // reopenWindowLists.
    const QList<Query*> all = findChildren<Query*>(QString(), Qt::FindDirectChildrenOnly);
    // Follows master links up to the dataset that has none.
    auto rootOf = [](const Dataset* d) {
        while (d->master())
            d = d->master();
        return d;
    };
    // A dataset in edit keeps its row: the whole tree it follows in stays as it is, and so do
    // the levels of the chain below it, which follow its row. Nothing of them moves until the
    // edit ends (OK or cancel); then they are read again.
    const QList<const Dataset*> chain = {qOrganiz, qOrganizScroll, qDogovorScroll, qUchCardScroll};
    QSet<const Dataset*> heldRoots;
    QList<Query*> editing;
    for (Query* q : all) {
        if (!q->isEditing()) continue;
        editing << q;
        const Dataset* root = rootOf(q);
        heldRoots.insert(root);
        // Example: editing a qUchCardCodes row gives the root qDogovorScroll, which is chain index
        // 2, so qDogovorScroll and qUchCardScroll are held. Cards and declarations then stay as
        // they are, while contracts, whose root is qOrganizScroll, are still read again.
        for (qsizetype i = chain.indexOf(root); i >= 0 && i < chain.size(); ++i)
            heldRoots.insert(chain.at(i));
    }
    // A dataset is held when the root of its master chain is held.
    auto held = [&](const Dataset* d) { return heldRoots.contains(rootOf(d)); };
    // A held list's rows still to come would come through the lost connection: it keeps the
    // rows it has until it is read again.
    for (Query* q : all)
        if (held(q)) q->endFetching();
    // A level whose refresh the lost link cut stands on the row it stood on before.
    auto current = [](const Query* q, const QString& field) -> QVariant {
        // A closed list uses the value saved when it closed, but only if the lost link cut its
        // refresh. A list closed for any other reason gives null.
        if (!q->isActive()) {
            const orv::data::Bookmark& before = q->closedOn();
            const qsizetype i = before.fields.indexOf(field);
            return q->openCutByLostLink() && i >= 0 ? before.values.value(i) : QVariant();
        }
        if (q->isEmpty()) return QVariant();
        return q->currentRecord().value(field);
    };
    // The rows are taken before anything is reopened, so each level can be relocated afterwards.
    const QVariant dog = current(qDogovor, QStringLiteral("ID_DOG"));
    const QVariant card = current(qUchCard, QStringLiteral("ID_UCHCARD"));
    const QVariant gtd = current(qGetGTD, QStringLiteral("ID_GTD"));

    // No timer starts while the lists are rebuilt; the chain is driven level by level below.
    const bool wasStarting = m_cascade->StartingUp;
    // Restore puts the earlier value back on every exit, including an exception from a reopen.
    m_cascade->StartingUp = true;
    struct Restore {
        BrowseCascade& cascade;
        bool value;
        ~Restore() { cascade.StartingUp = value; }
    } restore{*m_cascade, wasStarting};

    // The organisations' driver is read for the organisation the list stands on now (a new one
    // added while the lists were held): the contracts it drives must not be those of the
    // organisation it stood on before, whose first row would pull the organisation list back.
    qOrganizScroll->setParam(QStringLiteral("ID_ORGANIZ"), current(qOrganiz, QStringLiteral("ID_ORGANIZ")));
    // The lists that follow no master, in the order they were made; their details follow them.
    // A list whose refresh the lost link cut (closed, then not read again) is read again too.
    for (Query* q : all)
        if (!q->master() && (q->isActive() || q->openCutByLostLink()) && !held(q)) q->reopenWhereItStood();

    // The chain: each level's driver query again for the current row of the level above, then
    // the row the level stood on.
    if (!held(qDogovor)) {
        // The contract step is run now, not from its timer, and the contract that was current is
        // found again. The card and declaration steps below work the same way, each after the
        // level above it.
        m_cascade->QTimerOrgTimer();
        if (!dog.isNull()) qDogovor->locate(QStringLiteral("ID_DOG"), dog);
    }
    if (!held(qUchCard)) {
        m_cascade->QTimerDogTimer();
        if (!card.isNull()) qUchCard->locate(QStringLiteral("ID_UCHCARD"), card);
    }
    if (!held(qGetGTD)) {
        m_cascade->QTimerUchTimer();
        if (!gtd.isNull()) qGetGTD->locate(QStringLiteral("ID_GTD"), gtd);
    }
    reopenWindowLists();
    // The held lists are watched only when some dataset was in edit.
    if (!editing.isEmpty()) reopenWhenEditsEnd(editing);
}

// Once no dataset of `editing` is in edit any more (its dialog closed), the lists held for it
// are read again where they stand, from the event loop, after the dialog's own relocation.
void TDM::reopenWhenEditsEnd(const QList<Query*>& editing) {
    // Watches from an earlier reconnect are dropped, so only one set is ever live.
    for (const QMetaObject::Connection& c : std::as_const(m_heldWatch))
        disconnect(c);
    m_heldWatch.clear();
    QList<QPointer<Query>> watched;
    // QPointers, so a dataset deleted meanwhile no longer counts as being in edit.
    for (Query* q : editing)
        watched << q;
    for (Query* q : editing) {
        // Every state change of any watched dataset checks all of them. The first time none is in
        // edit, all watches are dropped and a full reopen is queued. Queueing lets the dialog
        // finish its own handling first.
        m_heldWatch << connect(q, &Dataset::stateChanged, this, [this, watched] {
            for (const QPointer<Query>& w : watched)
                if (w && w->isEditing()) return;
            for (const QMetaObject::Connection& c : std::as_const(m_heldWatch))
                disconnect(c);
            m_heldWatch.clear();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Errors of the queued reopen go through runGuarded, with this module as the
                    // sender.
                    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { reopenAfterReconnect(); });
                },
                Qt::QueuedConnection);
        });
    }
}

// The windows' own lists on this connection (the rate window's rates, a chooser's rows), open
// or cut by the lost link, stand again on their rows; a list bound to a caller's transaction
// ended with it, and a list being edited keeps its row.
void TDM::reopenWindowLists() {
    // A query whose parent chain reaches the module is one of its own datasets, which
    // reopenAfterReconnect handles itself.
    auto ownedHere = [this](const QObject* o) {
        for (; o; o = o->parent())
            if (o == this) return true;
        return false;
    };
    // Details, lists in a caller's transaction, and lists being edited are skipped. The rest are
    // read again only if they were open or their refresh was cut by the lost link.
    for (Query* q : Query::queriesOn(&m_db))
        if (!ownedHere(q) && !q->master() && !q->transaction() && !q->isEditing() &&
            (q->isActive() || q->openCutByLostLink()))
            q->reopenWhereItStood();
}

// ---------------------------------------------------------------- routines

void TDM::ReopenQuery(Dataset& q) {
    // These wrappers pass straight to the dataset's own reopen calls.
    q.reopen();
}

bool TDM::ReopenAndLocate(Dataset& q, const QString& keyFields, const QVariant& keyValues) {
    return q.reopenAndLocate(keyFields, keyValues);
}

void TDM::ReopenKeepBookmark(Dataset& t) {
    t.reopenKeepBookmark();
}

Query& TDM::OpenSQL(const QString& sql, const orv::fb::Params& params) {
    // QQ is shared: each call closes the result of the previous call, so a caller must be done
    // with it before calling again.
    QQ->close();
    QQ->setSql(sql);
    for (const auto& p : params)
        QQ->setParam(p.name, p.value.toVariant());
    QQ->open();
    return *QQ;
}

bool TDM::TableExists(const QString& tableName) {
    try {
        // The name is trimmed and upper-cased before the lookup.
        const orv::fb::Value n = m_db.scalar(DmStatements::instance().text(QStringLiteral("tableExists")),
                                             {{QStringLiteral("NAME"), tableName.trimmed().toUpper()}});
        // Only a non-null count above zero means the table exists. Any error, caught below, also
        // reads as absent.
        return !n.isNull() && n.toVariant().toLongLong() > 0;
    } catch (...) {
        return false;
    }
}

QString TDM::NextCardPaymentNumber(orv::fb::Transaction& tx, CardPaymentKind kind, const QDate& date) {
    // Passes the module's attachment to the shared routine, in the caller's transaction.
    return orv::dm::NextCardPaymentNumber(m_db, tx, kind, date);
}

CardPayment TDM::InsertCardPayment(orv::fb::Transaction& tx, CardPaymentKind kind, const QString& idGtd,
                                   const QList<orv::Decimal>& amounts) {
    // The payment is dated by the module's today hook.
    return orv::dm::InsertCardPayment(m_db, tx, kind, idGtd, amounts, today());
}

CardPayment TDM::InsertCardPaymentPP(orv::fb::Transaction& tx) {
    QList<orv::Decimal> amounts;
    // The nine rouble amounts of the current qPayRub row, in a fixed order; the currency variant
    // below has eight and no KTS.
    for (const char* f : {"R_TAMPROC", "R_IMPPOSHL", "R_AKCIZ", "R_NDS", "R_SPECPOSHL", "R_DOP3", "R_PENI",
                          "R_DOPLATA", "R_KTS"})
        amounts << qPayRub->fieldByName(QString::fromLatin1(f)).asDecimal();
    return InsertCardPayment(tx, CardPaymentKind::PP,
                             qPayRub->fieldByName(QStringLiteral("ID_GTD")).asString(), amounts);
}

CardPayment TDM::InsertCardPaymentZP(orv::fb::Transaction& tx) {
    QList<orv::Decimal> amounts;
    for (const char* f :
         {"V_TAMPROC", "V_IMPPOSHL", "V_AKCIZ", "V_NDS", "V_SPECPOSHL", "V_DOP3", "V_PENI", "V_DOPLATA"})
        amounts << qPayVal->fieldByName(QString::fromLatin1(f)).asDecimal();
    return InsertCardPayment(tx, CardPaymentKind::ZP,
                             qPayVal->fieldByName(QStringLiteral("ID_GTD")).asString(), amounts);
}

bool TDM::IsCardPaymentPP() const {
    // With no current payment row, the answer is false.
    if (!qPayRub->isActive() || qPayRub->isEmpty()) return false;
    // A card payment is recognised by the first three characters of its order number.
    return qPayRub->fieldByName(QStringLiteral("PP_NUMBER")).asString().left(3) == kCardPaymentPrefix;
}

QString TDM::MapDocumentCode(const QString& code) const {
    return orv::dm::MapDocumentCode(code);
}

QString TDM::DefaultDogG44Num() const {
    // When the hook is unset, the result is the older classifier's code, "2017".
    return orv::dm::DefaultDogG44Num(m_hooks.g44HasGrDoc && m_hooks.g44HasGrDoc());
}

QColor TDM::balanceLabelColor(const QColor& windowText) const {
    // With no balance row, the label keeps the window-text colour; otherwise it turns red for a
    // debt beyond half a kopeck.
    if (!qOrganizVB->isActive() || qOrganizVB->isEmpty()) return windowText;
    return BalanceLabelColor(qOrganizVB->fieldByName(QStringLiteral("VIRT_SUMMA")).asDecimal(), windowText);
}

// ---------------------------------------------------------------- start-up

TDM* createDataModule(orv::app::AppDatabase& database, orv::SettingsIni& settings,
                      orv::app::StartupProgress& progress, TDM::Context hooks) {
    // The connection is opened only if start-up has not opened it already.
    if (!database.isConnected()) database.connect();
    // By default a splash repaint processes pending events, so the splash redraws during long
    // steps.
    if (!hooks.repaintSplash) hooks.repaintSplash = [] { QCoreApplication::processEvents(); };
    // The module is parented to the application object, so it lives until the application ends.
    auto* module = new TDM(database.attachment(), settings, std::move(hooks), QCoreApplication::instance());
    module->DMCreate(progress);
    return module;
}

} // namespace orv::dm
