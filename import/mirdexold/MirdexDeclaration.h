#pragma once
// The older-layout Мирдекс database as its loaders read it, and the steps the automatic load
// and the ДКД load share: the declaration of "Decl.Db" and its rows in the detail tables, the
// client of box 2, 8 or 9 (or the box "Broker.Db" names), the contract of box 14 or box 44,
// the accounting card and the declaration header, the blank of a goods line and the goods row's
// own columns, and the batch frame with its progress and protocol.

#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/mirdexold/MirdexOldContext.h"
#include "platform/dbf/OutsideTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::load {
class GroupedDeclarationBatch;
class LoadSession;
} // namespace orv::load

namespace orv::mirdexold {

// One declaration of "Decl.Db" while it loads.
struct MirdexDeclaration {
    orv::OutsideRow head;
    QString number;   // G07, whole: the declaration's key in the main database
    QString nd;       // ND, Мирдекс's own key that links the detail tables
    QDate date;       // the registration date of box 7

    // A field of the declaration row as trimmed text.
    QString text(const char* field) const;
    QString direction() const { return text("G011"); }
    QString type() const { return text("G012"); }
    bool isImport() const;
};

// The row of "Decl.Db" whose G07 is the number; nullopt when there is none.
std::optional<orv::OutsideRow> FindDeclarationRow(const orv::OutsideTable& decl, const QString& number);
MirdexDeclaration DeclarationOf(const orv::OutsideRow& head);
// The rows of a detail table that belong to the declaration ND, in the table's order.
QList<orv::OutsideRow> RowsOf(const orv::OutsideTable& table, const QString& nd);
// The goods lines of the declaration, in goods-number order.
QList<orv::OutsideRow> GoodsOf(const orv::OutsideTable& dobList, const QString& nd);

// A payment-code field: empty, or its whole number (nullopt when it is filled but is not one).
struct CodeField {
    bool empty = true;
    std::optional<int> value;
    QString text;
};
CodeField ReadCode(const orv::OutsideRow& row, const QString& field);

// The client and contract rules of the two loads that create declarations.
enum class HeadRules { Automatic, Dkd };

// The client of the declaration, found or created (codes 10, 31, 200, 201).
int LoadClient(orv::load::LoadSession& session, const MirdexOldContext& env, const MirdexDeclaration& decl,
               HeadRules rules);
// The contract of the client, found or created (codes 20, 100, 202).
int LoadContract(orv::load::LoadSession& session, const MirdexOldContext& env, const MirdexDeclaration& decl,
                 int idOrganiz, HeadRules rules);
// Organisation, contract, a new accounting card of today and the declaration header (TPO "2"
// for a ДКД); sets decl.date from box 7 (a number whose date part is no date ends the load).
// Returns the organisation.
int LoadHead(orv::load::LoadSession& session, const MirdexOldContext& env, MirdexDeclaration& decl, HeadRules rules);

// Writes off the blank of a goods line that opens a sheet (goods 1, 2, 5, 8 ...): codes 900
// to 903 when it is not free or cannot be taken.
void WriteOffBlank(orv::load::LoadSession& session, const MirdexDeclaration& decl, const orv::OutsideRow& goods);
// The goods row's own columns: number, name (cut to 250 characters, code 203), commodity code
// (150 when empty), statistical value and transport kind (151 when none); no payments yet.
orv::load::DeclarationGoods GoodsRowOf(const MirdexDeclaration& decl, const orv::OutsideRow& goods);

// SetPay into the amounts of rows being made: `currencyColumn` of `currencyRow`, `roubleColumn`
// of `roubleRow` (either may be absent: null).
void AddPay(orv::load::LoadSession& session, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, orv::load::AmountRow* currencyRow, const char* currencyColumn,
            orv::load::AmountRow* roubleRow, const char* roubleColumn, const QDate& date);
// Whether the row's amount in that column is above 0.
bool Positive(const orv::load::AmountRow& row, const char* column);

// The batch frame of the Мирдекс loads: the tables opened, the progress window and a new error
// table; the declarations written in groups (each all-or-nothing, `limits` saying when a group
// is committed), code 30 when "Decl.Db" lacks a number; the summary and the protocol at the
// end, the tables closed and the organisation list read again. `body` writes one declaration
// and tells the batch which organisations' balances it changes. With `quietDatasets` the
// controls of the declaration, payment and goods datasets stay disabled while it runs. Returns
// the number loaded.
using MirdexBody =
    std::function<void(orv::load::LoadSession&, orv::load::GroupedDeclarationBatch&, MirdexDeclaration&)>;
int RunMirdexBatch(const MirdexOldContext& env, const QStringList& numbers, bool quietDatasets, int successCode,
                   orv::load::GroupedBatch::Limits limits, const MirdexBody& body);

} // namespace orv::mirdexold
