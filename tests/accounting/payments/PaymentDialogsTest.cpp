// The payment, payment-order and receipt dialogs over the data module's lists.
#include "PaymentsFixture.h"

#include "accounting/RecordCommands.h"
#include "accounting/payments/PaymentDialogs.h"
#include "accounting/payments/TfPPGrid.h"
#include "accounting/payments/TfPPZP.h"
#include "accounting/payments/TfPayRub.h"
#include "accounting/payments/TfPayVal.h"
#include "accounting/payments/TfPeni.h"
#include "accounting/payments/TfVirtBillDebit.h"
#include "app/AppException.h"
#include "platform/data/NullableDateEdit.h"
#include "ui_TfPPZP.h"
#include "ui_TfPayRub.h"
#include "ui_TfPayVal.h"
#include "ui_TfPeni.h"
#include "ui_TfVirtBillDebit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace orv::accounting::test {
namespace {

// Drives the rouble-payment, currency-payment, payment-order and receipt dialogs end to end: each
// test seeds the fixture's database, opens a dialog over the data module's lists, types into or
// clicks its widgets, presses OK and then checks both the dialog's state and the stored rows.
// Questions and errors go to the fixture's scripted sinks (ask, errors) and pickers, so a test
// sets an answer before the click that needs it. kRefused is the text the error sink is expected
// to receive when the clerk refuses the shortfall question on a broker's payment. The last tests
// cover the program's own pickers and the record commands that open these dialogs once registered.
const QString kRefused = QStringLiteral("Превышение возможной суммы снятия с виртуального счета!");

// Fixture over PaymentsDb that adds two shorthands used by every test below.
class PaymentDialogs : public PaymentsDb {
protected:
    // Runs a single-value query and reads it as an int, for the COUNT(*) checks that show whether
    // a save happened.
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    // Sends a real left press and release at the fixed point (4,4) instead of QTest's default
    // centre of the widget.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4)); }
};

// A broker's payment on a chosen order: refusing the shortfall question keeps the dialog open
// with nothing saved; agreeing saves it once, under the key taken the first time.
TEST_F(PaymentDialogs, BrokerRubPaymentBeyondTheBalanceAsksAndRefusalKeepsTheDialogOpen) {
    // A balance of 100 is what the broker's payment is checked against.
    receive("100");
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    TfPayRub dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление рублевого платежа"));
    EXPECT_TRUE(dialog.ui()->rbBroker->isChecked());
    EXPECT_FALSE(dialog.ui()->bOK->isEnabled()); // no order chosen yet

    // Scripted answer of the fixture's picker: the bSelPP click below receives this order number
    // and date.
    pickers.number = QStringLiteral("15");
    pickers.date = QStringLiteral("05.03.2026");
    click(dialog.ui()->bSelPP);
    // The expectation checks that the picker was handed customs code 10130 for the choice.
    EXPECT_EQ(pickers.kodTams, QStringList{QStringLiteral("10130")});
    EXPECT_TRUE(dialog.ui()->bOK->isEnabled());
    // The two typed amounts make 60 + 40,01 = 100,01, one kopeck more than the 100 received, so OK
    // must raise the shortfall question with a debt of 0,01.
    QTest::keyClicks(dialog.ui()->edR_TAMPROC, QStringLiteral("60"));
    QTest::keyClicks(dialog.ui()->edR_NDS, QStringLiteral("40,01"));

    // Refuse the question on the first OK.
    ask.okCancelAnswer = false;
    click(dialog.ui()->bOK);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(ask.okCancel.size(), 1);
    EXPECT_TRUE(ask.okCancel.first().contains(QStringLiteral("\"ООО Ромашка\" недостаточно денег.")));
    EXPECT_TRUE(ask.okCancel.first().contains(QStringLiteral("долг составит 0,01 рублей. Списать?")));
    // The refusal is reported through the error sink with the refusal text, and nothing reaches
    // PAY_RUBLE.
    EXPECT_EQ(errors->messages, QStringList{kRefused});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE")), 0);
    // The row already holds its key after the refused OK, so the key was taken before the check.
    const int key = dm->qPayRub->fieldByName(QStringLiteral("ID_RPAY")).value().toInt();
    EXPECT_GT(key, 0);

    // Agree this time; the same row is posted under the same key.
    ask.okCancelAnswer = true;
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE")), 1);
    EXPECT_EQ(
        money(QStringLiteral("SELECT R_TAMPROC + R_NDS FROM PAY_RUBLE WHERE ID_RPAY = :I AND R_WHOPAID = 0"),
              {{"I", key}}),
        d("100.01"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT PP_NUMBER FROM RUB_PO_PP WHERE ID_RPAY = :I"), {{"I", key}}).toString(),
        QStringLiteral("15"));
    // The order's remainder drops by the payment: 1000 - 100,01 = 899,99.
    EXPECT_EQ(money(QStringLiteral("SELECT OSTATOK_RUB FROM PP WHERE PP_NUMBER = '15'")), d("899.99"));
    // The generator still stands at the key read after the refusal, so the second OK took no new
    // value.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GEN_ID(GEN_PAY_RUBLE, 0) FROM RDB$DATABASE")).toInt(), key);
}

// A balance that covers the payment within half a kopeck: no question.
TEST_F(PaymentDialogs, BrokerRubPaymentWithinTheBalanceIsSavedWithoutAQuestion) {
    receive("100");
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    TfPayRub dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    pickers.number = QStringLiteral("15");
    pickers.date = QStringLiteral("05.03.2026");
    click(dialog.ui()->bSelPP);
    // 100 drawn against a balance of exactly 100 leaves nothing short, so no question is asked and
    // the balance reads 0 afterwards.
    QTest::keyClicks(dialog.ui()->edR_AKCIZ, QStringLiteral("100"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ask.okCancel.isEmpty());
    EXPECT_EQ(
        money(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"), {{"O", org}}),
        d("0"));
}

// A stored broker's payment being changed is already taken off the balance: only what it adds
// counts.
TEST_F(PaymentDialogs, EditedBrokerPaymentCountsOnlyItsChange) {
    receive("100");
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    const int id = addRubPayment(0, "60", "0");
    // Links the stored payment to order 15, as a dialog save would.
    exec(QStringLiteral(
             "INSERT INTO RUB_PO_PP (ID_RPAY, PP_NUMBER, PP_DATE) VALUES (:I, '15', DATE '2026-03-05')"),
         {{"I", id}});
    // 100 received less the stored 60 leaves 40.
    EXPECT_EQ(
        money(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"), {{"O", org}}),
        d("40"));
    // The lists are refreshed and reopened so the stored payment is the current row PrepareEdit
    // works on.
    refreshLists();
    dm->qPayRub->reopen();
    ASSERT_EQ(dm->qPayRub->recordCount(), 1);
    TfPayRub dialog(env, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    dialog.ui()->edR_TAMPROC->clear();
    // 100,01 is 40,01 more than the stored 60; against the 40 left that is a debt of 0,01.
    QTest::keyClicks(dialog.ui()->edR_TAMPROC, QStringLiteral("100,01"));
    ask.okCancelAnswer = false;
    click(dialog.ui()->bOK);
    ASSERT_EQ(ask.okCancel.size(), 1);
    EXPECT_TRUE(ask.okCancel.first().contains(QStringLiteral("долг составит 0,01 рублей")));
    dialog.ui()->edR_TAMPROC->clear();
    // 100 adds exactly 40, which the balance covers, so the question count stays at 1.
    QTest::keyClicks(dialog.ui()->edR_TAMPROC, QStringLiteral("100"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ask.okCancel.size(), 1);
    EXPECT_EQ(
        money(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"), {{"O", org}}),
        d("0"));
}

// Switching to the client keeps the order already chosen; a client's payment is neither checked
// nor written off the customs card.
TEST_F(PaymentDialogs, ClientRubPaymentKeepsTheOrderAndIsNotChecked) {
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    TfPayRub dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    pickers.number = QStringLiteral("15");
    pickers.date = QStringLiteral("05.03.2026");
    click(dialog.ui()->bSelPP);
    // Switching to the client after choosing order 15 is what keeps the order on the row.
    click(dialog.ui()->rbClient);
    // The row's payer field changes as soon as the radio button is clicked, before any OK.
    EXPECT_EQ(dm->qPayRub->fieldByName(QStringLiteral("R_WHOPAID")).asInteger(), 1);
    EXPECT_FALSE(dialog.ui()->cbTK->isEnabled());
    EXPECT_FALSE(dialog.ui()->bSelPP->isEnabled());
    EXPECT_TRUE(dialog.ui()->bOK->isEnabled());
    // 5000 with nothing received at all would be far beyond the balance, yet no question is asked.
    QTest::keyClicks(dialog.ui()->edR_NDS, QStringLiteral("5000"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ask.okCancel.isEmpty());
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE P JOIN RUB_PO_PP L ON L.ID_RPAY = P.ID_RPAY "
                             "WHERE P.R_WHOPAID = 1 AND L.PP_NUMBER = '15'")),
        1);
    // Still one order: the client's payment made no customs-card order.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PP")), 1);
}

// Written off the customs card: a "ТК-" order of today for the payment; editing such a payment
// shows the box checked and makes no second order.
TEST_F(PaymentDialogs, CustomsCardOrderIsMadeOnceAndRecognisedOnEdit) {
    receive("1000");
    {
        TfPayRub dialog(env, nullptr);
        dialog.PrepareAdd();
        dialog.show();
        // Ticking the customs-card box disables the order picker and enables OK without a chosen
        // order.
        click(dialog.ui()->cbTK);
        EXPECT_FALSE(dialog.ui()->bSelPP->isEnabled());
        EXPECT_TRUE(dialog.ui()->bOK->isEnabled());
        QTest::keyClicks(dialog.ui()->edR_TAMPROC, QStringLiteral("150,25"));
        click(dialog.ui()->bOK);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const orv::fb::ResultSet pp =
        att().query(QStringLiteral("SELECT PP_NUMBER, PP_DATE, SUMMA, KOD_TAM, PRIM FROM PP"));
    ASSERT_EQ(pp.rowCount(), 1);
    EXPECT_EQ(pp.value(0, 0).toString(), QStringLiteral("ТК-0000001"));
    // The expected date is the one the dialog takes as today, not a typed one.
    EXPECT_EQ(pp.value(0, 1).toDate(), QDate(2026, 3, 10));
    EXPECT_EQ(pp.value(0, 2).toDecimal(), d("150.25"));
    EXPECT_EQ(pp.value(0, 3).toString(), QStringLiteral("10130"));
    EXPECT_EQ(pp.value(0, 4).toString(), QStringLiteral("Списано с Таможенной Карты"));
    // The new payment is linked to the generated order.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RUB_PO_PP WHERE PP_NUMBER = 'ТК-0000001'")), 1);

    // The list is reopened so the edit dialog starts on the stored payment.
    refreshLists();
    dm->qPayRub->reopen();
    ASSERT_EQ(dm->qPayRub->recordCount(), 1);
    TfPayRub dialog(env, nullptr);
    dialog.PrepareEdit();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Редактирование рублевого платежа"));
    EXPECT_TRUE(dialog.ui()->cbTK->isChecked());
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Still one order after the edit's OK, so the checked box did not generate a second one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PP")), 1);
}

// The customs-card order and the payment are saved together: a payment the database refuses
// leaves no order behind, and the next OK makes the order again.
TEST_F(PaymentDialogs, CustomsCardOrderGoesAwayWithAPaymentThatCannotBeSaved) {
    receive("100000");
    // The check makes the database refuse any R_TAMPROC of 1000 or more, so the 5000 below fails
    // when the payment is written.
    exec(QStringLiteral("ALTER TABLE PAY_RUBLE ADD CONSTRAINT CK_TEST_LIMIT CHECK (R_TAMPROC < 1000)"));
    TfPayRub dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    click(dialog.ui()->cbTK);
    QTest::keyClicks(dialog.ui()->edR_TAMPROC, QStringLiteral("5000"));
    click(dialog.ui()->bOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(errors->messages.size(), 1);
    // No order is left in PP after the failed save.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PP")), 0);
    // The row's order number is emptied again, so the next OK generates it afresh.
    EXPECT_TRUE(dm->qPayRub->fieldByName(QStringLiteral("PP_NUMBER")).asString().isEmpty());

    dialog.ui()->edR_TAMPROC->clear();
    QTest::keyClicks(dialog.ui()->edR_TAMPROC, QStringLiteral("500"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The number is again 0000001, so the failed attempt used none up, and the order's sum follows
    // the new 500.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PP WHERE PP_NUMBER = 'ТК-0000001' AND SUMMA = 500")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RUB_PO_PP WHERE PP_NUMBER = 'ТК-0000001'")), 1);
}

// A currency payment: without a dollar rate of the declaration's date a warning and no check;
// with one, the debt in roubles at that rate.
TEST_F(PaymentDialogs, BrokerValPaymentIsCheckedAtTheDollarRateOfTheDeclarationDate) {
    receive("100");
    // Application 7 dated 4 March, with 500 on it.
    addZP(QStringLiteral("7"), QDate(2026, 3, 4), "500");
    pickers.number = QStringLiteral("7");
    pickers.date = QStringLiteral("04.03.2026");
    {
        TfPayVal dialog(env, nullptr);
        dialog.PrepareAdd();
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление валютного платежа"));
        EXPECT_FALSE(dialog.ui()->cbV_WHOPAID->isChecked());
        // The picker fills the application from the scripted number and date.
        click(dialog.ui()->bSelZP);
        QTest::keyClicks(dialog.ui()->edV_NDS, QStringLiteral("50"));
        click(dialog.ui()->bOK);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Without a rate the dialog warns, skips the check and still saves.
        EXPECT_EQ(ask.warnings,
                  QStringList{QStringLiteral("Не найден курс доллара для расчета возможного долга!")});
        EXPECT_TRUE(ask.okCancel.isEmpty());
    }
    // The first payment is linked to application 7.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VAL_PO_ZP WHERE ZP_NUMBER = '7'")), 1);

    // The rate that counts, 90,1234 on 3 March.
    addDollarRate(QDate(2026, 3, 3), "90.1234");
    addDollarRate(QDate(2026, 3, 4), "10"); // the application's date does not count
    // Refresh after both rates are added and before the second dialog is built.
    refreshLists();
    TfPayVal dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    click(dialog.ui()->bSelZP);
    QTest::keyClicks(dialog.ui()->edV_TAMPROC, QStringLiteral("1,12"));
    ask.okCancelAnswer = false;
    click(dialog.ui()->bOK);
    // The refused question leaves the second dialog open.
    EXPECT_TRUE(dialog.isVisible());
    // The rate priced the first payment too: the balance is 100 - 50 * 90.1234 = -4406.17, and
    // 1.12 * 90.1234 = 100.938... more makes a debt of 4507.11.
    ASSERT_EQ(ask.okCancel.size(), 1);
    EXPECT_TRUE(ask.okCancel.first().contains(QStringLiteral("долг составит 4507,11 рублей")))
        << ask.okCancel.first().toStdString();
    // Only the first payment is stored; the refused one was not written.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_VALUTE")), 1);
}

// A currency payment off the customs card gets the "ТК-" application in ZP_NUMBER; the amounts
// are untouched. A client's currency payment asks nothing.
TEST_F(PaymentDialogs, ValPaymentOffTheCustomsCardAndByTheClient) {
    addDollarRate(QDate(2026, 3, 3), "90");
    // A balance of 10000 against the payment at a rate of 90.
    receive("10000");
    {
        TfPayVal dialog(env, nullptr);
        dialog.PrepareAdd();
        dialog.show();
        EXPECT_FALSE(dialog.ui()->cbTK->isChecked());
        // With the customs-card box ticked, the application ZP gets the same sum as the import
        // duty typed next, 12,5.
        click(dialog.ui()->cbTK);
        QTest::keyClicks(dialog.ui()->edV_IMPPOSHL, QStringLiteral("12,5"));
        click(dialog.ui()->bOK);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM ZP WHERE ZP_NUMBER = 'ТК-0000001' AND SUMMA = 12.5")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VIEW_PAY_VAL WHERE ZP_NUMBER = 'ТК-0000001' "
                                   "AND V_IMPPOSHL = 12.5 AND V_WHOPAID = 0")),
              1);

    TfPayVal dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    // The client's payment: 99999 is far beyond the balance, yet OK asks nothing.
    click(dialog.ui()->cbV_WHOPAID);
    QTest::keyClicks(dialog.ui()->edV_NDS, QStringLiteral("99999"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ask.okCancel.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_VALUTE WHERE V_WHOPAID = 1 AND V_NDS = 99999")),
              1);
}

// Payment orders and transfer applications: a new one takes the first customs office of the
// list, an edited one keeps its own.
TEST_F(PaymentDialogs, PaymentOrderPresetAndEdit) {
    {
        // Kind picks which list and titles the dialog uses; PP means payment orders.
        TfPPZP dialog(env, TfPPZP::Kind::PP, nullptr);
        dialog.PrepareAddPP();
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Создание платежного поручения"));
        // A new order is preset with the first customs office of the list, 10130010.
        EXPECT_EQ(dm->qPP->fieldByName(QStringLiteral("KOD_TAM")).asString(), QStringLiteral("10130010"));
        QTest::keyClicks(dialog.ui()->edNumber, QStringLiteral("321"));
        // The date is set on the field directly instead of typed.
        dm->qPP->fieldByName(QStringLiteral("PP_DATE")).setValue(QDate(2026, 3, 9));
        QTest::keyClicks(dialog.ui()->edSUMMA, QStringLiteral("1500,50"));
        click(dialog.ui()->bOK);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A new order's remainder starts equal to its sum.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM PP WHERE PP_NUMBER = '321' AND PP_DATE = DATE '2026-03-09' "
                  "AND SUMMA = 1500.50 AND OSTATOK_RUB = 1500.50 AND KOD_TAM = '10130010'")),
              1);

    // The stored order is moved to another office, and the office list is put back on its first
    // entry, 10130010, so the edit shows whether it takes the list's current office.
    exec(QStringLiteral("UPDATE PP SET KOD_TAM = '10216100'"));
    dm->qPP->reopen();
    dm->tKodTam->first();
    TfPPZP dialog(env, TfPPZP::Kind::PP, nullptr);
    dialog.PrepareEditPP();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изменение данных о П/П"));
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The order keeps its own office through the edit.
    EXPECT_EQ(scalar(QStringLiteral("SELECT KOD_TAM FROM PP")).toString(), QStringLiteral("10216100"));

    TfPPZP zp(env, TfPPZP::Kind::ZP, nullptr);
    // A dialog built for applications refuses to prepare a payment order.
    EXPECT_THROW(zp.PrepareAddPP(), std::logic_error);
    zp.PrepareAddZP();
    EXPECT_EQ(zp.windowTitle(), QStringLiteral("Создание заявления на перевод"));
    // The number label follows the kind too.
    EXPECT_EQ(zp.ui()->lNumber->text(), QStringLiteral("Номер З/П:"));
    EXPECT_EQ(dm->qZP->fieldByName(QStringLiteral("KOD_TAM")).asString(), QStringLiteral("10130010"));
}

// An order typed by hand whose number and date another order has: the clerk is told which
// order it is, the cursor goes to the number, and the dialog stays open with what was typed.
TEST_F(PaymentDialogs, ADuplicateOrderNamesItsNumberAndDateAndFocusesTheNumber) {
    // Order 77 of 9 March already exists; the dialog below types the same number and date.
    exec(QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, OSTATOK_RUB, KOD_TAM) "
                        "VALUES ('77', DATE '2026-03-09', 10, 10, '10130010')"));
    QStringList shown;
    // The application's handler is swapped for one collecting the shown text; the previous handler
    // is returned so it can be put back.
    const auto previous = orv::app::setApplicationExceptionHandler(
        [&](const orv::app::ErrorSender&, std::exception_ptr e) { shown << orv::app::shownMessage(e); });
    TfPPZP dialog(env, TfPPZP::Kind::PP, nullptr);
    dialog.PrepareAddPP();
    dialog.show();
    dialog.ui()->edNumber->setFocus();
    QTest::keyClicks(dialog.ui()->edNumber, QStringLiteral("77"));
    dialog.ui()->deDate->setFocus();
    // Typing 090326 into the date edit reads as 09.03.2026, as the receipt case in the next test
    // also checks.
    QTest::keyClicks(dialog.ui()->deDate, QStringLiteral("090326"));
    dialog.ui()->edSUMMA->setFocus();
    QTest::keyClicks(dialog.ui()->edSUMMA, QStringLiteral("5"));
    click(dialog.ui()->bOK);
    // The handler is put back straight after the click, the only step expected to reach it.
    orv::app::setApplicationExceptionHandler(previous);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(shown, QStringList{QStringLiteral(
                         "Запись с такими значениями уже есть: № П/П «77», Дата П/П «09.03.2026».")});
    // The focus is moved to the number field.
    EXPECT_EQ(dialog.focusWidget(), dialog.ui()->edNumber);
    // Still only the order inserted at the start.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PP")), 1);
    // Cancels the pending insert so the list is not left editing.
    dialog.dataset()->cancel();
}

// A payment document without its number, date or sum stops at OK with a message naming the field
// and the focus there; nothing is saved and the row stays in edit with what was typed.
TEST_F(PaymentDialogs, DocumentsNameTheirEmptyRequiredFields) {
    TfPPZP pp(env, TfPPZP::Kind::PP, nullptr);
    TfPPZP zp(env, TfPPZP::Kind::ZP, nullptr);
    TfVirtBillDebit receipt(env, nullptr);
    // One row per case; the same pp dialog serves three of them, prepared anew each time.
    const struct {
        const char* name;
        RecordDialog* dialog;
        std::function<void()> prepare;
        QLineEdit* number;
        orv::data::NullableDateEdit* date;
        QAbstractButton* ok;
        // Which of the number and date fields the case types; the one left out, or the sum when
        // both are typed, is what OK must name.
        bool typeNumber, typeDate;
        QWidget* focus;
        const char* message;
        // Counted before and after, to show nothing was saved.
        const char* countSql;
    } cases[] = {
        {"order without number", &pp, [&] { pp.PrepareAddPP(); }, pp.ui()->edNumber, pp.ui()->deDate,
         pp.ui()->bOK, false, true, pp.ui()->edNumber, "Поле «Номер П/П» должно быть заполнено.",
         "SELECT COUNT(*) FROM PP"},
        {"order without date", &pp, [&] { pp.PrepareAddPP(); }, pp.ui()->edNumber, pp.ui()->deDate,
         pp.ui()->bOK, true, false, pp.ui()->deDate, "Поле «Дата П/П» должно быть заполнено.",
         "SELECT COUNT(*) FROM PP"},
        // Without a sum an order has no balance, and the list of orders shows only those with one.
        {"order without sum", &pp, [&] { pp.PrepareAddPP(); }, pp.ui()->edNumber, pp.ui()->deDate,
         pp.ui()->bOK, true, true, pp.ui()->edSUMMA, "Поле «Сумма на П/П» должно быть заполнено.",
         "SELECT COUNT(*) FROM PP"},
        {"transfer without date", &zp, [&] { zp.PrepareAddZP(); }, zp.ui()->edNumber, zp.ui()->deDate,
         zp.ui()->bOK, true, false, zp.ui()->deDate, "Поле «Дата З/П» должно быть заполнено.",
         "SELECT COUNT(*) FROM ZP"},
        {"receipt without number", &receipt, [&] { receipt.PrepareAdd(); }, receipt.ui()->edNUM_PP_PKO,
         receipt.ui()->deDATE_PP_PKO, receipt.ui()->bOK, false, true, receipt.ui()->edNUM_PP_PKO,
         "Поле «Номер документа» должно быть заполнено.", "SELECT COUNT(*) FROM OPER_IN"},
    };
    for (const auto& c : cases) {
        errors->messages.clear();
        // Taken before prepare, since the case must leave the count unchanged.
        const int before = count(QString::fromLatin1(c.countSql));
        c.prepare();
        c.dialog->show();
        if (c.typeNumber) {
            c.number->setFocus();
            QTest::keyClicks(c.number, QStringLiteral("55"));
        }
        if (c.typeDate) {
            c.date->setFocus();
            QTest::keyClicks(c.date, QStringLiteral("090326"));
        }
        click(c.ok);
        EXPECT_TRUE(c.dialog->isVisible()) << c.name;
        EXPECT_EQ(errors->messages, QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(c.dialog->focusWidget(), c.focus) << c.name;
        // The row stays in insert or edit state, so what was typed is still there to correct.
        EXPECT_TRUE(c.dialog->dataset()->isEditing()) << c.name;
        if (c.typeNumber) {
            EXPECT_EQ(c.number->text(), QStringLiteral("55")) << c.name;
        }
        if (c.typeDate) {
            EXPECT_EQ(c.date->nullableDate(), QDate(2026, 3, 9)) << c.name;
        }
        EXPECT_EQ(count(QString::fromLatin1(c.countSql)), before) << c.name;
        // Cancel and hide so the next case can prepare the same dialog again from a clean state.
        c.dialog->dataset()->cancel();
        c.dialog->hide();
    }
}

// An order or application cut below what is drawn on it is refused: the dialog stays open with
// the typed sum and the message names the order, the sum drawn and the declaration; the list's
// own editing (a post of the row) meets the same refusal in the same words.
TEST_F(PaymentDialogs, OrderSumBelowWhatIsDrawnIsRefused) {
    const QDate day(2026, 3, 4);
    // Order 55 with 150000,50 and application 56 with 800.
    addPP(QStringLiteral("55"), day, "150000.50");
    addZP(QStringLiteral("56"), day, "800");
    // A broker's payment with 30500 of VAT drawn on order 55, written through the view with a
    // fixed ID.
    exec(QStringLiteral("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS) "
                        "VALUES (:G, 901, '55', :D, 0, 30500)"),
         {{"G", kGtd}, {"D", day}});
    // And 500 drawn on application 56.
    exec(QStringLiteral("INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, ZP_NUMBER, ZP_DATE, V_WHOPAID, V_NDS) "
                        "VALUES (:G, 902, '56', :D, 0, 500)"),
         {{"G", kGtd}, {"D", day}});
    // Lists reopened so PrepareEditPP and PrepareEditZP start on the orders just inserted.
    refreshLists();
    dm->qPP->reopen();
    dm->qZP->reopen();
    TfPPZP pp(env, TfPPZP::Kind::PP, nullptr);
    TfPPZP zp(env, TfPPZP::Kind::ZP, nullptr);
    const struct {
        TfPPZP* dialog;
        std::function<void()> prepare;
        const char* message;
        const char* stored;
        const char* covering; // a sum that covers what is drawn
    } cases[] = {
        {&pp, [&] { pp.PrepareEditPP(); },
         "Сумма на П/П № 55 от 04.03.2026 не может быть меньше списанной с него суммы 30 500,00 (ГТД: "
         "10130010/030326/0000001).",
         "SELECT SUMMA || '/' || OSTATOK_RUB FROM PP", "30600"},
        {&zp, [&] { zp.PrepareEditZP(); },
         "Сумма на З/П № 56 от 04.03.2026 не может быть меньше списанной с него суммы 500,00 (ГТД: "
         "10130010/030326/0000001).",
         "SELECT SUMMA || '/' || OSTATOK_VAL FROM ZP", "600"},
    };
    for (const auto& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        // The stored sum and remainder joined into one string, so one comparison shows neither
        // changed.
        const QString stored = scalar(QString::fromLatin1(c.stored)).toString();
        errors->messages.clear();
        c.prepare();
        c.dialog->show();
        // Select all so the typed 100 replaces the whole stored sum.
        c.dialog->ui()->edSUMMA->selectAll();
        // 100 is below both 30500 and 500 drawn.
        QTest::keyClicks(c.dialog->ui()->edSUMMA, QStringLiteral("100"));
        click(c.dialog->ui()->bOK);
        EXPECT_TRUE(c.dialog->isVisible()) << c.message;
        ASSERT_EQ(errors->messages.size(), 1);
        EXPECT_TRUE(errors->messages.front().contains(message)) << errors->messages.front().toStdString();
        EXPECT_EQ(c.dialog->ui()->edSUMMA->text(), QStringLiteral("100"));
        EXPECT_TRUE(c.dialog->dataset()->isEditing());
        // The refusal left the stored sum and remainder as they were.
        EXPECT_EQ(scalar(QString::fromLatin1(c.stored)).toString(), stored);

        // A sum that covers what is drawn goes through (and leaves the order in the list).
        c.dialog->ui()->edSUMMA->selectAll();
        // 30600 covers 30500 and 600 covers 500.
        QTest::keyClicks(c.dialog->ui()->edSUMMA, QString::fromLatin1(c.covering));
        c.dialog->ui()->bOK->click();
        EXPECT_EQ(c.dialog->result(), QDialog::Accepted)
            << errors->messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(c.dialog->isVisible());

        // The row written without the dialog: the user reads the same words.
        orv::data::Dataset* list = c.dialog->dataset();
        // The list's own editing: reopened, then the sum set straight on the field with no dialog.
        list->reopen();
        list->edit();
        // A sum of 1 is below what is drawn in both cases.
        list->fieldByName(QStringLiteral("SUMMA")).setValue(QVariant::fromValue(d("1")));
        QString shown;
        try {
            list->post();
        } catch (...) {
            shown = orv::app::shownMessage(std::current_exception());
        }
        EXPECT_EQ(shown.toStdString(), message.toStdString());
        // Cancel the refused edit so the next case starts with the list out of edit.
        list->cancel();
    }
}

// A reversal cleared in the receipt dialog is stored as 0.
TEST_F(PaymentDialogs, ClearedReversalIsSavedAsZero) {
    TfVirtBillDebit dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    QTest::keyClicks(dialog.ui()->edNUM_PP_PKO, QStringLiteral("78"));
    // The date is set on the field directly.
    dm->qVirtBillDebit->fieldByName(QStringLiteral("DATE_PP_PKO")).setValue(QDate(2026, 3, 6));
    QTest::keyClicks(dialog.ui()->edSUMMA_PP_PKO, QStringLiteral("250"));
    // Focus, select and Delete empty the reversal field before OK.
    dialog.ui()->edSTORNO->setFocus();
    dialog.ui()->edSTORNO->selectAll();
    QTest::keyClick(dialog.ui()->edSTORNO, Qt::Key_Delete);
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The cleared field is stored as zero, read back as 0.00.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STORNO FROM OPER_IN WHERE NUM_PP_PKO = '78'")).toString(),
              QStringLiteral("0.00"));
}

// A receipt on the virtual account: the kind stored as its text, the balance read again.
TEST_F(PaymentDialogs, VirtualAccountReceiptUpdatesTheBalanceShown) {
    TfVirtBillDebit dialog(env, nullptr);
    dialog.PrepareAdd();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление дебитовой операции"));
    // A new receipt starts on the order kind.
    EXPECT_TRUE(dialog.ui()->rbPP->isChecked());
    QTest::keyClicks(dialog.ui()->edNUM_PP_PKO, QStringLiteral("77"));
    dm->qVirtBillDebit->fieldByName(QStringLiteral("DATE_PP_PKO")).setValue(QDate(2026, 3, 6));
    QTest::keyClicks(dialog.ui()->edSUMMA_PP_PKO, QStringLiteral("250"));
    // Switching to the cash-order kind stores its label text in ATTR_PP_PKO.
    click(dialog.ui()->rbPKO);
    click(dialog.ui()->bOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM OPER_IN WHERE NUM_PP_PKO = '77' AND ATTR_PP_PKO = 'ПКО' "
                             "AND ID_ORGANIZ = :O AND SUMMA_PP_PKO = 250"),
              {{"O", org}}),
        1);
    ASSERT_FALSE(dm->qOrganizVB->isEmpty());
    // No money was received in this test, so the balance shown after the save is the 250 of this
    // receipt alone.
    EXPECT_EQ(dm->qOrganizVB->fieldByName(QStringLiteral("VIRT_SUMMA")).asDecimal(), d("250"));
}

// The program's pickers: the payment-order picker gets the declaration's customs code for the
// time of the choice only.
TEST_F(PaymentDialogs, ProgramPickerTakesTheCustomsCodeForOneChoice) {
    addPP(QStringLiteral("15"), QDate(2026, 3, 5), "1000");
    addPP(QStringLiteral("16"), QDate(2026, 3, 6), "1000");
    // The program's pickers built over the data module alone.
    ProgramPaymentPickers programPickers(*dm);
    // Runs when the order grid opens modally: checks the code, puts the grid on order 15 of the
    // two, and accepts.
    onNextModal<TfPPGrid>([](TfPPGrid& grid) {
        EXPECT_EQ(grid.KodTam, QStringLiteral("10130"));
        EXPECT_TRUE(grid.lookup()->locate(QStringLiteral("PP_NUMBER"), QStringLiteral("15")));
        grid.accept();
    });
    QString number, date;
    // selectPP returns the chosen order's number and date through its out-parameters.
    programPickers.selectPP(QStringLiteral("10130"), number, date);
    EXPECT_EQ(number, QStringLiteral("15"));
    EXPECT_EQ(date, QStringLiteral("05.03.2026"));
    ASSERT_TRUE(programPickers.fPPGrid());
    // The grid outlives the choice, but its customs code is emptied once the choice is made.
    EXPECT_TRUE(programPickers.fPPGrid()->KodTam.isEmpty());
}

// The record commands open the payment dialogs once they are registered, and put the lists on
// the saved row.
TEST_F(PaymentDialogs, RecordCommandsOpenTheRegisteredDialogs) {
    // Commands with no dialogs: none of the five lists can open one yet.
    RecordCommands commands(env.context, nullptr);
    for (RecordList l :
         {RecordList::PayRub, RecordList::PayVal, RecordList::PP, RecordList::ZP, RecordList::VirtBillDebit})
        EXPECT_FALSE(commands.hasDialog(l));
    // Registration from the test environment.
    registerPaymentDialogs(commands, env);
    for (RecordList l :
         {RecordList::PayRub, RecordList::PayVal, RecordList::PP, RecordList::ZP, RecordList::VirtBillDebit})
        EXPECT_TRUE(commands.hasDialog(l));
    // The program's form: message boxes and the start-up pickers.
    RecordCommands programCommands(env.context, nullptr);
    // The program's registration with the data module, settings and answers: it must also give all
    // five lists a dialog.
    registerPaymentDialogs(programCommands, *dm, *settings, answers, nullptr);
    for (RecordList l :
         {RecordList::PayRub, RecordList::PayVal, RecordList::PP, RecordList::ZP, RecordList::VirtBillDebit})
        EXPECT_TRUE(programCommands.hasDialog(l));

    // Runs when commands.add opens the application dialog modally: types a number, date and sum
    // and presses OK.
    onNextModal<TfPPZP>([this](TfPPZP& d) {
        QTest::keyClicks(d.ui()->edNumber, QStringLiteral("Z-9"));
        dm->qZP->fieldByName(QStringLiteral("ZP_DATE")).setValue(QDate(2026, 3, 9));
        QTest::keyClicks(d.ui()->edSUMMA, QStringLiteral("10"));
        d.bOKClick();
    });
    // add reports success, and the list is left on the saved row.
    ASSERT_TRUE(commands.add(RecordList::ZP));
    EXPECT_EQ(dm->qZP->fieldByName(QStringLiteral("ZP_NUMBER")).asString(), QStringLiteral("Z-9"));

    // A client's payment, so OK has no balance check to pass.
    onNextModal<TfPayRub>([](TfPayRub& d) {
        QTest::mouseClick(d.ui()->rbClient, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClicks(d.ui()->edR_TAMPROC, QStringLiteral("12"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands.add(RecordList::PayRub));
    EXPECT_EQ(dm->qPayRub->recordCount(), 1);
    EXPECT_EQ(dm->qPayRub->fieldByName(QStringLiteral("R_TAMPROC")).asDecimal(), d("12"));

    // The penalty tool: the declaration's payments are read again afterwards.
    ask.yesNoAnswer = false;
    onNextModal<TfPeni>([](TfPeni& d) {
        QTest::keyClicks(d.ui()->edPeni, QStringLiteral("3"));
        d.bOKClick();
    });
    // peni(true) opens the penalty dialog through the onNextModal handler above, which types 3 and
    // presses OK.
    ASSERT_TRUE(commands.peni(true));
    // The count going from 1 to 2 shows the list was read again and holds a second payment.
    EXPECT_EQ(dm->qPayRub->recordCount(), 2);
}

} // namespace
} // namespace orv::accounting::test
