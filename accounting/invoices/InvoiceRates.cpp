/*
 * Asks the caller's rate check about each non-rouble currency of the contract's unbilled
 * commission items, then about "840". A fetch-time error from the query propagates unchanged.
 */
#include "accounting/invoices/InvoiceRates.h"

#include "platform/fb/Attachment.h"

#include <QStringList>

namespace orv::accounting::invoices {

bool CheckInvoiceRates(orv::fb::Attachment& db, int idDog, const QDate& date, const RateCheck& check) {
    const orv::fb::ResultSet rows = db.query(QStringLiteral("select distinct TRIM(CC.ID_VAL) "
                                                            "FROM COMISSION C, UCHCARD U, COMISS_CATALOG CC "
                                                            "where (C.ID_STAT IS NULL) "
                                                            "  AND (C.ID_UCHCARD = U.ID_UCHCARD) "
                                                            "  AND (U.ID_DOG = :ID_DOG) "
                                                            "  and (C.ID = CC.ID)"),
                                             {{QStringLiteral("ID_DOG"), idDog}});
    static const QStringList roubles{QString(), QStringLiteral("643"), QStringLiteral("810")};
    QString last;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString code = rows.value(r, 0).isNull() ? QString() : rows.value(r, 0).toString();
        if (roubles.contains(code)) continue;
        if (!check(code, date)) return false;
        last = code;
    }
    // last holds the last currency actually checked. Example: the only code is "978", so "978" is
    // checked and then "840". With no non-rouble codes, last stays empty and only "840" is
    // checked.
    if (last != QStringLiteral("840")) return check(QStringLiteral("840"), date);
    return true;
}

} // namespace orv::accounting::invoices
