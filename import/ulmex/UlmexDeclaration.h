#pragma once
// What one declaration of the exchange tables says, read from its rows: type and direction,
// the client organisation, the contract, the declarant, the transport kind of its goods, the
// payment lines of box B and box 47, the control sums, and which adjustment sheet is final.

#include "import/ulmex/UlmexNDatabase.h"
#include "import/ulmex/UlmexPayments.h"

#include <QDate>
#include <QString>
#include <functional>

namespace orv::ulmex {

// The helpers below read the rows of one declaration as UlmexNDatabase::rowsOfDeclaration gives
// them; each raises a failure of the look-up it uses.

// G011 followed by the first two characters of G37 of the declaration's first goods, or, when
// those are empty, by the regime of the header (a G012 of its own when the file has one and it
// is filled, else G0121).
QString DeclarationType(const UlmexNDatabase& db, const DeclarationRows& rows);
bool IsImport(const OutsideRow& head);

struct OrganizData {
    QString inn;
    QString name;
    QString address;
};
// Import: the consignee (box 8), otherwise the sender (box 2). The address joins POST, SUBD,
// CITY and STREET by ", " when the file has them, else the one-field address when it has that.
OrganizData OrganizationOf(const OutsideTable& head, int headRow);

struct ContractData {
    QString number;
    QDate date;
};
// With `fromBox44` the first box-44 document of kind `box44Kind` (G442, G443), else G5411 and
// G5411D of the header.
ContractData ContractOf(const UlmexNDatabase& db, const TableRows& box44, const OutsideRow& head,
                        bool fromBox44, const QString& box44Kind);

// The first non-empty VIDTRANS of the rows of box 21, else of box 18, else "99".
QString TransportOf(const UlmexNDatabase& db, const TableRows& transport);

// A payment code that must be a whole number; throws LoadError otherwise.
int WholePaymentCode(const QString& code);
// The currency of a box B amount, as payments and GBSUM book it: a blank code is roubles ("643"),
// as the cross rate reads it.
QString BoxBCurrency(const QString& currency);

using PaymentClassFunction = std::function<int(const QString& code)>;

// The lines of box 47 of one goods (DBRPLATR with G32 = goods) or of one goods of an adjustment
// sheet (KBRPLTIZ with K32 = goods, NBLKTC1P and NBLKTC1 of the sheet).
QList<Box47Line> Box47Of(const UlmexNDatabase& db, const TableRows& box47, qint64 goods,
                         const PaymentClassFunction& classOf);
QList<Box47Line> KtsBox47Of(const UlmexNDatabase& db, const TableRows& box47, qint64 goods,
                            const QString& blank, const QString& previousBlank,
                            const PaymentClassFunction& classOf);

// The control sums: GBSUM over the box B rows with IRET 1 or empty, G47SUM over the box 47
// rows, each amount in roubles (rate of its currency to "643" on the declaration's date, which
// `rateOn` is bound to, unless it is "810" or "643").
struct ControlSums {
    orv::Decimal gbSum;
    orv::Decimal g47Sum;
};
ControlSums ControlSumsOf(const UlmexNDatabase& db, const DeclarationRows& rows, const DatedRate& rateOn);
// IRET 1 or empty: a payment. Any other whole number (a return, -1 among them) is passed over.
bool IsPaymentDirection(const OutsideRow& platv);

// The final adjustment sheet of a declaration: -1 when it has none; the only sheet; or, among
// several, the first (by table order) whose NBLKTC1 no sheet of the declaration names in
// NBLKTC1P, positioned on the first KBRHEAD row with that NBLKTC1. Throws LoadError
// "Номер бланка (поле NBLKTC1) не заполнено.." when a sheet has no number and
// " КТС: нет окончательной КТС..." when every sheet is named by another.
int FindFinalKts(const UlmexNDatabase& db, const TableRows& heads);

} // namespace orv::ulmex
