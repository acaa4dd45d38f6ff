/*
 * Builds the commission catalogue that a contract may see. TariffRestriction first checks that the
 * tariff text is a number naming a COMISS_CATALOG row. It then walks that node's subtree, running
 * one PARENT query per visited node, and collects both the ids and a matching filter text.
 * ApplyCatalogRestriction turns the id list into a record filter on a catalogue dataset, or
 * switches filtering off when there is no restriction.
 */
#include "accounting/invoices/CommissionCatalog.h"

#include "platform/data/Dataset.h"
#include "platform/fb/Attachment.h"

#include <QSet>

namespace orv::accounting::invoices {

namespace {

// Appends the subtree below `id` (depth first) to `ids` and its filter terms to `terms`. `seen`
// guards against a catalogue whose parents form a loop.
void descendants(orv::fb::Attachment& db, int id, QList<int>& ids, QStringList& terms, QSet<int>& seen) {
    const orv::fb::ResultSet children = db.query(
        QStringLiteral("select ID from COMISS_CATALOG where PARENT = :id"), {{QStringLiteral("id"), id}});
    for (int r = 0; r < children.rowCount(); ++r) {
        // A child row whose ID is null is skipped rather than read as 0, so the root is never
        // listed a second time.
        if (children.value(r, 0).isNull()) continue;
        const int child = children.value(r, 0).toInt();
        // The node is marked before recursing, so a loop such as 5→7→5 stops at the repeat, and a
        // node reached through two parents is listed only once.
        if (seen.contains(child)) continue;
        seen.insert(child);
        ids << child;
        terms << QStringLiteral("(id=%1)").arg(child);
        descendants(db, child, ids, terms, seen);
    }
}

} // namespace

std::optional<CatalogRestriction> TariffRestriction(orv::fb::Attachment& db, const QString& tarifId) {
    const QString text = tarifId.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const int id = text.toInt(&ok);
    // A text that is not a whole number, such as "5a", gives no restriction, the same as an empty
    // text.
    if (!ok) return std::nullopt;
    const orv::fb::Value found = db.scalar(QStringLiteral("select ID from COMISS_CATALOG where ID = :id"),
                                           {{QStringLiteral("id"), id}});
    if (found.isNull()) return std::nullopt;

    CatalogRestriction r;
    r.ids << 0 << id;
    QStringList terms;
    // The root and the tariff node start out as seen, so a child pointing back at either of them
    // is not listed after them again.
    QSet<int> seen{0, id};
    descendants(db, id, r.ids, terms, seen);
    r.filterText = QStringLiteral("(ID=0) or (ID=%1)").arg(id);
    // The subtree terms are written as lower-case "(id=N)" after the two fixed terms, for example
    // "(ID=0) or (ID=5) or (id=7)".
    if (!terms.isEmpty()) r.filterText += QStringLiteral(" or ") + terms.join(QStringLiteral(" or "));
    return r;
}

void ApplyCatalogRestriction(orv::data::Dataset& catalog,
                             const std::optional<CatalogRestriction>& restriction) {
    if (!restriction) {
        catalog.setFiltered(false);
        return;
    }
    // The ids are copied into a set that the filter captures by value, so each row is checked with
    // one lookup; a row with a null ID never passes.
    const QSet<int> ids(restriction->ids.begin(), restriction->ids.end());
    catalog.setFilter([ids](const orv::data::Record& row) {
        const QVariant v = row.value(QStringLiteral("ID"));
        return !v.isNull() && ids.contains(v.toInt());
    });
    catalog.setFiltered(true);
}

} // namespace orv::accounting::invoices
