/*
 * Small rules of the newer layout that the loads share: which box-B rows count, whether a
 * declaration is an import, how one box-47 line is read from a table record, and how a КТС amount
 * is added to a goods payment row along with its special-method flag.
 */
#include "import/mirdex/MirdexRoutines.h"

#include "app/DBErrors.h"
#include "app/helpers/Amounts.h"
#include "import/framework/LoadErrors.h"
#include "import/ulmex/UlmexDeclaration.h"
#include "platform/fb/Error.h"

namespace orv::mirdex {

bool CountsInBoxB(const QString& iret) {
    const QString t = iret.trimmed();
    // Blank or whitespace-only text counts. Otherwise the text must parse to exactly 1: " 1 " and
    // "01" count, while "2", "1.0" and "abc" do not.
    if (t.isEmpty()) return true;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok && v == 1;
}

namespace {
const OutsideFieldName G011{"G011"};
const OutsideFieldName G4731{"G4731"};
const OutsideFieldName G474{"G474"};
const OutsideFieldName G4741{"G4741"};
const OutsideFieldName G475{"G475"};
} // namespace

bool IsImport(const OutsideRow& decl) {
    return decl.text(G011) == QStringLiteral("ИМ");
}

orv::ulmex::Box47Line Box47LineOf(const OutsideTable& table, const QString& tableName, int r,
                                  const OutsideFieldName& codeField, const OutsideFieldName& percentField,
                                  const std::function<int(const QString&)>& classOf) {
    const OutsideRow row = table.row(r);
    // at tracks the field being read so that a failure names it. The code and its class blame
    // codeField, the percent blames percentField, and the amount and the later text fields blame
    // G474.
    const OutsideFieldName* at = &codeField;
    try {
        const QString code = row.text(codeField);
        // This call only checks the code, and its result is unused. Anything it throws is reported
        // against codeField.
        orv::ulmex::WholePaymentCode(code);
        orv::ulmex::Box47Line l;
        l.paymentClass = classOf(code);
        l.kind = row.text(G4731);
        at = &percentField;
        l.percent = row.decimalOrZero(percentField);
        at = &G474;
        l.amount = row.decimalOrZero(G474);
        l.currency = row.text(G4741);
        l.method = row.text(G475);
        l.row = r;
        return l;
    } catch (...) {
        // Reports the failure against tableName, record r and the field held in at.
        orv::load::RethrowAtRow(table, tableName, r, at->name());
    }
}

void AddKtsAmount(orv::ulmex::PayRow& row, int paymentClass, const QString& currency,
                  const orv::Decimal& amount, const QString& method, const orv::Decimal& rate,
                  const orv::ulmex::RateFunction& rateOf, const QDate& date) {
    static const char* const suffixes[] = {"TAMPROC", "IMPPOSHL", "AKCIZ", "NDS"};
    // Only classes 1 to 4 have a suffix in the table, so every other class returns here before the
    // table is indexed.
    if (paymentClass < 1 || paymentClass > 4) return;
    // At the goods level without the own method the amount goes to T_<kind>.
    orv::ulmex::AddPayAmount(row, paymentClass, currency, orv::ulmex::PayLevel::Goods, false, rate, amount,
                             rateOf, date);
    // With a special method the flag of that class becomes 1; for example, class 4 sets T_NDS_U.
    if (orv::ulmex::isSpecialMethod(method))
        row[QStringLiteral("T_") + QLatin1String(suffixes[paymentClass - 1]) + QStringLiteral("_U")] =
            orv::Decimal::fromInt(1);
}

} // namespace orv::mirdex
