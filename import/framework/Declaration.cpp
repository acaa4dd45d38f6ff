/*
 * Holds the amount columns of goods, rouble and currency payment rows, in the order the store
 * lists them in its inserts and binds their values.
 */
#include "import/framework/Declaration.h"

#include "app/helpers/StringHelpers.h"

namespace orv::load {

const QStringList& GoodsPaymentColumns() {
    // Each list is built once, at its first call, and lives for the program's run; callers keep
    // references to it.
    static const QStringList columns{S("T_TAMPROC"), S("T_IMPPOSHL"),  S("T_AKCIZ"),      S("T_NDS"),
                                     S("T_PENI"),    S("U_T_TAMPROC"), S("U_T_IMPPOSHL"), S("U_T_AKCIZ"),
                                     S("U_T_NDS"),   S("T_TAMPROC_U"), S("T_IMPPOSHL_U"), S("T_AKCIZ_U"),
                                     S("T_NDS_U"),   S("T_DOP3")};
    return columns;
}

const QStringList& RoublePaymentColumns() {
    static const QStringList columns{S("R_TAMPROC"), S("R_IMPPOSHL"),  S("R_AKCIZ"),
                                     S("R_NDS"),     S("R_SPECPOSHL"), S("R_DOP3"),
                                     S("R_PENI"),    S("R_DOPLATA"),   S("R_KTS")};
    return columns;
}

const QStringList& CurrencyPaymentColumns() {
    static const QStringList columns{S("V_TAMPROC"),   S("V_IMPPOSHL"), S("V_AKCIZ"), S("V_NDS"),
                                     S("V_SPECPOSHL"), S("V_DOP3"),     S("V_PENI"),  S("V_DOPLATA")};
    return columns;
}

} // namespace orv::load
