#include "import/tpo/TpoLoader.h"

#include "app/dm/TDM.h"
#include "app/helpers/Amounts.h"
#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/DmLinks.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "app/dm/LoadSession.h"
#include "import/tpo/TpoRules.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

namespace orv::tpo {

using orv::load::LoadSession;

namespace {

QString L(const char* latin) { return QString::fromLatin1(latin); }

// A field's text, trimmed; empty when the table has no such field.
QString text(const OutsideRow& row, const OutsideTable& table, const char* name) {
    return table.hasField(L(name)) ? row.text(L(name)).trimmed() : QString();
}

// The rows of `table` whose `keyField` is `key`.
QList<OutsideRow> rowsOf(const OutsideTable& table, const char* keyField, const QString& key) {
    QList<OutsideRow> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        if (SameKey(table.row(r).text(L(keyField)), key)) rows.append(table.row(r));
    return rows;
}

// The duty row of a goods row among the order's duty rows.
std::optional<OutsideRow> dutyRowOf(const QList<OutsideRow>& duties, const OutsideRow& goods) {
    for (const OutsideRow& d : duties)
        if (SameKey(d.text(L("NUM_DTPO")), goods.text(L("NUM_DTPO"))) &&
            SameKey(d.text(L("POS_DTPO")), goods.text(L("POS_DTPO"))))
            return d;
    return std::nullopt;
}

int unitOf(const OutsideRow& row, const char* field) { return int(row.integer(L(field)).value_or(0)); }


// The duties of a declared item with a duty row, in roubles.
struct ItemDuties {
    orv::Decimal duty, excise, vat;
};
ItemDuties dutiesOf(const orv::load::CrossRateFunction& rate, const OutsideRow& duty, const QDate& date) {
    return {ConvertTpoAmount(rate, unitOf(duty, "EDPOSHL"), duty.decimalOrZero(L("SUMPOSHL")), date),
            ConvertTpoAmount(rate, unitOf(duty, "EDAKCIZ"), duty.decimalOrZero(L("SUMAKCIZ")), date),
            ConvertTpoAmount(rate, unitOf(duty, "EDNDS"), duty.decimalOrZero(L("SUMNDS")), date)};
}

QString noDollarRateMessage() {
    return S("Не найден курс доллара на дату ГТД. Статистическая стоимость будет равна \"0\"");
}

} // namespace

QDate TpoOrderDate(const OutsideRow& order) {
    bool okD = false, okM = false, okY = false;
    const int d = order.text(L("DAY_TPO")).trimmed().toInt(&okD);
    const int m = order.text(L("MON_TPO")).trimmed().toInt(&okM);
    const int y = order.text(L("JAR_TPO")).trimmed().toInt(&okY);
    if (!okD || !okM || !okY) return {};
    return QDate(y, m, d);
}

struct TpoLoader::Order {
    const OutsideRow row;
    TpoForm form;
    QString tpoNumber, numberTpo, code, day, month, year, orderType, idPayer, regim;
    orv::Decimal cursUsd;

    Order(const OutsideTable& table, int r, TpoForm f) : row(table.row(r)), form(f) {
        tpoNumber = text(row, table, "TPO_NUMBER");
        numberTpo = text(row, table, "NUMBER_TPO");
        code = text(row, table, "CODE");
        day = text(row, table, "DAY_TPO");
        month = text(row, table, "MON_TPO");
        year = text(row, table, "JAR_TPO");
        orderType = text(row, table, "ORDER_TYPE");
        idPayer = text(row, table, "IDPAYER");
        regim = text(row, table, "REGIM");
        cursUsd = table.hasField(L("CURS_USD")) ? row.decimalOrZero(L("CURS_USD")) : orv::Decimal();
    }
    bool tpoT() const { return form == TpoForm::TpoT; }
    bool privatePerson() const { return orderType.toUpper() == S("Ф"); }
    // The declaration number made of the office code, the date as ddmmyy and the order number.
    QString builtNumber() const {
        return code + S("/") + Padded(day, 2) + Padded(month, 2) + year.mid(2, 2) + S("/") + tpoNumber;
    }
    QDate date() const {
        const QDate d = TpoOrderDate(row);
        if (!d.isValid())
            throw orv::load::LoadError(S("'%1.%2.%3' не является правильной датой").arg(day, month, year));
        return d;
    }
};

TpoLoader::TpoLoader(TpoContext env) : m_env(std::move(env)) {}

QDate TpoLoader::today() const { return m_env.today ? m_env.today() : QDate::currentDate(); }

void TpoLoader::reopenDeclaration(const QString& idGtd) {
    auto& dm = *m_env.dm;
    try {
        for (orv::data::Query* q : {dm.qGetGTD, dm.qGTD})
            if (q && q->isActive()) orv::dm::TDM::ReopenAndLocate(*q, S("ID_GTD"), idGtd);
    } catch (...) {
        // The lists are read again at the user's next move; the load's own outcome stands.
    }
}

void TpoLoader::reopenClientsAndCards() {
    auto& dm = *m_env.dm;
    try {
        for (orv::data::Query* q : {dm.qOrganiz, dm.qUchCard})
            if (q && q->isActive()) orv::dm::TDM::ReopenQuery(*q);
    } catch (...) {
        // As above.
    }
}

// ---- the single load ----

void TpoLoader::LoadTpoSingle(const QString& idGtd, const orv::load::WriteOffChoice& choice) {
    auto& tables = *m_env.tables;
    tables.OpenTpoTables();
    struct Closer {
        TpoTables& t;
        ~Closer() { t.CloseTpoTables(); }
    } closer{tables};

    // The serial part of the declaration number is the order's number.
    const QString number = idGtd.mid(16);
    const OutsideTable& orders = tables.table(TpoForm::Paradox, TpoRole::Orders);
    const QList<OutsideRow> goods = rowsOf(tables.table(TpoForm::Paradox, TpoRole::Goods), "NUM_TPO", number);
    int orderRow = -1;
    for (int r = 0; r < orders.rowCount() && orderRow < 0; ++r)
        if (SameKey(orders.row(r).text(S("TPO_NUMBER")), number)) orderRow = r;
    if (number.trimmed().isEmpty() || goods.isEmpty() || orderRow < 0)
        throw orv::load::LoadError(S("ТПО с номером \"") + idGtd + S("\" нет в базе ТПО"));
    const Order order(orders, orderRow, TpoForm::Paradox);
    const QList<OutsideRow> duties = rowsOf(tables.table(TpoForm::Paradox, TpoRole::Duties), "NUM_TPO", number);
    const FeeRate fee = TpoFeeRate(goods);
    const int K = CountCodedGoods(goods);
    const QDate date = order.date();

    auto& dm = *m_env.dm;
    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(dm);
    const orv::load::CrossRateFunction rate = orv::load::crossRateOf(*session);
    session->StartLoadTransaction();
    try {
        orv::load::DeclarationStore writer(*session);
        orv::Decimal feeSum, dutySum, exciseSum, vatSum;
        std::optional<orv::Decimal> feeRow;
        bool declared = false, rateMissingShown = false;
        int i = 0, k = 0;
        for (const OutsideRow& row : goods) {
            ++i;
            if (IsDeclaredItem(row)) {
                ++k;
                declared = true;
                const orv::Decimal value = row.decimalOrZero(S("TOVCOST_PL"));
                orv::load::DeclarationGoods item;
                item.number = i;
                item.tnved = row.text(S("CODTNVED")).trimmed();
                item.name = row.text(S("NAIMENOV")).trimmed();
                // Only an item with its duty row is charged in this load.
                if (const auto duty = dutyRowOf(duties, row)) {
                    const orv::Decimal itemFee = ItemFee(fee, K, k, value, duty->decimal(S("STO")));
                    const ItemDuties d = dutiesOf(rate, *duty, date);
                    item.payments[S("T_TAMPROC")] = itemFee;
                    item.payments[S("T_IMPPOSHL")] = d.duty;
                    item.payments[S("T_AKCIZ")] = d.excise;
                    item.payments[S("T_NDS")] = d.vat;
                    feeSum += itemFee;
                    dutySum += d.duty;
                    exciseSum += d.excise;
                    vatSum += d.vat;
                }
                if (order.cursUsd.sign() > 0) {
                    item.statCost = value.divided(order.cursUsd, 2);
                } else {
                    item.statCost = orv::Decimal();
                    if (!rateMissingShown && m_env.questions) m_env.questions->inform(noDollarRateMessage());
                    rateMissingShown = true;
                }
                writer.writeGoods(idGtd, item);
            }
            // The fee row's sum is the order's fee.
            if (row.text(S("COD_PLAT")).trimmed().startsWith(QLatin1Char('1'))) feeRow = row.decimalOrZero(S("SUM_VAL"));
        }
        if (declared)
            session->exec(S("UPDATE GTD SET TPO = '1' WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}});

        orv::load::BoxBPayments pay;
        pay.rouble[S("R_TAMPROC")] = feeRow ? *feeRow : feeSum;
        pay.rouble[S("R_IMPPOSHL")] = dutySum;
        pay.rouble[S("R_AKCIZ")] = exciseSum;
        pay.rouble[S("R_NDS")] = vatSum;
        if (!choice.PaidByClient) {
            pay.whoPaid = 0;
            if (choice.FromCustomsCard) {
                // The customs card's order pays the amounts as they are stored.
                QList<orv::Decimal> amounts;
                for (const QString& column : orv::load::RoublePaymentColumns())
                    amounts << Round2(pay.rouble.value(column));
                const orv::dm::CardPayment p =
                    dm.InsertCardPayment(session->transaction(), orv::dm::CardPaymentKind::PP, idGtd, amounts);
                pay.pp = {p.number, p.date};
            } else {
                pay.pp = {choice.PPNumber, QDate::fromString(choice.PPDate, S("dd.MM.yyyy"))};
            }
        }
        writer.writePayments(idGtd, pay);
        session->CommitLoadTransaction();
    } catch (...) {
        try {
            session->RollbackLoadTransaction();
        } catch (...) {
        }
        reopenDeclaration(idGtd);
        throw;
    }
    reopenDeclaration(idGtd);
}

// ---- the batch load ----

int TpoLoader::findOrAddPayer(LoadSession& session, const Order& order) {
    auto& tables = *m_env.tables;
    QString name, inn;
    bool found = false;
    if (!order.privatePerson()) {
        const OutsideTable& orgs = tables.table(order.form, TpoRole::Organisations);
        const QString key = order.tpoT() ? order.idPayer.left(8).trimmed() : order.tpoNumber;
        for (int r = 0; r < orgs.rowCount() && !found; ++r) {
            const OutsideRow row = orgs.row(r);
            const QString k = text(row, orgs, order.tpoT() ? "COD" : "NUM_TPO");
            if (key.isEmpty()) break;
            if (k.compare(key, Qt::CaseInsensitive) != 0 && !SameKey(k, key)) continue;
            found = true;
            name = text(row, orgs, "NAME");
            inn = text(row, orgs, "INN");
        }
    } else {
        const OutsideTable& persons = tables.table(order.form, TpoRole::Persons);
        const QString key = order.tpoT() ? order.idPayer.left(10).trimmed() : order.tpoNumber;
        for (int r = 0; r < persons.rowCount() && !found; ++r) {
            const OutsideRow row = persons.row(r);
            const QString k = text(row, persons, order.tpoT() ? "NUM_DOC" : "NUM_TPO");
            if (key.isEmpty()) break;
            if (k.compare(key, Qt::CaseInsensitive) != 0 && !SameKey(k, key)) continue;
            found = true;
            name = PersonName(text(row, persons, "FAMILIA"), text(row, persons, "IMYA"), text(row, persons, "OTCHESTVO"));
            inn = text(row, persons, "SER_DOC") + S("№") + text(row, persons, "NUM_DOC");
        }
    }
    if (!found) throw EGTDexception(88, order.tpoNumber, 0, orv::load::LoadErrorText(88));

    // An empty INN names no one: it never matches another client whose INN is empty too.
    if (const auto found = orv::load::DeclarationStore(session).findOrganizationByInn(inn)) return found->id;
    return orv::load::DeclarationStore(session).insertOrganization(name, QString(), inn.isEmpty() ? QVariant() : QVariant(inn));
}

int TpoLoader::contractOf(LoadSession& session, const Order& order, int idOrganiz) {
    const OutsideTable& docs = m_env.tables->table(order.form, TpoRole::Documents);
    const QList<OutsideRow> rows = rowsOf(docs, "NUM_TPO", order.tpoNumber);
    const auto& settings = *m_env.settings;
    ContractRef contract;
    if (settings.readBool(orv::cfg::Decl::TPODocNum)) {
        // The order's first document.
        if (!rows.isEmpty()) {
            const OutsideRow& doc = rows.first();
            if (order.tpoT()) {
                const QString pdoc = text(doc, docs, "PDOC");
                const QDate d = DateAfterOt(pdoc);
                contract = {NumberAfterSign(pdoc), d.isValid() ? d : today()};
            } else {
                contract = {text(doc, docs, "NUM_DOC"), doc.date(S("DAT_DOC")).value_or(QDate())};
            }
        }
    } else {
        const int kind = settings.readInteger(orv::cfg::Decl::TPODogNumberKeyWord);
        for (const OutsideRow& doc : rows) {
            if (order.tpoT()) {
                if (const auto c = ContractFromDocument(text(doc, docs, "PDOC"), kind, today())) {
                    contract = *c;
                    break;
                }
            } else if (text(doc, docs, "DOC_CODE") == DocumentCodeOfKind(kind)) {
                contract = {text(doc, docs, "NUM_DOC"), doc.date(S("DAT_DOC")).value_or(QDate())};
                break;
            }
        }
    }
    if (contract.number.isEmpty()) throw EGTDexception(89, order.tpoNumber, 0, orv::load::LoadErrorText(89));
    if (const auto found = orv::load::DeclarationStore(session).findContract(idOrganiz, contract.number)) return *found;
    return orv::load::DeclarationStore(session).insertContract(idOrganiz, contract.number, contract.date);
}

void TpoLoader::goodsAndPayment(LoadSession& session, const Order& order, const QString& idGtd, QStringList& warnings) {
    auto& tables = *m_env.tables;
    const QDate date = order.date();
    const orv::load::CrossRateFunction rate = orv::load::crossRateOf(session);
    const QList<OutsideRow> goods = rowsOf(tables.table(order.form, TpoRole::Goods), "NUM_TPO", order.tpoNumber);
    const QList<OutsideRow> duties = rowsOf(tables.table(order.form, TpoRole::Duties), "NUM_TPO", order.tpoNumber);
    const QList<OutsideRow> payments = rowsOf(tables.table(order.form, TpoRole::Payments), "NUM_TPO", order.tpoNumber);
    const FeeRate fee = TpoFeeRate(goods);
    const int K = CountCodedGoods(goods);

    // The order's payments by kind; a kind the order has no payment of takes the items' total.
    struct Sum {
        orv::Decimal amount;
        bool present = false;
    } paid[6];
    for (const OutsideRow& p : payments) {
        const TpoPayKind kind = PaymentKindOfCode(p.text(S("COD_PLAT")));
        if (kind == TpoPayKind::None) continue;
        Sum& s = paid[int(kind)];
        s.amount += ConvertTpoAmount(rate, unitOf(p, "EDSTAV"), p.decimalOrZero(S("SUM_RUB")), date);
        s.present = true;
    }

    orv::load::DeclarationStore writer(session);
    orv::Decimal feeTotal, dutyTotal, exciseTotal, vatTotal;
    bool rateMissing = false;
    int i = 0, k = 0;
    for (const OutsideRow& row : goods) {
        ++i;
        if (!IsDeclaredItem(row)) continue;
        ++k;
        const orv::Decimal value = row.decimalOrZero(S("TOVCOST_PL"));
        const auto duty = dutyRowOf(duties, row);
        orv::load::DeclarationGoods item;
        item.number = i;
        item.tnved = row.text(S("CODTNVED")).trimmed();
        item.name = row.text(S("NAIMENOV")).trimmed();
        const orv::Decimal itemFee = ItemFee(fee, K, k, value, duty ? duty->decimal(S("STO")) : std::nullopt);
        item.payments[S("T_TAMPROC")] = itemFee;
        feeTotal += itemFee;
        if (duty) {
            const ItemDuties d = dutiesOf(rate, *duty, date);
            item.payments[S("T_IMPPOSHL")] = d.duty;
            item.payments[S("T_AKCIZ")] = d.excise;
            item.payments[S("T_NDS")] = d.vat;
            dutyTotal += d.duty;
            exciseTotal += d.excise;
            vatTotal += d.vat;
        }
        item.transport = S("40");
        if (order.cursUsd.sign() > 0) {
            item.statCost = value.divided(order.cursUsd, 2);
        } else {
            item.statCost = orv::Decimal();
            rateMissing = true;
        }
        writer.writeGoods(idGtd, item);
    }

    // One rouble payment of the client: each kind the order paid, else the items' total.
    const auto pick = [&](TpoPayKind kind, const orv::Decimal& itemsTotal) {
        const Sum& s = paid[int(kind)];
        return s.present ? s.amount : itemsTotal;
    };
    orv::load::BoxBPayments pay;
    pay.whoPaid = 1;
    pay.rouble[S("R_IMPPOSHL")] = pick(TpoPayKind::Duty, dutyTotal);
    pay.rouble[S("R_NDS")] = pick(TpoPayKind::Vat, vatTotal);
    pay.rouble[S("R_AKCIZ")] = pick(TpoPayKind::Excise, exciseTotal);
    pay.rouble[S("R_TAMPROC")] = pick(TpoPayKind::Fee, feeTotal);
    pay.rouble[S("R_PENI")] = paid[int(TpoPayKind::Penalty)].amount;
    pay.rouble[S("R_DOPLATA")] = orv::Decimal();
    writer.writePayments(idGtd, pay);
    // Kept with the statistical value 0; the user is told which orders lack the rate.
    if (rateMissing) warnings << idGtd + S(": ") + orv::load::LoadErrorText(181);
}

void TpoLoader::loadOrder(LoadSession& session, const Order& order, QStringList& warnings,
                          orv::load::GroupedBatch& group) {
    // The declaration number: made of its parts for the ТПО-Т set and with Decl\SpravTPO,
    // otherwise the order's full number.
    const bool built = order.tpoT() || m_env.settings->readBool(orv::cfg::Decl::SpravTPO);
    const QString idGtd = built ? order.builtNumber() : order.numberTpo;
    if (idGtd.isEmpty()) throw EGTDexception(86, order.code, 0, orv::load::LoadErrorText(86));

    if (!session.query(S("SELECT ID_GTD FROM GTD WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}}).isEmpty())
        throw EGTDexception(87, order.code, 0, orv::load::LoadErrorText(87));

    const int idOrganiz = findOrAddPayer(session, order);
    group.touch(idOrganiz);
    const int idDog = contractOf(session, order, idOrganiz);
    const QString card = orv::load::DeclarationStore(session).addCard(idDog, today());

    // The declaration of the kind ТПО.
    const QString regim = order.regim.toUpper();
    const QString type = regim == S("ИМ") ? S("ИМ40") : regim == S("ЭК") ? S("ЭК10") : QString();
    orv::load::DeclarationHeader header;
    header.idGtd = idGtd;
    header.idUchCard = card;
    header.date = order.date();
    header.type = type;   // null when empty
    header.tpo = S("1");
    orv::load::DeclarationStore(session).writeHeader(header);

    goodsAndPayment(session, order, idGtd, warnings);
}

int TpoLoader::LoadTpoBatch(const QStringList& numbers, bool tpoT, const QString& folder) {
    Q_UNUSED(folder);   // the chooser has opened the tables of the folder
    auto& dm = *m_env.dm;
    auto& tables = *m_env.tables;
    auto& progress = *m_env.progress;
    const TpoForm form = tpoT ? TpoForm::TpoT : TpoForm::Paradox;

    struct Finally {
        TpoLoader* self;
        ~Finally() {
            self->m_env.tables->CloseTpoTables();
            self->m_env.tables->CloseTpoTTables();
            self->reopenClientsAndCards();
        }
    } finally{this};

    progress.SetCaption(S("Загрузка ТПО"));
    progress.Start(int(numbers.size()));
    progress.ShowProgress();
    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(dm);
    int loaded = 0;
    QStringList warnings;
    {
        // Each order all-or-nothing; a group of them committed at a time. An order counts as
        // loaded, and its warnings are told, once its group is committed.
        orv::load::GroupedBatch group(*session, m_groupLimits);
        for (const QString& number : numbers) {
            auto skipped = std::make_shared<bool>(false);
            auto own = std::make_shared<QStringList>();
            const auto body = [&, skipped, own] {
                const OutsideTable& orders = tables.table(form, TpoRole::Orders);
                int found = -1;
                for (int r = 0; r < orders.rowCount() && found < 0; ++r)
                    if (orders.row(r).text(S("TPO_NUMBER")).trimmed().compare(number.trimmed(), Qt::CaseInsensitive) == 0)
                        found = r;
                // An order that is not there is passed over.
                if (found < 0) {
                    *skipped = true;
                    return;
                }
                loadOrder(*session, Order(orders, found, form), *own, group);
            };
            group.load(body, [&, skipped, own](std::exception_ptr error) {
                if (!error) {
                    if (*skipped) return;
                    ++loaded;
                    warnings << *own;
                    progress.StepLoaded();
                    return;
                }
                progress.StepError();
                QString message;
                try {
                    std::rethrow_exception(error);
                } catch (const EGTDexception& e) {
                    message = e.GetErrorText();
                } catch (...) {
                    message = orv::load::loadErrorMessage(error);
                }
                if (m_env.showError) m_env.showError(message);
            });
        }
        group.finish();
    }
    progress.Stop();
    if (m_env.questions)
        m_env.questions->inform(S("Успешно загружено %1 ТПО из %2.").arg(loaded).arg(numbers.size()) + S("\n") +
                                S("Затрачено %1 секунд.").arg(progress.GetElapsed()));
    progress.HideProgress();
    if (!warnings.isEmpty() && m_env.messageList) m_env.messageList->showMessages(warnings);
    return loaded;
}

} // namespace orv::tpo
