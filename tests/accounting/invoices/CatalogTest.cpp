/*
 * Checks how a tariff's catalogue node becomes a restriction on the commission catalogue.
 * TariffRestriction walks COMISS_CATALOG from the node and returns the root 0, the node and its
 * descendants in depth-first order, together with a filter text. ApplyCatalogRestriction then
 * narrows a dataset to those ids, and given nullopt it shows every row again. The catalogue is the
 * fixture's seed plus rows that the tests add or change.
 */
#include "InvoiceFixture.h"

#include "accounting/invoices/CommissionCatalog.h"
#include "platform/fb/Attachment.h"

using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;

namespace {

// Sorted so that comparisons do not depend on the order in which the dataset yields its rows.
QList<int> visibleIds(const orv::data::Dataset& ds) {
    QList<int> ids;
    for (int r = 0; r < ds.recordCount(); ++r)
        ids << ds.record(r).value(QStringLiteral("ID")).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

using CatalogTest = InvoiceDb;

TEST_F(CatalogTest, ATariffShowsTheRootTheNodeAndItsWholeSubtreeDepthFirst) {
    // A second child of 1 after the grandchild, to see the depth-first order.
    exec(QStringLiteral("INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, ID_VAL) VALUES (5, 1, "
                        "'Экспорт', 'шт', '840')"));
    // Node 1 has children 2 and 5, and 3 lies under 2, so the subtree after 0 and 1 holds three
    // ids.
    const auto r = TariffRestriction(att(), QStringLiteral("1"));
    ASSERT_TRUE(r.has_value());
    QList<int> subtree = r->ids.mid(2);
    // Each child comes before its own children.
    EXPECT_EQ(r->ids.mid(0, 2), (QList<int>{0, 1}));
    EXPECT_EQ(subtree.size(), 3);
    EXPECT_LT(subtree.indexOf(2), subtree.indexOf(3));
    // 3 must follow 2 at once, because a child is walked before the next sibling (5).
    EXPECT_EQ(subtree.indexOf(3), subtree.indexOf(2) + 1);
    EXPECT_TRUE(r->filterText.startsWith(QStringLiteral("(ID=0) or (ID=1) or ")));
    EXPECT_TRUE(r->filterText.contains(QStringLiteral("(id=2) or (id=3)")));

    // A leaf: no descendants' list.
    const auto leaf = TariffRestriction(att(), QStringLiteral("3"));
    ASSERT_TRUE(leaf.has_value());
    EXPECT_EQ(leaf->filterText, QStringLiteral("(ID=0) or (ID=3)"));

    dm->tComissCatalogEdit->open();
    ApplyCatalogRestriction(*dm->tComissCatalogEdit, r);
    // ID 0 is in the filter but no seeded row has it, and 4 lies outside the subtree, so 1, 2, 3
    // and 5 are the rows left.
    EXPECT_EQ(visibleIds(*dm->tComissCatalogEdit), (QList<int>{1, 2, 3, 5}));
    ApplyCatalogRestriction(*dm->tComissCatalogEdit, std::nullopt);
    EXPECT_EQ(visibleIds(*dm->tComissCatalogEdit), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(CatalogTest, NoTariffOrAnUnknownOneMeansNoRestriction) {
    EXPECT_FALSE(TariffRestriction(att(), QString()).has_value());
    EXPECT_FALSE(TariffRestriction(att(), QStringLiteral("  ")).has_value());
    // A blank tariff and a tariff with no catalogue node both give no restriction.
    EXPECT_FALSE(TariffRestriction(att(), QStringLiteral("77")).has_value());
}

TEST_F(CatalogTest, ALoopInTheParentsDoesNotHangTheWalk) {
    // Node 1's parent becomes 3, closing the loop 1, 2, 3, 1. The walk must still end, listing
    // each id once.
    exec(QStringLiteral("UPDATE COMISS_CATALOG SET PARENT = 3 WHERE ID = 1"));
    const auto r = TariffRestriction(att(), QStringLiteral("1"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->ids, (QList<int>{0, 1, 2, 3}));
}
