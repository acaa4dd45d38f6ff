#pragma once
// The reading transaction of an attachment: read-only, read committed with record versions, so
// that each statement sees what was committed before it ran, by this connection or any other.
// It starts at the first call and lasts until the attachment detaches; an attachment made anew
// in the same object (a reconnect) starts one of its own at its first read. Being read-only,
// nothing can be written through it: writes run in transactions of their own. A read-only
// read-committed transaction holds back no garbage collection, so keeping it open costs the
// database nothing, and browsing does not begin (and write to disk) a transaction per read.
//
// Attachment::query and Attachment::scalar without a transaction run in it.
//
// The monitoring tables (MON$...) keep one picture per transaction: read them in a transaction
// of their own to see the present.

#include "platform/fb/Transaction.h"

namespace orv::fb {

class Attachment;

// Throws Error(Usage) when the attachment is not attached.
Transaction& readTransaction(Attachment& attachment);

} // namespace orv::fb
