#pragma once
// What the automatic load and the ДКД load of the older-layout Мирдекс database share: the
// readers over the tables they opened and the main database, the store's context and phases,
// the blanks of the goods lines, and the batch frame with its progress and protocol.

#include "import/framework/DamagedSet.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/mirdexold/MirdexOldContext.h"
#include "import/mirdexold/MirdexOldReader.h"
#include "platform/dbf/OutsideTable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::load {
class GroupedDeclarationBatch;
class OldLayoutTables;
class LoadPhase;
class LoadSession;
} // namespace orv::load

namespace orv::mirdexold {

// The readers' view of the database the loaders opened: its detail tables ("Broker.Db" when
// it is there), looked up through `index` when a batch gives one.
MirdexOldTables ReaderTables(const MirdexOldContext& env, const BatchRowIndex* index = nullptr);
// What the readers ask of the main database and the settings for the declaration `number`:
// rates through the session, stored clients by the store's rules, the contract settings of
// the load's rules; its coded messages go to the load's error table, its steps to `phase`.
MirdexOldSources ReaderSources(orv::load::LoadSession& session, const MirdexOldContext& env,
                               const QString& number, HeadRules rules, orv::load::LoadPhase& phase);
// The store's context of a load: today's cards and the licence for drawn contract numbers.
orv::load::StoreContext StoreContextOf(const MirdexOldContext& env);

// Writes off the blank of a goods line that opens a sheet (goods 1, 2, 5, 8 ...): codes 900
// to 903 when it is not free or cannot be taken.
void WriteOffBlank(orv::load::LoadSession& session, const MirdexDeclaration& decl,
                   const orv::OutsideRow& goods);
// The reader's hook that writes off the blank of each goods line as reading begins it; with a
// `phase`, in the phase of the blanks.
std::function<void(const orv::OutsideRow&)>
BlankWriteOff(orv::load::LoadSession& session, const MirdexDeclaration& decl, orv::load::LoadPhase* phase);

// A declaration number of this layout (G07 of "Decl.Db") is well-formed when it is
// "office/ddmmyy/serial": an office of 8 digits, a date part that is a date, and a serial of one
// to seven characters, digits but for the first, which may be a Latin letter.
orv::load::NumberPattern MirdexOldPattern(const QString& number);
// The damage of the set: a row of "DobList.Db", "decl_g47.DB", "Decl_GB.Db" or "Decl_g44.Db"
// whose ND is empty or cannot be read gives no declaration it could be told to belong to, and
// refuses each; one whose ND is no declaration's of "Decl.Db" belongs to none, and is named as
// left out (by table, record and field) by `rows.leftOut`.
struct MirdexSetDamage {
    orv::load::DamagedSet rows;
    // The keys ND that have goods rows, and whether "DobList.Db" holds goods of no declaration:
    // a declaration without goods may then be theirs, its own key damaged.
    QSet<QString> keysWithGoods;
    bool orphanGoods = false;
};
MirdexSetDamage DamageOfSet(const orv::load::OldLayoutTables& tables);
// Throws LoadError naming "Decl.Db", the record and the field when the declaration's own row has
// a malformed number (G07), no key (ND) or, while the set holds goods of no declaration, a key
// that no goods row has; or the refusal the damaged rows give for its number.
void RefuseDamaged(const orv::load::OldLayoutTables& tables, const orv::OutsideRow& head,
                   const MirdexSetDamage& damage);

// The batch frame of the Мирдекс loads: the tables opened, the progress window and a new error
// table; the declarations written in groups (each all-or-nothing, `limits` saying when a group
// is committed), code 30 when "Decl.Db" lacks a number; the summary and the protocol at the
// end, the tables closed and the organisation list read again. `body` writes one declaration
// and tells the batch which organisations' balances it changes. With `quietDatasets` the
// controls of the declaration, payment and goods datasets stay disabled while it runs. Returns
// the number loaded. `body` is given the batch's index of the tables for its readers.
using MirdexBody = std::function<void(orv::load::LoadSession&, orv::load::GroupedDeclarationBatch&,
                                      MirdexDeclaration&, const orv::mirdexold::BatchRowIndex&)>;
int RunMirdexBatch(const MirdexOldContext& env, const QStringList& numbers, bool quietDatasets,
                   int successCode, orv::load::GroupedBatch::Limits limits, const MirdexBody& body);

} // namespace orv::mirdexold
