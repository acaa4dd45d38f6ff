#include "accounting/KeyProcedures.h"

#include "platform/fb/Attachment.h"

namespace orv::accounting {

namespace {

// A selectable key procedure draws on a sequence: it runs in a read-write transaction of its
// own, committed at once, so a key once taken is never handed out again.
orv::fb::Value callKeyProcedure(orv::fb::Attachment& db, const QString& sql, const orv::fb::Params& params) {
    orv::fb::TransactionGuard tx(db);
    orv::fb::Value v = db.scalar(tx, sql, params);
    tx.commit();
    return v;
}

} // namespace

int GenerateID(orv::fb::Attachment& db, const QString& tableName) {
    return callKeyProcedure(db, QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID(:TABLENAME)"),
                            {{QStringLiteral("TABLENAME"), tableName}})
        .toInt();
}

QString GenerateDogovorNumber(orv::fb::Attachment& db, const QString& license) {
    return callKeyProcedure(db, QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID_DOGOVOR(:TB_LICENSE)"),
                            {{QStringLiteral("TB_LICENSE"), license}})
        .toString();
}

} // namespace orv::accounting
