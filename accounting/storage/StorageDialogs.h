#pragma once
// Entry points of the dialogs of outside organisations, their services and transport stages.
//
// For the main window: the record list RecordList::StorOrg (services of storage organisations)
// opens TfPayStOrg; registerStorageDialogs gives RecordCommands that opener.
// For the card editor (each with the card editor as owner, modally, true on OK):
//   OpenSenderCarrierDialog(context, owner, StorOrgTable::Otpravit / Perevoz, add) (TfStorOrg.h):
//     the key saved (LastStorOrgKey) on OK;
//   ShowUCUsl(context, owner)            (TfUCUsl.h): "Услуги";
//   ShowUchCardTransGrid(context, owner) (TfUchCardTransGrid.h): "История движения груза".

#include "accounting/storage/StorageContext.h"
#include "accounting/storage/TfStorOrg.h"
#include "accounting/storage/TfUCUsl.h"
#include "accounting/storage/TfUchCardTransGrid.h"

namespace orv::accounting {

class RecordCommands;

// Sets the dialog opener of RecordList::StorOrg; `context` is copied.
void registerStorageDialogs(RecordCommands& commands, const StorageContext& context);

} // namespace orv::accounting
