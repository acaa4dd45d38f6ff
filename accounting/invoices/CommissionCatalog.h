#pragma once
// The commission catalogue as a contract sees it: a contract with a tariff (DOGOVOR.TARIF_ID)
// sees the root, the tariff's node and every node below it; a contract without one, or with a
// tariff that names no node, sees the whole catalogue.

#include <QList>
#include <QString>
#include <optional>

namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Dataset;
}

namespace orv::accounting::invoices {

struct CatalogRestriction {
    // The ids the contract may use, root 0 first, then the tariff node, then its subtree depth
    // first (each child before its own children, children in the order the server gives them).
    QList<int> ids;
    // The same as filter text: "(ID=0) or (ID=5) or (id=7) or (id=9)".
    QString filterText;
};

// The restriction of a contract's tariff given as text (the contract's TARIF_ID); nullopt when
// the text is empty or names no catalogue node.
std::optional<CatalogRestriction> TariffRestriction(orv::fb::Attachment& db, const QString& tarifId);

// Puts the restriction on a catalogue dataset as its record filter (only rows whose ID is one of
// the ids pass) and switches it on; nullopt switches the filter off.
void ApplyCatalogRestriction(orv::data::Dataset& catalog,
                             const std::optional<CatalogRestriction>& restriction);

} // namespace orv::accounting::invoices
