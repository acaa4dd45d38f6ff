#pragma once
// ДКД from the older-layout Мирдекс database: the load (each ДКД a new chain, its box B from
// three pairs of columns of the declaration row, its customs fees from two rates of that row,
// the payments of each goods line from five column groups of the goods row) and the update,
// which writes every goods row of ДКД already loaded anew.

#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/mirdexold/MirdexOldContext.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace orv {
class OutsideRow;
}
namespace orv::load {
class LoadSession;
}

namespace orv::mirdexold {

struct MirdexDeclaration;

// A customs-fee rate of a ДКД (G473, G473A): with "%" a share of the goods price, without it a
// fixed sum for the whole ДКД; an empty field is 0.
struct DkdFeeRate {
    orv::Decimal rate;   // a percentage already divided by 100
    bool percent = false;
};
DkdFeeRate ParseDkdFeeRate(const QString& text);

// The fee of goods line k of n at the price p: a share r × p × factor (r × p without a factor),
// or for a fixed sum its n-th part rounded to kopecks, the last line taking what is left.
orv::Decimal DkdGoodsFee(const DkdFeeRate& rate, const orv::Decimal& price, const orv::Decimal& factor, int k, int n);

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
    struct Values;
    Values readValues(orv::load::LoadSession& session, const MirdexDeclaration& decl);
    void LoadDeclarationBodyDKD(orv::load::LoadSession& session, const MirdexDeclaration& decl);
    void UpdateDeclarationBodyDKD(orv::load::LoadSession& session, const MirdexDeclaration& decl);
    // Adds one box B line to the rouble and currency amounts.
    void AddDKDBoxBPayment(orv::load::LoadSession& session, const MirdexDeclaration& decl, orv::load::AmountRow& rub,
                           orv::load::AmountRow& val, int paymentClass, int code, const QString& currency,
                           const QVariant& amount, const QString& sourceCurrency);
    // The fees and the payment groups of goods line k of n into the goods row's amounts.
    void goodsPayments(orv::load::LoadSession& session, const MirdexDeclaration& decl, const Values& values,
                       const orv::OutsideRow& row, int k, int n, orv::load::AmountRow& pay);
    void AddDKDGoodsPayment(orv::load::LoadSession& session, const MirdexDeclaration& decl, orv::load::AmountRow& pay,
                            int goods, int paymentClass, int code, const orv::OutsideRow& row, const QString& letter);

    MirdexOldContext m_env;
    orv::load::GroupedBatch::Limits m_groupLimits;
};

} // namespace orv::mirdexold
