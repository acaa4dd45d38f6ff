#include "import/ulmex/UlmexNLoader.h"

#include "app/DBErrors.h"
#include "app/helpers/Amounts.h"
#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/Declarants.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/PaymentClass.h"
#include "platform/fb/Error.h"
#include "platform/settings/SettingsIni.h"

namespace orv::ulmex {

using orv::load::LoadError;
using orv::load::MessageOf;

namespace {

// The amounts of each row kind, in the order the customs card's documents take them.
const QStringList& roubleAmountFields() { return orv::load::RoublePaymentColumns(); }
const QStringList& currencyAmountFields() { return orv::load::CurrencyPaymentColumns(); }

} // namespace

UlmexNLoader::UlmexNLoader(UlmexContext env)
    : m_env(std::move(env)), m_session(*m_env.db), m_dbn(m_env.module) {
    if (!m_env.today) m_env.today = [] { return QDate::currentDate(); };
}

UlmexNLoader::~UlmexNLoader() = default;

orv::Decimal UlmexNLoader::rate(const QString& from, const QString& to, const QDate& date) {
    if (!m_group) return orv::load::GetCrossRateN(m_session, from, to, date);
    // A batch writes no rates: a rate asked for once holds for the rest of it.
    const QString key = from + QLatin1Char('|') + to + QLatin1Char('|') + date.toString(Qt::ISODate);
    if (const auto it = m_rates.constFind(key); it != m_rates.constEnd()) return *it;
    const orv::Decimal r = orv::load::GetCrossRateN(m_session, from, to, date);
    m_rates.insert(key, r);
    return r;
}

// ---- connection ----

void UlmexNLoader::UlmexNConnect(const QString& folder, bool withKts) {
    m_dbn.connect(folder, withKts);
    m_headDamage = m_dbn.damageOf({UlmexTable::DbrHead});
    m_rowDamage = m_dbn.damageOf({UlmexTable::DbrTovar, UlmexTable::DbrPlatr, UlmexTable::DbrPlatv});
}

bool UlmexNLoader::UlmexNDisconnect() { return m_dbn.disconnect(m_messages); }

// ---- one declaration ----

bool UlmexNLoader::LoadUlmexNDeclaration(const QString& g071, const QString& g073, bool bodyOnly, const QDate& g072,
                                         bool loadKts, bool inBatch) {
    m_inBatch = inBatch;
    const DeclKey key{g071, g072, g073};
    const int headRow = m_dbn.findHead(key);
    if (headRow < 0) throw LoadError(QStringLiteral("ГТД №") + key.number() + QStringLiteral(" не найдена."));
    return loadDeclaration(key, headRow, bodyOnly, loadKts);
}

void UlmexNLoader::refuseWithoutDate(const DeclKey& key) {
    // Without its registration date a header gives no declaration number to load it under.
    if (!key.g072.isValid()) throw LoadError(QStringLiteral("Неправильный формат даты в графе 7"));
}

void UlmexNLoader::refuseDamaged(const DeclKey& key) {
    // A damaged header first, then one without a date, then a damaged row it may have.
    const QString number = key.number();
    if (const QString refusal = m_headDamage.refusalOf(number); !refusal.isEmpty()) throw LoadError(refusal);
    refuseWithoutDate(key);
    if (const QString refusal = m_rowDamage.refusalOf(number); !refusal.isEmpty()) throw LoadError(refusal);
}

void UlmexNLoader::writeDeclaration(const DeclKey& key, int headRow, bool bodyOnly) {
    refuseDamaged(key);
    if (!bodyOnly) {
        // Client, contract and whether the number is taken, in one look-up.
        m_contract = contractOf(key, headRow);
        m_lookup = orv::load::DeclarationStore(m_session).lookUpClient(OrganizationOf(m_dbn.table(UlmexTable::DbrHead), headRow).inn,
                                           m_contract.number, key.number());
        m_headerSums.reset();
        m_headerSumsError.clear();
        if (m_group) {
            try {
                m_headerSums = ControlSumsOf(
                    m_dbn, key, [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); });
            } catch (const std::exception& e) {
                m_headerSumsError = MessageOf(e);
            }
        }
        const int idOrganiz = organization(key.number(), headRow);
        if (m_group) m_group->touch(idOrganiz);
        header(key, headRow, contract(key, headRow, idOrganiz));
    }
    paymentsOfBoxB(key);
    goods(key, headRow);
    if (!bodyOnly && m_group)
        headerSumsReported(key);
    else
        controlSums(key);
}

bool UlmexNLoader::hasKts(int headRow, bool loadKts) const {
    return loadKts && m_dbn.table(UlmexTable::DbrHead).row(headRow).text(S("VID_KTC")) == S("1");
}

bool UlmexNLoader::loadDeclaration(const DeclKey& key, int headRow, bool bodyOnly, bool loadKts) {
    const QString number = key.number();
    try {
        refuseDamaged(key);
        m_session.StartLoadTransaction();
        writeDeclaration(key, headRow, bodyOnly);
        if (hasKts(headRow, loadKts)) {
            m_session.CommitLoadTransaction();
            if (m_env.reopenOrganiz) m_env.reopenOrganiz();
            m_session.StartLoadTransaction();
            try {
                if (LoadUlmexNKts(key.g071, key.g073, key.g072))
                    m_messages << QStringLiteral("  КТС по ГТД №") + number + QStringLiteral(" загружена успешно...");
                m_session.CommitLoadTransaction();
            } catch (const std::exception& e) {
                m_session.RollbackLoadTransaction();
                m_messages << MessageOf(e);
            }
        } else {
            m_session.CommitLoadTransaction();
        }
        m_messages << QStringLiteral("ГТД № ") + number + QStringLiteral(" загружена успешно");
        return true;
    } catch (const std::exception& e) {
        m_session.RollbackLoadTransaction();
        m_messages << QString() << QStringLiteral("ГТД №") + number + QStringLiteral(" не загружена:") << MessageOf(e)
                   << QString();
        return false;
    }
}

int UlmexNLoader::organization(const QString& number, int headRow) {
    OrganizData org = OrganizationOf(m_dbn.table(UlmexTable::DbrHead), headRow);
    org.name =
        orv::load::CutToWidth(org.name, 80, QStringLiteral("Название организации"), number, m_messages);
    org.address =
        orv::load::CutToWidth(org.address, 100, QStringLiteral("Адрес организации"), number, m_messages);
    // Only the client the INN names is brought up to date.
    if (const auto& found = m_lookup.organization) {
        const int id = found->id;
        const QString name = found->name;
        const QString address = found->address;
        if (name != org.name) {
            m_messages << QStringLiteral("ГТД № ") + number + QStringLiteral(" изменилось название организации")
                       << QStringLiteral(" Было  : ") + name << QStringLiteral(" Станет: ") + org.name;
            m_session.exec(S("UPDATE V_ORGANIZ SET NAME_ORGANIZ = :Name_Organiz WHERE ID_ORGANIZ = :ID_Organiz"),
                           {{S("Name_Organiz"), org.name}, {S("ID_Organiz"), id}});
        }
        if (address != org.address) {
            m_messages << QStringLiteral("ГТД № ") + number + QStringLiteral(" изменился адрес организации")
                       << QStringLiteral(" Было  : ") + address << QStringLiteral(" Станет: ") + org.address;
            m_session.exec(S("UPDATE V_ORGANIZ SET ADR_ORGANIZ = :Adr_Organiz WHERE ID_ORGANIZ = :ID_Organiz"),
                           {{S("Adr_Organiz"), org.address}, {S("ID_Organiz"), id}});
        }
        return id;
    }
    return orv::load::DeclarationStore(m_session).insertOrganization(org.name, org.address, org.inn);
}

ContractData UlmexNLoader::contractOf(const DeclKey& key, int headRow) {
    ContractSettings settings;
    if (m_batchSettings) {
        settings = *m_batchSettings;
    } else {
        settings.fromBox44 = m_env.settings->readBool(orv::cfg::Decl::DogG44);
        settings.box44Kind = m_env.settings->readString(orv::cfg::Decl::DogG44Num_Loaders);
    }
    return ContractOf(m_dbn, key, m_dbn.table(UlmexTable::DbrHead).row(headRow), settings.fromBox44, settings.box44Kind);
}

int UlmexNLoader::contract(const DeclKey&, int, int idOrganiz) {
    ContractData c = m_contract;
    if (!c.number.isEmpty() && m_lookup.organization && m_lookup.organization->id == idOrganiz) {
        // The look-up found the client and, when it has one, its contract of that number.
        if (m_lookup.contract) return *m_lookup.contract;
        return orv::load::DeclarationStore(m_session).insertContract(idOrganiz, c.number, c.date);
    }
    if (c.number.isEmpty())
        c.number = orv::load::DeclarationStore(m_session).generateContractNumber(m_env.settings->readString(orv::cfg::Settings::License));
    if (const auto found = orv::load::DeclarationStore(m_session).findContract(idOrganiz, c.number)) return *found;
    return orv::load::DeclarationStore(m_session).insertContract(idOrganiz, c.number, c.date);
}

QString UlmexNLoader::accountingCard(int idDog) {
    return orv::load::DeclarationStore(m_session).addCard(idDog, m_env.today());
}

bool UlmexNLoader::replaceExisting(const QString& number) {
    if (!YesToAll && !NoToAll) {
        using Answer = orv::load::LoadQuestions::Answer;
        const Answer a =
            m_env.questions->askReplace(QStringLiteral("Декларация ") + number + QStringLiteral(" уже существует, заменить?"));
        if (a == Answer::YesToAll) YesToAll = true;
        if (a == Answer::NoToAll) NoToAll = true;
        if (a == Answer::Yes) return true;
    }
    return YesToAll;
}

void UlmexNLoader::header(const DeclKey& key, int headRow, int idDog) {
    const QString number = key.number();
    const OutsideRow head = m_dbn.table(UlmexTable::DbrHead).row(headRow);
    orv::load::Declarant d;
    d.name = orv::load::CutToWidth(head.text(S("G5441")), 50, QStringLiteral("Фамилия декларанта"), number,
                                   m_messages);
    d.firstName = orv::load::CutToWidth(head.text(S("G5441NM")), 50, QStringLiteral("Имя декларанта"), number,
                                        m_messages);
    d.patronymic = orv::load::CutToWidth(head.text(S("G5441MDNM")), 50, QStringLiteral("Отчество декларанта"),
                                         number, m_messages);
    d.documentSeries = head.text(S("G54521"));
    d.documentNumber = head.text(S("G54522"));
    orv::load::FindOrAddDeclarant(m_session, d);

    // A replaced declaration's card is kept for its replacement of the same contract; one that
    // the replace leaves with nothing on it goes with the declaration.
    QString idUchCard;
    if (m_lookup.declarationExists && replaceExisting(number)) {
        if (m_group) {
            // The replaced declaration's client may be another: its balance changes too.
            const auto owner = m_session.query(S("SELECT ID_ORG FROM GTD_ORGANIZ(:ID_GTD)"), {{S("ID_GTD"), number}});
            if (!owner.isEmpty() && !owner.value(0, 0).isNull()) m_group->touch(owner.value(0, 0).toInt());
        }
        const auto former = orv::load::DeclarationStore(m_session).cardOfDeclaration(number);
        idUchCard = orv::load::DeclarationStore(m_session).cardForReplacement(former, idDog, m_env.today());
        orv::load::DeclarationStore(m_session).deleteReplacedDeclaration(number, former, idUchCard);
    } else {
        idUchCard = accountingCard(idDog);
    }

    try {
        orv::load::DeclarationHeader row{number, idUchCard, key.g072, DeclarationType(m_dbn, key, headRow), d, {}, {}};
        if (m_headerSums) {
            // A new row: its sums are still 0, so they are set as it is written.
            row.gbSum = m_headerSums->gbSum;
            row.g47Sum = m_headerSums->g47Sum;
        }
        orv::load::DeclarationStore(m_session).writeHeader(row);
    } catch (const orv::fb::Error& e) {
        // Only the declaration's key already taken means the number exists; any other failure
        // keeps its own message.
        if (e.category() == orv::fb::ErrorCategory::UniqueViolation)
            throw LoadError(QStringLiteral("ГТД с таким номером уже существует"));
        throw;
    }
}

void UlmexNLoader::paymentsOfBoxB(const DeclKey& key) {
    const QString number = key.number();
    const auto rateOf = [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); };
    PayRow pay;
    QString code;
    try {
        const OutsideTable& platv = m_dbn.table(UlmexTable::DbrPlatv);
        for (int r : m_dbn.rowsOf(UlmexTable::DbrPlatv, key)) {
            const OutsideRow row = platv.row(r);
            if (!IsPaymentDirection(row)) continue;
            code = row.text(S("GB1"));
            WholePaymentCode(code);
            const int cls = orv::load::GetPaymentClass(code);
            const orv::Decimal amount = row.decimalOrZero(S("GB2"));
            const QString currency = row.text(S("GB3"));
            if (amount.isZero() || currency.isEmpty()) continue;
            AddPayAmount(pay, cls, currency, PayLevel::Declaration, false, orv::Decimal(), amount, rateOf, key.g072);
        }
        PayRow rub, val; // R_ fields go to the rouble row, V_ fields to the currency row
        for (auto it = pay.cbegin(); it != pay.cend(); ++it) (it.key().startsWith(S("R_")) ? rub : val)[it.key()] = it.value();

        int whoPaid = 1;
        CardDocument pp, zp;
        const bool currencyHasAmount = HasAmount(val, currencyAmountFields());
        if (!m_inBatch && !m_choice.PaidByClient) {
            whoPaid = 0;
            if (m_choice.FromCustomsCard) {
                auto& tx = m_session.transaction();
                pp = m_env.insertCardDocument(tx, false, number, AmountsOf(rub, roubleAmountFields()));
                if (currencyHasAmount)
                    zp = m_env.insertCardDocument(tx, true, number, AmountsOf(val, currencyAmountFields()));
            } else {
                pp = {m_choice.PPNumber, WriteOffChoiceDate(m_choice.PPDate)};
                zp = {m_choice.ZPNumber, WriteOffChoiceDate(m_choice.ZPDate)};
            }
        }
        orv::load::DeclarationStore(m_session).writePayments(number, {whoPaid, {pp.number, pp.date},
                                                                        {zp.number, zp.date}, rub, val});
    } catch (const std::exception& e) {
        const QString shown = code.isEmpty() ? QStringLiteral("<пусто>") : code;
        const QString head = QStringLiteral("Ошибка загрузки платежа  по графе B, код платежа: ") + shown;
        if (m_env.debugLog) m_env.debugLog(head + S(" (") + MessageOf(e) + S(")"));
        throw LoadError(head + S("(") + MessageOf(e) + S(")"));
    }
}

void UlmexNLoader::goods(const DeclKey& key, int headRow) {
    const QString number = key.number();
    const auto rateOf = [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); };
    const auto classOf = [](const QString& code) { return orv::load::GetPaymentClass(code); };
    const orv::Decimal g23 = m_dbn.table(UlmexTable::DbrHead).row(headRow).decimalOrZero(S("G23"));
    const OutsideTable& tovar = m_dbn.table(UlmexTable::DbrTovar);
    const auto rows = m_dbn.rowsOf(UlmexTable::DbrTovar, key);
    CustomsFeeSpread spread(int(rows.size()));
    int position = 0;
    for (int r : rows) {
        ++position;
        const OutsideRow row = tovar.row(r);
        const QString g32 = row.text(S("G32"));
        try {
            const qint64 goodsNumber = row.integer(S("G32")).value_or(0);
            const QString tnved = row.text(S("G33"));
            if (tnved.isEmpty()) throw LoadError(QStringLiteral("Отсутствует код ТНВЭД"));
            PayRow pay;
            const auto lines = Box47Of(m_dbn, key, goodsNumber, classOf);
            for (const auto& l : lines)
                if (l.paymentClass != 1)
                    AddPayAmount(pay, l.paymentClass, l.currency, PayLevel::Goods, isSpecialMethod(l.method), g23,
                                 l.amount, rateOf, key.g072);
            const auto fee = spread.next(position, lines, row.decimalOrZero(S("G45")));
            if (fee.inForce)
                AddPayAmount(pay, 1, S("643"), PayLevel::Goods, fee.special, g23, fee.value, rateOf, key.g072);
            CarryOwnMethodAmounts(pay);

            orv::load::DeclarationGoods item;
            item.number = goodsNumber;
            item.name = row.text(S("G31_1"));
            item.tnved = tnved;
            item.statCost = row.decimal(S("G46"));
            item.custCost = row.decimal(S("G45"));
            item.netto = row.decimal(S("G38"));
            item.transport = TransportOf(m_dbn, key);
            item.payments = pay;
            orv::load::DeclarationStore(m_session).writeGoods(number, item);
        } catch (const std::exception& e) {
            throw LoadError(QStringLiteral("Ошибка загрузки товара №") + g32 + S("(") + MessageOf(e) + S(")"));
        }
    }
}

void UlmexNLoader::controlSums(const DeclKey& key) {
    const QString number = key.number();
    try {
        const auto sums = ControlSumsOf(
            m_dbn, key, [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); });
        // Sums already stored (either of them not 0) are kept.
        orv::load::DeclarationStore(m_session).writeControlSums(number, {sums.gbSum, sums.g47Sum});
    } catch (const std::exception& e) {
        m_messages << QStringLiteral("ГТД № ") + number + QStringLiteral(": не записаны контрольные суммы «Сумма по гр. В» и «Сумма по гр. 47» (") +
                          MessageOf(e) + S(")");
    }
}

void UlmexNLoader::headerSumsReported(const DeclKey& key) {
    if (m_headerSumsError.isEmpty()) return;
    m_messages << QStringLiteral("ГТД № ") + key.number() + QStringLiteral(": не записаны контрольные суммы «Сумма по гр. В» и «Сумма по гр. 47» (") +
                      m_headerSumsError + S(")");
}

// ---- customs value adjustments ----

bool UlmexNLoader::LoadUlmexNKts(const QString& g071, const QString& g073, const QDate& g072) {
    const DeclKey key{g071, g072, g073};
    const QString number = key.number();
    try {
        const int headRow = FindFinalKts(m_dbn, key);
        if (headRow < 0) return false;
        const OutsideRow head = m_dbn.table(UlmexTable::KbrHead).row(headRow);
        const QString blank = head.text(S("NBLKTC1"));
        const QString previous = head.text(S("NBLKTC1P"));

        // A sheet applied once is not applied again: its customs fee would be added a second time.
        orv::load::DeclarationStore writer(m_session);
        if (writer.ktsApplied(number, blank)) {
            m_messages << QStringLiteral("КТС по ГТД №") + number + QStringLiteral(" (бланк ") + blank +
                              QStringLiteral(") уже загружена, повторно не загружается...");
            return false;
        }

        const auto rateOf = [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); };
        const auto classOf = [](const QString& code) { return orv::load::GetPaymentClass(code); };
        const OutsideTable& toviz = m_dbn.table(UlmexTable::KbrToviz);
        QList<int> rows;
        int changed = 0;
        for (int r : m_dbn.rowsOf(UlmexTable::KbrToviz, key)) {
            const OutsideRow row = toviz.row(r);
            if (row.text(S("NBLKTC1")) != blank || row.text(S("NBLKTC1P")) != previous) continue;
            rows.append(r);
            const QString kind = row.text(S("K013"));
            if (kind == S("2") || kind == S("3")) ++changed;
        }
        CustomsFeeSpread spread(changed);
        int position = 0;
        for (int r : rows) {
            const OutsideRow row = toviz.row(r);
            const QString kind = row.text(S("K013"));
            if (kind != S("2") && kind != S("3")) {
                m_messages << QStringLiteral("Условная КТС по ГТД №") + number + QStringLiteral(" пропущена...");
                continue;
            }
            ++position;
            const qint64 goodsNumber = row.integer(S("K32")).value_or(0);
            const auto found = writer.ktsGoods(number, goodsNumber);
            if (!found)
                throw LoadError(QStringLiteral("ГТД №") + number +
                                QStringLiteral(" (или товары по ней) не найдена в БД Ливорта..."));
            orv::fb::Value statCost = found->statCost, custCost = found->custCost, netto = found->netto;
            PayRow pay = found->kept;

            const auto k46 = row.decimal(S("K46"));
            if (k46 && !k46->isZero()) statCost = *k46;
            const auto k451 = row.decimal(S("K451"));
            if (k451) custCost = *k451;
            const auto k38 = row.decimal(S("K38"));
            if (k38) netto = *k38;

            const auto lines = KtsBox47Of(m_dbn, key, goodsNumber, blank, previous, classOf);
            for (const auto& l : lines)
                if (l.paymentClass != 1)
                    AddPayAmountKts(pay, l.paymentClass, l.currency, isSpecialMethod(l.method), l.amount, rateOf,
                                    key.g072);
            const auto fee = spread.next(position, lines, k451.value_or(orv::Decimal()));
            if (fee.inForce) AddPayAmountKts(pay, 1, S("643"), fee.special, fee.value, rateOf, key.g072);

            writer.writeKtsGoods(number, {goodsNumber, statCost, custCost, netto, pay});
        }
        writer.markKtsApplied(number, blank);
        return true;
    } catch (const std::exception& e) {
        throw LoadError(QStringLiteral(" Ошибка загрузки КТС по ГТД №") + number + S(" (") + MessageOf(e) + S(")"));
    }
}

// ---- commands ----

void UlmexNLoader::finishCommand(UlmexSummary& summary, const QString& text, bool alwaysShowList) {
    UlmexNDisconnect();
    m_env.questions->inform(text);
    summary.messages = m_messages;
    if (alwaysShowList || !m_messages.isEmpty()) m_env.messageList->showMessages(m_messages);
    m_messages.clear();
    if (m_env.reopenOrganiz) m_env.reopenOrganiz();
}

UlmexSummary UlmexNLoader::LoadUlmexNSingle(const QString& number, bool loadKts, const WriteOffChoice& choice) {
    UlmexSummary summary;
    summary.total = 1;
    m_messages.clear();
    m_choice = choice;
    try {
        UlmexNConnect(m_env.settings->readString(orv::cfg::Decl::ULMEX), loadKts);
        YesToAll = false;
        NoToAll = false;
        const QString g071 = orv::load::ExtractWord(1, number, S("/"));
        const QDate g072 = orv::load::Box7Date(number, m_env.today());
        const QString g073 = orv::load::ExtractWord(3, number, S("/"));
        if (LoadUlmexNDeclaration(g071, g073, true, g072, loadKts, false)) summary.loaded = 1;
    } catch (const std::exception& e) {
        m_messages << MessageOf(e);
    }
    finishCommand(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) +
                               QStringLiteral(" из 1 декларации."),
                  true);
    m_choice = {};
    return summary;
}

UlmexSummary UlmexNLoader::LoadUlmexNBatch(const QString& folder, bool loadKts) {
    UlmexSummary summary;
    m_messages.clear();
    m_choice = {};
    YesToAll = false;
    NoToAll = false;
    orv::load::GroupedBatch group(m_session, m_groupLimits);
    m_group = &group;
    m_batchSettings = ContractSettings{m_env.settings->readBool(orv::cfg::Decl::DogG44),
                                       m_env.settings->readString(orv::cfg::Decl::DogG44Num_Loaders)};
    m_inBatch = true;
    m_rates.clear();
    try {
        UlmexNConnect(folder, loadKts);
        const OutsideTable& head = m_dbn.table(UlmexTable::DbrHead);
        summary.total = head.rowCount();
        for (int r = 0; r < head.rowCount(); ++r) batchDeclaration(DeclKey::of(head.row(r)), r, loadKts, summary);
        group.finish();
    } catch (const std::exception& e) {
        group.finish();
        m_messages << MessageOf(e);
    }
    m_group = nullptr;
    m_batchSettings.reset();
    m_rates.clear();
    m_inBatch = false;
    finishCommand(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" из ") +
                               QString::number(summary.total) + QStringLiteral(" деклараций"),
                  false);
    return summary;
}

void UlmexNLoader::batchDeclaration(const DeclKey& key, int headRow, bool loadKts, UlmexSummary& summary) {
    const QString number = key.number();
    // The lines this declaration adds to the message list wait for its group's outcome.
    auto lines = std::make_shared<QStringList>();
    const auto body = [this, &key, headRow, loadKts, lines] {
        QStringList others;
        std::swap(others, m_messages);
        struct Restore {
            QStringList& messages;
            QStringList& others;
            QStringList& lines;
            ~Restore() {
                lines = std::move(messages);
                messages = std::move(others);
            }
        } restore{m_messages, others, *lines};
        writeDeclaration(key, headRow, false);
        if (hasKts(headRow, loadKts)) {
            const QString kts = QStringLiteral("KTS");
            m_session.Savepoint(kts);
            try {
                if (LoadUlmexNKts(key.g071, key.g073, key.g072))
                    m_messages << QStringLiteral("  КТС по ГТД №") + key.number() + QStringLiteral(" загружена успешно...");
                m_session.ReleaseSavepoint(kts);
            } catch (const std::exception& e) {
                m_messages << MessageOf(e);
                m_session.RollbackToSavepoint(kts);
            }
        }
    };
    m_group->load(body, [this, number, lines, &summary](std::exception_ptr error) {
        m_messages << *lines;
        if (!error) {
            ++summary.loaded;
            m_messages << QStringLiteral("ГТД № ") + number + QStringLiteral(" загружена успешно");
            return;
        }
        const QString text = MessageOf(error);
        m_messages << QString() << QStringLiteral("ГТД №") + number + QStringLiteral(" не загружена:") << text << QString();
    });
}

UlmexSummary UlmexNLoader::LoadUlmexNKtsSingle(const QString& number, const QString& folder) {
    UlmexSummary summary;
    summary.total = 1;
    m_messages.clear();
    try {
        const QString g071 = orv::load::ExtractWord(1, number, S("/"));
        const QDate g072 = orv::load::Box7Date(number, m_env.today());
        const QString g073 = orv::load::ExtractWord(3, number, S("/"));
        UlmexNConnect(folder, true);
        m_session.StartLoadTransaction();
        if (FindFinalKts(m_dbn, {g071, g072, g073}) < 0)
            throw LoadError(QStringLiteral("КТС по ГТД №") + number + QStringLiteral(" не найдена..."));
        if (LoadUlmexNKts(g071, g073, g072)) {
            summary.loaded = 1;
            m_messages << QStringLiteral("КТС по ГТД №") + number + QStringLiteral(" загружена успешно...");
        }
        m_session.CommitLoadTransaction();
    } catch (const std::exception& e) {
        m_session.RollbackLoadTransaction();
        m_messages << MessageOf(e);
    }
    finishCommand(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" КТС..."),
                  true);
    return summary;
}

UlmexSummary UlmexNLoader::LoadUlmexNKtsBatch(const QString& folder) {
    UlmexSummary summary;
    m_messages.clear();
    QStringList done;
    try {
        UlmexNConnect(folder, true);
        const OutsideTable& head = m_dbn.table(UlmexTable::KbrHead);
        for (int r = 0; r < head.rowCount(); ++r) {
            const DeclKey key = DeclKey::of(head.row(r));
            const QString number = key.number();
            if (!orv::load::StrInList(number, done)) {
                ++summary.total;
                try {
                    m_session.StartLoadTransaction();
                    if (LoadUlmexNKts(key.g071, key.g073, key.g072)) {
                        ++summary.loaded;
                        m_messages << QStringLiteral("КТС по ГТД №") + number + QStringLiteral(" загружена успешно...");
                    }
                    m_session.CommitLoadTransaction();
                } catch (const std::exception& e) {
                    m_session.RollbackLoadTransaction();
                    m_messages << MessageOf(e);
                }
            }
            done << number;
        }
    } catch (const std::exception& e) {
        m_messages << MessageOf(e);
    }
    finishCommand(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" КТС"), true);
    return summary;
}

} // namespace orv::ulmex
