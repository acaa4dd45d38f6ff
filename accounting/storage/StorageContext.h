#pragma once
// What the dialogs of outside organisations, their services and the transport stages work on:
// the record dialogs' context (database, settings, questions; the lists qStorOrg,
// qStOrgNameLookup, qStOrgUslLookup and qUchCard) and the data module's lists that only these
// dialogs use.

#include "accounting/RecordContext.h"

namespace orv::dm {
class TDM;
}

namespace orv::accounting {

struct StorageContext {
    RecordContext record;
    orv::data::Dataset* tOtpravit = nullptr;      // cargo senders (OTPRAVIT, key GRUZ_FROM)
    orv::data::Dataset* tPerevoz = nullptr;       // carriers (PEREVOZ, key ID_PEREVOZ)
    orv::data::Dataset* qUCUsl = nullptr;         // services offered to the current card (COLUMN7 = linked)
    orv::data::Dataset* qUchCardScroll = nullptr; // the card of the navigation chain

    orv::fb::Attachment* db() const { return record.db; }
    const RecordLists& lists() const { return record.lists; }
};

// The context over the data module's connection and lists.
StorageContext StorageContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings, UserQuestions& questions);

} // namespace orv::accounting
