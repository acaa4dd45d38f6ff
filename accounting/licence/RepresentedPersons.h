#pragma once
// The persons the brokerage represents: one row per contract of the main database.

#include "accounting/licence/LicenceRecord.h"

namespace orv::fb {
class Attachment;
}

namespace orv::accounting::licence {

// Appends to the record's list PREDLICS one row per contract of every organisation (INN and
// name of the organisation, contract number, "C <date> по <end date>"), in the server's order.
// Rows already in the list are kept, so a second run lists the contracts again. Gives the
// number of rows appended; database errors are thrown.
int LoadRepresentedPersons(orv::fb::Attachment& dbORV, LicenceRecord& record);

} // namespace orv::accounting::licence
