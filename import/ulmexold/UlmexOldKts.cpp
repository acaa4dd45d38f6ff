/*
 * Loads customs value adjustments of the older layouts into the main database through a
 * LoadSession, one transaction per adjustment. loadKts does the work: a reader using the session's
 * cross rate reads the adjustment, asking the store for each goods' code through a callback, and
 * refillKts writes the result. The single-adjustment entry opens the source tables itself, keeps
 * its own error table, refreshes the data module's declaration queries and shows the protocol. The
 * batch walks every head row of tKTSA, logging each outcome in the error table. Finally structs
 * undo the opening work on every exit.
 */
#include "import/ulmexold/UlmexOldKts.h"
#include "app/helpers/StringHelpers.h"
#include "import/ulmexold/UlmexOldLoader.h"

#include "accounting/rates/CrossRate.h"
#include "app/dm/LoadSession.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/OldLayoutTables.h"
#include "platform/data/Field.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"

#include <optional>

namespace orv::ulmexold {

namespace {
// The fields read by name, resolved by each table when it is read.
namespace field {
// These head fields are combined by MakeGTDNumber into the declaration number of each batch row.
const OutsideFieldName G071{"G071"};
const OutsideFieldName G072{"G072"};
const OutsideFieldName G073{"G073"};
} // namespace field
} // namespace

using orv::load::LoadSession;
using orv::load::RaiseLoadError;

namespace {

// An adjustment found by a batch: the declaration must be in the main database.
void requireStoredDeclaration(LoadSession& session, const QString& number) {
    // A row exists only when the declaration links through its card and contract to an
    // organisation. A break at any link counts as not found.
    const auto chain = session.query(
        S("SELECT O.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G WHERE "
          "G.ID_GTD = :ID_GTD AND G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND "
          "D.ID_ORGANIZ=O.ID_ORGANIZ"),
        {{S("ID_GTD"), number}});
    if (chain.rowCount() == 0) throw orv::load::LoadError(S("Не найден товар для корректировки"));
}

} // namespace

UlmexOldKtsLoader::UlmexOldKtsLoader(UlmexOldContext env) : m_env(std::move(env)) {}

// The adjustment as the reader gives it, each final goods row cleared and filled again. With
// `requireStored` (a batch) the declaration must be in the main database, which is asked only
// once a final goods row is to be written: the declaration's absence from the outside tables
// and an adjustment without goods are told first, and an adjustment of conditional goods only
// writes nothing.
void UlmexOldKtsLoader::loadKts(LoadSession& session, const QString& number, const QDate& rateDate,
                                bool fromUlmex, bool requireStored) {
    orv::load::DeclarationStore store(session);
    UlmexOldReaderEnv env;
    env.rate = orv::load::crossRateOf(session);
    const UlmexOldReader reader(*m_env.tables, env);
    // requireStored is a by-value parameter captured by reference. Clearing it makes the database
    // check run on the first goods only.
    const auto storedGoodsCode = [&](qint64 goods) {
        if (requireStored) {
            requireStoredDeclaration(session, number);
            requireStored = false;
        }
        const auto found = store.ktsGoods(number, goods);
        if (!found) throw orv::load::LoadError(S("Не найден товар для корректировки"));
        return found->tnved;
    };
    orv::load::KtsAdjustment kts;
    try {
        // Only NotInUlmexFolder is translated. Any other error goes on unchanged, and because
        // refillKts runs after the read, a failed read writes nothing.
        kts = reader.readKts(number, rateDate, fromUlmex, storedGoodsCode);
    } catch (const NotInUlmexFolder&) {
        throw UlmexDeclarationNotFound();
    }
    store.refillKts(number, kts);
}

void UlmexOldKtsLoader::LoadKtsOld(const QString& number, const QDate& rateDate) {
    // The short form always reads from ULMEX and opens its own tables.
    LoadKtsOld(number, true, true, rateDate);
}

void UlmexOldKtsLoader::LoadKtsOld(const QString& number, bool fromUlmex, bool single,
                                   const QDate& rateDate) {
    auto& tables = *m_env.tables;
    auto& dm = m_env.dm;
    const std::unique_ptr<LoadSession> session = dm.newLoadSession();
    // Without `single`, only the transaction is managed here.
    if (!single) {
        // The caller has opened the outside tables and keeps the error table.
        session->StartLoadTransaction();
        try {
            loadKts(*session, number, rateDate, fromUlmex, true);
            session->CommitLoadTransaction();
        } catch (...) {
            // A failing rollback is swallowed so the load's own error is what gets rethrown.
            try {
                session->RollbackLoadTransaction();
            } catch (...) {
            }
            throw;
        }
        return;
    }

    // A table the reader refuses is this loader's error naming the file; nothing is written.
    const QString refusal = fromUlmex ? orv::load::UlmexTablesWords() : orv::load::MirdexTablesWords();
    orv::load::OpenOutsideTables(refusal, [&] {
        if (fromUlmex) {
            tables.OpenDbUlmex();
            tables.OpenUlmexOldTables();
        } else {
            tables.OpenDbDecl();
            tables.OpenDeclTables();
        }
    });
    // The destructor runs only once this object exists. It therefore covers failures in the KTS
    // table opening, the error table creation and the load, but not the first open above.
    struct Finally {
        orv::load::OldLayoutTables& tables;
        bool fromUlmex;
        ~Finally() {
            orv::load::FreeLoadErrorTable();
            if (fromUlmex) {
                tables.tKTSA.close();
                tables.CloseUlmexOldTables();
            } else {
                tables.CloseDeclTables();
            }
        }
    } finally{tables, fromUlmex};
    // The separate KTS tables are opened only for the ULMEX source.
    if (fromUlmex) orv::load::OpenOutsideTables(refusal, [&] { tables.OpenKtsOldTables(true); });
    orv::load::CreateLoadErrorTable();

    // Errors are swallowed here so that a refresh failure never replaces the load's result. It
    // runs after rollback and before the rethrow, and after a commit.
    const auto reopen = [&dm, &number] {
        try {
            if (dm.qGetGTD && dm.qGetGTD->isActive()) dm.qGetGTD->reopenAndLocate(S("ID_GTD"), number);
            if (dm.qGTD && dm.qGTD->isActive() && !dm.qGTD->isEmpty())
                dm.qGTD->reopenAndLocate(S("ID_GTD"), dm.qGTD->fieldByName(S("ID_GTD")).value());
        } catch (...) {
            // Read again at the next move; the adjustment's own outcome stands.
        }
    };
    session->StartLoadTransaction();
    try {
        loadKts(*session, number, rateDate, fromUlmex);
        session->CommitLoadTransaction();
    } catch (...) {
        try {
            session->RollbackLoadTransaction();
        } catch (...) {
        }
        reopen();
        throw;
    }
    reopen();
    // This is reached only after a commit, so the protocol is shown only for a good load.
    if (auto* errors = orv::load::Errors(); errors && m_env.protocol) m_env.protocol->showProtocol(*errors);
}

int UlmexOldKtsLoader::LoadKtsOldBatch() {
    auto& tables = *m_env.tables;
    auto& dm = m_env.dm;
    // A table the reader refuses ends the batch before any adjustment with the loader's error
    // naming the file, which goes on to the caller.
    try {
        orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] {
            tables.OpenDbUlmex();
            tables.OpenUlmexOldTables();
        });
    } catch (const orv::load::LoadError&) {
        tables.CloseDbUlmex();
        throw;
    }
    // Re-enables only the queries it disabled, then frees the error table and closes the tables.
    // It reopens the organisation list with errors swallowed, so cleanup cannot throw.
    struct Finally {
        UlmexOldKtsLoader* self;
        QList<orv::data::Query*> disabled;
        ~Finally() {
            for (auto* q : disabled)
                q->enableControls();
            orv::load::FreeLoadErrorTable();
            self->m_env.tables->tKTSA.close();
            self->m_env.tables->CloseUlmexOldTables();
            try {
                if (self->m_env.dm.qOrganiz && self->m_env.dm.qOrganiz->isActive())
                    orv::load::ReopenKeepingOrganization(self->m_env.dm.qOrganiz);
            } catch (...) {
            }
        }
    } finally{this, {}};
    orv::load::OpenOutsideTables(orv::load::UlmexTablesWords(), [&] { tables.OpenKtsOldTables(true); });

    const OutsideTable& heads = tables.tKTSA.table();
    auto& progress = *m_env.progress;
    progress.SetCaption(S("Загрузка КТС"));
    progress.Start(heads.rowCount());
    progress.ShowProgress();
    orv::data::MemoryDataset* errors = orv::load::CreateLoadErrorTable();
    // qPayRub and qPayVal have their controls disabled for the whole batch. Each one is recorded
    // so the destructor re-enables exactly those.
    for (orv::data::Query* q : {dm.qPayRub, dm.qPayVal}) {
        if (!q) continue;
        q->disableControls();
        finally.disabled << q;
    }

    // One session serves the whole batch, and each head row gets its own transaction inside it.
    const std::unique_ptr<LoadSession> session = dm.newLoadSession();
    int loaded = 0;
    for (int r = 0; r < heads.rowCount(); ++r) {
        const OutsideRow head = heads.row(r);
        // A missing G072 date is passed as an invalid QDate rather than skipping the row.
        const QString number = orv::load::MakeGTDNumber(
            head.text(field::G071), head.date(field::G072).value_or(QDate()), head.text(field::G073));
        try {
            session->StartLoadTransaction();
            // The rate date is derived inside the try, so a number it cannot handle becomes an
            // error row for that adjustment.
            const QDate rateDate = orv::load::Box7Date(number);
            loadKts(*session, number, rateDate, true, true);
            session->CommitLoadTransaction();
            orv::load::AddLoadErrorRow(*errors, orv::load::GTDLoadedCode, number,
                                       orv::load::LoadErrorText(orv::load::GTDLoadedCode), 0);
            ++loaded;
            progress.StepLoaded();
        } catch (...) {
            // The exception is captured before the rollback so that a rollback failure cannot
            // replace it. EGTDexception supplies its own class, number and goods number. Anything
            // else is recorded as unexpected under this row's number.
            const std::exception_ptr error = std::current_exception();
            try {
                session->RollbackLoadTransaction();
            } catch (...) {
            }
            try {
                std::rethrow_exception(error);
            } catch (const EGTDexception& e) {
                orv::load::AddLoadErrorRow(*errors, e.GetErrorClass(), e.GetGTDNumber(), e.GetErrorText(),
                                           e.GetTovarNumber());
            } catch (...) {
                orv::load::AddLoadErrorRow(*errors, orv::load::UnexpectedErrorCode, number,
                                           orv::load::loadErrorMessage(error), 0);
            }
            progress.StepError();
        }
    }
    progress.Stop();
    // The count compares successful loads with all head rows, including rows that failed.
    m_env.questions->inform(
        QStringLiteral("Успешно загружено %1 КТС из %2.").arg(loaded).arg(heads.rowCount()) +
        QStringLiteral("\n\r") + QStringLiteral("Затрачено %1 секунд.").arg(progress.GetElapsed()));
    progress.HideProgress();
    if (m_env.protocol) m_env.protocol->showProtocol(*errors);
    return loaded;
}

} // namespace orv::ulmexold
