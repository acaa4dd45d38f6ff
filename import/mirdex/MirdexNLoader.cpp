/*
 * Loads declarations from the newer Мирдекс database into the program's session, one at a time or
 * as a batch. Connecting reads the tables and computes their damage once. The reader built
 * afterwards takes that damage, the read rules and a rate function. In the single command each
 * declaration is written and committed, then its КТС gets a transaction of its own. In the batch,
 * each declaration's work is handed to a GroupedBatch, which reports the outcome to a callback,
 * and its КТС sits under a savepoint. Messages gather in m_messages until finish() shows them and
 * clears them.
 */
#include "import/mirdex/MirdexNLoader.h"

#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/mirdex/MirdexRoutines.h"
#include "platform/settings/SettingsIni.h"

namespace orv::mirdex {

using orv::load::LoadError;
using orv::ulmex::AmountsOf;
using orv::ulmex::WriteOffChoiceDate;

namespace {

// These five rouble fields and the five currency fields below name the same payments in the same
// order; payAsChosen passes each list to AmountsOf for its own card document.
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
    : m_env(std::move(env)), m_session(*m_env.db), m_decl(m_env.module), m_replace(m_env.questions) {
    // A default clock, so storeContext() and Box7Date can always call today().
    if (!m_env.today) m_env.today = [] { return QDate::currentDate(); };
}

MirdexNLoader::~MirdexNLoader() = default;

// Outside a batch every rate is asked of the session. Inside one, m_rates keeps what was fetched;
// it is cleared at the batch's start and end, so nothing cached outlives a batch.
orv::Decimal MirdexNLoader::rate(const QString& from, const QString& to, const QDate& date) {
    if (!m_group) return orv::load::GetCrossRateN(m_session, from, to, date);
    return m_rates.get(from, to, date, [this](const QString& f, const QString& t, const QDate& d) {
        return orv::load::GetCrossRateN(m_session, f, t, d);
    });
}

orv::ulmex::RateFunction MirdexNLoader::rateFunction() {
    // Captures this, so the function must not outlive the loader; it goes through rate() so that a
    // batch's reader uses the cache.
    return [this](const QString& f, const QString& t, const QDate& d) { return rate(f, t, d); };
}

// ---- connection ----

namespace {
// The tables whose damage refuses the declarations it may concern.
const QList<MirdexTable> kCheckedTables{MirdexTable::Decl, MirdexTable::Doblist, MirdexTable::Decl_GB,
                                        MirdexTable::Decl_G47, MirdexTable::Decl_Reg};
} // namespace

void MirdexNLoader::DeclNConnect(const QString& folder, bool withKts) {
    m_decl.connect(folder, withKts);
    // The damage is taken once per connection, over the checked tables only; reader() hands out a
    // pointer to it, so connect before building a reader.
    m_damage = m_decl.damageOf(kCheckedTables);
}

bool MirdexNLoader::DeclNDisconnect() {
    return m_decl.disconnect(m_messages);
}

// ---- one declaration ----

MirdexNReader MirdexNLoader::reader() {
    // contractKind is read only when box 44 supplies the contract; otherwise it keeps its default.
    MirdexReadRules rules;
    rules.contractFromBox44 = m_env.settings->readBool(orv::cfg::Decl::DogG44);
    if (rules.contractFromBox44)
        rules.contractKind = m_env.settings->readString(orv::cfg::Decl::DogG44Num_Loaders);
    return MirdexNReader(m_decl, rateFunction(), rules, &m_damage);
}

bool MirdexNLoader::LoadDeclNDeclaration(const QString& idGtd, const MirdexReadOptions& options,
                                         const QDate& date, bool fromBatch) {
    // Reads the declaration once, settles who pays, writes it and commits; then its КТС, when
    // one was read (or failed to be), in a transaction of its own.
    m_session.StartLoadTransaction();
    try {
        const MirdexNReader reader = this->reader();
        MirdexDeclaration d = reader.read(idGtd, date, options);
        // A batch never asks who pays; the client pays there.
        if (!fromBatch) payAsChosen(d);
        orv::load::DeclarationStore store(m_session);
        if (options.bodyOnly)
            store.writeBody(d, storeContext());
        else
            store.write(d, storeContext());
        // Without the КТС asked for, its tables are closed.
        if (!options.withKts) m_decl.closeKts();
        // Committed before the КТС, so a failing КТС cannot undo the declaration.
        m_session.CommitLoadTransaction();
        if (FindDeclNKts(d)) {
            if (m_env.reopenOrganiz) m_env.reopenOrganiz();
            m_session.StartLoadTransaction();
            try {
                if (LoadDeclNKtsBody(d))
                    m_messages << QStringLiteral("КТС по ГТД №") + d.number +
                                      QStringLiteral(" загружена успешно...");
                m_session.CommitLoadTransaction();
            } catch (const std::exception& e) {
                // Only the КТС is rolled back; the declaration still counts as loaded.
                m_session.RollbackLoadTransaction();
                m_messages << MessageOf(e);
            }
        }
        m_messages << QStringLiteral("ГТД № ") + d.number + QStringLiteral(" загружена успешно");
        return true;
    } catch (const DeclarationNotFound&) {
        // A number the tables do not hold is the command's error, not the declaration's.
        m_session.RollbackLoadTransaction();
        // The error goes on to the caller, LoadDeclNSingle, which adds its message and counts
        // nothing loaded.
        throw;
    } catch (const std::exception& e) {
        m_session.RollbackLoadTransaction();
        // Blank lines frame the failure so it stands apart in the message list.
        m_messages << QString() << QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не загружена:")
                   << MessageOf(e) << QString();
        return false;
    }
}

orv::load::StoreContext MirdexNLoader::storeContext() {
    orv::load::StoreContext ctx;
    ctx.replace = &m_replace;
    ctx.group = m_group;
    ctx.today = m_env.today();
    // In a batch the licence is read once at its start; otherwise it is read on every call.
    ctx.license = m_batchLicense ? *m_batchLicense : m_env.settings->readString(orv::cfg::Settings::License);
    ctx.messages = &m_messages;
    return ctx;
}

void MirdexNLoader::batchDeclaration(const MirdexNReader& reader, const QString& idGtd,
                                     const MirdexReadOptions& options, const QDate& date,
                                     MirdexSummary& summary) {
    // The lines this declaration adds to the message list wait for its group's outcome.
    auto lines = std::make_shared<QStringList>();
    const auto body = [this, &reader, &idGtd, &options, &date, lines] {
        QStringList others;
        // The body starts with an empty m_messages. Restore's destructor runs on any exit, a throw
        // included: it moves what the body wrote into lines and puts the earlier messages back.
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
        // Read once from the set as it was copied, paid by the client, written; its КТС under a
        // savepoint of its own.
        const MirdexDeclaration d = reader.read(idGtd, date, options);
        orv::load::DeclarationStore store(m_session);
        store.write(d, storeContext());
        if (FindDeclNKts(d)) {
            const QString kts = QStringLiteral("KTS");
            // A КТС failure rolls back to this savepoint only, leaving the declaration written
            // within the group's work.
            m_session.Savepoint(kts);
            try {
                if (LoadDeclNKtsBody(d))
                    m_messages << QStringLiteral("КТС по ГТД №") + d.number +
                                      QStringLiteral(" загружена успешно...");
                m_session.ReleaseSavepoint(kts);
            } catch (const std::exception& e) {
                m_messages << MessageOf(e);
                m_session.RollbackToSavepoint(kts);
            }
        }
    };
    // The declaration's own lines come first, then its verdict; summary.loaded rises only when no
    // error came back.
    m_group->load(body, [this, idGtd, lines, &summary](std::exception_ptr error) {
        m_messages << *lines;
        if (!error) {
            ++summary.loaded;
            m_messages << QStringLiteral("ГТД № ") + idGtd + QStringLiteral(" загружена успешно");
            return;
        }
        const QString text = MessageOf(error);
        m_messages << QString() << QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не загружена:") << text
                   << QString();
    });
}

void MirdexNLoader::refuseInBatch(const QString& idGtd, const QString& why) {
    // A body that only throws makes the group record a failure, so a refused number is reported
    // like any other failed declaration.
    m_group->load([why] { throw LoadError(why); },
                  [this, idGtd](std::exception_ptr error) {
                      m_messages << QString()
                                 << QStringLiteral("ГТД №") + idGtd + QStringLiteral(" не загружена:")
                                 << MessageOf(error) << QString();
                  });
}

void MirdexNLoader::payAsChosen(orv::load::Declaration& d) {
    // Paid by the client unless the broker pays from the chosen or card-made documents.
    if (m_choice.PaidByClient) return;
    orv::load::BoxBPayments& p = d.payments;
    // Zero marks the broker as the payer.
    p.whoPaid = 0;
    if (m_choice.FromCustomsCard) {
        if (!m_env.insertCardDocument)
            throw LoadError(QStringLiteral("Списание с таможенной карты недоступно"));
        auto& tx = m_session.transaction();
        // The flag is false for the rouble document (pp) and true for the currency one (zp); each
        // is filled from its own list of fields.
        p.pp = m_env.insertCardDocument(tx, false, d.number, AmountsOf(p.rouble, roubleAmountFields()));
        p.zp = m_env.insertCardDocument(tx, true, d.number, AmountsOf(p.currency, currencyAmountFields()));
    } else {
        p.pp = {m_choice.PPNumber, WriteOffChoiceDate(m_choice.PPDate)};
        p.zp = {m_choice.ZPNumber, WriteOffChoiceDate(m_choice.ZPDate)};
    }
}

// ---- commands ----

void MirdexNLoader::finish(MirdexSummary& summary, const QString& text) {
    // Its result is ignored; any errors are already in m_messages before they are copied into the
    // summary.
    DeclNDisconnect();
    if (m_env.questions) m_env.questions->inform(text);
    summary.messages = m_messages;
    if (m_env.messageList) m_env.messageList->showMessages(m_messages);
    // Cleared only after the summary and the message list have their copies.
    m_messages.clear();
    if (m_env.reopenOrganiz) m_env.reopenOrganiz();
}

MirdexSummary MirdexNLoader::LoadDeclNSingle(const QString& idGtd, bool loadKts,
                                             const WriteOffChoice& choice) {
    MirdexSummary summary;
    summary.total = 1;
    m_messages.clear();
    m_choice = choice;
    try {
        DeclNConnect(m_env.settings->readString(orv::cfg::Decl::Path), loadKts);
        const QDate date = orv::load::Box7Date(idGtd, m_env.today());
        // Only the body is written, and the КТС is read only when it was asked for.
        if (LoadDeclNDeclaration(idGtd, {.bodyOnly = true, .withKts = loadKts}, date, false))
            summary.loaded = 1;
    } catch (const std::exception& e) {
        m_messages << MessageOf(e);
    }
    // The choice applies to this command alone.
    m_choice = {};
    finish(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) +
                        QStringLiteral(" из 1 деклараций"));
    return summary;
}

MirdexSummary MirdexNLoader::LoadDeclNBatch(const QStringList& list, const QString& folder, bool loadKts) {
    MirdexSummary summary;
    summary.total = int(list.size());
    m_messages.clear();
    m_choice = {};
    // The group lives on this stack frame; m_group points at it only until the end of this method,
    // and while it does, rate() and storeContext() work in batch mode.
    orv::load::GroupedBatch group(m_session, m_groupLimits);
    m_group = &group;
    m_rates.clear();
    m_batchLicense = m_env.settings->readString(orv::cfg::Settings::License);
    try {
        DeclNConnect(folder, loadKts);
        m_replace.reset();
        const MirdexNReader reader = this->reader();
        for (const QString& entry : list) {
            // findDecl gives -1 when Decl.db holds no such number.
            const int row = m_decl.findDecl(entry);
            if (row < 0) {
                // A number the tables do not hold is passed over; one a damaged record may hold
                // is refused by its name.
                if (const QString why = m_decl.whyNotFound(entry); !why.isEmpty()) refuseInBatch(entry, why);
                continue;
            }
            // The row found holds the number as given, blanks around it aside.
            const QString number = orv::load::KeyText(entry);
            // A number whose date part gives no date ends the batch naming its record.
            QDate date;
            try {
                date = orv::load::Box7Date(number, m_env.today());
            } catch (...) {
                // The failing row is read as a one-row table, hence row 0, so the error can name
                // its record and field G07.
                const OutsideTable decl = m_decl.readRows(MirdexTable::Decl, {row});
                orv::load::RethrowAtRow(decl, MirdexNDatabase::fileName(MirdexTable::Decl), 0, S("G07"));
            }
            batchDeclaration(reader, number, {.withKts = loadKts}, date, summary);
        }
        // Finishing first lets every queued declaration report its outcome before leftover damage
        // is listed.
        group.finish();
        // Damaged rows of no declaration of the set were loaded with none.
        const QStringList numbers = m_decl.declarationNumbers();
        // leftOut is given every declaration number in Decl.db, not just those loaded.
        m_messages << m_damage.leftOut(numbers);
    } catch (const std::exception& e) {
        // Finished here too, so that declarations already queued still report before m_group is
        // cleared.
        group.finish();
        m_messages << MessageOf(e);
    }
    m_group = nullptr;
    m_rates.clear();
    m_batchLicense.reset();
    finish(summary, QStringLiteral("Загружено ") + QString::number(summary.loaded) + QStringLiteral(" из ") +
                        QString::number(summary.total) + QStringLiteral(" деклараций"));
    return summary;
}

} // namespace orv::mirdex
