/*
 * Hands the data module's datasets to the main window in one DataSources value, with a balance
 * colour drawn from the module, then attaches the window's three lookup combos to the module's
 * browse cascade.
 */
#include "shell/SheetsDataModule.h"

#include "app/dm/NavigationCombos.h"
#include "app/dm/TDM.h"
#include "shell/TfSheets.h"

namespace orv::app {

void BindSheetsToDataModule(TfSheets& sheets, orv::dm::TDM& dm) {
    TfSheets::DataSources s;
    s.qOrganiz = dm.qOrganiz;
    s.qDogovor = dm.qDogovor;
    s.qUchCard = dm.qUchCard;
    s.qTovUchCard = dm.qTovUchCard;
    s.qDocUchCard = dm.qDocUchCard;
    s.qGetGTD = dm.qGetGTD;
    s.qPayRub = dm.qPayRub;
    s.qPayVal = dm.qPayVal;
    s.qGTDTov = dm.qGTDTov;
    s.qPaysRub = dm.qPaysRub;
    s.qComiss = dm.qComiss;
    s.qStorOrg = dm.qStorOrg;
    s.qPP = dm.qPP;
    s.qZP = dm.qZP;
    s.qOrganizVB = dm.qOrganizVB;
    s.qVirtBillDebit = dm.qVirtBillDebit;
    s.qVirtBillCredit = dm.qVirtBillCredit;
    // The QPointer lets the colour callback outlive the module: once the module is destroyed, the
    // window-text colour is returned unchanged.
    QPointer<orv::dm::TDM> module(&dm);
    s.balanceColor = [module](const QColor& windowText) {
        return module ? module->balanceLabelColor(windowText) : windowText;
    };
    sheets.BindDataSources(s);

    // Parented to the window, so the combos are deleted with it; combos 0, 1 and 2 show
    // NAME_ORGANIZ, NUM_DOG and ID_UCHCARD.
    auto* combos = new orv::dm::NavigationCombos(dm.cascade(), &sheets);
    using Level = orv::dm::BrowseCascade::Level;
    combos->attach(Level::Organiz, sheets.lookupCombo(0), dm.qOrganiz, QStringLiteral("NAME_ORGANIZ"));
    combos->attach(Level::Dogovor, sheets.lookupCombo(1), dm.qDogovor, QStringLiteral("NUM_DOG"));
    combos->attach(Level::UchCard, sheets.lookupCombo(2), dm.qUchCard, QStringLiteral("ID_UCHCARD"));
}

} // namespace orv::app
