// The goods line of a declaration: added on the current declaration with its conditional flags
// cleared, the transport kind from the fixed list.
#include "DeclFixture.h"

#include "accounting/declarations/TfGTDTov.h"
#include "ui_TfGTDTov.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace orv::accounting::test {
namespace {

using TfGTDTovDb = DeclDb;

// Drives the goods dialog that the add command opens modally, then reads back the row it wrote.
// The dialog must save the typed values, and it must store the three flags left unticked as 0
// rather than NULL.
TEST_F(TfGTDTovDb, AddedOnTheCurrentDeclarationWithFlagsAndTransport) {
    // The row is looked up later under ID_GTD = kG2, so that declaration must be the current one
    // before the add.
    standOn(kG2);
    onNextModal<TfGTDTov>([](TfGTDTov& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Товар по ГТД"));
        for (QCheckBox* box :
             {d.ui()->cbT_TAMPROC_U, d.ui()->cbT_IMPPOSHL_U, d.ui()->cbT_AKCIZ_U, d.ui()->cbT_NDS_U})
            EXPECT_FALSE(box->isChecked());
        QComboBox* transport = d.ui()->cbT_TRANSPORT;
        EXPECT_EQ(transport->count(), 10);
        EXPECT_EQ(transport->itemText(4), QStringLiteral("30"));
        transport->setCurrentIndex(4);
        // setCurrentIndex does not emit activated, which Qt emits only for a user's pick, so it is
        // emitted by hand to run whatever the dialog connects to that choice.
        emit transport->activated(4);
        QTest::keyClicks(d.ui()->edID_TOV, QStringLiteral("2"));
        typeText(d.ui()->edNAME_TOV, QStringLiteral("Кофе"));
        // Typed with a decimal comma; the check below expects it stored as 1234.56.
        QTest::keyClicks(d.ui()->edT_NDS, QStringLiteral("1234,56"));
        // Ticks only the VAT flag, so T_NDS_U reads back as 1 while the other three flags stay
        // unticked.
        d.ui()->cbT_NDS_U->click();
        QTest::keyClicks(d.ui()->edU_T_NDS, QStringLiteral("100,01"));
        d.bOKClick();
        // If OK refused the input and left the dialog open, closing it ends the modal loop so the
        // test fails on the row checks instead of hanging.
        if (d.isVisible()) d.done(QDialog::Rejected);
    });
    ASSERT_TRUE(commands->add(RecordList::GTDTov));
    const orv::fb::ResultSet r = att().query(
        QStringLiteral(
            "SELECT NAME_TOV, T_TRANSPORT, T_NDS, T_NDS_U, U_T_NDS, T_TAMPROC_U, T_IMPPOSHL_U, T_AKCIZ_U "
            "FROM GTD_TOV WHERE ID_GTD = :G AND ID_TOV = 2"),
        {{"G", kG2}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toVariant().toString(), QStringLiteral("Кофе"));
    EXPECT_EQ(r.value(0, 1).toVariant().toString(), QStringLiteral("30"));
    EXPECT_EQ(r.value(0, 2).toVariant().value<orv::Decimal>(),
              orv::Decimal::parse(QStringLiteral("1234.56")));
    EXPECT_EQ(r.value(0, 3).toVariant().toInt(), 1);
    EXPECT_EQ(r.value(0, 4).toVariant().value<orv::Decimal>(), orv::Decimal::parse(QStringLiteral("100.01")));
    // Columns 5 to 7 are T_TAMPROC_U, T_IMPPOSHL_U and T_AKCIZ_U, which must be stored as 0, not
    // NULL.
    for (int c = 5; c < 8; ++c) {
        EXPECT_FALSE(r.value(0, c).toVariant().isNull());
        EXPECT_EQ(r.value(0, c).toVariant().toInt(), 0);
    }
    EXPECT_EQ(column(dm->qGTDTov, QStringLiteral("ID_TOV")), QStringList({"2"}));
}

// Built directly rather than through the add command. Goods number 1 is already taken (the table
// holds one row), so OK must leave the dialog unaccepted, record exactly one error and insert
// nothing.
TEST_F(TfGTDTovDb, DuplicateGoodsNumberKeepsTheDialogOpen) {
    TfGTDTov dialog(context, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    QTest::keyClicks(dialog.ui()->edID_TOV, QStringLiteral("1"));
    dialog.bOKClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GTD_TOV")), 1);
}

} // namespace
} // namespace orv::accounting::test
