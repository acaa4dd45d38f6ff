#pragma once
// One declaration as a reader takes it out of an outside program's tables and the store writes
// it into the main database: the client, the contract, the header, the goods with the payments
// of their box 47, the payment rows of box B with who pays them, the control sums, a customs
// value adjustment (КТС), and the lines reading it gave for the message list. Plain data: it
// knows no database and no window, so a reader is tested on its files alone.

#include "import/framework/Declarants.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv::load {

// The amounts of a row by column name; a column not in the map is written as null.
using AmountRow = QMap<QString, orv::Decimal>;

// From which payment order and transfer application the payments of a declaration loaded
// singly are written off ("Списать платежи"), or the customs card, or paid by the client.
struct WriteOffChoice {
    QString PPNumber, PPDate, ZPNumber, ZPDate;
    bool PaidByClient = false;
    bool FromCustomsCard = false;
};

// The client organisation as the outside tables give it. The store finds it by its INN (a null
// or empty INN never matches; of several with the INN, the lowest key) or adds it.
struct DeclarationClient {
    std::optional<QString> inn;     // none: the organisation is stored without one
    QString name;                   // already cut to the column's width
    std::optional<QString> address; // none: stored without one
    std::optional<QString> okpo;
    // A client found by its INN takes this name and address (each change noted in the message
    // list); otherwise it is left as it is stored.
    bool refreshStored = false;
    // Lines for the message list when the client is added (its name or address cut to fit); a
    // client found by its INN and left as it is stored notes none of them.
    QStringList notesWhenAdded;
    // How the older layouts' write finds the client among the stored organisations: by the INN
    // rule, by the name (the lowest key of that name), or not at all (a new organisation each
    // time). `write` always goes by the INN rule.
    enum class Match { Inn, Name, None };
    Match match = Match::Inn;
};

// The contract of the client the declaration is drawn under. An empty number makes the store
// draw a new one for the brokerage's licence.
struct DeclarationContract {
    QString number;
    QDate date; // invalid: stored without one
    // A contract found without a date takes `date`.
    bool fillMissingDate = false;
    // Without a number, the client's first contract in force (the lowest key of state "02") is
    // taken before a new one is drawn.
    bool takeInForce = false;
};

// The declaration's own row (GTD). Its office (CUSTOMS_CODE) is the office part of the number,
// which the database reckons as the row is inserted.
struct DeclarationHeader {
    QString idGtd;
    QString idUchCard; // the card the store chose; empty in a value a reader gives
    QDate date;
    QString type;        // direction followed by the regime
    Declarant declarant; // attorney number and date are null when absent
    QString aktNumber;   // null when empty
    QDate aktDate;
    QString tpo; // the kind: null for a customs declaration, "1" for a ТПО, "2" for a ДКД
    // How the store writes the declarant: completed from the declarants' directory (the rest of
    // its particulars taken from the declarant of that surname, or the declarant added to it),
    // or as the value gives it (only as read, or none when the source names no declarant), the
    // directory then neither searched nor added to.
    enum class DeclarantRule { FromDirectory, AsRead };
    DeclarantRule declarantRule = DeclarantRule::FromDirectory;
    // The control sums (GBSUM, G47SUM, rounded to two decimals) when they are known as the row
    // is written; 0, the column's default, when they are set later.
    orv::Decimal gbSum;
    orv::Decimal g47Sum;
};

// One goods row (GTD_TOV) with the payments of its box 47.
struct DeclarationGoods {
    qint64 number = 0;                    // ID_TOV
    QString name;                         // NAME_TOV
    QString tnved;                        // T_TNVED
    std::optional<orv::Decimal> statCost; // T_STATCOST
    std::optional<orv::Decimal> custCost; // T_CUSTCOST
    std::optional<orv::Decimal> netto;    // T_NETTO
    QString transport;                    // T_TRANSPORT
    // T_* and U_T_* amounts (stored to two decimals) and the own-method flags T_*_U (whole numbers).
    AmountRow payments;
    // The form sheet (blank) the goods begins, which its loader writes off to the declaration
    // (the main sheet for goods 1, a continuation sheet otherwise); empty when it begins none.
    QString blank;
    // The record it was read from, as messages name it ("таблица …, запись …, поле …"); a row
    // the store cannot write is named by it. Empty when the reader gives none.
    QString source;
};

// A payment order or transfer application that pays a payment row.
struct PaymentDocument {
    QString number; // null when empty
    QDate date;
};

// The payment rows of box B: one rouble row (VIEW_PAY_RUB) and, when it is drawn on a transfer
// application, one currency row (VIEW_PAY_VAL).
struct BoxBPayments {
    int whoPaid = 1; // 1: the client pays; 0: the broker, from `pp` and `zp`
    PaymentDocument pp;
    PaymentDocument zp;
    AmountRow rouble;   // R_* amounts
    AmountRow currency; // V_* amounts
};

struct ControlSums {
    orv::Decimal gbSum;  // box B in roubles
    orv::Decimal g47Sum; // box 47 in roubles
};
// What becomes of the sums a declaration already carries.
enum class StoredSums { Keep, Replace };

// One goods row as a customs value adjustment changes it: the values it gives (a value not
// given keeps the stored one) and the amounts it adds to the payments the row keeps.
struct KtsGoodsChange {
    qint64 number = 0;
    std::optional<orv::Decimal> statCost, custCost, netto;
    AmountRow added; // amounts are added to the kept ones; an own-method flag is set
};

// A customs value adjustment of a declaration: its sheet (applied once only) and its goods.
struct KtsAdjustment {
    QString mark; // the sheet number (NBLKTC1)
    QList<KtsGoodsChange> goods;
    // Each goods row is emptied and filled again instead: the values given (a value not given
    // is emptied), the amounts given and no others; its own-method flags are kept and those
    // given set. No sheet is recorded.
    bool refill = false;
};

// The columns of each row kind that carry amounts, in the order they are written.
const QStringList& GoodsPaymentColumns();
const QStringList& RoublePaymentColumns();
const QStringList& CurrencyPaymentColumns();

// A whole declaration.
struct Declaration {
    QString number; // ID_GTD
    DeclarationClient client;
    DeclarationContract contract;
    DeclarationHeader header;
    BoxBPayments payments;
    QList<DeclarationGoods> goods;
    // The control sums, or why they could not be worked out (the declaration still loads).
    std::optional<ControlSums> sums;
    QString sumsError;
    std::optional<KtsAdjustment> kts;
    // The lines reading gave (cut names, skipped rows), in the order they arose.
    QStringList messages;
    // A goods row the store cannot write fails the declaration as "Ошибка загрузки товара
    // №<number>(<message>)" rather than with the engine's message alone.
    bool goodsFailureNamed = false;
    // With a code, writing the box-B rows (and making the customs card's documents for them)
    // fails the declaration as "Ошибка загрузки платежа  по графе B, код платежа: <code>(<message>)"
    // rather than with the engine's message alone.
    std::optional<QString> boxBFailureCode;
    // Why the adjustment asked for could not be read; empty when it could or none was asked
    QString ktsError;
};

} // namespace orv::load
