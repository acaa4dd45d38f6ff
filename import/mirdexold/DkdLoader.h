#pragma once
// ДКД from the older-layout Мирдекс database: the load (each ДКД a new chain, its box B from
// three pairs of columns of the declaration row, its customs fees from two rates of that row,
// the payments of each goods line from five column groups of the goods row) and the update,
// which writes every goods row of ДКД already loaded anew.

#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/mirdexold/DkdReader.h"
#include "import/mirdexold/MirdexOldContext.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace orv {
class OutsideRow;
}
namespace orv::load {
class LoadPhase;
class LoadSession;
} // namespace orv::load

namespace orv::mirdexold {

class DkdLoader {
public:
    explicit DkdLoader(MirdexOldContext env);

    // Each ДКД of the list as a new chain, all or nothing, written in groups (success code
    // 1001); the summary and the protocol at the end. Returns how many were loaded.
    int LoadDeclarationHeadDKD(const QStringList& numbers);

    // Rewrites the goods rows of each ДКД of the list from Мирдекс, each ДКД all or nothing,
    // moving the main window's lists onto every goods line. Returns how many were updated.
    int LoadDeclarationsBatch(const QStringList& numbers);

    // When a group of the load or the update is committed.
    void setGroupLimits(orv::load::GroupedBatch::Limits limits) { m_groupLimits = limits; }

private:
    // The body of the ДКД whose header `d` is stored: read, then written.
    void LoadDeclarationBodyDKD(DkdReader& reader, orv::load::DeclarationStore& store,
                                const orv::load::StoreContext& ctx, const MirdexDeclaration& decl,
                                orv::load::Declaration& d, orv::load::LoadPhase& phase);
    void UpdateDeclarationBodyDKD(orv::load::LoadSession& session, const MirdexDeclaration& decl,
                                  orv::load::LoadPhase& phase, const BatchRowIndex& rowIndex);

    MirdexOldContext m_env;
    orv::load::GroupedBatch::Limits m_groupLimits;
};

} // namespace orv::mirdexold
