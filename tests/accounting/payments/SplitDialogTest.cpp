// The split of a client's payment between broker and client, saved over the data module's lists.
#include "PaymentsFixture.h"

#include "accounting/payments/TfPaysBK.h"
#include "ui_TfPaysBK.h"

#include <QLineEdit>
#include <QPushButton>

namespace orv::accounting::test {
namespace {

class SplitDialog : public PaymentsDb {
protected:
    // Clears, types and presses Return, so the dialog handles the box as a confirmed edit; setText
    // later in this file skips that step.
    void enter(QLineEdit* box, const QString& text) {
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4)); }
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }
};

// The worked example on a rouble payment: the client keeps 22.56 and 52.44 in the payment, the
// broker's new payment on the chosen order takes 7.44 and 17.56.
TEST_F(SplitDialog, RubPaymentIsSplitIntoTheClientsRowAndANewBrokersRow) {
    // 30 and 70 make edSTotal 100; receiving 25 covers exactly the broker's share, so no okCancel
    // question comes and the balance ends at 0.
    const int id = addRubPayment(1, "30", "70");
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    receive("25");
    refreshLists();
    TfPaysBK dialog(env, nullptr);
    dialog.IsRub = true;
    dialog.show();
    EXPECT_EQ(dialog.ui()->edSTotal->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog.ui()->edBTotal->text(), QStringLiteral("0"));
    // OK stays disabled here and is enabled only after bSelect has picked an order.
    EXPECT_FALSE(dialog.ui()->bOK->isEnabled());

    // 25 for the broker gives 7,44 and 17,56, the client 22,56 and 52,44; each pair makes its
    // kind's 30 or 70.
    enter(dialog.ui()->edBTotal, QStringLiteral("25"));
    EXPECT_EQ(dialog.ui()->edKTotal->text(), QStringLiteral("75"));
    EXPECT_EQ(dialog.ui()->edBTamProc->text(), QStringLiteral("7,44"));
    EXPECT_EQ(dialog.ui()->edBNds->text(), QStringLiteral("17,56"));
    EXPECT_EQ(dialog.ui()->edKNds->text(), QStringLiteral("52,44"));

    pickers.number = QStringLiteral("15");
    pickers.date = QStringLiteral("05.03.2026");
    click(dialog.ui()->bSelect);
    EXPECT_EQ(pickers.kodTams, QStringList{QStringLiteral("10130")});
    ASSERT_TRUE(dialog.ui()->bOK->isEnabled());
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ask.okCancel.isEmpty());
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();

    // The original row keeps its key and becomes the client's part; the broker's part is a new
    // row, found through VIEW_PAY_RUB with the order's number and date.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY = :I AND R_WHOPAID = 1 "
                                   "AND R_TAMPROC = 22.56 AND R_NDS = 52.44"),
                    {{"I", id}}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VIEW_PAY_RUB WHERE ID_RPAY <> :I AND R_WHOPAID = 0 "
                                   "AND R_TAMPROC = 7.44 AND R_NDS = 17.56 AND PP_NUMBER = '15' "
                                   "AND PP_DATE = DATE '2026-03-05' AND ID_GTD = :G"),
                    {{"I", id}, {"G", kGtd}}),
              1);
    // 25 received minus 25 taken leaves VIRT_SUMMA at 0.
    EXPECT_EQ(
        money(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"), {{"O", org}}),
        d("0"));
}

// Refusing the broker's payment beyond the balance saves neither row and keeps the dialog open
// on the payment with the client's shares; agreeing then saves both.
TEST_F(SplitDialog, RefusedBrokersShareLeavesThePaymentWhole) {
    const int id = addRubPayment(1, "30", "70");
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    refreshLists();
    TfPaysBK dialog(env, nullptr);
    dialog.IsRub = true;
    dialog.show();
    // A client total of 0 puts all 100 on the broker, more than the balance since nothing was
    // received.
    enter(dialog.ui()->edKTotal, QStringLiteral("0")); // the broker takes everything
    EXPECT_EQ(dialog.ui()->edBTotal->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog.ui()->edBNds->text(), QStringLiteral("70"));
    pickers.number = QStringLiteral("15");
    pickers.date = QStringLiteral("05.03.2026");
    click(dialog.ui()->bSelect);

    // Refusing the okCancel question reports the excess to the error handler, leaves the single
    // PAY_RUBLE row at 30 and 70, and keeps qPayRub in edit.
    ask.okCancelAnswer = false;
    click(dialog.ui()->bOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ask.okCancel.size(), 1);
    EXPECT_EQ(errors->messages,
              QStringList{QStringLiteral("Превышение возможной суммы снятия с виртуального счета!")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE")), 1);
    EXPECT_EQ(
        count(QStringLiteral(
                  "SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY = :I AND R_TAMPROC = 30 AND R_NDS = 70"),
              {{"I", id}}),
        1);
    EXPECT_TRUE(dm->qPayRub->isEditing());

    // Agreeing on the second OK saves both rows: the original at 0 and 0, a new broker row at 30
    // and 70.
    ask.okCancelAnswer = true;
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral(
                        "SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY = :I AND R_TAMPROC = 0 AND R_NDS = 0"),
                    {{"I", id}}),
              1);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM PAY_RUBLE WHERE R_WHOPAID = 0 AND R_TAMPROC = 30 AND R_NDS = 70")),
              1);
}

// A share larger than its kind's total is refused with a message and the box shows the old share;
// a text that is no number reaches the error handler and changes nothing; Cancel leaves the row.
TEST_F(SplitDialog, WrongInputChangesNothing) {
    const int id = addRubPayment(1, "30", "70");
    refreshLists();
    TfPaysBK dialog(env, nullptr);
    dialog.IsRub = true;
    dialog.show();
    // 31 exceeds TamProc's 30; the refusal goes through ask.message, not the error handler, and
    // the box shows the old share 0.
    enter(dialog.ui()->edBTamProc, QStringLiteral("31"));
    EXPECT_EQ(ask.messages, QStringList{QStringLiteral("Указана некорректная сумма")});
    EXPECT_EQ(dialog.ui()->edBTamProc->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.split().B(), d("0"));

    // A text that is no number goes to the error handler, and the client's Nds share stays 70.
    enter(dialog.ui()->edKNds, QStringLiteral("abc"));
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(dialog.split().k(PaymentSplit::Nds), d("70"));

    // Set without Return, so only bDistribute reads it; with the client's total still 100, 10 and
    // 100 do not make the whole 100 and the mismatch message comes.
    dialog.ui()->edBTotal->setText(QStringLiteral("10")); // the client's total still says 100
    click(dialog.ui()->bDistribute);
    EXPECT_EQ(
        ask.messages.last(),
        QStringLiteral("Сумма средств оплаченных брокером и клиентом не сходятся с общей суммой платежей!"));

    // Cancel ends the edit of qPayRub, and the row still holds 30.
    click(dialog.ui()->bCancel);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dm->qPayRub->isEditing());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY = :I AND R_TAMPROC = 30"),
                    {{"I", id}}),
              1);
}

// The currency split draws on a transfer application; without a dollar rate it warns and saves.
TEST_F(SplitDialog, ValPaymentIsSplitOnATransferApplication) {
    // A client's currency payment of 10 for TamProc and 0 for Nds.
    const int id = addValPayment(1, "10", "0");
    addZP(QStringLiteral("7"), QDate(2026, 3, 4), "500");
    refreshLists();
    TfPaysBK dialog(env, nullptr);
    dialog.IsRub = false;
    dialog.show();
    // Broker 4 of TamProc's 10 sets the broker total to 4 and the client's to 6.
    enter(dialog.ui()->edBTamProc, QStringLiteral("4"));
    EXPECT_EQ(dialog.ui()->edBTotal->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.ui()->edKTotal->text(), QStringLiteral("6"));
    pickers.number = QStringLiteral("7");
    pickers.date = QStringLiteral("04.03.2026");
    click(dialog.ui()->bSelect);
    // The currency side picks through selectZP, which takes no customs filter.
    EXPECT_EQ(pickers.zpCalls, 1);
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // With no KURS row the warning comes through ask.warning, and the split is still saved.
    EXPECT_EQ(ask.warnings,
              QStringList{QStringLiteral("Не найден курс доллара для расчета возможного долга!")});
    EXPECT_EQ(
        count(QStringLiteral(
                  "SELECT COUNT(*) FROM PAY_VALUTE WHERE ID_VPAY = :I AND V_WHOPAID = 1 AND V_TAMPROC = 6"),
              {{"I", id}}),
        1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE V_WHOPAID = 0 AND V_TAMPROC = 4 "
                                   "AND ZP_NUMBER = '7'")),
              1);
}

} // namespace
} // namespace orv::accounting::test
