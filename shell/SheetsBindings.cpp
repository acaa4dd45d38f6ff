/*
 * Tables of command handler names for the main window's common buttons. pageBinding gives the
 * binding a page switch makes, pageKeepingGrids lists the grids whose focus keeps the current
 * binding when their page comes up, and the focus table gives each listed grid one binding on
 * entering and one on leaving. Each ButtonBinding is filled in field order add, edit, delete,
 * refresh, print, filter; pages and grids not listed get an empty binding or nothing, which binds
 * no button.
 */
#include "shell/SheetsBindings.h"

#include <QHash>

namespace orv::app {

ButtonBinding pageBinding(int page) {
    // The card and declaration pages bind only refresh and the filter drop-down; the commission
    // page has no print or filter. Every other page, and any out-of-range number, gets the empty
    // binding.
    switch (page) {
    case OrganizPage:
        return {"mnOrganizAddClick", "mnOrganizEditClick",  "mnOrganizDelClick",
                "pmOrganizRefClick", "mnOrganizPrintClick", {}};
    case DogovorPage:
        return {"mnDogovorAddClick", "mnDogovorEditClick",  "mnDogovorDelClick",
                "pmDogovorRefClick", "mnDogovorPrintClick", "pmddfltDogovor"};
    case UchCardPage:
        return {{}, {}, {}, "pmUchCardRefClick", {}, "pmddfltUchcard"};
    case GTDPage:
        return {{}, {}, {}, "mnGTDRefClick", {}, "pmddfltGTD"};
    case ComissPage:
        return {"mnComissAddClick", "mnComissEditClick", "mnComissDelClick", "mnComissRefClick", {}, {}};
    case StorOrgPage:
        return {"mnStorOrgAddClick", "mnStorOrgEditClick",  "mnStorOrgDelClick",
                "mnStorOrgRefClick", "mnStorOrgPrintClick", {}};
    default:
        return {};
    }
}

QStringList pageKeepingGrids(int page) {
    switch (page) {
    case UchCardPage:
        return {"grUchCard", "grTovUchCard"};
    case GTDPage:
        return {"grPayRub", "grPayVal", "grGTD", "grGTDTov"};
    case TamPage:
        return {"grPP", "grZP"};
    case VirtBillPage:
        return {"grDebit", "grCredit"};
    default:
        return {};
    }
}

QString pageMenuName(int page) {
    // Indexed by the SheetsPage value, so the order must follow the enum; the declaration page
    // maps to "mnPay" and the customs page to "mnPPZP". A number outside 0..7 gives an empty
    // string.
    static const char* const names[] = {"mnOrganiz", "mnDogovor", "mnUchCard", "mnPay",
                                        "mnComiss",  "mnStorOrg", "mnPPZP",    "mnVirtBill"};
    return page >= 0 && page < SheetsPageCount ? QString::fromLatin1(names[page]) : QString();
}

namespace {

// The four record commands of an entity: "<prefix>AddClick", ... and its refresh handler.
ButtonBinding records(const QString& prefix, const QString& ref, const QString& print,
                      const QString& filter) {
    // For prefix "mnGTD" this yields "mnGTDAddClick", "mnGTDEditClick" and "mnGTDDelClick";
    // refresh, print and filter are passed through whole.
    return {prefix + "AddClick", prefix + "EditClick", prefix + "DelClick", ref, print, filter};
}

const QHash<QString, GridFocusBinding>& table() {
    // Built once, on first use, by the lambda. A leave binding keeps only the owning page's
    // refresh (grGTDTov also keeps the pmddfltGTD filter), and grPP, grZP, grDebit and grCredit
    // leave with an empty binding.
    static const QHash<QString, GridFocusBinding> t = [] {
        QHash<QString, GridFocusBinding> h;
        h["grUchCard"] = {records("mnUchCard", "pmUchCardRefClick", "mnUchCardPrintClick", "pmddfltUchcard"),
                          {{}, {}, {}, "pmUchCardRefClick", {}, {}}};
        h["grTovUchCard"] = {records("mnTovUchCard", "pmTovUchCardRefClick", {}, {}),
                             {{}, {}, {}, "pmUchCardRefClick", {}, {}}};
        h["grDocsUchcard"] = {records("mnDocUchCard", "mnDocUchCardRefClick", {}, {}),
                              {{}, {}, {}, "pmUchCardRefClick", {}, {}}};
        h["grGTD"] = {records("mnGTD", "mnGTDRefClick", "mnGTDPrintClick", "pmddfltGTD"),
                      {{}, {}, {}, "mnGTDRefClick", {}, {}}};
        const GridFocusBinding payRub{records("mnPayRub", "pmPayRubRefClick", {}, {}),
                                      {{}, {}, {}, "mnGTDRefClick", {}, {}}};
        // grPayRub and grEhGTDPays get the same pair of bindings.
        h["grPayRub"] = payRub;
        h["grEhGTDPays"] = payRub;
        h["grPayVal"] = {records("mnPayVal", "pmPayValRefClick", {}, {}),
                         {{}, {}, {}, "mnGTDRefClick", {}, {}}};
        h["grGTDTov"] = {records("mnGTDTov", "mnGTDTovRefClick", "mnGTDTovPrintClick", {}),
                         {{}, {}, {}, "mnGTDRefClick", {}, "pmddfltGTD"}};
        h["grPP"] = {records("mnPP", "pmPPRefClick", "mnPPPrintClick", "pmddfltPP"), {}};
        h["grZP"] = {records("mnZP", "pmZPRefClick", "mnZPPrintClick", "pmddfltZP"), {}};
        h["grDebit"] = {records("mnVirtBillDebit", "mnVirtBillDebitRefClick", "mnVirtBillDebitPrintClick",
                                "pmddfltVirtBillDebit"),
                        {}};
        h["grCredit"] = {records("mnVirtBillCredit", "mnVirtBillCreditRefClick", "mnVirtBillCreditPrintClick",
                                 "pmddfltVirtBillCredit"),
                         {}};
        return h;
    }();
    return t;
}

} // namespace

std::optional<GridFocusBinding> gridFocusBinding(const QString& gridName) {
    const auto it = table().constFind(gridName);
    if (it == table().constEnd()) return std::nullopt;
    return *it;
}

QStringList focusBindingGrids() {
    // Sorted because a QHash yields its keys in no defined order.
    QStringList names = table().keys();
    names.sort();
    return names;
}

} // namespace orv::app
