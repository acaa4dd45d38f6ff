/*
 * Runs the main window's finds over the data module. A jump find asks for a value, kept in m_last
 * as the next prompt's default. It runs one statement through OpenSQL and moves the organisation,
 * contract and card lists to its first row through the cascade. A list find runs a statement,
 * labels, formats and hides fields as its Look says, and shows the rows in a TfSearch window. The
 * Look picks where a double-click jumps. Prompts and warnings go through SearchDialogs, a given
 * one or an own widget implementation.
 */
#include "shell/search/SearchCommands.h"

#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "shell/search/SearchDialogs.h"
#include "shell/search/SearchPeriod.h"
#include "shell/search/TfSearch.h"

namespace orv::search {

using orv::data::Field;
using orv::data::Query;

namespace {

// ---- the statements of the finds ----

const QString kByInn = QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ O WHERE O.INN=:INN");
// When several contracts share the number, the first row the server returns counts.
const QString kByNumDog = QStringLiteral("SELECT D.ID_DOG, O.ID_ORGANIZ FROM ORGANIZ O, DOGOVOR D WHERE "
                                         "D.ID_ORGANIZ=O.ID_ORGANIZ AND D.NUM_DOG=:NUM_DOG");
const QString kByNumUchCard = QStringLiteral(
    "SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, U.ARCHIVED FROM ORGANIZ O, DOGOVOR D, UCHCARD U "
    "WHERE D.ID_ORGANIZ=O.ID_ORGANIZ AND D.ID_DOG=U.ID_DOG AND U.ID_UCHCARD=:ID_UCHCARD");
// Same columns as kByNumUchCard, so jumpToCard serves both; the card is found through the
// declaration's ID_UCHCARD.
const QString kUchCardByGtd = QStringLiteral(
    "SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, U.ARCHIVED FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G "
    "WHERE G.ID_UCHCARD=U.ID_UCHCARD AND D.ID_ORGANIZ=O.ID_ORGANIZ AND D.ID_DOG=U.ID_DOG AND "
    "G.ID_GTD=:ID_GTD");
// Matched with LIKE; mnGTDFindGTDClick wraps the text in "%", so "123" becomes "%123%".
const QString kGtdLike = QStringLiteral("SELECT G.ID_GTD, U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, U.ARCHIVED "
                                        "FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G "
                                        "WHERE G.ID_UCHCARD=U.ID_UCHCARD AND D.ID_ORGANIZ=O.ID_ORGANIZ AND "
                                        "D.ID_DOG=U.ID_DOG AND G.ID_GTD LIKE :ID_GTD");

// Only cards with ARCHIVED=0 are listed; STARTING WITH is a prefix match, and the surname is
// uppercased before the query.
const QString kBySurname = QStringLiteral("SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, U.SURNAME, "
                                          "O.NAME_ORGANIZ FROM ORGANIZ O, DOGOVOR D, UCHCARD U "
                                          "WHERE U.ARCHIVED=0 AND D.ID_ORGANIZ=O.ID_ORGANIZ AND "
                                          "D.ID_DOG=U.ID_DOG AND U.SURNAME STARTING WITH :SURNAME");
// Lists every card, archived or not, that no GTD row points to.
const QString kWithoutGtd = QStringLiteral(
    "SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, U.UCHCARD_OUT, U.UCHCARD_DATE "
    "FROM UCHCARD U, DOGOVOR D, ORGANIZ O "
    "WHERE NOT EXISTS(SELECT ID_GTD FROM GTD G WHERE G.ID_UCHCARD=U.ID_UCHCARD) AND "
    "D.ID_ORGANIZ=O.ID_ORGANIZ "
    "AND D.ID_DOG=U.ID_DOG");
const QString kGtdWithoutBF = QStringLiteral("SELECT * FROM GET_GTD_WITHOUT_BF");
const QString kGtdOut = QStringLiteral(
    "SELECT G.ID_GTD, G.GTD_OUT, U.SURNAME, U.ID_UCHCARD, D.ID_DOG, O.NAME_ORGANIZ, O.ID_ORGANIZ "
    "FROM GTD G, UCHCARD U, DOGOVOR D, ORGANIZ O WHERE G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG "
    "AND D.ID_ORGANIZ=O.ID_ORGANIZ AND G.GTD_OUT BETWEEN :BEGDATE AND :ENDDATE ORDER BY G.ID_GTD");
const QString kGtdCurClient = QStringLiteral(
    "SELECT G.ID_GTD, U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ FROM GTD G, UCHCARD U, DOGOVOR D, V_ORGANIZ O "
    "WHERE G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ AND O.ID_ORGANIZ = "
    ":ID_ORGANIZ");
// The date parameters come from period(), so a bound left empty reaches the procedure as whatever
// lowerBound or upperBound makes of it.
const QString kCheckGtd = QStringLiteral("SELECT * FROM CHECK_GTD (:BEGDATE, :ENDDATE)");
// The columns keep the names COLUMN1 to COLUMN4 that the results window reads. The contracts
// with declarations not yet invoiced are those GET_GTD_WITHOUT_BF lists, read here straight from
// the tables: the procedure also sums each declaration's payments, which this list never shows,
// and a contract is taken once, at its first such declaration, not once per declaration.
const QString kCandidates = QStringLiteral(
    "SELECT O.NAME_ORGANIZ AS COLUMN1, O.ID_ORGANIZ AS COLUMN2, D.ID_DOG AS COLUMN3, D.NUM_DOG AS COLUMN4 "
    "FROM DOGOVOR D, ORGANIZ O WHERE (O.ID_ORGANIZ=D.ID_ORGANIZ) AND EXISTS (SELECT 1 FROM UCHCARD U, GTD G "
    "WHERE (U.ID_DOG=D.ID_DOG) AND (G.ID_UCHCARD=U.ID_UCHCARD) AND (G.ID_STAT IS NULL)) "
    "UNION SELECT O.NAME_ORGANIZ, O.ID_ORGANIZ, D.ID_DOG, D.NUM_DOG FROM COMISSION C, UCHCARD U, DOGOVOR D, "
    "ORGANIZ O "
    "WHERE (C.ID_STAT IS NULL) AND (C.SUM_VAL>0) AND (C.ID_UCHCARD=U.ID_UCHCARD) AND (D.ID_DOG=U.ID_DOG) "
    "AND (O.ID_ORGANIZ=D.ID_ORGANIZ) "
    "UNION SELECT O.NAME_ORGANIZ, O.ID_ORGANIZ, D.ID_DOG, D.NUM_DOG FROM OKAZALA_USLUGU OU, UCHCARD_USL UU, "
    "UCHCARD U, "
    "DOGOVOR D, ORGANIZ O WHERE (OU.ID_STAT IS NULL) AND (OU.NUM_BF_STORG=UU.NUM_BF_STORG) "
    "AND (OU.DATE_BF_STORG=UU.DATE_BF_STORG) AND (OU.ID_STOR_ORGANIZ=UU.ID_STOR_ORGANIZ) AND "
    "(UU.ID_UCHCARD=U.ID_UCHCARD) "
    "AND (D.ID_DOG=U.ID_DOG) AND (O.ID_ORGANIZ=D.ID_ORGANIZ) ORDER BY 1,4 ");
// Kept in the statement's own words: the results window cuts it at SELECT, FROM, WHERE and
// ORDER to add its declarant filters.
const QString kAllGtd = QStringLiteral(
    "SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, "
    "G.DECL_FIO "
    "FROM GTD G, UCHCARD U, DOGOVOR D, ORGANIZ O WHERE (G.GTD_DATE BETWEEN :BEGST AND :ENDST) "
    "AND G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ ORDER BY G.ID_GTD");

const QString kNoInn = QStringLiteral("ИНН не найден!");
const QString kNoDogovor = QStringLiteral("Договор не найден!");
const QString kNoUchCard = QStringLiteral("Учетная карточка не найдена или убрана в архив");
const QString kNoGtd = QStringLiteral("ГТД не найдена или учетная карточка убрана в архив");

// The first row's value; nothing when the result is empty or the value null.
QVariant first(const Query& q, const QString& field) {
    // Reads row 0, not the current row, so the result does not depend on where the query's cursor
    // is.
    if (!q.isActive() || q.isEmpty()) return QVariant();
    const QVariant v = q.record(0).value(field);
    return v.isNull() ? QVariant() : v;
}

bool archived(const Query& q) {
    const QVariant v = first(q, QStringLiteral("ARCHIVED"));
    // A null ARCHIVED counts as not archived, and any non-zero value counts as archived.
    return !v.isNull() && v.toInt() != 0;
}

orv::fb::Params toParams(const QList<std::pair<QString, QVariant>>& params) {
    orv::fb::Params out;
    for (const auto& [name, value] : params)
        out << orv::fb::Param{name, orv::fb::Value::fromVariant(value)};
    return out;
}

} // namespace

// How a list is shown: labels and display formats by field name, fields to hide, and the
// double-click jump. A field missing from the result is skipped.
struct SearchCommands::Look {
    QList<std::pair<QString, QString>> labels; // field, label
    QStringList hidden;
    TfSearch::Jump jump = TfSearch::Jump::None;
    QList<std::pair<QString, QString>> formats; // field, display format
};

// With no dialogs given, a WidgetSearchDialogs over the owner is made and owned here.
SearchCommands::SearchCommands(orv::dm::TDM& dm, orv::SettingsIni& settings, QWidget* owner,
                               SearchDialogs* dialogs)
    : m_dm(dm), m_settings(settings), m_owner(owner), m_dialogs(dialogs) {
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<WidgetSearchDialogs>(owner);
        m_dialogs = m_ownDialogs.get();
    }
}

SearchCommands::~SearchCommands() = default;

// `remembered` is both the prompt's starting text and, only on OK, its new value; a cancel leaves
// it unchanged and returns false.
bool SearchCommands::ask(const QString& caption, const QString& prompt, QString& remembered) {
    const std::optional<QString> text = m_dialogs->InputQuery(caption, prompt, remembered);
    if (!text) return false;
    remembered = *text;
    return true;
}

// The raw texts are handed back when asked for, so that the declaration filter can parse them
// itself.
void SearchCommands::period(QVariant& start, QVariant& end, QString* startText, QString* endText) {
    QString b, e;
    m_dialogs->choosePeriod(b, e);
    // A bound left empty is no bound.
    start = lowerBound(parseShortDate(b));
    end = upperBound(parseShortDate(e));
    if (startText) *startText = b;
    if (endText) *endText = e;
}

void SearchCommands::show(TfSearch& window) {
    m_dialogs->showResults(window);
}

void SearchCommands::showList(const QString& sql, const QList<std::pair<QString, QVariant>>& params,
                              const Look& look, const std::function<void(TfSearch&)>& setup) {
    // The fields' columns are reset before the Look is applied, so a label or hidden flag from an
    // earlier list does not carry over to the same query.
    Query& q = m_dm.OpenSQL(sql, toParams(params));
    TfSearch::ResetColumns(q);
    for (const auto& [field, label] : look.labels)
        if (Field* f = q.findField(field)) f->setDisplayLabel(label);
    for (const auto& [field, format] : look.formats)
        if (Field* f = q.findField(field)) f->setDisplayFormat(format);
    for (const QString& field : look.hidden)
        if (Field* f = q.findField(field)) f->setVisible(false);
    // The window is a local unique_ptr and is destroyed when showList returns, after showResults.
    auto window = std::make_unique<TfSearch>(m_dm, m_settings, m_owner);
    window->setDoubleClick(look.jump);
    if (setup) setup(*window);
    show(*window);
}

// ---------------------------------------------------------------- jumps

void SearchCommands::mnOrganizFindClick() {
    if (!ask(QStringLiteral("Запрос по ИНН"), QStringLiteral("Введите ИНН"), m_last.inn)) return;
    // An unknown INN, or a null ID_ORGANIZ, gives the same "not found" warning.
    const Query& q = m_dm.OpenSQL(kByInn, {{QStringLiteral("INN"), m_last.inn}});
    const QVariant org = first(q, QStringLiteral("ID_ORGANIZ"));
    if (org.isNull()) {
        m_dialogs->warning(kNoInn);
        return;
    }
    // No contract given: the contract and card lists are read again for the organisation.
    m_dm.cascade().Jump(org, QVariant());
}

void SearchCommands::mnDogovorFindNumClick() {
    if (!ask(QStringLiteral("Запрос по номеру договора"), QStringLiteral("Введите номер договора"),
             m_last.numDog))
        return;
    const Query& q = m_dm.OpenSQL(kByNumDog, {{QStringLiteral("NUM_DOG"), m_last.numDog}});
    // Only emptiness is checked here; a null contract or organisation id from the first row is
    // passed to Jump as it is.
    if (q.isEmpty()) {
        m_dialogs->warning(kNoDogovor);
        return;
    }
    m_dm.cascade().Jump(first(q, QStringLiteral("ID_ORGANIZ")), first(q, QStringLiteral("ID_DOG")));
}

// A missing card and an archived card give the same warning, so an archived card is never jumped
// to.
void SearchCommands::jumpToCard(const QString& sql, const QString& param, const QString& value) {
    const Query& q = m_dm.OpenSQL(sql, {{param, value}});
    const QVariant card = first(q, QStringLiteral("ID_UCHCARD"));
    if (card.isNull() || archived(q)) {
        m_dialogs->warning(kNoUchCard);
        return;
    }
    // Moves the cascade down to the card: organisation, then contract, then card.
    m_dm.cascade().Jump(first(q, QStringLiteral("ID_ORGANIZ")), first(q, QStringLiteral("ID_DOG")), card);
}

void SearchCommands::mnUchCardFindNumUCClick() {
    if (!ask(QStringLiteral("Запрос по номеру учетной карточки"),
             QStringLiteral("Введите номер учетной карточки"), m_last.numUchCard))
        return;
    jumpToCard(kByNumUchCard, QStringLiteral("ID_UCHCARD"), m_last.numUchCard);
}

void SearchCommands::mnUchCardFindNumGTDClick() {
    if (!ask(QStringLiteral("Запрос по номеру ГТД"), QStringLiteral("Введите номер ГТД"), m_last.uchCardGtd))
        return;
    jumpToCard(kUchCardByGtd, QStringLiteral("ID_GTD"), m_last.uchCardGtd);
}

void SearchCommands::mnGTDFindGTDClick() {
    if (!ask(QStringLiteral("Запрос по номеру ГТД"), QStringLiteral("Введите номер ГТД"), m_last.gtd)) return;
    // Any declaration whose number contains the text; the first row the server returns counts.
    const Query& q = m_dm.OpenSQL(
        kGtdLike, {{QStringLiteral("ID_GTD"), QStringLiteral("%") + m_last.gtd + QStringLiteral("%")}});
    const QVariant gtd = first(q, QStringLiteral("ID_GTD"));
    if (gtd.isNull() || archived(q)) {
        m_dialogs->warning(kNoGtd);
        return;
    }
    m_dm.cascade().Jump(first(q, QStringLiteral("ID_ORGANIZ")), first(q, QStringLiteral("ID_DOG")),
                        first(q, QStringLiteral("ID_UCHCARD")));
    // After the cascade has opened the card's declarations, the declaration list is moved to the
    // row found, when that list is open.
    if (m_dm.qGetGTD->isActive()) m_dm.qGetGTD->locate(QStringLiteral("ID_GTD"), gtd);
}

// ---------------------------------------------------------------- lists

void SearchCommands::mnUchCardFindSurnameClick() {
    if (!ask(QStringLiteral("Запрос по фамилии ответственного"),
             QStringLiteral("Введите фамилию ответственного"), m_last.surname))
        return;
    // Uppercased in m_last too, so the next prompt shows the uppercased text.
    m_last.surname = m_last.surname.toUpper();
    Look look;
    look.labels = {{QStringLiteral("ID_UCHCARD"), QStringLiteral("№ УК")},
                   {QStringLiteral("SURNAME"), QStringLiteral("Ответственный")},
                   {QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Название организации")}};
    look.hidden = {QStringLiteral("ID_DOG"), QStringLiteral("ID_ORGANIZ")};
    look.jump = TfSearch::Jump::UchCard;
    showList(kBySurname, {{QStringLiteral("SURNAME"), m_last.surname}}, look);
}

void SearchCommands::mnUchCardFindWithoutGTDClick() {
    Look look;
    look.labels = {{QStringLiteral("ID_UCHCARD"), QStringLiteral("№ УК")},
                   {QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Организация")},
                   {QStringLiteral("UCHCARD_OUT"), QStringLiteral("Дата выпуска")},
                   {QStringLiteral("UCHCARD_DATE"), QStringLiteral("Дата УК")}};
    look.hidden = {QStringLiteral("ID_DOG"), QStringLiteral("ID_ORGANIZ")};
    look.jump = TfSearch::Jump::UchCard;
    // The setup hook runs before the window is shown, so the window opens in its
    // cards-without-declaration mode.
    showList(kWithoutGtd, {}, look, [](TfSearch& w) { w.ShowCardsWithoutGTD(); });
}

void SearchCommands::mnUchCardFindCodesClick() {
    // Without a chooser set by the program, the find only warns.
    if (!m_codeChooser) {
        m_dialogs->warning(QStringLiteral("Окно «Выбор кодов» пока недоступно."));
        return;
    }
    // A null dataset means the chooser was cancelled, and no window opens.
    orv::data::Dataset* found = m_codeChooser(m_owner);
    if (!found) return;
    auto window = std::make_unique<TfSearch>(m_dm, m_settings, m_owner);
    window->setDataset(found);
    window->setDoubleClick(TfSearch::Jump::UchCard);
    show(*window);
}

void SearchCommands::mnGTDFindGTDBFClick() {
    Look look;
    look.labels = {{QStringLiteral("ID_GTD"), QStringLiteral("№ ГТД")},
                   {QStringLiteral("GTD_DATE"), QStringLiteral("Дата")},
                   {QStringLiteral("GTD_TYPE"), QStringLiteral("Тип ГТД")},
                   {QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Организация")},
                   {QStringLiteral("SUM_GTD_BR"), QStringLiteral("Брокер (руб.)")}};
    // Two decimals, e.g. a sum of 1234.5 is shown as 1234.50.
    look.formats = {{QStringLiteral("SUM_GTD_BR"), QStringLiteral("0.00")}};
    look.hidden = {QStringLiteral("ID_ORGANIZ"), QStringLiteral("ID_DOG"), QStringLiteral("ID_UCHCARD")};
    look.jump = TfSearch::Jump::GTD;
    showList(kGtdWithoutBF, {}, look);
}

void SearchCommands::mnGTDFindGTDOutClick() {
    QVariant start, end;
    period(start, end);
    Look look;
    look.labels = {{QStringLiteral("ID_GTD"), QStringLiteral("№ ГТД")},
                   {QStringLiteral("GTD_OUT"), QStringLiteral("Дата выпуска")},
                   {QStringLiteral("ID_UCHCARD"), QStringLiteral("№ УК")},
                   {QStringLiteral("SURNAME"), QStringLiteral("Ответственный")},
                   {QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Организация")}};
    look.hidden = {QStringLiteral("ID_ORGANIZ"), QStringLiteral("ID_DOG")};
    look.jump = TfSearch::Jump::GTD;
    showList(kGtdOut, {{QStringLiteral("BEGDATE"), start}, {QStringLiteral("ENDDATE"), end}}, look);
}

void SearchCommands::mnGTDFindCurClientClick() {
    // No current organisation: nothing to list.
    QVariant org;
    const Query* orgs = m_dm.qOrganiz;
    // recNo() >= 0 requires a current row; otherwise `org` stays null and is passed to the query
    // as a null parameter.
    if (orgs && orgs->isActive() && orgs->recNo() >= 0)
        org = orgs->currentRecord().value(QStringLiteral("ID_ORGANIZ"));
    Look look;
    look.labels = {{QStringLiteral("ID_GTD"), QStringLiteral("№ ГТД")}};
    look.hidden = {QStringLiteral("ID_ORGANIZ"), QStringLiteral("ID_DOG"), QStringLiteral("ID_UCHCARD")};
    look.jump = TfSearch::Jump::GTD;
    showList(kGtdCurClient, {{QStringLiteral("ID_ORGANIZ"), org}}, look);
}

void SearchCommands::mnGTDFindWithoutTovClick() {
    QVariant start, end;
    period(start, end);
    Look look;
    look.labels = {{QStringLiteral("ID_GTD"), QStringLiteral("№ ГТД")},
                   {QStringLiteral("GTD_DATE"), QStringLiteral("Дата")},
                   {QStringLiteral("GTD_TYPE"), QStringLiteral("Тип ГТД")},
                   {QStringLiteral("ERROR_MESSAGE"), QStringLiteral("Описание ошибки")}};
    look.hidden = {QStringLiteral("ID_ORGANIZ"), QStringLiteral("ID_DOG"), QStringLiteral("ID_UCHCARD")};
    look.jump = TfSearch::Jump::GTD;
    showList(kCheckGtd, {{QStringLiteral("BEGDATE"), start}, {QStringLiteral("ENDDATE"), end}}, look);
}

void SearchCommands::mnVirtBillFindCandidatClick() {
    Look look;
    look.labels = {{QStringLiteral("COLUMN1"), QStringLiteral("Организация")},
                   {QStringLiteral("COLUMN4"), QStringLiteral("№ договора")}};
    // The organisation and contract ids stay in the rows, hidden, for the contract jump.
    look.hidden = {QStringLiteral("COLUMN2"), QStringLiteral("COLUMN3")};
    look.jump = TfSearch::Jump::Dogovor;
    // UNION drops duplicate rows, so a contract met in more than one of the three branches appears
    // once; ORDER BY 1,4 sorts by organisation name, then contract number.
    showList(kCandidates, {}, look);
}

void SearchCommands::mnGTDFindAllClick() {
    QVariant start, end;
    QString startText, endText;
    period(start, end, &startText, &endText);
    Look look;
    look.labels = {{QStringLiteral("ID_GTD"), QStringLiteral("№ ГТД")},
                   {QStringLiteral("GTD_DATE"), QStringLiteral("Дата")},
                   {QStringLiteral("GTD_TYPE"), QStringLiteral("Тип ГТД")},
                   {QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Наименование организации")},
                   {QStringLiteral("DECL_FIO"), QStringLiteral("Декларант")}};
    look.hidden = {QStringLiteral("ID_ORGANIZ"), QStringLiteral("ID_DOG"), QStringLiteral("ID_UCHCARD")};
    look.jump = TfSearch::Jump::GTD;
    // QQ is closed afterwards, also when an error passes.
    struct CloseQQ {
        Query* q;
        ~CloseQQ() { q->close(); }
    } closeQQ{m_dm.QQ};
    showList(kAllGtd, {{QStringLiteral("BEGST"), start}, {QStringLiteral("ENDST"), end}}, look,
             [startText, endText](TfSearch& w) {
                 // The filter gets the typed texts parsed again, not the bounds built from them
                 // for the query.
                 w.ShowDeclFilter(parseShortDate(startText), parseShortDate(endText));
             });
}

} // namespace orv::search
