#pragma once
// One declaration as the loaders write it: the parts each loader fills from its outside tables
// (header, goods with their payments, the box-B payment rows, the control sums) and the writer
// that puts them in the main database. Each table is written with one column list, whatever
// the declaration holds (a value it does not have is bound as null), so that a batch runs the
// same few statements for every declaration and prepares each of them once.

#include "import/framework/Declarants.h"
#include "platform/core/Decimal.h"
#include "platform/fb/Value.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv::load {

class LoadSession;

// The amounts of a row by column name; a column not in the map is written as null.
using AmountRow = QMap<QString, orv::Decimal>;

// The declaration's own row (GTD). Its office (CUSTOMS_CODE) is the office part of the number,
// which the database reckons as the row is inserted.
struct DeclarationHeader {
    QString idGtd;
    QString idUchCard;
    QDate date;
    QString type;          // direction followed by the regime
    Declarant declarant;   // attorney number and date are null when absent
    QString aktNumber;     // null when empty
    QDate aktDate;
    QString tpo;           // the kind: null for a customs declaration, "1" for a ТПО, "2" for a ДКД
    // The control sums (GBSUM, G47SUM, rounded to two decimals) when a loader knows them as it
    // writes a new row; 0, the column's default, when it sets them later (writeControlSums).
    orv::Decimal gbSum;
    orv::Decimal g47Sum;
};

// One goods row (GTD_TOV) with the payments of its box 47.
struct DeclarationGoods {
    qint64 number = 0;                     // ID_TOV
    QString name;                          // NAME_TOV
    QString tnved;                         // T_TNVED
    std::optional<orv::Decimal> statCost;  // T_STATCOST
    std::optional<orv::Decimal> custCost;  // T_CUSTCOST
    std::optional<orv::Decimal> netto;     // T_NETTO
    QString transport;                     // T_TRANSPORT
    // T_* and U_T_* amounts (stored to two decimals) and the own-method flags T_*_U (whole numbers).
    AmountRow payments;
};

// A payment order or transfer application that pays a payment row.
struct PaymentDocument {
    QString number;   // null when empty
    QDate date;
};

// The payment rows of box B: one rouble row (VIEW_PAY_RUB) and, when it is drawn on a transfer
// application, one currency row (VIEW_PAY_VAL).
struct BoxBPayments {
    int whoPaid = 1;    // 1: the client pays; 0: the broker, from `pp` and `zp`
    PaymentDocument pp;
    PaymentDocument zp;
    AmountRow rouble;   // R_* amounts
    AmountRow currency; // V_* amounts
};

struct ControlSums {
    orv::Decimal gbSum;   // box B in roubles
    orv::Decimal g47Sum;  // box 47 in roubles
};
// What becomes of the sums a declaration already carries.
enum class StoredSums { Keep, Replace };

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
