#pragma once
// The links of outside organisations' services to accounting cards (UCHCARD_USL).

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

// A service by its key triple, and whether it is linked to the card now.
struct ServiceKey {
    QString number;  // NUM_BF_STORG
    QDate date;      // DATE_BF_STORG
    int organiz = 0; // ID_STOR_ORGANIZ
    bool linked = false;
    bool operator==(const ServiceKey& o) const {
        return number == o.number && date == o.date && organiz == o.organiz;
    }
    // The triple as the lists locate it ("ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG").
    QVariantList locateValues() const { return {organiz, number, date}; }
};

inline const QString kServiceLocateFields = QStringLiteral("ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG");

// Toggles the link of each service to the card, in order: a linked one is unlinked, any other
// linked. All in one transaction: every change is made or none; an error is raised after the
// rollback. Nothing is done for an empty list.
void ToggleServiceLinks(orv::fb::Attachment& db, const QString& card, const QList<ServiceKey>& services);

} // namespace orv::accounting
