/*
 * Builds the context by copying pointers: the record context comes from RecordContextOf, and the
 * data module supplies the four lists only these dialogs use.
 */
#include "accounting/storage/StorageContext.h"

#include "accounting/DmRecordLists.h"
#include "app/dm/TDM.h"

namespace orv::accounting {

StorageContext StorageContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings, UserQuestions& questions) {
    StorageContext c;
    c.record = RecordContextOf(dm, settings, questions);
    c.tOtpravit = dm.tOtpravit;
    c.tPerevoz = dm.tPerevoz;
    c.qUCUsl = dm.qUCUsl;
    c.qUchCardScroll = dm.qUchCardScroll;
    return c;
}

} // namespace orv::accounting
