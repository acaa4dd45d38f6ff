/*
 * Toggles, in one transaction, the rows of UCHCARD_USL that tie services to a card. Each key
 * deletes its link row or inserts one, following the `linked` flag read when the list was shown.
 * The commit comes only after every key has been handled.
 */
#include "accounting/storage/ServiceLinks.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

namespace orv::accounting {

void ToggleServiceLinks(orv::fb::Attachment& db, const QString& card, const QList<ServiceKey>& services) {
    // An empty list returns before any transaction is opened.
    if (services.isEmpty()) return;
    orv::fb::TransactionGuard tx(db);
    for (const ServiceKey& s : services) {
        const orv::fb::Params params{{QStringLiteral("NUM"), s.number},
                                     {QStringLiteral("DAT"), s.date},
                                     {QStringLiteral("ORG"), s.organiz},
                                     {QStringLiteral("CARD"), card}};
        if (s.linked)
            db.exec(tx,
                    QStringLiteral(
                        "DELETE FROM UCHCARD_USL WHERE (NUM_BF_STORG = :NUM) AND (DATE_BF_STORG = :DAT) "
                        "AND (ID_STOR_ORGANIZ = :ORG) AND (ID_UCHCARD = :CARD)"),
                    params);
        else
            try {
                // A unique violation means the link already exists, so only that error is
                // swallowed; any other error is rethrown and ends the loop before the commit.
                db.exec(
                    tx,
                    QStringLiteral(
                        "INSERT INTO UCHCARD_USL (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, ID_UCHCARD) "
                        "VALUES (:NUM, :DAT, :ORG, :CARD)"),
                    params);
            } catch (const orv::fb::Error& e) {
                // Linked by another workstation since the list was read: linked, as wanted.
                if (e.category() != orv::fb::ErrorCategory::UniqueViolation) throw;
            }
    }
    // This is reached only when no statement threw; an exception leaves the function before the
    // commit.
    tx.commit();
}

} // namespace orv::accounting
