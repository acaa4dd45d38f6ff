/*
 * Deletes organisations through the ORGANIZ_DELETE procedure, each in its own transaction, and
 * finds the old ones with one NOT EXISTS query. The batch calls DeleteOrganiz row by row and turns
 * each failure into a message and a skip, so one failure does not stop the others. DeletionSummary
 * then formats the two totals.
 */
#include "shell/service/OrganizDeletion.h"

#include "app/AppException.h"
#include "platform/fb/Attachment.h"

#include <exception>

namespace orv::service {

void DeleteOrganiz(orv::fb::Attachment& db, int idOrganiz) {
    // If exec throws, commit is never reached and the guard is left to end the transaction.
    orv::fb::TransactionGuard tx(db);
    db.exec(tx, QStringLiteral("EXECUTE PROCEDURE ORGANIZ_DELETE(:ID_ORGANIZ)"),
            {{QStringLiteral("ID_ORGANIZ"), idOrganiz}});
    tx.commit();
}

QList<OrganizRow> OldOrganizations(orv::fb::Attachment& db, const QDate& lastCardDate) {
    // The subquery finds any card of any of the organisation's contracts that was released on or
    // after LAST_DATE or is still unreleased. NOT EXISTS keeps only the organisations with none,
    // so one without contracts is kept too.
    const QString sql = QStringLiteral("SELECT ID_ORGANIZ, NAME_ORGANIZ FROM organiz o"
                                       " where id_organiz<>0 and not exists"
                                       " (select * from dogovor d, uchcard u"
                                       " where d.id_organiz=o.id_organiz and u.id_dog=d.id_dog"
                                       " and ((u.uchcard_out>=:LAST_DATE) or (u.uchcard_out is null)))"
                                       " ORDER BY ID_ORGANIZ");
    const orv::fb::ResultSet rs = db.query(sql, {{QStringLiteral("LAST_DATE"), lastCardDate}});
    QList<OrganizRow> rows;
    rows.reserve(rs.rowCount());
    for (int r = 0; r < rs.rowCount(); ++r)
        rows.append({rs.value(r, 0).toInt(), rs.value(r, 1).toString()});
    return rows;
}

DeletionCount DeleteOrganizations(orv::fb::Attachment& db, const QList<OrganizRow>& rows,
                                  QStringList& messages, const std::function<void(int done)>& progress) {
    DeletionCount count;
    int done = 0;
    for (const OrganizRow& row : rows) {
        // For three rows progress gets 0, 1 and 2, and it is never called with the final count. It
        // runs outside the try, so an exception it raises ends the whole run.
        if (progress) progress(done);
        // catch (...) also takes exceptions not derived from std::exception, and shownMessage
        // turns the current one into text.
        try {
            DeleteOrganiz(db, row.id);
            messages << QStringLiteral("Удалено : ") + row.name;
            ++count.deleted;
        } catch (...) {
            // DeleteOrganiz has rolled its transaction back.
            messages << QStringLiteral("Ошибка при удалении ") + row.name + QStringLiteral(" : ") +
                            orv::app::shownMessage(std::current_exception());
            ++count.skipped;
        }
        ++done;
    }
    return count;
}

QString DeletionSummary(const DeletionCount& count) {
    // For 5 deleted and 1 skipped this gives "Удалено 5 организаций", then "\n\r", then "Из-за
    // ошибок пропущено 1 организаций"; the noun does not change with the number.
    return QStringLiteral("Удалено ") + QString::number(count.deleted) + QStringLiteral(" организаций") +
           QStringLiteral("\n\r") + QStringLiteral("Из-за ошибок пропущено ") +
           QString::number(count.skipped) + QStringLiteral(" организаций");
}

} // namespace orv::service
