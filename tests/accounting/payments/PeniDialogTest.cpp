// Penalties and surcharges booked through GTD_DOPLATA, and the goods question of rouble mode.
#include "PaymentsFixture.h"

#include "accounting/payments/TfPeni.h"
#include "ui_TfPeni.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace orv::accounting::test {
namespace {

// Helpers over the payments fixture for driving TfPeni as a user would.
class PeniDialog : public PaymentsDb {
protected:
    // Sends a left press and release at 4,4 inside the button, which fires its clicked signal as a
    // real click does.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4)); }
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    // Goods go straight into GTD_TOV for kGtd; each test calls refreshLists afterwards so the
    // dialog's lists see them.
    void addGoods(int idTov) {
        exec(QStringLiteral("INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV) VALUES (:T, :G, 'Товар')"),
             {{"T", idTov}, {"G", kGtd}});
    }
};

// Answering No to the goods question books only the procedure call: a client's rouble payment.
TEST_F(PeniDialog, ClientPenaltyWithoutGoods) {
    addGoods(1);
    refreshLists();
    // No to the goods question: the amounts are booked on the payment only, and GTD_TOV's T_PENI
    // stays null.
    ask.yesNoAnswer = false;
    TfPeni dialog(env, nullptr);
    // PrepareRub runs before show and sets up rouble mode, in which the recalculation group is
    // disabled.
    dialog.PrepareRub();
    dialog.show();
    EXPECT_EQ(dialog.ui()->lGTD->text(), kGtd);
    EXPECT_FALSE(dialog.ui()->rgRecalc->isEnabled());
    // The client is preselected, so OK is enabled without picking an order.
    EXPECT_TRUE(dialog.ui()->rbClient->isChecked());
    EXPECT_TRUE(dialog.ui()->bOK->isEnabled());
    QTest::keyClicks(dialog.ui()->edPeni, QStringLiteral("10"));
    // The user types a comma as the decimal separator; the row stores 5.5.
    QTest::keyClicks(dialog.ui()->edDoplata, QStringLiteral("5,5"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ask.yesNo, QStringList{QStringLiteral("Занести пени и доплату в товары?")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE WHERE R_WHOPAID = 1 AND R_PENI = 10 "
                                   "AND R_DOPLATA = 5.5 AND R_KTS = 0")),
              1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT T_PENI FROM GTD_TOV")).isNull());
}

// Yes without goods keeps the dialog open with "Нет товаров по ГТД" and books nothing; a box
// that is no number does the same.
TEST_F(PeniDialog, ErrorsKeepTheDialogOpenAndBookNothing) {
    // No goods are added here, and yesNoAnswer keeps its default true, so the Yes answer meets
    // "Нет товаров по ГТД".
    TfPeni dialog(env, nullptr);
    dialog.PrepareRub();
    dialog.show();
    QTest::keyClicks(dialog.ui()->edPeni, QStringLiteral("10"));
    click(dialog.ui()->bOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(errors->messages, QStringList{QStringLiteral("Нет товаров по ГТД")});

    // A KTS text that is not a number raises a second message, and still no PAY_RUBLE row exists.
    QTest::keyClicks(dialog.ui()->edKTS, QStringLiteral("x1"));
    click(dialog.ui()->bOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(errors->messages.size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE")), 0);

    // Closing without OK always asks.
    answers.confirmAnswer = false;
    // reject asks through answers; the refusal keeps the dialog open, so two rejects give two
    // confirmations.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    answers.confirmAnswer = true;
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(answers.confirmCount, 2);
}

// The broker pays from a chosen order; Yes writes the amounts into the first goods line; the
// declaration already in an invoice gets the amounts in a new invoice.
TEST_F(PeniDialog, BrokerPenaltyIntoGoodsOrderAndNewInvoice) {
    // Goods 2 is inserted before goods 1, yet the amounts land on ID_TOV 1, so insertion order is
    // not what picks the line.
    addGoods(2);
    addGoods(1);
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    // Per this test's comment, ID_STAT 1 puts the declaration in an invoice, which is what brings
    // the new-invoice choice into the booking.
    exec(QStringLiteral("UPDATE GTD SET ID_STAT = 1"));
    refreshLists();
    TfPeni dialog(env, nullptr);
    dialog.PrepareRub();
    dialog.show();
    // Choosing the broker disables OK until bSelect has filled the order.
    click(dialog.ui()->rbBroker);
    EXPECT_FALSE(dialog.ui()->bOK->isEnabled());
    pickers.number = QStringLiteral("15");
    pickers.date = QStringLiteral("05.03.2026");
    click(dialog.ui()->bSelect);
    // The order picker was called once, filtered by '10130', the code addPP stored by default.
    EXPECT_EQ(pickers.kodTams, QStringList{QStringLiteral("10130")});
    EXPECT_EQ(dialog.ui()->edDoc->text(), QStringLiteral("15"));
    EXPECT_TRUE(dialog.ui()->bOK->isEnabled());
    QTest::keyClicks(dialog.ui()->edPeni, QStringLiteral("10"));
    QTest::keyClicks(dialog.ui()->edDoplata, QStringLiteral("5"));
    click(dialog.ui()->rbNewBF);
    typeText(dialog.ui()->edBFNum, QStringLiteral("С-1"));
    QTest::keyClicks(dialog.ui()->edBFDate, QStringLiteral("10.03.2026"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << errors->messages.join(QLatin1Char('\n')).toStdString();

    // The new invoice's SUM_FACT 15 is the penalty 10 plus the surcharge 5.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM GTD_TOV WHERE ID_TOV = 1 AND T_PENI = 10 AND T_DOPLATA = 5")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GTD_TOV WHERE ID_TOV = 2 AND T_PENI IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE R_WHOPAID = 0 AND R_PENI = 10 "
                                   "AND PP_NUMBER = '15'")),
              1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM BF WHERE NUM_BF = 'С-1' AND DATE_BF = DATE '2026-03-10' "
                             "AND SUM_FACT = 15")),
        1);
}

// The goods line and the booking belong together: when the booking fails (an invoice that does
// not exist, an invoice date that is no date) the goods keep their old amounts.
TEST_F(PeniDialog, FailedBookingLeavesTheGoodsUntouched) {
    addGoods(1);
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    exec(QStringLiteral("UPDATE GTD SET ID_STAT = 1"));
    refreshLists();
    // One invoice number that has no BF row, and one invoice date that does not exist; both must
    // fail the booking.
    const struct {
        const char* number;
        const char* date;
    } cases[] = {{"НЕТ-1", "10.03.2026"}, {"С-1", "31.02.2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // Cleared on each round so every case expects exactly one message of its own.
        errors->messages.clear();
        TfPeni dialog(env, nullptr);
        dialog.PrepareRub();
        dialog.show();
        click(dialog.ui()->rbBroker);
        pickers.number = QStringLiteral("15");
        pickers.date = QStringLiteral("05.03.2026");
        click(dialog.ui()->bSelect);
        QTest::keyClicks(dialog.ui()->edPeni, QStringLiteral("10"));
        QTest::keyClicks(dialog.ui()->edDoplata, QStringLiteral("5"));
        typeText(dialog.ui()->edBFNum, QString::fromUtf8(c.number));
        QTest::keyClicks(dialog.ui()->edBFDate, QString::fromLatin1(c.date));
        click(dialog.ui()->bOK);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(errors->messages.size(), 1);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM GTD_TOV WHERE T_PENI IS NULL AND T_DOPLATA IS NULL")),
            1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE")), 0);
        // The goods list shows what is stored.
        EXPECT_FALSE(env.context.lists.qGTDTov->isEditing());
        EXPECT_TRUE(env.context.lists.qGTDTov->fieldByName(QStringLiteral("T_PENI")).isNull());
    }
}

// Currency mode never asks about goods; the recalculation date follows the chosen item.
TEST_F(PeniDialog, CurrencyPenaltyRecalculatedOnTheDeclarationDate) {
    addGoods(1);
    addZP(QStringLiteral("7"), QDate(2026, 3, 4), "500");
    // Rate 100 on the declaration's date: with 1000 typed and recalculation on that date, V_PENI
    // is stored as 1000 / 100 = 10.
    addDollarRate(QDate(2026, 3, 3), "100");
    refreshLists();
    TfPeni dialog(env, nullptr);
    dialog.PrepareVal();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление валютного платежа"));
    EXPECT_EQ(dialog.ui()->lDoc->text(), QStringLiteral("Списать с З/П №"));
    EXPECT_TRUE(dialog.ui()->rgRecalc->isEnabled());
    click(dialog.ui()->rbBroker);
    pickers.number = QStringLiteral("7");
    pickers.date = QStringLiteral("04.03.2026");
    click(dialog.ui()->bSelect);
    // The title follows the picked item's date until rbRecalcGTD switches it to the declaration's
    // date.
    EXPECT_EQ(dialog.ui()->rgRecalc->title(), QStringLiteral("Пересчет на дату 04.03.2026"));
    click(dialog.ui()->rbRecalcGTD);
    EXPECT_EQ(dialog.ui()->rgRecalc->title(), QStringLiteral("Пересчет на дату 03.03.2026"));
    QTest::keyClicks(dialog.ui()->edPeni, QStringLiteral("1000"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << errors->messages.join(QLatin1Char('\n')).toStdString();
    // Goods exist, yet currency mode asked no yes/no question.
    EXPECT_TRUE(ask.yesNo.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE V_WHOPAID = 0 AND V_PENI = 10 "
                                   "AND ZP_NUMBER = '7'")),
              1);
}

} // namespace
} // namespace orv::accounting::test
