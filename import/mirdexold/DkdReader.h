#pragma once
// A ДКД of the older-layout Мирдекс database as a value: its client, contract and header by the
// ДКД's rules (a transit declaration's client by name), box B from three pairs of columns of
// the declaration row, the customs fees of each goods line from two rates of that row and the
// other payments of each goods line from five column groups of the goods row.

#include "import/framework/Declaration.h"
#include "import/mirdexold/MirdexOldReader.h"
#include "platform/core/Decimal.h"

#include <QString>

namespace orv::mirdexold {

// A customs-fee rate of a ДКД (G473, G473A): with "%" a share of the goods price, without it a
// fixed sum for the whole ДКД; an empty field is 0.
struct DkdFeeRate {
    orv::Decimal rate; // a percentage already divided by 100
    bool percent = false;
};
DkdFeeRate ParseDkdFeeRate(const QString& text);

// The fee of goods line k of n at the price p: a share r × p × factor (r × p without a factor),
// or for a fixed sum its n-th part rounded to kopecks, the last line taking what is left.
orv::Decimal DkdGoodsFee(const DkdFeeRate& rate, const orv::Decimal& price, const orv::Decimal& factor, int k,
                         int n);

class DkdReader {
public:
    DkdReader(MirdexOldTables tables, MirdexOldSources sources);

    // The whole ДКД of the load: client, contract, header (the kind "2", no control sums), box
    // B and the goods. Sets decl.date from box 7.
    orv::load::Declaration read(MirdexDeclaration& decl);
    // `read` in two halves: the client, contract and header (setting decl.date)...
    orv::load::Declaration readHead(MirdexDeclaration& decl);
    // ... and the body of the ДКД readHead gave: box B and the goods.
    void readBody(const MirdexDeclaration& decl, orv::load::Declaration& d);
    // The goods of a ДКД already loaded, as the update writes them anew (decl.date set by the
    // caller); only `number`, `header.date` and `goods` are filled.
    orv::load::Declaration readGoods(const MirdexDeclaration& decl);

private:
    struct Values {
        orv::Decimal factor; // converts an invoice price into roubles; 0 when the ДКД gives no rate
        DkdFeeRate fee1, fee2;
    };
    Values values(const MirdexDeclaration& decl);
    orv::load::BoxBPayments boxB(const MirdexDeclaration& decl);
    // Adds one box B line to the rouble and currency amounts.
    void AddDKDBoxBPayment(const MirdexDeclaration& decl, orv::load::AmountRow& rub,
                           orv::load::AmountRow& val, int paymentClass, int code, const QString& currency,
                           const QVariant& amount, const QString& sourceCurrency);
    QList<orv::load::DeclarationGoods> goods(const MirdexDeclaration& decl, const Values& values);
    // The fees and the payment groups of goods line k of n into the goods row's amounts.
    // (each field told to `at` before it is taken).
    void goodsPayments(const MirdexDeclaration& decl, const Values& values, const orv::OutsideRow& row, int k,
                       int n, orv::load::AmountRow& pay, orv::load::RowReading& at);
    void AddDKDGoodsPayment(const MirdexDeclaration& decl, orv::load::AmountRow& pay, int goods,
                            int paymentClass, int code, const orv::OutsideRow& row, const QString& letter);

    MirdexOldReader m_common;
};

} // namespace orv::mirdexold
