#pragma once
// The key procedures the record dialogs call: GENERATE_ID (a new key of a key string) and
// GENERATE_ID_DOGOVOR (a new contract number from the brokerage's licence number).

#include <QString>

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

// The next key of the key string ("ORGANIZATION", "DOGOVOR", ...). Throws orv::fb::Error.
int GenerateID(orv::fb::Attachment& db, const QString& tableName);
// A new contract number for the licence number. Throws orv::fb::Error (the server refuses an
// empty licence number).
QString GenerateDogovorNumber(orv::fb::Attachment& db, const QString& license);

} // namespace orv::accounting
