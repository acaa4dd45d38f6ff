#pragma once
// Binds the main window to the data module: its grids and labels to the module's datasets, its
// navigation combos to the browse cascade. The data module's creation calls it first (its
// bindDataSources hook); the window then rebuilds the user toolbars.

class TfSheets;

namespace orv::dm {
class TDM;
}

namespace orv::app {

// TfSheets::BindDataSources with the module's datasets and balance colour, and the three
// navigation combos attached to the module's cascade (the combos live as long as the window).
void BindSheetsToDataModule(TfSheets& sheets, orv::dm::TDM& dm);

} // namespace orv::app
