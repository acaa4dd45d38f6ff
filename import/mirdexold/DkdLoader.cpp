#include "import/mirdexold/DkdLoader.h"

#include "app/dm/LoadSession.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/OldLayoutTables.h"
#include "import/mirdexold/MirdexDeclaration.h"
#include "platform/data/Query.h"

namespace orv::mirdexold {

using orv::load::LoadPhase;
using orv::load::LoadSession;

DkdLoader::DkdLoader(MirdexOldContext env) : m_env(std::move(env)) {}

// ---- the load ----

int DkdLoader::LoadDeclarationHeadDKD(const QStringList& numbers) {
    const orv::load::StoreContext ctx = StoreContextOf(m_env);
    return RunMirdexBatch(m_env, numbers, true, orv::load::DKDLoadedCode, m_groupLimits,
                          [this, &ctx](LoadSession& session, orv::load::GroupedDeclarationBatch& batch,
                                       MirdexDeclaration& decl, const BatchRowIndex& rowIndex) {
                              MirdexOldSources sources =
                                  ReaderSources(session, m_env, decl.number, HeadRules::Dkd, batch.phase());
                              sources.goodsLine = BlankWriteOff(session, decl, &batch.phase());
                              DkdReader reader(ReaderTables(m_env, &rowIndex), std::move(sources));
                              orv::load::DeclarationStore store(session);
                              // The header first: a number the main database holds fails there, before any of
                              // the body is read, a blank written off or a rate asked for.
                              orv::load::Declaration d = reader.readHead(decl);
                              store.writeOlderHead(d, ctx, orv::load::StorePhase(batch.phase()));
                              LoadDeclarationBodyDKD(reader, store, ctx, decl, d, batch.phase());
                          });
}

void DkdLoader::LoadDeclarationBodyDKD(DkdReader& reader, orv::load::DeclarationStore& store,
                                       const orv::load::StoreContext& ctx, const MirdexDeclaration& decl,
                                       orv::load::Declaration& d, LoadPhase& phase) {
    // Box B and the goods (each goods line's blank written off as reading begins it), written
    // onto the header in the caller's transaction.
    reader.readBody(decl, d);
    store.writeOlderRows(d, ctx, orv::load::StorePhase(phase));
}

// ---- the update ----

int DkdLoader::LoadDeclarationsBatch(const QStringList& numbers) {
    const int updated = RunMirdexBatch(m_env, numbers, false, orv::load::DKDLoadedCode, m_groupLimits,
                                       [this](LoadSession& session, orv::load::GroupedDeclarationBatch& batch,
                                              MirdexDeclaration& decl, const BatchRowIndex& rowIndex) {
                                           decl.date = orv::load::Box7Date(decl.number, m_env.currentDate());
                                           UpdateDeclarationBodyDKD(session, decl, batch.phase(), rowIndex);
                                       });
    // The goods list of the main window shows the rows as they are stored now.
    try {
        if (m_env.dm.qGTDTov && m_env.dm.qGTDTov->isActive()) m_env.dm.qGTDTov->reopen();
    } catch (...) {
        // The list is read again at the user's next move; the update's outcome stands.
    }
    return updated;
}

void DkdLoader::UpdateDeclarationBodyDKD(LoadSession& session, const MirdexDeclaration& decl,
                                         LoadPhase& phase, const BatchRowIndex& rowIndex) {
    auto& dm = m_env.dm;
    orv::data::Dataset& tov = *dm.qGTDTov;
    orv::load::DeclarationStore store(session);
    MirdexOldSources sources = ReaderSources(session, m_env, decl.number, HeadRules::Dkd, phase);
    // Each goods row goes as reading begins its line, the main window following the ДКД down
    // to it; it is written anew once the ДКД is read.
    sources.goodsLine = [&](const OutsideRow& row) {
        phase.set(S("Фаза: загрузка заголовка товара."));
        const int g32 = int(row.integer(S("G32")).value_or(0));
        if (!dm.locateDeclaration || !dm.locateDeclaration(session, decl.number) || !tov.isActive() ||
            !tov.locate(S("ID_TOV;ID_GTD"), QVariantList{g32, decl.number}))
            throw orv::load::LoadError(S("Не найден товар для корректировки"));
        store.deleteGoods(decl.number, g32);
    };
    DkdReader reader(ReaderTables(m_env, &rowIndex), std::move(sources));
    const orv::load::Declaration d = reader.readGoods(decl);
    phase.set(S("Фаза: загрузка товаров."));
    for (const orv::load::DeclarationGoods& g : d.goods)
        store.writeGoods(decl.number, g);
}

} // namespace orv::mirdexold
