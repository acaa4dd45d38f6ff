#pragma once
// Small rules of the Мирдекс newer layout that the declaration and КТС loads share.

#include "import/framework/LoadErrors.h"
#include "import/ulmex/UlmexPayments.h"
#include "platform/dbf/OutsideTable.h"

#include <QString>
#include <exception>
#include <functional>

namespace orv::mirdex {

// The text of an error as the message list shows it: a database error translated into Russian.
using orv::load::MessageOf;

// A box-B row counts when its IRET is empty or reads as the integer 1.
bool CountsInBoxB(const QString& iret);

// The declaration is an import when G011 is "ИМ".
bool IsImport(const OutsideRow& decl);

// One box-47 line: the payment code (which must be a whole number) from `codeField`, its class,
// G4731, the rate in percent from `percentField`, G474, G4741 and G475, read from record `r` of
// `table`; a field that cannot be taken is named with the record (`tableName`).
orv::ulmex::Box47Line Box47LineOf(const OutsideTable& table, const QString& tableName, int r,
                                  const OutsideFieldName& codeField, const OutsideFieldName& percentField,
                                  const std::function<int(const QString&)>& classOf);

// A value of a goods or payment row as it is stored: amounts to two decimals, the flags
// (names ending in "_U") as whole numbers, null when the row has no such value.

// A КТС amount: classes 1 to 4 are added to T_TAMPROC, T_IMPPOSHL, T_AKCIZ, T_NDS (converted as
// a declaration's goods amount: × rate for a foreign currency when a rate is given, else into
// US dollars at the cross rate), and with the method "УН" or "УР" their flag T_*_U becomes 1;
// any other class adds nothing.
void AddKtsAmount(orv::ulmex::PayRow& row, int paymentClass, const QString& currency,
                  const orv::Decimal& amount, const QString& method, const orv::Decimal& rate,
                  const orv::ulmex::RateFunction& rateOf, const QDate& date);

} // namespace orv::mirdex
