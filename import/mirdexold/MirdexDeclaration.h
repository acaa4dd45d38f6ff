#pragma once
// What the automatic load and the ДКД load of the older-layout Мирдекс database share: the
// readers over the tables they opened and the main database, the store's context and phases,
// the blanks of the goods lines, and the batch frame with its progress and protocol.

#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/mirdexold/MirdexOldContext.h"
#include "import/mirdexold/MirdexOldReader.h"
#include "platform/dbf/OutsideTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::load {
class GroupedDeclarationBatch;
class LoadPhase;
class LoadSession;
} // namespace orv::load

namespace orv::mirdexold {

// The readers' view of the database the loaders opened: its detail tables ("Broker.Db" when
// it is there).
MirdexOldTables ReaderTables(const MirdexOldContext& env);
// What the readers ask of the main database and the settings for the declaration `number`:
// rates through the session, stored clients by the store's rules, the contract settings of
// the load's rules; its coded messages go to the load's error table, its steps to `phase`.
MirdexOldSources ReaderSources(orv::load::LoadSession& session, const MirdexOldContext& env,
                               const QString& number, HeadRules rules, orv::load::LoadPhase& phase);
// The store's context of a load: today's cards and the licence for drawn contract numbers.
orv::load::StoreContext StoreContextOf(const MirdexOldContext& env);
// Sets `phase` to each step of the store's older-layout write as it begins.
std::function<void(orv::load::DeclarationStore::OlderStep)> StorePhase(orv::load::LoadPhase& phase);

// Writes off the blank of a goods line that opens a sheet (goods 1, 2, 5, 8 ...): codes 900
// to 903 when it is not free or cannot be taken.
void WriteOffBlank(orv::load::LoadSession& session, const MirdexDeclaration& decl,
                   const orv::OutsideRow& goods);
// The reader's hook that writes off the blank of each goods line as reading begins it; with a
// `phase`, in the phase of the blanks.
std::function<void(const orv::OutsideRow&)>
BlankWriteOff(orv::load::LoadSession& session, const MirdexDeclaration& decl, orv::load::LoadPhase* phase);

// The batch frame of the Мирдекс loads: the tables opened, the progress window and a new error
// table; the declarations written in groups (each all-or-nothing, `limits` saying when a group
// is committed), code 30 when "Decl.Db" lacks a number; the summary and the protocol at the
// end, the tables closed and the organisation list read again. `body` writes one declaration
// and tells the batch which organisations' balances it changes. With `quietDatasets` the
// controls of the declaration, payment and goods datasets stay disabled while it runs. Returns
// the number loaded.
using MirdexBody =
    std::function<void(orv::load::LoadSession&, orv::load::GroupedDeclarationBatch&, MirdexDeclaration&)>;
int RunMirdexBatch(const MirdexOldContext& env, const QStringList& numbers, bool quietDatasets,
                   int successCode, orv::load::GroupedBatch::Limits limits, const MirdexBody& body);

} // namespace orv::mirdexold
