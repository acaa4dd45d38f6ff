#pragma once
// The full deletion of organisations with all their data (ORGANIZ_DELETE), one organisation
// or the old ones in a batch, without windows.
//
// An old organisation is every organisation but the brokerage itself (0) that has no card
// released on or after the date and no card still unreleased; an organisation without cards
// is old. The batch deletes each in a transaction of its own: one that fails is rolled back,
// reported and passed over, and the batch goes on.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace orv::fb {
class Attachment;
}

namespace orv::service {

struct OrganizRow {
    int id = 0;
    QString name;
};

// Deletes the organisation with all its data in one transaction; an error rolls back and is
// raised again.
void DeleteOrganiz(orv::fb::Attachment& db, int idOrganiz);

// The old organisations of the date (see above), by key.
QList<OrganizRow> OldOrganizations(orv::fb::Attachment& db, const QDate& lastCardDate);

// A batch run: before each organisation `progress` gets the number processed so far; a line
// goes to `messages` for each deleted ("Удалено : " + name) or failed organisation ("Ошибка при
// удалении " + name + " : " + the error). The lines already written stay when an error of the
// run itself (such as one raised by `progress`) ends it early.
struct DeletionCount {
    int deleted = 0;
    int skipped = 0;
};
DeletionCount DeleteOrganizations(orv::fb::Attachment& db, const QList<OrganizRow>& rows,
                                  QStringList& messages, const std::function<void(int done)>& progress = {});

// The closing line of a batch's message list.
QString DeletionSummary(const DeletionCount& count);

} // namespace orv::service
