/*
 * Gives a load the main connection's session, enlisting the payment and goods queries so that they
 * post in that session's transaction. After a batch, the organisation list is read again and
 * positioned back on the record that was current.
 */
#include "import/framework/MainData.h"

#include "app/dm/LoadSession.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"

namespace orv::load {

std::unique_ptr<LoadSession> MainData::newLoadSession() const {
    auto session = std::make_unique<LoadSession>(*db);
    for (orv::data::Query* q : {qPayRub, qPayVal, qGTDTov})
        if (q) session->enlist(q);
    return session;
}

void ReopenKeepingOrganization(orv::data::Query* qOrganiz) {
    if (!qOrganiz) return;
    // A closed or empty list has no current record, so it is simply reopened and lands on its
    // first row.
    const QVariant current = !qOrganiz->isActive() || qOrganiz->isEmpty()
                                 ? QVariant()
                                 : qOrganiz->fieldByName(QStringLiteral("ID_ORGANIZ")).value();
    if (current.isNull())
        qOrganiz->reopen();
    else
        qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), current);
}

} // namespace orv::load
