#include "InvoiceFixture.h"

#include "accounting/invoices/InvoiceLines.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;
using orv::accounting::invoices::test::kG1;
using orv::accounting::invoices::test::kRateDate;

namespace {

class InvoiceLinesTest : public InvoiceDb {
protected:
    void SetUp() override {
        InvoiceDb::SetUp();
        // Penalties billed apart give the declaration a second line (kind 4).
        exec(QStringLiteral(
                 "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_PENI) VALUES (902, :G, 0, 12.5)"),
             {{"G", kG1}});
        addInvoice(QStringLiteral("A1"), kRateDate);
    }
    QList<InvoiceLine> candidates() {
        orv::data::Query q(&att(),
                           QStringLiteral("SELECT * FROM GET_DATA_FOR_BF(10, :D, 0, 1) ORDER BY STATIA"));
        q.setParam(QStringLiteral("D"), kRateDate);
        q.open();
        QList<InvoiceLine> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << InvoiceLine::fromRecord(q.record(r));
        return out;
    }
    QList<InvoiceLine> composition() {
        orv::data::Query q(&att(),
                           QStringLiteral("SELECT * FROM BF_SOSTAV WHERE NUM_BF = 'A1' ORDER BY STATIA"));
        q.open();
        QList<InvoiceLine> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << InvoiceLine::fromRecord(q.record(r));
        return out;
    }
    QVariant gtdStat() {
        return scalar(QStringLiteral("SELECT ID_STAT FROM GTD WHERE ID_GTD = :G"), {{"G", kG1}}).toVariant();
    }
    QVariant comissStat(int id) {
        return scalar(QStringLiteral("SELECT ID_STAT FROM COMISSION WHERE ID_COMISSION = :I"), {{"I", id}})
            .toVariant();
    }
    const InvoiceKey key{QStringLiteral("A1"), kRateDate};
};

} // namespace

TEST_F(InvoiceLinesTest, MovingCandidatesInMarksTheirSourcesAndMovingOutFreesTheWholeDeclaration) {
    const QList<InvoiceLine> cand = candidates();
    // Customs payments, penalties, two commission items.
    ASSERT_EQ(cand.size(), 4);
    MoveInvoiceLines(att(), key, {}, cand);
    const QList<InvoiceLine> lines = composition();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(candidates().isEmpty());
    EXPECT_FALSE(gtdStat().isNull());
    EXPECT_FALSE(comissStat(1).isNull());
    // The commission item's line carries its amount in roubles and its source key.
    const auto c1 =
        std::find_if(lines.begin(), lines.end(), [](const InvoiceLine& l) { return l.idComission == 1; });
    ASSERT_NE(c1, lines.end());
    EXPECT_EQ(comissStat(1), c1->idStat);
    EXPECT_EQ(c1->sumRub.value<orv::Decimal>(), orv::Decimal(452500, 2)); // 50 USD at 90.5
    EXPECT_EQ(c1->status, 3);

    // One line of the declaration out: every line of it leaves the invoice and it is a
    // candidate again; the commission lines stay.
    const auto penalties =
        std::find_if(lines.begin(), lines.end(), [](const InvoiceLine& l) { return l.status == 4; });
    ASSERT_NE(penalties, lines.end());
    MoveInvoiceLines(att(), key, {*penalties}, {});
    const QList<InvoiceLine> left = composition();
    EXPECT_EQ(left.size(), 2);
    for (const InvoiceLine& l : left)
        EXPECT_EQ(l.status, 3);
    EXPECT_TRUE(gtdStat().isNull());
    EXPECT_EQ(candidates().size(), 2);
}

TEST_F(InvoiceLinesTest, ALineWithoutSourceStaysWhenMovedOut) {
    exec(QStringLiteral("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT)"
                        " VALUES ('A1', :D, 'Прочее', 5, 3, 7001)"),
         {{"D", kRateDate}});
    const QList<InvoiceLine> lines = composition();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().source(), InvoiceLine::Source::None);
    MoveInvoiceLines(att(), key, lines, {});
    EXPECT_EQ(composition().size(), 1);
}

TEST_F(InvoiceLinesTest, AFailingStepRollsTheWholeMoveBack) {
    const QList<InvoiceLine> cand = candidates();
    MoveInvoiceLines(att(), key, {}, cand);
    const QList<InvoiceLine> lines = composition();
    ASSERT_EQ(lines.size(), 4);
    // Releasing works, then a candidate that the table refuses (its wording is too long).
    InvoiceLine bad = cand.last();
    bad.statia = QString(150, QLatin1Char('x'));
    EXPECT_ANY_THROW(MoveInvoiceLines(att(), key, {lines.first()}, {bad}));
    EXPECT_EQ(composition().size(), 4);
    EXPECT_FALSE(gtdStat().isNull());
}

TEST(DeclarationToggleRows, SpaceOnARedLineTakesTheOtherKindsOfItsDeclaration) {
    const QList<SelectableRow> rows{
        {QStringLiteral("G1"), 1},
        {QStringLiteral("G1"), 4},
        {QStringLiteral("G2"), 1},
        {QString(), 3},
        {QString(), 2},
        {QStringLiteral("G1"), 1},
    };
    struct Case {
        int current;
        QList<int> toggled;
    };
    const Case cases[] = {
        {0, {0, 1}},    // kind 1: the kind-4 line of G1 as well (not the other kind-1 line)
        {1, {1, 0, 5}}, // kind 4: both kind-1 lines of G1
        {2, {2}},       // G2 has no other line
        {3, {3}},       // commission: only itself
        {4, {4}},       // storage service: only itself
        {-1, {}},       // an empty list
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeclarationToggleRows(rows, c.current), c.toggled) << c.current;
}
