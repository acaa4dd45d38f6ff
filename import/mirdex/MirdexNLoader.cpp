#include "import/mirdex/MirdexNLoader.h"

#include "app/DBErrors.h"
#include "app/helpers/Amounts.h"
#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationWriter.h"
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

MirdexNReader MirdexNLoader::reader() {
    MirdexReadRules rules;
    rules.contractFromBox44 = m_env.settings->readBool(orv::cfg::Decl::DogG44);
    if (rules.contractFromBox44) rules.contractKind = m_env.settings->readString(orv::cfg::Decl::DogG44Num_Loaders);
    return MirdexNReader(m_decl, rateFunction(), rules, &m_damage);
}

bool MirdexNLoader::LoadDeclNDeclaration(const QString& idGtd, bool bodyOnly, bool loadKts, const QDate& date,
                                         bool fromBatch) {
    m_fromBatch = fromBatch;
    const MirdexNReader reader = this->reader();
    const QString nd = reader.keyOf(idGtd);

    m_session.StartLoadTransaction();
    try {
        writeDeclaration(reader, idGtd, bodyOnly, date);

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

void MirdexNLoader::writeDeclaration(const MirdexNReader& reader, const QString& idGtd, bool bodyOnly,
                                     const QDate& date) {
    if (bodyOnly) {
        orv::load::Declaration d = reader.readBody(idGtd, date);
        payAsChosen(d);
        writeBody(d);
        return;
    }
    orv::load::Declaration d = reader.read(idGtd, date);
    payAsChosen(d);
    writeWhole(d);
}

void MirdexNLoader::batchDeclaration(const MirdexNReader& reader, const QString& idGtd, bool loadKts,
                                     const QDate& date, MirdexSummary& summary) {
    // The lines this declaration adds to the message list wait for its group's outcome.
    auto lines = std::make_shared<QStringList>();
    const auto body = [this, &reader, &idGtd, loadKts, &date, lines] {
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
        const QString nd = reader.keyOf(idGtd);
        writeDeclaration(reader, idGtd, false, date);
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

void MirdexNLoader::payAsChosen(orv::load::Declaration& d) {
    // A batch, and a declaration its client pays, are paid by the client.
    if (m_fromBatch || m_choice.PaidByClient) return;
    orv::load::BoxBPayments& p = d.payments;
    p.whoPaid = 0;
    if (m_choice.FromCustomsCard) {
        if (!m_env.insertCardDocument) throw LoadError(QStringLiteral("Списание с таможенной карты недоступно"));
        auto& tx = m_session.transaction();
        const CardDocument pp = m_env.insertCardDocument(tx, false, d.number, AmountsOf(p.rouble, roubleAmountFields()));
        const CardDocument zp =
            m_env.insertCardDocument(tx, true, d.number, AmountsOf(p.currency, currencyAmountFields()));
        p.pp = {pp.number, pp.date};
        p.zp = {zp.number, zp.date};
    } else {
        p.pp = {m_choice.PPNumber, WriteOffChoiceDate(m_choice.PPDate)};
        p.zp = {m_choice.ZPNumber, WriteOffChoiceDate(m_choice.ZPDate)};
    }
}

void MirdexNLoader::writeWhole(const orv::load::Declaration& d) {
    int idOrganiz = 0;
    // An organisation without an INN is never taken for another without one: it is added.
    if (const auto found = orv::load::FindOrganizationByInn(m_session, d.client.inn)) {
        idOrganiz = found->id;
    } else {
        m_messages << d.messages;
        idOrganiz = m_session.generateId(S("ORGANIZATION"));
        m_session.exec(S("INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES "
                         "(:ID_Organiz, :Name_Organiz, :Adr_Organiz, :Inn)"),
                       {{S("ID_Organiz"), idOrganiz},
                        {S("Name_Organiz"), d.client.name},
                        {S("Adr_Organiz"), d.client.address},
                        {S("Inn"), d.client.inn}});
    }
    if (m_group) m_group->touch(idOrganiz);
    header(d, contract(d.contract, idOrganiz));
    writeBody(d);
}

int MirdexNLoader::contract(const orv::load::DeclarationContract& c, int idOrganiz) {
    QString number = c.number;
    if (number.isEmpty())
        number = orv::load::GenerateContractNumber(m_session, m_env.settings->readString(orv::cfg::Settings::License));

    const auto found = m_session.query(
        S("SELECT ID_Dog, Dog_Date FROM DOGOVOR WHERE ID_Organiz = :ID_Organiz AND Num_Dog = :Num_Dog ORDER BY ID_Dog"),
        {{S("ID_Organiz"), idOrganiz}, {S("Num_Dog"), number}});
    if (!found.isEmpty()) {
        const int idDog = found.value(0, 0).toInt();
        // A contract found without a date takes the one read.
        if (c.fillMissingDate && found.value(0, 1).isNull() && c.date.isValid())
            m_session.exec(S("UPDATE DOGOVOR SET DOG_DATE = :Dog_Date WHERE ID_DOG = :ID_DOG"),
                           {{S("Dog_Date"), c.date}, {S("ID_DOG"), idDog}});
        return idDog;
    }
    return orv::load::InsertContract(m_session, idOrganiz, number, c.date);
}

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

void MirdexNLoader::header(const orv::load::Declaration& d, int idDog) {
    orv::load::DeclarationHeader h = d.header;
    orv::load::FindOrAddDeclarant(m_session, h.declarant);
    const QString& idGtd = h.idGtd;
    // A replaced declaration's card is kept for its replacement of the same contract; one that
    // the replace leaves with nothing on it goes with the declaration.
    const auto existing = m_session.query(S("SELECT ID_GTD FROM GTD WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}});
    if (!existing.isEmpty() && replaceExisting(idGtd)) {
        if (m_group) {
            // The balance of the client whose declaration is replaced changes too.
            const auto owner = m_session.query(S("SELECT ID_ORG FROM GTD_ORGANIZ(:ID_GTD)"), {{S("ID_GTD"), idGtd}});
            if (!owner.isEmpty() && !owner.value(0, 0).isNull()) m_group->touch(owner.value(0, 0).toInt());
        }
        const auto former = orv::load::CardOfDeclaration(m_session, idGtd);
        h.idUchCard = orv::load::CardForReplacement(m_session, former, idDog, m_env.today());
        orv::load::DeleteReplacedDeclaration(m_session, idGtd, former, h.idUchCard);
    } else {
        h.idUchCard = orv::load::AddUchCard(m_session, idDog, m_env.today());
    }
    try {
        orv::load::DeclarationWriter(m_session).writeHeader(h);
    } catch (const orv::fb::Error& e) {
        // Only the declaration's key already taken means the number exists; any other failure
        // keeps its own message.
        if (e.category() == orv::fb::ErrorCategory::UniqueViolation)
            throw LoadError(QStringLiteral("ГТД с таким номером уже существует"));
        throw;
    }
}

void MirdexNLoader::writeBody(const orv::load::Declaration& d) {
    orv::load::DeclarationWriter writer(m_session);
    writer.writePayments(d.number, d.payments);
    for (const auto& g : d.goods) {
        try {
            writer.writeGoods(d.number, g);
        } catch (const std::exception& e) {
            throw LoadError(QStringLiteral("Ошибка загрузки товара №") + QString::number(g.number) + S("(") +
                            MessageOf(e) + S(")"));
        }
    }
    try {
        if (!d.sums) throw LoadError(d.sumsError);
        // Sums already stored (either of them not 0) are kept.
        writer.writeControlSums(d.number, *d.sums);
    } catch (const std::exception& e) {
        // The sums are a check, not part of the declaration: it stays loaded, the list says why
        // they are missing.
        m_messages << QStringLiteral("ГТД № ") + d.number +
                          QStringLiteral(": не записаны контрольные суммы «Сумма по гр. В» и «Сумма по гр. 47» (") +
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
        const MirdexNReader reader = this->reader();
        const OutsideTable& decl = m_decl.table(MirdexTable::Decl);
        for (const QString& entry : list) {
            const int row = m_decl.findDecl(entry);
            if (row < 0) continue;
            const QString number = decl.text(row, decl.requireField(S("G07")));
            const QDate date = orv::load::Box7Date(number, m_env.today());
            batchDeclaration(reader, number, loadKts, date, summary);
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
