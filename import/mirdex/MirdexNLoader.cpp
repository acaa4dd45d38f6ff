#include "import/mirdex/MirdexNLoader.h"

#include "app/DBErrors.h"
#include "app/helpers/Amounts.h"
#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/Declarants.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexRoutines.h"
#include "import/ulmex/UlmexDeclaration.h"
#include "platform/fb/Error.h"
#include "platform/settings/SettingsIni.h"

namespace orv::mirdex {

using orv::load::LoadError;
using orv::ulmex::PayLevel;
using orv::ulmex::AmountsOf;
using orv::ulmex::PayRow;
using orv::ulmex::WriteOffChoiceDate;

namespace {

const QStringList& roubleAmountFields() {
    static const QStringList f{S("R_TAMPROC"), S("R_IMPPOSHL"), S("R_AKCIZ"), S("R_NDS"), S("R_PENI")};
    return f;
}
const QStringList& currencyAmountFields() {
    static const QStringList f{S("V_TAMPROC"), S("V_IMPPOSHL"), S("V_AKCIZ"), S("V_NDS"), S("V_PENI")};
    return f;
}
// An optional field of a row: its text, or empty when the table has no such field.
QString optionalText(const OutsideTable& t, int row, const char* field) {
    const int f = t.fieldIndex(S(field));
    return f < 0 ? QString() : t.text(row, f);
}

QDate optionalDate(const OutsideTable& t, int row, const char* field) {
    const int f = t.fieldIndex(S(field));
    if (f < 0) return {};
    return t.date(row, f).value_or(QDate());
}

} // namespace

MirdexNLoader::MirdexNLoader(MirdexContext env)
    : m_env(std::move(env)), m_session(*m_env.db), m_decl(m_env.module) {
    if (!m_env.today) m_env.today = [] { return QDate::currentDate(); };
}

MirdexNLoader::~MirdexNLoader() = default;

orv::Decimal MirdexNLoader::rate(const QString& from, const QString& to, const QDate& date) {
    return orv::load::GetCrossRateN(m_session, from, to, date);
}

orv::ulmex::RateFunction MirdexNLoader::rateFunction() {
    return [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); };
}

// ---- connection ----

void MirdexNLoader::DeclNConnect(const QString& folder, bool withKts) {
    m_decl.connect(folder, withKts);
    m_damage = m_decl.damageOf(
        {MirdexTable::Decl, MirdexTable::Doblist, MirdexTable::Decl_GB, MirdexTable::Decl_G47});
}

bool MirdexNLoader::DeclNDisconnect() { return m_decl.disconnect(m_messages); }

// ---- one declaration ----

bool MirdexNLoader::LoadDeclNDeclaration(const QString& idGtd, bool bodyOnly, bool loadKts, const QDate& date,
                                         bool fromBatch) {
    m_fromBatch = fromBatch;
    const int declRow = m_decl.findDecl(idGtd);
    if (declRow < 0) throw LoadError(QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не найдена"));
    const OutsideTable& decl = m_decl.table(MirdexTable::Decl);
    const QString nd = decl.text(declRow, decl.requireField(S("ND")));

    m_session.StartLoadTransaction();
    try {
        writeDeclaration(idGtd, nd, declRow, bodyOnly, date);

        bool ktsFound = false;
        if (loadKts) ktsFound = FindDeclNKts(idGtd);
        else m_decl.closeKts();
        m_session.CommitLoadTransaction();
        if (ktsFound) {
            if (m_env.reopenOrganiz) m_env.reopenOrganiz();
            m_session.StartLoadTransaction();
            try {
                if (LoadDeclNKtsBody(nd, date))
                    m_messages << QStringLiteral("КТС по ГТД №") + idGtd + QStringLiteral(" загружена успешно...");
                m_session.CommitLoadTransaction();
            } catch (const std::exception& e) {
                m_session.RollbackLoadTransaction();
                m_messages << MessageOf(e);
            }
        }
        m_messages << QStringLiteral("ГТД № ") + idGtd + QStringLiteral(" загружена успешно");
        return true;
    } catch (const std::exception& e) {
        m_session.RollbackLoadTransaction();
        m_messages << QString() << QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не загружена:") << MessageOf(e)
                   << QString();
        return false;
    }
}

void MirdexNLoader::writeDeclaration(const QString& idGtd, const QString& nd, int declRow, bool bodyOnly,
                                     const QDate& date) {
    // A declaration the set's damage may concern is refused whole.
    if (const QString refusal = m_damage.refusalOf(idGtd); !refusal.isEmpty()) throw LoadError(refusal);
    if (!bodyOnly) {
        const int idOrganiz = organization(declRow);
        if (m_group) m_group->touch(idOrganiz);
        header(idGtd, nd, declRow, contract(nd, idOrganiz), date);
    }
    payments(idGtd, nd, date);
    goods(idGtd, nd, date, m_decl.table(MirdexTable::Decl).row(declRow).decimalOrZero(S("G23")));
    controlSums(idGtd, date);
}

void MirdexNLoader::batchDeclaration(const QString& idGtd, bool loadKts, const QDate& date, MirdexSummary& summary) {
    // The lines this declaration adds to the message list wait for its group's outcome.
    auto lines = std::make_shared<QStringList>();
    const auto body = [this, &idGtd, loadKts, &date, lines] {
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
        const int declRow = m_decl.findDecl(idGtd);
        if (declRow < 0) throw LoadError(QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не найдена"));
        const OutsideTable& decl = m_decl.table(MirdexTable::Decl);
        const QString nd = decl.text(declRow, decl.requireField(S("ND")));
        writeDeclaration(idGtd, nd, declRow, false, date);
        if (loadKts && FindDeclNKts(idGtd)) {
            const QString kts = QStringLiteral("KTS");
            m_session.Savepoint(kts);
            try {
                if (LoadDeclNKtsBody(nd, date))
                    m_messages << QStringLiteral("КТС по ГТД №") + idGtd + QStringLiteral(" загружена успешно...");
                m_session.ReleaseSavepoint(kts);
            } catch (const std::exception& e) {
                m_messages << MessageOf(e);
                m_session.RollbackToSavepoint(kts);
            }
        }
    };
    m_group->load(body, [this, idGtd, lines, &summary](std::exception_ptr error) {
        m_messages << *lines;
        if (!error) {
            ++summary.loaded;
            m_messages << QStringLiteral("ГТД № ") + idGtd + QStringLiteral(" загружена успешно");
            return;
        }
        const QString text = MessageOf(error);
        m_messages << QString() << QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не загружена:") << text << QString();
    });
}

QString MirdexNLoader::declarationType(const QString& number, int declRow) const {
    const OutsideTable& decl = m_decl.table(MirdexTable::Decl);
    const OutsideTable& dob = m_decl.table(MirdexTable::Doblist);
    QString suffix;
    const QList<int> rows = m_decl.rowsOf(MirdexTable::Doblist, number);
    if (!rows.isEmpty()) suffix = dob.text(rows.first(), dob.requireField(S("G37_1")));
    if (suffix.isEmpty()) suffix = optionalText(decl, declRow, "G012");
    return decl.text(declRow, decl.requireField(S("G011"))) + suffix;
}

int MirdexNLoader::organization(int declRow) {
    const OutsideTable& decl = m_decl.table(MirdexTable::Decl);
    const OutsideRow row = decl.row(declRow);
    const bool import = IsImport(row);
    const QString inn = row.text(import ? S("G084C") : S("G024C"));
    // An organisation without an INN is never taken for another without one: it is added.
    if (const auto found = orv::load::DeclarationStore(m_session).findOrganizationByInn(inn)) return found->id;
    const QString box = import ? S("G08") : S("G02");
    const QString number = row.text(S("G07"));
    // The name and address are cut to their columns' widths, with a notice.
    const QString name = orv::load::CutToWidth(row.text(box + S("2")), 80,
                                               QStringLiteral("Название организации"), number, m_messages);
    QVariant address;
    if (decl.hasField(box + S("3post"))) {
        address = QStringList{row.text(box + S("3post")), row.text(box + S("3subd")), row.text(box + S("3city")),
                              row.text(box + S("3street"))}
                      .join(S(", "));
    } else if (decl.hasField(box + S("3"))) {
        address = row.text(box + S("3"));
    }
    if (!address.isNull())
        address = orv::load::CutToWidth(address.toString(), 100, QStringLiteral("Адрес организации"), number,
                                        m_messages);
    const int id = m_session.generateId(S("ORGANIZATION"));
    m_session.exec(S("INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES "
                     "(:ID_Organiz, :Name_Organiz, :Adr_Organiz, :Inn)"),
                   {{S("ID_Organiz"), id},
                    {S("Name_Organiz"), name},
                    {S("Adr_Organiz"), orv::fb::Value::fromVariant(address)},
                    {S("Inn"), inn}});
    return id;
}

int MirdexNLoader::contract(const QString& nd, int idOrganiz) {
    QString number;
    QDate date;
    if (m_env.settings->readBool(orv::cfg::Decl::DogG44)) {
        const QString kind = m_env.settings->readString(orv::cfg::Decl::DogG44Num_Loaders);
        const OutsideTable& g44 = m_decl.table(MirdexTable::Decl_G44);
        for (int r : m_decl.rowsOf(MirdexTable::Decl_G44, nd)) {
            const OutsideRow row = g44.row(r);
            if (row.text(S("G441")) != kind) continue;
            number = row.text(S("G442"));
            date = row.date(S("G443")).value_or(QDate());
            break;
        }
    } else {
        const OutsideTable& reg = m_decl.table(MirdexTable::Decl_Reg);
        const QList<int> rows = m_decl.rowsOf(MirdexTable::Decl_Reg, nd);
        if (!rows.isEmpty()) {
            number = reg.row(rows.first()).text(S("G5411"));
            date = reg.row(rows.first()).date(S("G5411D")).value_or(QDate());
        }
    }
    if (number.isEmpty())
        number = orv::load::DeclarationStore(m_session).generateContractNumber(m_env.settings->readString(orv::cfg::Settings::License));

    const auto found = m_session.query(
        S("SELECT ID_Dog, Dog_Date FROM DOGOVOR WHERE ID_Organiz = :ID_Organiz AND Num_Dog = :Num_Dog ORDER BY ID_Dog"),
        {{S("ID_Organiz"), idOrganiz}, {S("Num_Dog"), number}});
    if (!found.isEmpty()) {
        const int idDog = found.value(0, 0).toInt();
        // A contract found without a date takes the one read.
        if (found.value(0, 1).isNull() && date.isValid())
            m_session.exec(S("UPDATE DOGOVOR SET DOG_DATE = :Dog_Date WHERE ID_DOG = :ID_DOG"),
                           {{S("Dog_Date"), date}, {S("ID_DOG"), idDog}});
        return idDog;
    }
    return orv::load::DeclarationStore(m_session).insertContract(idOrganiz, number, date);
}

QString MirdexNLoader::accountingCard(int idDog) { return orv::load::DeclarationStore(m_session).addCard(idDog, m_env.today()); }

bool MirdexNLoader::replaceExisting(const QString& number) {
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

void MirdexNLoader::header(const QString& idGtd, const QString& nd, int declRow, int idDog,
                           const QDate& date) {
    const OutsideTable& decl = m_decl.table(MirdexTable::Decl);
    const OutsideRow head = decl.row(declRow);
    orv::load::Declarant d;
    d.name = head.text(S("G541fio"));
    d.documentNumber = head.text(S("G5452"));
    const OutsideTable& reg = m_decl.table(MirdexTable::Decl_Reg);
    const QList<int> regRows = m_decl.rowsOf(MirdexTable::Decl_Reg, nd);
    if (!regRows.isEmpty()) {
        const int r = regRows.first();
        d.firstName = reg.row(r).text(S("G5441NM"));
        d.patronymic = reg.row(r).text(S("G5441MDNM"));
        d.documentSeries = reg.row(r).text(S("G54521"));
        d.attorneyNumber = optionalText(reg, r, "CERTNUMBER");
        d.attorneyDate = optionalDate(reg, r, "CERTDATE");
    }
    orv::load::FindOrAddDeclarant(m_session, d);

    // The act: from the declaration itself when its table has the fields, else from the first
    // invoice row of the declaration that carries an act number.
    QString aktNum;
    QDate aktDate;
    if (decl.hasField(S("NAKT"))) {
        aktNum = head.text(S("NAKT"));
        aktDate = optionalDate(decl, declRow, "DAKT");
    } else {
        const OutsideTable& factura = m_decl.table(MirdexTable::Factura);
        for (int r : m_decl.rowsOf(MirdexTable::Factura, nd)) {
            const QString n = factura.row(r).text(S("NAKT"));
            if (n.isEmpty()) continue;
            aktNum = n;
            aktDate = factura.row(r).date(S("DAKT")).value_or(QDate());
            break;
        }
    }

    // A replaced declaration's card is kept for its replacement of the same contract; one that
    // the replace leaves with nothing on it goes with the declaration.
    QString idUchCard;
    const auto existing = m_session.query(S("SELECT ID_GTD FROM GTD WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}});
    if (!existing.isEmpty() && replaceExisting(idGtd)) {
        if (m_group) {
            // The balance of the client whose declaration is replaced changes too.
            const auto owner = m_session.query(S("SELECT ID_ORG FROM GTD_ORGANIZ(:ID_GTD)"), {{S("ID_GTD"), idGtd}});
            if (!owner.isEmpty() && !owner.value(0, 0).isNull()) m_group->touch(owner.value(0, 0).toInt());
        }
        const auto former = orv::load::DeclarationStore(m_session).cardOfDeclaration(idGtd);
        idUchCard = orv::load::DeclarationStore(m_session).cardForReplacement(former, idDog, m_env.today());
        orv::load::DeclarationStore(m_session).deleteReplacedDeclaration(idGtd, former, idUchCard);
    } else {
        idUchCard = accountingCard(idDog);
    }

    const orv::load::DeclarationHeader h{idGtd, idUchCard, date, declarationType(idGtd, declRow), d, aktNum, aktDate};
    try {
        orv::load::DeclarationStore(m_session).writeHeader(h);
    } catch (const orv::fb::Error& e) {
        // Only the declaration's key already taken means the number exists; any other failure
        // keeps its own message.
        if (e.category() == orv::fb::ErrorCategory::UniqueViolation)
            throw LoadError(QStringLiteral("ГТД с таким номером уже существует"));
        throw;
    }
}

void MirdexNLoader::payments(const QString& idGtd, const QString& nd, const QDate& date) {
    const auto rateOf = rateFunction();
    PayRow pay;
    const OutsideTable& gb = m_decl.table(MirdexTable::Decl_GB);
    for (int r : m_decl.rowsOf(MirdexTable::Decl_GB, nd)) {
        const OutsideRow row = gb.row(r);
        if (!CountsInBoxB(row.text(S("IRET")))) continue;
        const QString code = row.text(S("GB1"));
        orv::ulmex::WholePaymentCode(code);
        const int cls = orv::load::GetPaymentClass(code);
        orv::ulmex::AddPayAmount(pay, cls, row.text(S("GB3")), PayLevel::Declaration, false, orv::Decimal(),
                                 row.decimalOrZero(S("GB2")), rateOf, date);
    }
    PayRow rub, val;
    for (auto it = pay.cbegin(); it != pay.cend(); ++it) (it.key().startsWith(S("R_")) ? rub : val)[it.key()] = it.value();

    int whoPaid = 1;
    CardDocument pp, zp;
    if (!m_fromBatch && !m_choice.PaidByClient) {
        whoPaid = 0;
        if (m_choice.FromCustomsCard) {
            if (!m_env.insertCardDocument) throw LoadError(QStringLiteral("Списание с таможенной карты недоступно"));
            auto& tx = m_session.transaction();
            pp = m_env.insertCardDocument(tx, false, idGtd, AmountsOf(rub, roubleAmountFields()));
            zp = m_env.insertCardDocument(tx, true, idGtd, AmountsOf(val, currencyAmountFields()));
        } else {
            pp = {m_choice.PPNumber, WriteOffChoiceDate(m_choice.PPDate)};
            zp = {m_choice.ZPNumber, WriteOffChoiceDate(m_choice.ZPDate)};
        }
    }
    orv::load::DeclarationStore(m_session).writePayments(idGtd, {whoPaid, {pp.number, pp.date}, {zp.number, zp.date},
                                                                   rub, val});
}

QString MirdexNLoader::transportOf(const QString& nd) const {
    const OutsideTable& dkd = m_decl.table(MirdexTable::Decl_DKD);
    for (int r : m_decl.rowsOf(MirdexTable::Decl_DKD, nd)) {
        const QString box = dkd.row(r).text(S("NGR"));
        if (box == S("21") || box == S("18")) return dkd.row(r).text(S("VIDTRANS"));
    }
    return S("00");
}

void MirdexNLoader::goods(const QString& idGtd, const QString& nd, const QDate& date, const orv::Decimal& rate) {
    const auto rateOf = rateFunction();
    const auto classOf = [](const QString& code) { return orv::load::GetPaymentClass(code); };
    const OutsideTable& dob = m_decl.table(MirdexTable::Doblist);
    const OutsideTable& g47 = m_decl.table(MirdexTable::Decl_G47);
    const QList<int> rows = m_decl.rowsOf(MirdexTable::Doblist, nd);
    const QList<int> box47Rows = m_decl.rowsOf(MirdexTable::Decl_G47, nd);
    const QString transport = transportOf(nd);
    orv::ulmex::CustomsFeeSpread spread(int(rows.size()));
    int counter = 0;
    for (int r : rows) {
        ++counter;
        const OutsideRow row = dob.row(r);
        const QString item = row.text(S("G32"));
        try {
            if (row.isNull(S("G33"))) throw LoadError(QStringLiteral("Отсутствует код ТНВЭД"));
            const qint64 goodsNumber = row.integer(S("G32")).value_or(0);
            QList<orv::ulmex::Box47Line> lines;
            for (int b : box47Rows) {
                const OutsideRow line = g47.row(b);
                if (line.integer(S("G32")).value_or(-1) != goodsNumber) continue;
                lines << Box47LineOf(line, "G471", "G473_ARM", classOf);
            }
            PayRow pay;
            for (const auto& l : lines)
                if (l.paymentClass != 1)
                    orv::ulmex::AddPayAmount(pay, l.paymentClass, l.currency, PayLevel::Goods,
                                             orv::ulmex::isSpecialMethod(l.method), rate, l.amount, rateOf, date);
            const auto fee = spread.next(counter, lines, row.decimalOrZero(S("G45")));
            if (fee.inForce)
                orv::ulmex::AddPayAmount(pay, 1, S("643"), PayLevel::Goods, fee.special, rate, fee.value, rateOf, date);
            orv::ulmex::CarryOwnMethodAmounts(pay);

            orv::load::DeclarationGoods item;
            item.number = goodsNumber;
            item.name = row.text(S("G312"));
            item.tnved = row.text(S("G33"));
            item.statCost = row.decimal(S("G46"));
            item.custCost = row.decimal(S("G45"));
            item.netto = row.decimal(S("G38"));
            item.transport = transport;
            item.payments = pay;
            orv::load::DeclarationStore(m_session).writeGoods(idGtd, item);
        } catch (const std::exception& e) {
            throw LoadError(QStringLiteral("Ошибка загрузки товара №") + item + S("(") + MessageOf(e) + S(")"));
        }
    }
}

void MirdexNLoader::controlSums(const QString& idGtd, const QDate& date) {
    try {
        orv::Decimal gbSum, g47Sum;
        auto inRoubles = [&](const OutsideRow& row, const char* amount, const char* currency) {
            const orv::Decimal value = row.decimalOrZero(S(amount));
            const QString code = row.text(S(currency));
            if (!orv::ulmex::isForeignCurrency(code)) return value;
            return value * rate(code, S("643"), date);
        };
        const OutsideTable& gb = m_decl.table(MirdexTable::Decl_GB);
        for (int r : m_decl.rowsOf(MirdexTable::Decl_GB, idGtd))
            if (CountsInBoxB(gb.row(r).text(S("IRET")))) gbSum += inRoubles(gb.row(r), "GB2", "GB3");
        const OutsideTable& g47 = m_decl.table(MirdexTable::Decl_G47);
        for (int r : m_decl.rowsOf(MirdexTable::Decl_G47, idGtd)) g47Sum += inRoubles(g47.row(r), "G474", "G4741");
        // Sums already stored (either of them not 0) are kept.
        orv::load::DeclarationStore(m_session).writeControlSums(idGtd, {gbSum, g47Sum});
    } catch (const std::exception& e) {
        // The sums are a check, not part of the declaration: it stays loaded, the list says why
        // they are missing.
        m_messages << QStringLiteral("ГТД № ") + idGtd + QStringLiteral(": не записаны контрольные суммы «Сумма по гр. В» и «Сумма по гр. 47» (") +
                          MessageOf(e) + S(")");
    }
}

// ---- commands ----

void MirdexNLoader::finish(MirdexSummary& summary, const QString& text) {
    DeclNDisconnect();
    if (m_env.questions) m_env.questions->inform(text);
    summary.messages = m_messages;
    if (m_env.messageList) m_env.messageList->showMessages(m_messages);
    m_messages.clear();
    if (m_env.reopenOrganiz) m_env.reopenOrganiz();
}

MirdexSummary MirdexNLoader::LoadDeclNSingle(const QString& idGtd, bool loadKts, const WriteOffChoice& choice) {
    MirdexSummary summary;
    summary.total = 1;
    m_messages.clear();
    m_choice = choice;
    try {
        DeclNConnect(m_env.settings->readString(orv::cfg::Decl::Path), loadKts);
        const QDate date = orv::load::Box7Date(idGtd, m_env.today());
        if (LoadDeclNDeclaration(idGtd, true, loadKts, date, false)) summary.loaded = 1;
    } catch (const std::exception& e) {
        m_messages << MessageOf(e);
    }
    m_choice = {};
    finish(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" из 1 деклараций"));
    return summary;
}

MirdexSummary MirdexNLoader::LoadDeclNBatch(const QStringList& list, const QString& folder, bool loadKts) {
    MirdexSummary summary;
    summary.total = int(list.size());
    m_messages.clear();
    m_choice = {};
    orv::load::GroupedBatch group(m_session, m_groupLimits);
    m_group = &group;
    m_fromBatch = true;
    try {
        DeclNConnect(folder, loadKts);
        YesToAll = false;
        NoToAll = false;
        const OutsideTable& decl = m_decl.table(MirdexTable::Decl);
        for (const QString& entry : list) {
            const int row = m_decl.findDecl(entry);
            if (row < 0) continue;
            const QString number = decl.text(row, decl.requireField(S("G07")));
            const QDate date = orv::load::Box7Date(number, m_env.today());
            batchDeclaration(number, loadKts, date, summary);
        }
        group.finish();
    } catch (const std::exception& e) {
        group.finish();
        m_messages << MessageOf(e);
    }
    m_group = nullptr;
    m_fromBatch = false;
    finish(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" из ") +
                        QString::number(summary.total) + QStringLiteral(" деклараций"));
    return summary;
}

} // namespace orv::mirdex
