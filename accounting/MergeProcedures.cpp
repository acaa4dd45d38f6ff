/*
 * Runs the two server merge procedures, each in its own transaction guard. The commit is reached
 * only when exec returns; if exec throws, the exception leaves before the commit, and the guard is
 * left to end the transaction.
 */
#include "accounting/MergeProcedures.h"

#include "platform/fb/Attachment.h"

namespace orv::accounting {

void MergeOrganizations(orv::fb::Attachment& db, int into, int mergedAway) {
    orv::fb::TransactionGuard tx(db);
    db.exec(tx, QStringLiteral("EXECUTE PROCEDURE ORGANIZ_MERGE(:ID_ORG1, :ID_ORG2)"),
            {{QStringLiteral("ID_ORG1"), into}, {QStringLiteral("ID_ORG2"), mergedAway}});
    tx.commit();
}

void MergeContracts(orv::fb::Attachment& db, int into, int mergedAway) {
    orv::fb::TransactionGuard tx(db);
    db.exec(tx, QStringLiteral("EXECUTE PROCEDURE DOGOVOR_MERGE(:ID_DOG1, :ID_DOG2)"),
            {{QStringLiteral("ID_DOG1"), into}, {QStringLiteral("ID_DOG2"), mergedAway}});
    tx.commit();
}

} // namespace orv::accounting
