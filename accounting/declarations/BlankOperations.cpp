/*
 * Runs the blank and batch-deletion statements on the main database. Each write opens a
 * TransactionGuard and reaches commit only after every exec has returned, so an exception from any
 * statement leaves the guard uncommitted. The deletion statement and the count query are built
 * from the same three-way condition switch. deleteParams supplies one parameter set whose names
 * both texts use, so the count always covers the same rows the deletion would take.
 * GTDDeleteCounts only reads and opens no guard.
 */
#include "accounting/declarations/BlankOperations.h"

#include "platform/fb/Attachment.h"

namespace orv::accounting {

void AddDropBlanks(orv::fb::Attachment& db, const QVariant& kind, const QString& firstNumber,
                   const QString& lastNumber, const QDate& dropDate) {
    // Commit is reached only if the procedure call returns, so a failing call is never committed.
    orv::fb::TransactionGuard tx(db);
    // DROP_BL is sent as a null Value for an invalid date, for example QDate() when no write-off
    // is asked, and as the date itself otherwise.
    db.exec(
        tx,
        QStringLiteral("EXECUTE PROCEDURE ADD_DROP_BLANKS(:BLANK_TYPE_ID, :FIRST_NUM, :LAST_NUM, :DROP_BL)"),
        {{QStringLiteral("BLANK_TYPE_ID"), orv::fb::Value::fromVariant(kind)},
         {QStringLiteral("FIRST_NUM"), firstNumber},
         {QStringLiteral("LAST_NUM"), lastNumber},
         {QStringLiteral("DROP_BL"), dropDate.isValid() ? orv::fb::Value(dropDate) : orv::fb::Value()}});
    tx.commit();
}

void MoveBlanks(orv::fb::Attachment& db, const QString& idGtd, const QList<BlankKey>& release,
                const QList<BlankKey>& assign) {
    orv::fb::TransactionGuard tx(db);
    // Releases run before assignments in the same transaction, so a blank in both lists ends up
    // assigned to idGtd. For example, blank 100 released and reassigned stays with the new
    // declaration.
    for (const BlankKey& b : release)
        db.exec(tx,
                QStringLiteral(
                    "UPDATE BLANKS SET ID_GTD = NULL WHERE NUM_BLANK = :NUM_BLANK AND ID_BLANK = :ID_BLANK"),
                {{QStringLiteral("NUM_BLANK"), b.number}, {QStringLiteral("ID_BLANK"), b.kind}});
    // An empty idGtd becomes a null Value, so the assign loop then frees its blanks just as the
    // release loop does.
    const orv::fb::Value gtd = idGtd.isEmpty() ? orv::fb::Value() : orv::fb::Value(idGtd);
    for (const BlankKey& b : assign)
        db.exec(
            tx,
            QStringLiteral(
                "UPDATE BLANKS SET ID_GTD = :ID_GTD WHERE NUM_BLANK = :NUM_BLANK AND ID_BLANK = :ID_BLANK"),
            {{QStringLiteral("ID_GTD"), gtd},
             {QStringLiteral("NUM_BLANK"), b.number},
             {QStringLiteral("ID_BLANK"), b.kind}});
    tx.commit();
}

// Each case returns a complete statement. The empty string after the switch is returned only for a
// value outside the enum.
QString GTDDeleteStatement(GTDDeleteCondition condition) {
    switch (condition) {
    case GTDDeleteCondition::Organiz:
        // Inner joins through card, contract and organisation: a declaration with no card,
        // contract or organisation row never matches here.
        return QStringLiteral(
            "DELETE FROM GTD WHERE ID_GTD IN (SELECT ID_GTD\n"
            "FROM GTD G, UCHCARD U, DOGOVOR D, V_ORGANIZ O\n"
            "WHERE G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ\n"
            "AND O.ID_ORGANIZ = :ID_Organiz)");
    case GTDDeleteCondition::Period:
        return QStringLiteral("DELETE FROM GTD WHERE GTD_DATE BETWEEN :BegDat AND :EndDat");
    case GTDDeleteCondition::NumberPrefix:
        return QStringLiteral("DELETE FROM GTD WHERE ID_GTD STARTING WITH :ID_GTD");
    }
    return {};
}

namespace {

// Only the chosen condition's values are set; the other members of args are ignored. The names
// match the placeholders of both GTDDeleteStatement and deleteCondition.
orv::fb::Params deleteParams(const GTDDeleteArgs& args) {
    orv::fb::Params params;
    switch (args.condition) {
    case GTDDeleteCondition::Organiz:
        params = {{QStringLiteral("ID_Organiz"), orv::fb::Value::fromVariant(args.idOrganiz)}};
        break;
    case GTDDeleteCondition::Period:
        params = {{QStringLiteral("BegDat"), args.from}, {QStringLiteral("EndDat"), args.to}};
        break;
    case GTDDeleteCondition::NumberPrefix:
        // An empty beginning is a text all numbers start with, not a missing value.
        params = {{QStringLiteral("ID_GTD"), args.prefix.isNull() ? QStringLiteral("") : args.prefix}};
        break;
    }
    return params;
}

// The declarations of a condition, as the deletion's statement finds them, aliased G.
QString deleteCondition(GTDDeleteCondition condition) {
    // Each text mirrors a GTDDeleteStatement case, but as a predicate on the outer alias G. The
    // Organiz subquery uses its own aliases (G2, U2, D2, O2) so they do not clash with the outer
    // query's G, U, D and O.
    switch (condition) {
    case GTDDeleteCondition::Organiz:
        return QStringLiteral(
            "G.ID_GTD IN (SELECT G2.ID_GTD FROM GTD G2, UCHCARD U2, DOGOVOR D2, V_ORGANIZ O2 "
            "WHERE G2.ID_UCHCARD=U2.ID_UCHCARD AND U2.ID_DOG=D2.ID_DOG AND D2.ID_ORGANIZ=O2.ID_ORGANIZ "
            "AND O2.ID_ORGANIZ = :ID_Organiz)");
    case GTDDeleteCondition::Period:
        return QStringLiteral("G.GTD_DATE BETWEEN :BegDat AND :EndDat");
    case GTDDeleteCondition::NumberPrefix:
        return QStringLiteral("G.ID_GTD STARTING WITH :ID_GTD");
    }
    return {};
}

} // namespace

// The condition is appended after WHERE, so deleteParams serves unchanged. The LEFT JOINs keep
// declarations with no card, contract or organisation, and these group under a null name.
QList<QPair<QString, int>> GTDDeleteCounts(orv::fb::Attachment& db, const GTDDeleteArgs& args) {
    // Counts, per organisation, the declarations the deletion of the same condition would take.
    const orv::fb::ResultSet rs = db.query(
        QStringLiteral("SELECT O.NAME_ORGANIZ, COUNT(*) FROM GTD G "
                       "LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                       "LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
                       "LEFT JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ WHERE ") +
            deleteCondition(args.condition) + QStringLiteral(" GROUP BY O.NAME_ORGANIZ ORDER BY 2 DESC, 1"),
        deleteParams(args));
    QList<QPair<QString, int>> out;
    // A null name becomes a null QString. Rows keep the query's order: largest count first, then
    // by name.
    for (int r = 0; r < rs.rowCount(); ++r)
        out.append(
            {rs.value(r, 0).isNull() ? QString() : rs.value(r, 0).toString(), int(rs.value(r, 1).toInt())});
    return out;
}

// The parameters are built before the guard opens. exec's affected-row count is returned after
// commit; for example, a prefix that matches three declarations returns 3.
std::int64_t DeleteGTDs(orv::fb::Attachment& db, const GTDDeleteArgs& args) {
    const orv::fb::Params params = deleteParams(args);
    orv::fb::TransactionGuard tx(db);
    const std::int64_t deleted = db.exec(tx, GTDDeleteStatement(args.condition), params);
    tx.commit();
    return deleted;
}

} // namespace orv::accounting
