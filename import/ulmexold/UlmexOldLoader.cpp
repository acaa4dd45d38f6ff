#include "import/ulmexold/UlmexOldLoader.h"

#include "app/dm/TDM.h"
#include "app/helpers/NumberParsing.h"
#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/DmLinks.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/LoadRoutines.h"
#include "app/dm/LoadSession.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "platform/data/Field.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <QLocale>

namespace orv::ulmexold {

using orv::load::LoadSession;
using orv::load::RaiseLoadError;
using orv::load::SetPhase;
using orv::load::ClearPhase;

namespace {

bool sameDeclaration(const OutsideRow& row, const OutsideRow& head) {
    return row.text(S("G071")) == head.text(S("G071")) && row.text(S("G073")) == head.text(S("G073")) &&
           row.date(S("G072")).value_or(QDate()) == head.date(S("G072")).value_or(QDate());
}

// The rows of `table` belonging to the declaration of `head`, in file order.
QList<OutsideRow> rowsOf(const OutsideTable& table, const OutsideRow& head) {
    QList<OutsideRow> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        if (sameDeclaration(table.row(r), head)) rows.append(table.row(r));
    return rows;
}

// A code field read as a whole number; nullopt when it is not one.
std::optional<int> wholeNumber(const OutsideRow& row, const QString& field) {
    bool ok = false;
    const int v = row.text(field).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QVariant amountOf(const OutsideRow& row, const QString& field) {
    const auto d = row.decimal(field);
    return d ? orv::data::toVariant(*d) : QVariant();
}

QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// A sum of a row being made: a column of its amounts (a column not in the row is null); a sum
// without a row stands for a missing field.
struct PaySum {
    orv::load::AmountRow* row = nullptr;
    const char* column = nullptr;
};

// SetPay into such sums.
void addPay(const orv::load::CrossRateFunction& rate, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, const PaySum& currencySum, const PaySum& roubleSum, const QDate& date) {
    const auto sumOf = [](const PaySum& s) -> std::optional<orv::Decimal> {
        if (!s.row) return std::nullopt;
        const auto it = s.row->constFind(QString::fromLatin1(s.column));
        return it == s.row->constEnd() ? std::nullopt : std::optional<orv::Decimal>(*it);
    };
    std::optional<orv::Decimal> currencyValue = sumOf(currencySum), roubleValue = sumOf(roubleSum);
    orv::load::SetPay(rate, currency, sourceCurrency, amount, currencySum.row ? &currencyValue : nullptr,
                      roubleSum.row ? &roubleValue : nullptr, date);
    if (currencyValue) currencySum.row->insert(QString::fromLatin1(currencySum.column), *currencyValue);
    if (roubleValue) roubleSum.row->insert(QString::fromLatin1(roubleSum.column), *roubleValue);
}

} // namespace

struct UlmexOldLoader::Declaration {
    OutsideRow head;
    QString number;
    QDate date;
    QString direction;   // G011
    QString type;        // G012
    bool isImport() const { return direction == S("ИМ"); }
};

ContractText ParseContractText(const QString& text) {
    const QString blanks = QStringLiteral(" ");
    ContractText result{orv::load::ExtractWord(1, text, blanks), QDate()};
    const QString word2 = orv::load::ExtractWord(2, text, blanks);
    QString word3 = orv::load::ExtractWord(3, text, blanks);
    if (word2.toUpper() != S("ОТ") || word3.isEmpty()) return result;
    // The date is written with points; a two-digit year belongs to 19xx from 90 on.
    if (word3.size() >= 3 && word3.at(word3.size() - 3) == QLatin1Char('.')) {
        const QString yy = word3.right(2);
        word3 = word3.left(word3.size() - 2) + (yy.at(0) < QLatin1Char('9') ? S("20") : S("19")) + yy;
    }
    result.date = QDate::fromString(word3, QStringLiteral("dd.MM.yyyy"));
    if (!result.date.isValid()) result.date = QDate::fromString(word3, QStringLiteral("d.M.yyyy"));
    return result;
}

UlmexDeclarationNotFound::UlmexDeclarationNotFound() : orv::load::LoadError(S("ГТД не найдена в базе УЛМЕКС")) {}

UlmexOldLoader::UlmexOldLoader(UlmexOldContext env) : m_env(std::move(env)) {}

// ---- the single load ----

void UlmexOldLoader::LoadUlmexOldSingle(const QString& number, const QDate& date, const orv::load::WriteOffChoice& choice) {
    ClearPhase();
    auto& tables = *m_env.tables;
    struct Finally {
        UlmexOldLoader* self;
        bool tablesOpen = false;
        ~Finally() {
            if (tablesOpen) self->m_env.tables->CloseUlmexOldTables();
            if (auto* errors = orv::load::Errors(); errors && self->m_env.protocol) {
                try {
                    self->m_env.protocol->showProtocol(*errors);
                } catch (...) {
                }
            }
            orv::load::FreeLoadErrorTable();
        }
    } finally{this};
    orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] { tables.OpenDbUlmex(); });
    orv::load::CreateLoadErrorTable();
    orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] { tables.OpenUlmexOldTables(); });
    finally.tablesOpen = true;

    const QString g071 = orv::load::ExtractWord(1, number, S("/"));
    const QString g073 = orv::load::ExtractWord(3, number, S("/"));
    const OutsideTable& heads = tables.tDeclA.table();
    int found = -1;
    for (int r = 0; r < heads.rowCount() && found < 0; ++r) {
        const OutsideRow row = heads.row(r);
        if (row.text(S("G071")) == g071 && row.text(S("G073")) == g073 && row.date(S("G072")).value_or(QDate()) == date)
            found = r;
    }
    if (found < 0) throw UlmexDeclarationNotFound();

    const OutsideRow head = heads.row(found);
    const Declaration decl{head, number, date, head.text(S("G011")), head.text(S("G012"))};
    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(*m_env.dm);
    session->StartLoadTransaction();
    try {
        loadBody(*session, decl, true, choice);
        session->CommitLoadTransaction();
    } catch (...) {
        try {
            session->RollbackLoadTransaction();
        } catch (...) {
        }
        reopenLists(number);
        ClearPhase();
        throw;
    }
    reopenLists(number);
    ClearPhase();
}

void UlmexOldLoader::reopenLists(const QString& number) {
    auto& dm = *m_env.dm;
    auto currentValues = [](orv::data::Dataset* q, const QStringList& fields) {
        QVariantList values;
        for (const QString& f : fields) values << q->fieldByName(f).value();
        return values;
    };
    try {
        if (dm.qGetGTD && dm.qGetGTD->isActive()) orv::dm::TDM::ReopenAndLocate(*dm.qGetGTD, S("ID_GTD"), number);
        if (dm.qGTD && dm.qGTD->isActive()) orv::dm::TDM::ReopenAndLocate(*dm.qGTD, S("ID_GTD"), number);
        if (dm.qPP && dm.qPP->isActive() && !dm.qPP->isEmpty())
            orv::dm::TDM::ReopenAndLocate(*dm.qPP, S("PP_NUMBER;PP_DATE"),
                                          currentValues(dm.qPP, {S("PP_NUMBER"), S("PP_DATE")}));
        if (dm.qZP && dm.qZP->isActive() && !dm.qZP->isEmpty())
            orv::dm::TDM::ReopenAndLocate(*dm.qZP, S("ZP_NUMBER;ZP_DATE"),
                                          currentValues(dm.qZP, {S("ZP_NUMBER"), S("ZP_DATE")}));
        for (orv::data::Query* q : {dm.qGTDBlanksSost, dm.qGTDBlanksCand, dm.qGTDBlanksCandAll})
            if (q && q->isActive()) orv::dm::TDM::ReopenQuery(*q);
    } catch (...) {
        // The lists are read again at the user's next move; the load's own outcome stands.
    }
}

// ---- the body of a declaration ----

void UlmexOldLoader::loadBody(LoadSession& session, const Declaration& decl, bool single,
                              const orv::load::WriteOffChoice& choice) {
    ClearPhase();
    const OutsideRow& head = decl.head;
    orv::load::DeclarationStore writer(session);

    // The sums of the ULMEX folder replace those the declaration carries.
    SetPhase(S("Фаза: загрузка суммарных платежей по ГТД."));
    writer.writeControlSums(decl.number, {head.decimalOrZero(S("GB_RUB")), head.decimalOrZero(S("G474_RUB"))},
                            orv::load::StoredSums::Replace);

    // In a batch, or when the client pays, both rows are the client's; otherwise the broker's,
    // from the chosen payment order and transfer application.
    SetPhase(S("Фаза: создание платежей по ГТД."));
    orv::load::BoxBPayments pays;
    if (single && !choice.PaidByClient) {
        pays.whoPaid = 0;
        pays.pp = {choice.PPNumber, QDate::fromString(choice.PPDate, S("dd.MM.yyyy"))};
        pays.zp = {choice.ZPNumber, QDate::fromString(choice.ZPDate, S("dd.MM.yyyy"))};
    }
    boxB(session, decl, pays);
    writer.writePayments(decl.number, pays);

    SetPhase(S("Фаза: загрузка товаров."));
    const QList<OutsideRow> goodsRows = rowsOf(m_env.tables->tDobListA.table(), head);
    if (goodsRows.isEmpty()) RaiseLoadError(40, decl.number, 0);
    for (const OutsideRow& row : goodsRows) goods(session, decl, row);
    ClearPhase();
}

void UlmexOldLoader::boxB(LoadSession& session, const Declaration& decl, orv::load::BoxBPayments& pays) {
    SetPhase(S("Фаза: загрузка графы В."));
    const orv::load::CrossRateFunction rate = orv::load::crossRateOf(session);
    const auto pair = [&](const OutsideRow& row, const char* valField, const char* rubField) {
        addPay(rate, row.text(S("GB3")), QString(), amountOf(row, S("GB2")), {&pays.currency, valField},
               {&pays.rouble, rubField}, decl.date);
    };
    for (const OutsideRow& row : rowsOf(m_env.tables->tGBA.table(), decl.head)) {
        const qint64 iret = row.integer(S("IRET")).value_or(0);
        if (iret == -1) {
            RaiseLoadError(110, decl.number, 0);
            continue;
        }
        if (iret != 1) {
            RaiseLoadError(111, decl.number, 0);
            continue;
        }
        const std::optional<int> parsed = wholeNumber(row, S("GB1"));
        const int code = parsed.value_or(0);
        const int kind = parsed ? orv::load::GetPaymentClassDbf(code, decl.number, 0, decl.date) : 0;
        switch (kind) {
        case 1:
            if (code == 10 || code == 12)
                addPay(rate, S("643"), S("643"), amountOf(row, S("GB2")), {}, {&pays.rouble, "R_TAMPROC"}, decl.date);
            else
                pair(row, "V_TAMPROC", "R_TAMPROC");
            break;
        case 2:
            if (code == 23) pair(row, "V_DOP3", "R_DOP3");
            else pair(row, "V_IMPPOSHL", "R_IMPPOSHL");
            break;
        case 3: pair(row, "V_AKCIZ", "R_AKCIZ"); break;
        case 4: pair(row, "V_NDS", "R_NDS"); break;
        case 8:
            if (code == 95) {
                pair(row, "V_PENI", "R_PENI");
                break;
            }
            [[fallthrough]];
        default: RaiseLoadError(112, decl.number, 0);
        }
    }
}

void UlmexOldLoader::goods(LoadSession& session, const Declaration& decl, const OutsideRow& row) {
    const int g32 = int(row.integer(S("G32")).value_or(0));
    const QString blank = row.text(S("NBLANK")).trimmed();

    // The first goods of each sheet writes off its blank: goods 1 on the main sheet, goods 2,
    // 5, 8 ... on the continuation sheets.
    SetPhase(S("Фаза: загрузка бланков."));
    if (!blank.isEmpty() && (g32 == 1 || (g32 >= 2 && (g32 - 2) % 3 == 0))) {
        const bool main = g32 == 1;
        try {
            const auto taken = session.exec(S("UPDATE BLANKS SET ID_GTD = :ID_GTD WHERE NUM_BLANK = :NUM_BLANK AND "
                                              "ID_BLANK = :ID_BLANK AND ID_GTD IS NULL AND BAD_BLANK IS NULL"),
                                            {{S("ID_GTD"), decl.number}, {S("NUM_BLANK"), blank}, {S("ID_BLANK"), main ? 0 : 1}});
            if (taken == 0) RaiseLoadError(main ? 900 : 901, decl.number, g32);
        } catch (const EGTDexception&) {
            throw;
        } catch (const std::exception&) {
            RaiseLoadError(main ? 902 : 903, decl.number, g32);
        }
    }

    SetPhase(S("Фаза: загрузка заголовка товара."));
    orv::load::DeclarationGoods item;
    item.number = g32;
    item.name = orv::load::TruncField(row.text(S("G31_1")), 250, 203, decl.number, g32);
    const QString tnved = row.text(S("G33")).trimmed();
    if (tnved.isEmpty()) RaiseLoadError(150, decl.number, g32);
    else item.tnved = tnved;
    item.statCost = row.decimal(S("G46"));
    const QString inland = decl.head.text(S("G26")).trimmed(), border = decl.head.text(S("G25")).trimmed();
    QString transport = S("00");
    if (!inland.isEmpty() && inland != S("00")) transport = inland;
    else if (!border.isEmpty() && border != S("00")) transport = border;
    else RaiseLoadError(151, decl.number, 0);
    item.transport = transport;

    orv::load::AmountRow& pay = item.payments;
    const auto positive = [&pay](const QString& column) {
        return pay.contains(column) && pay.value(column) > orv::Decimal();
    };
    const orv::Decimal one = orv::Decimal::fromInt(1);
    const QList<OutsideRow> box47 = rowsOf(m_env.tables->tG47A.table(), decl.head);

    // First pass: the customs-fee percentages given on the first goods apply to the customs
    // value of every goods.
    SetPhase(S("Фаза: загрузка графы 47."));
    const QString fee = S("T_TAMPROC");
    for (const OutsideRow& r : box47) {
        if (r.integer(S("G32")).value_or(0) != 1) continue;
        if (!QStringList{S("10"), S("11"), S("12"), S("13")}.contains(r.text(S("G471")).trimmed())) continue;
        if (r.text(S("G4731")).trimmed() != S("%")) continue;
        const QString percentText = orv::load::ExtractWord(1, r.text(S("G473")), S(" %"));
        const orv::Decimal percent = orv::StrToFloatLenient(percentText);
        orv::Decimal base;
        if (orv::load::IsWholeValueFeeCode(row.text(S("G33")).trimmed()))
            base = decl.head.decimalOrZero(S("G12")) *
                   orv::load::GetCrossRate(session, decl.head.text(S("G121")), S("643"), decl.date);
        else
            base = orv::load::CustomsValueRub(session, decl.type, decl.date, row.decimalOrZero(S("G45")));
        const orv::Decimal amount = (percent * base).divided(orv::Decimal::fromInt(100), 2);
        pay.insert(fee, pay.value(fee) + amount);
        if (positive(fee)) {
            const QString method = r.text(S("G475")).trimmed();
            if (method == S("УН") || method == S("УР")) pay.insert(S("T_TAMPROC_U"), one);
            if (method == S("УР")) RaiseLoadError(122, decl.number, int(r.integer(S("G32")).value_or(0)));
        }
    }

    // Second pass: the goods' own duties, excises and VAT, in roubles.
    const orv::load::CrossRateFunction rate = orv::load::crossRateOf(session);
    const QString source = (decl.type == S("31") || decl.type == S("32")) ? S("840") : S("643");
    for (const OutsideRow& r : box47) {
        if (r.integer(S("G32")).value_or(0) != g32) continue;
        const std::optional<int> parsed = wholeNumber(r, S("G471"));
        const int code = parsed.value_or(0);
        const int kind = parsed ? orv::load::GetPaymentClassDbf(code, decl.number, g32, decl.date) : 0;
        if (kind == 1) continue;
        const auto [target, flag] = orv::load::GoodsPaymentTargetOf(kind, code);
        if (!target) {
            RaiseLoadError(120, decl.number, g32);
            continue;
        }
        addPay(rate, S("643"), source, amountOf(r, S("G474")), {}, {&pay, target}, decl.date);
        if (flag && positive(QString::fromLatin1(target))) {
            const QString method = r.text(S("G475")).trimmed();
            if (method == S("УН") || method == S("УР")) pay.insert(QString::fromLatin1(flag), one);
            if (method == S("УР")) RaiseLoadError(122, decl.number, g32);
        }
    }

    SetPhase(S("Фаза: загрузка товаров."));
    orv::load::DeclarationStore(session).writeGoods(decl.number, item);
    ClearPhase();
}

// ---- the batch ----

int UlmexOldLoader::organisation(LoadSession& session, const Declaration& decl) {
    SetPhase(S("Фаза: загрузка организации."));
    const OutsideRow& h = decl.head;
    const bool imp = decl.isImport();
    // Which box names the client: box 2 (sender) of an export, box 8 (consignee) of an import,
    // box 9 (the party settling the payments) for the types that name it there. An import of
    // type 75 is looked up and created by box 8 alike, so a second load finds it again.
    enum class Box { Two, Eight, Nine } box;
    if (!imp) box = decl.type == S("73") ? Box::Nine : Box::Two;
    else box = decl.type == S("72") ? Box::Nine : Box::Eight;
    const char* const names[3][4] = {{"G021", "G022", "G023", "G024C"},
                                      {"G081", "G082", "G083", "G084C"},
                                      {"G091", "G092", "G093", "G094C"}};
    const auto f = [&](int i) { return h.text(QString::fromLatin1(names[int(box)][i])).trimmed(); };

    const QVariant inn = textOrNull(f(0));
    if (const auto found = orv::load::DeclarationStore(session).findOrganizationByInn(inn)) return found->id;

    const bool allowed = (imp && !h.text(S("G082")).trimmed().isEmpty()) ||
                         (decl.direction == S("ЭК") && !h.text(S("G022")).trimmed().isEmpty()) ||
                         (((imp && decl.type == S("72")) || (!imp && decl.type == S("73"))) &&
                          !h.text(S("G092")).trimmed().isEmpty());
    if (!allowed || f(1).isEmpty()) RaiseLoadError(10, decl.number, 0);
    const QString name = orv::load::TruncField(f(1), 80, 200, decl.number, 0);
    const QString address = orv::load::TruncField(f(2), 100, 201, decl.number, 0);
    const QString okpo = f(3);
    return orv::load::DeclarationStore(session).insertOrganization(name, address, inn,
                                         okpo.isEmpty() ? std::nullopt : std::optional<QString>(okpo));
}

int UlmexOldLoader::contract(LoadSession& session, const Declaration& decl, int idOrganiz) {
    SetPhase(S("Фаза: загрузка договора."));
    auto& tables = *m_env.tables;
    auto& settings = *m_env.settings;
    const bool byDocument = settings.readBool(orv::cfg::Decl::DogG44);

    if (!byDocument && tables.tDeclCCSA.isOpen()) {
        const OutsideTable& ccs = tables.tDeclCCSA.table();
        for (int r = 0; r < ccs.rowCount(); ++r) {
            const OutsideRow row = ccs.row(r);
            if (row.text(S("ND")).trimmed() != decl.number) continue;
            const QString text = row.text(S("G143_D")).trimmed();
            if (text.isEmpty()) {
                // Box 14 names no contract: said, and the client's contract in force is taken.
                RaiseLoadError(100, decl.number, 0);
                break;
            }
            const ContractText c = ParseContractText(text);
            const QString number = orv::load::TruncField(c.number, 20, 202, decl.number, 0);
            if (const auto found = orv::load::DeclarationStore(session).findContract(idOrganiz, number)) return *found;
            return orv::load::DeclarationStore(session).insertContract(idOrganiz, number, c.date);
        }
    }

    if (byDocument) {
        QString code = settings.readString(orv::cfg::Decl::DogG44Num);
        if (code.isEmpty()) code = m_env.dm->DefaultDogG44Num();
        for (const OutsideRow& row : rowsOf(tables.tG44A.table(), decl.head)) {
            if (row.text(S("G441")).trimmed() != code) continue;
            const QString number = orv::load::TruncField(orv::load::FirstWord(row.text(S("G442"))), 20, 202, decl.number, 0);
            // The client's contract of that number when it exists already (every later
            // declaration of the client names it again).
            if (const auto found = orv::load::DeclarationStore(session).findContract(idOrganiz, number)) return *found;
            return orv::load::DeclarationStore(session).insertContract(idOrganiz, number, QDate());
        }
        RaiseLoadError(20, decl.number, 0);
    }

    const auto inForce = session.query(
        S("SELECT ID_DOG FROM DOGOVOR WHERE ID_ORGANIZ = :ID_Organiz AND STATE = '02' ORDER BY ID_DOG"),
        {{S("ID_Organiz"), idOrganiz}});
    if (inForce.rowCount() > 0) return inForce.value(0, 0).toInt();
    const QString number =
        orv::load::DeclarationStore(session).generateContractNumber(settings.readString(orv::cfg::Settings::License));
    return orv::load::DeclarationStore(session).insertContract(idOrganiz, number, QDate());
}

void UlmexOldLoader::loadHead(LoadSession& session, const Declaration& decl,
                              orv::load::GroupedDeclarationBatch& batch) {
    const int idOrganiz = organisation(session, decl);
    batch.touch(idOrganiz);
    const int idDog = contract(session, decl, idOrganiz);

    SetPhase(S("Фаза: создание учетной карточки."));
    const QString card = orv::load::DeclarationStore(session).addCard(idDog, m_env.today ? m_env.today() : QDate::currentDate());

    SetPhase(S("Фаза: создание заголовка ГТД."));
    // A row without its registration date gives no declaration number to load it under.
    if (!decl.date.isValid()) throw orv::load::LoadError(S("Неправильный формат даты в графе 7"));
    const QString declarant = orv::load::TruncField(decl.head.text(S("G5441")).trimmed(), 30, 204, decl.number, 0);
    // Only the declarant's name is given here; an empty one is stored as null.
    orv::load::Declarant who;
    if (!declarant.isEmpty()) who.name = declarant;
    orv::load::DeclarationStore(session).writeHeader(
        {decl.number, card, decl.date, decl.direction + decl.type, who, QString(), QDate()});

    SetPhase(S("Фаза: загрузка тела ГТД."));
    loadBody(session, decl, false, {});
}

int UlmexOldLoader::LoadUlmexOldBatch() {
    ClearPhase();
    auto& tables = *m_env.tables;
    auto& dm = *m_env.dm;
    try {
        orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] {
            tables.OpenDbUlmex();
            tables.OpenUlmexOldTables();
        });
    } catch (const orv::load::LoadError& e) {
        tables.CloseDbUlmex();
        return orv::load::ReportBatchRefusal(*m_env.protocol, e.message());
    }
    struct Finally {
        UlmexOldLoader* self;
        QList<orv::data::Query*> disabled;
        ~Finally() {
            for (auto* q : disabled) q->enableControls();
            self->m_env.tables->CloseUlmexOldTables();
            self->m_env.tables->CloseDbUlmex();
            try {
                if (self->m_env.dm->qOrganiz && self->m_env.dm->qOrganiz->isActive())
                    orv::dm::TDM::ReopenQuery(*self->m_env.dm->qOrganiz);
            } catch (...) {
            }
        }
    } finally{this, {}};
    for (orv::data::Query* q : {dm.qGetGTD, dm.qPayRub, dm.qPayVal, dm.qGTDTov}) {
        q->disableControls();
        finally.disabled << q;
    }

    const OutsideTable& heads = tables.tDeclA.table();
    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(dm);
    orv::load::LoadBatchUi ui{*m_env.progress, *m_env.questions, *m_env.protocol};
    // Each declaration all-or-nothing; a group of them committed at a time.
    return orv::load::RunGroupedLoadBatch(
        *session, ui, S("Загрузка деклараций"), heads.rowCount(), m_groupLimits,
        [&](orv::load::GroupedDeclarationBatch& batch) {
            for (int r = 0; r < heads.rowCount(); ++r) {
                const OutsideRow head = heads.row(r);
                const QDate date = head.date(S("G072")).value_or(QDate());
                const QString number = orv::load::MakeGTDNumber(head.text(S("G071")), date, head.text(S("G073")));
                const Declaration decl{head, number, date, head.text(S("G011")), head.text(S("G012"))};
                batch.load(number, [&] { loadHead(*session, decl, batch); });
            }
        });
}

} // namespace orv::ulmexold
