#pragma once
// One declaration as the loaders write it: the parts each loader fills from its outside tables
// (header, goods with their payments, the box-B payment rows, the control sums) and the writer
// that puts them in the main database. Each table is written with one column list, whatever
// the declaration holds (a value it does not have is bound as null), so that a batch runs the
// same few statements for every declaration and prepares each of them once.

#include "import/framework/Declaration.h"
#include "platform/core/Decimal.h"
#include "platform/fb/Value.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv::load {

class LoadSession;

// A goods row as a customs value adjustment (КТС) finds it: its values, and the payments the
// adjustment keeps (T_TAMPROC and the own-method flags; a null one is not in the map).
struct KtsGoodsBefore {
    orv::fb::Value statCost, custCost, netto;
    AmountRow kept;
    QString tnved;   // T_TNVED, the goods code
};

// A goods row as the adjustment leaves it: its values and its fee, duty, excise, VAT and the
// code-23 charge (T_DOP3) with their flags; the other payments of the row are emptied.
struct KtsGoods {
    qint64 number = 0;
    orv::fb::Value statCost, custCost, netto;
    AmountRow payments;
};

// The columns of each row kind that carry amounts, in the order they are written.
const QStringList& GoodsPaymentColumns();
const QStringList& RoublePaymentColumns();
const QStringList& CurrencyPaymentColumns();

class DeclarationWriter {
public:
    explicit DeclarationWriter(LoadSession& session) : m_session(session) {}

    // Inserts the declaration's row; the engine's error goes on (a taken number is a unique
    // violation).
    void writeHeader(const DeclarationHeader& header);
    void writeGoods(const QString& idGtd, const DeclarationGoods& goods);
    // Writes the rouble row always and the currency row only when it is drawn on a transfer
    // application (ZP_NUMBER), each with a new key: a currency row without an application is
    // dropped with its amounts, whoever pays. Returns whether the currency row was written.
    bool writePayments(const QString& idGtd, const BoxBPayments& payments);
    // Sets GBSUM and G47SUM (rounded to two decimals) while both are still 0: the sums a
    // declaration already carries are kept, unless `stored` says to replace them. Throws
    // LoadError "декларация не найдена" when there is no such declaration.
    void writeControlSums(const QString& idGtd, const ControlSums& sums, StoredSums stored = StoredSums::Keep);

    // ---- customs value adjustments ----
    // Whether the adjustment of that mark (its sheet number) was applied to the declaration.
    bool ktsApplied(const QString& idGtd, const QString& mark);
    // The goods row, or nothing when the declaration has no such goods.
    std::optional<KtsGoodsBefore> ktsGoods(const QString& idGtd, qint64 number);
    void writeKtsGoods(const QString& idGtd, const KtsGoods& goods);
    // Records the adjustment as applied, so that it is never applied twice.
    void markKtsApplied(const QString& idGtd, const QString& mark);

private:
    LoadSession& m_session;
};

} // namespace orv::load
