#include "import/tpo/TpoLoader.h"

#include "accounting/rates/CrossRate.h"
#include "app/dm/LoadSession.h"
#include "app/helpers/Amounts.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/tpo/TpoRules.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <algorithm>

namespace orv::tpo {

using orv::load::LoadSession;

TpoLoader::TpoLoader(TpoContext env) : m_env(std::move(env)) {}

QDate TpoLoader::today() const {
    return m_env.today ? m_env.today() : QDate::currentDate();
}

void TpoLoader::reopenDeclaration(const QString& idGtd) {
    auto& dm = m_env.dm;
    try {
        for (orv::data::Query* q : {dm.qGetGTD, dm.qGTD})
            if (q && q->isActive()) q->reopenAndLocate(S("ID_GTD"), idGtd);
    } catch (...) {
        // The lists are read again at the user's next move; the load's own outcome stands.
    }
}

void TpoLoader::reopenClientsAndCards() {
    auto& dm = m_env.dm;
    try {
        for (orv::data::Query* q : {dm.qOrganiz, dm.qUchCard})
            if (q && q->isActive()) q->reopen();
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

    auto& dm = m_env.dm;
    const std::unique_ptr<LoadSession> session = dm.newLoadSession();
    const TpoReader reader(tables, TpoReadSettings::of(*m_env.settings), orv::load::crossRateOf(*session),
                           today());
    // The order loads whole or not at all: one whose rows the set's damage may have cut off is
    // refused before anything is written.
    const orv::load::DamagedSet damage = reader.damageOf(TpoForm::Paradox);
    if (const QString refusal = damage.refusalOf(idGtd.mid(16).trimmed()); !refusal.isEmpty())
        throw orv::load::LoadError(refusal);
    session->StartLoadTransaction();
    try {
        orv::load::Declaration d = reader.readSingle(idGtd, choice);
        if (m_env.questions)
            for (const QString& message : d.messages)
                m_env.questions->inform(message);
        if (!choice.PaidByClient && choice.FromCustomsCard) {
            // The customs card's order pays the amounts as they are stored.
            QList<orv::Decimal> amounts;
            for (const QString& column : orv::load::RoublePaymentColumns())
                amounts << Round2(d.payments.rouble.value(column));
            d.payments.pp = dm.insertCardDocument(session->transaction(), false, idGtd, amounts);
        }
        orv::load::DeclarationStore store(*session);
        store.writeBody(d, orv::load::StoreContext{});
        store.setDeclarationKind(d.number, d.header.tpo);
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
    // The rows of no order of the set, which may have been this one's: told.
    if (const QStringList leftOut = reader.leftOut(TpoForm::Paradox, damage);
        !leftOut.isEmpty() && m_env.questions)
        m_env.questions->inform(leftOut.join(QLatin1Char('\n')));
}

// ---- the batch load ----

// The declaration numbers a batch may not load again: those stored before it and those it has
// written. The numbers its orders make are asked of the database together, a few in each
// statement, in the batch's first transaction; a number the database could not be asked about
// so (the statement refused) is asked on its own when its order comes.
struct TpoLoader::TakenNumbers {
    QStringList made; // the numbers of the batch's orders, in the form the database compares
    bool asked = false;
    QSet<QString> known;  // asked together
    QSet<QString> stored; // of those, stored; and those the batch has written

    bool taken(LoadSession& session, const QString& idGtd) {
        if (!asked) ask(session);
        const QString n = orv::load::comparedForm(idGtd);
        if (stored.contains(n)) return true;
        if (known.contains(n)) return false;
        return !session.query(S("SELECT ID_GTD FROM GTD WHERE ID_GTD = :ID_GTD"), {{S("ID_GTD"), idGtd}})
                    .isEmpty();
    }

    void ask(LoadSession& session) {
        asked = true;
        orv::load::StoredNumbers found = orv::load::storedNumbers(session, made);
        known = std::move(found.asked);
        stored.unite(found.stored);
    }
};

QString TpoLoader::loadOrder(LoadSession& session, const TpoReader& reader, TpoForm form, int row,
                             const orv::load::DamagedSet& damage, TakenNumbers& taken, QStringList& warnings,
                             orv::load::GroupedBatch& group) {
    // An order whose rows the set's damage may have cut off (its number given twice among them)
    // loads not at all, named by that damage rather than by a number another of them took.
    const QString tpoNumber =
        orv::load::KeyText(m_env.tables->table(form, TpoRole::Orders).row(row).text(S("TPO_NUMBER")));
    if (const QString refusal = damage.refusalOf(tpoNumber); !refusal.isEmpty())
        throw orv::load::LoadError(refusal);
    // Then the number: an order loaded before is refused before anything of it is written.
    const QString idGtd = reader.declarationNumber(form, row);
    if (taken.taken(session, idGtd))
        throw EGTDexception(87, reader.officeCode(form, row), 0, orv::load::LoadErrorText(87));
    const orv::load::Declaration d = reader.read(form, row);
    // Client, contract, a new card, the declaration, its goods and its payment.
    orv::load::StoreContext ctx;
    ctx.group = &group;
    ctx.today = today();
    ctx.messages = &warnings;
    ctx.stored = false; // just found not taken
    warnings << d.messages;
    orv::load::DeclarationStore(session).write(d, ctx);
    return orv::load::comparedForm(idGtd);
}

int TpoLoader::LoadTpoBatch(const QStringList& numbers, bool tpoT, const QString& folder) {
    Q_UNUSED(folder); // the chooser has opened the tables of the folder
    auto& dm = m_env.dm;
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
    const std::unique_ptr<LoadSession> session = dm.newLoadSession();
    const TpoReader reader(tables, TpoReadSettings::of(*m_env.settings), orv::load::crossRateOf(*session),
                           today());
    int loaded = 0;
    QStringList warnings;
    const orv::load::DamagedSet damage = reader.damageOf(form);
    // Which of the batch's numbers are stored, asked together at the first order; a number the
    // batch writes is taken from then on, and free again when its group is not committed.
    TakenNumbers taken;
    for (const QString& number : numbers) {
        // An order that makes no number fails at its own turn.
        try {
            if (const std::optional<int> row = reader.findOrder(form, number))
                taken.made << orv::load::comparedForm(reader.declarationNumber(form, *row));
        } catch (...) {
        }
    }
    taken.made.removeDuplicates();
    {
        // Each order all-or-nothing; a group of them committed at a time. An order counts as
        // loaded, and its warnings are told, once its group is committed.
        orv::load::GroupedBatch group(*session, m_groupLimits);
        for (const QString& number : numbers) {
            auto skipped = std::make_shared<bool>(false);
            auto own = std::make_shared<QStringList>();
            auto written = std::make_shared<QString>();
            const auto body = [&, skipped, own, written] {
                const std::optional<int> row = reader.findOrder(form, number);
                // An order that is not there is passed over; one a damaged record may hold is
                // refused by its name.
                if (!row) {
                    if (const QString why = reader.whyNotFound(form, number); !why.isEmpty())
                        throw orv::load::LoadError(why);
                    *skipped = true;
                    return;
                }
                *written = loadOrder(*session, reader, form, *row, damage, taken, *own, group);
                taken.stored.insert(*written);
            };
            group.load(body, [&, skipped, own, written, number](std::exception_ptr error) {
                if (error && !written->isEmpty()) taken.stored.remove(*written);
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
                // The box names the order the error belongs to.
                if (m_env.showError)
                    m_env.showError(S("ТПО №%1 не загружен:").arg(number.trimmed()) + S("\n") + message);
            });
        }
        group.finish();
        // The rows of no order of the set were loaded with none: named.
        warnings << reader.leftOut(form, damage);
    }
    progress.Stop();
    if (m_env.questions)
        m_env.questions->inform(S("Успешно загружено %1 ТПО из %2.").arg(loaded).arg(numbers.size()) +
                                S("\n") + S("Затрачено %1 секунд.").arg(progress.GetElapsed()));
    progress.HideProgress();
    if (!warnings.isEmpty() && m_env.messageList) m_env.messageList->showMessages(warnings);
    return loaded;
}

} // namespace orv::tpo
