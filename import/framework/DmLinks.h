#pragma once
// Where the loading framework meets the central data module: positioning its navigation chain
// on a declaration, the module as the loads see it (MainData: the load session over its
// connection with its payment and goods datasets enlisted, its lists and defaults), and the
// windows start-up creates once.

#include "import/framework/MainData.h"

#include <QString>
#include <memory>

namespace orv::dm {
class TDM;
}

namespace orv::load {

class LoadSession;

// LocateGTD on the data module: finds organisation, contract and card of the declaration, jumps
// the browse cascade there (its Sync flags raised) and moves the card's declaration list to it.
// True only when all four were found.
bool LocateGTD(LoadSession& session, orv::dm::TDM& dm, const QString& gtdNumber);

// The module as the loads see it: its connection and lists, its box 44 default, LocateGTD, and
// the customs card's payment orders.
MainData mainDataOf(orv::dm::TDM& dm);

// The customs card's payment documents as the data module makes them.
CardDocumentMaker CardDocumentsOf(orv::dm::TDM& dm);

// Start-up: DM_F right after the main window; it lives until the process ends.
void CreateDM_F();

} // namespace orv::load
