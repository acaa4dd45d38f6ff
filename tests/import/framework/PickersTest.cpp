// The payment-order pickers and the write-off choice on the offscreen platform, over the data
// module's lookup queries on an embedded database.

#include "accounting/payments/TfPPGrid.h"
#include "app/dm/TDM.h"
#include "import/framework/TfDeclData.h"
#include "platform/data/TableModel.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/widgets/CutCells.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using orv::Decimal;

namespace {

// Looks up a descendant by object name and type. If it is missing, a non-fatal failure naming it
// is recorded and nullptr is returned.
template <typename W> W* child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Closes the next modal dialog that opens with the given action.
void whenModal(std::function<void(QWidget*)> action) {
    // The zero-delay timer fires only once an event loop runs, which here is the loop of the modal
    // dialog opened right after. That is why whenModal must be called before the blocking
    // SelectPP, SelectZP or button click, and why the action finds the dialog as the active modal
    // widget.
    QTimer::singleShot(0, [action] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        action(w);
    });
}

// Seeds payment orders and transfer applications in the embedded database, then builds the data
// module and the two pickers over its lookup queries. The tests read dm->qPPLookup and
// dm->qZPLookup to see which rows a picker offered.
class PickersTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
        auto& a = db.attachment();
        const struct {
            const char* number;
            QDate date;
            const char* summa;
            const char* kodTam;
            const char* prim;
        } pp[] = {
            {"1", QDate(2004, 1, 10), "100.00", "10130", "первое"},
            {"2", QDate(2004, 1, 11), "5.00", "10131", "второе"},
            {"3", QDate(2004, 1, 12), "0.00", "10130", "пустое"},
            {"4", QDate(2004, 1, 13), "0.01", "10130", "копейка"},
        };
        // The orders are chosen for the cases below. Order 3 has nothing left (0.00) and order 4
        // one cent, for the 0.009 threshold. Order 2 belongs to office 10131, unlike the others
        // (10130), for the customs-code question.
        for (const auto& p : pp)
            a.exec(
                QStringLiteral(
                    "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM, PRIM) VALUES (:N, :D, :S, :K, :P)"),
                {{QStringLiteral("N"), QString::fromUtf8(p.number)},
                 {QStringLiteral("D"), p.date},
                 {QStringLiteral("S"), Decimal::parse(QString::fromLatin1(p.summa))},
                 {QStringLiteral("K"), QString::fromUtf8(p.kodTam)},
                 {QStringLiteral("P"), QString::fromUtf8(p.prim)}});
        // Remainders are kept in cents: one cent left is above 0.009, nothing left is not.
        a.exec(QStringLiteral(
                   "INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, KOD_TAM) VALUES ('Z1', :D, 50, '10130')"),
               {{QStringLiteral("D"), QDate(2004, 2, 1)}});
        a.exec(QStringLiteral(
                   "INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, KOD_TAM) VALUES ('Z2', :D, 0, '10130')"),
               {{QStringLiteral("D"), QDate(2004, 2, 2)}});
        a.exec(QStringLiteral(
                   "INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, KOD_TAM) VALUES ('Z3', :D, 0.01, '10130')"),
               {{QStringLiteral("D"), QDate(2004, 2, 3)}});
        // The data module is built only after the rows are in the database. The pickers are given
        // its lookup queries, so a picker shows exactly what those queries return.
        dm = std::make_unique<orv::dm::TDM>(a, *settings);
        ppGrid = std::make_unique<TfPPGrid>(dm->qPPLookup);
        zpGrid = std::make_unique<TfZPGrid>(dm->qZPLookup);
    }

    QTemporaryDir dir;
    orv::test::TestDatabase db;
    std::unique_ptr<orv::SettingsIni> settings;
    std::unique_ptr<orv::dm::TDM> dm;
    std::unique_ptr<TfPPGrid> ppGrid;
    std::unique_ptr<TfZPGrid> zpGrid;
};

} // namespace

// Four orders are stored and three are offered: order 3 with 0.00 is dropped, order 4 with 0.01 is
// kept. Closing the picker returns false and leaves number and date untouched.
TEST_F(PickersTest, OnlyOrdersWithMoreThan0009LeftAreOffered) {
    QString number, date;
    whenModal([](QWidget* w) { w->close(); });
    EXPECT_FALSE(ppGrid->SelectPP(number, date));
    auto& q = *dm->qPPLookup;
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_GE(q.findRow(QStringLiteral("PP_NUMBER"), QStringLiteral("4")), 0); // 0.01 left
    EXPECT_LT(q.findRow(QStringLiteral("PP_NUMBER"), QStringLiteral("3")), 0);
    EXPECT_TRUE(number.isEmpty());
    EXPECT_TRUE(date.isEmpty());

    whenModal([](QWidget* w) { w->close(); });
    zpGrid->SelectZP(number, date);
    // Z2 (0) is dropped, while Z1 (50) and Z3 (0.01) remain.
    EXPECT_EQ(dm->qZPLookup->recordCount(), 2);
    EXPECT_GE(dm->qZPLookup->findRow(QStringLiteral("ZP_NUMBER"), QStringLiteral("Z3")), 0);
    EXPECT_LT(dm->qZPLookup->findRow(QStringLiteral("ZP_NUMBER"), QStringLiteral("Z2")), 0);
    // The first column heading begins with a non-breaking space before "Номер:"; column 5 carries
    // the note.
    EXPECT_EQ(ppGrid->model().headerData(0, Qt::Horizontal).toString(),
              QString(QChar(0x00A0)) + QStringLiteral("Номер:"));
    EXPECT_EQ(ppGrid->model().headerData(5, Qt::Horizontal).toString(), QStringLiteral("Примечание"));
}

TEST_F(PickersTest, ColumnsFitAndSumsShowAsMoney) {
    QString number, date;
    whenModal([this](QWidget* w) {
        auto* grid = child<QTableView>(*ppGrid, "RxDBGrid1");
        // An empty list means no cell's text is cut off by its column width.
        EXPECT_EQ(orv::test::cutCells(*grid), QStringList());
        const int row = dm->qPPLookup->findRow(QStringLiteral("PP_NUMBER"), QStringLiteral("1"));
        ASSERT_GE(row, 0);
        // Column 2 is the sum: 100.00 is shown with a decimal comma and two places.
        EXPECT_EQ(grid->model()->index(row, 2).data().toString(), QStringLiteral("100,00"));
        w->close();
    });
    ppGrid->SelectPP(number, date);
    whenModal([this](QWidget* w) {
        EXPECT_EQ(orv::test::cutCells(*child<QTableView>(*zpGrid, "RxDBGrid1")), QStringList());
        w->close();
    });
    zpGrid->SelectZP(number, date);
}

TEST_F(PickersTest, OkReturnsNumberAndDateAndShowsTheNote) {
    QString number, date;
    whenModal([this](QWidget*) {
        // Moving the lookup's current row updates the note memo, which shows PRIM of that row
        // ("первое" for order 1).
        dm->qPPLookup->locate(QStringLiteral("PP_NUMBER"), QStringLiteral("1"));
        EXPECT_EQ(child<QPlainTextEdit>(*ppGrid, "DBMemoPrim")->toPlainText(), QStringLiteral("первое"));
        child<QPushButton>(*ppGrid, "bOK")->click();
    });
    EXPECT_TRUE(ppGrid->SelectPP(number, date));
    EXPECT_EQ(number, QStringLiteral("1"));
    // The date comes back as text in day.month.year form with leading zeros: 2004-01-10 gives
    // "10.01.2004".
    EXPECT_EQ(date, QStringLiteral("10.01.2004"));
}

TEST_F(PickersTest, CustomsCodeQuestionOfThePaymentOrderPicker) {
    struct Case {
        const char* kodTam;
        const char* order;
        bool answer;
        bool asked;
        bool closes;
    } cases[] = {
        {"10130", "1", false, false, true}, // same office: no question
        {"", "2", false, false, true},      // no office given: no question
        {"10130", "2", false, true, false}, // another office, "No": stays open
        {"10130", "2", true, true, true},   // "Yes": closes with OK
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kodTam << " " << c.order << " " << c.answer);
        ppGrid->KodTam = QString::fromLatin1(c.kodTam);
        int asked = 0;
        QString question;
        // confirm replaces the real message box, so the test counts the questions, keeps the text
        // and returns the scripted answer.
        ppGrid->confirm = [&](const QString& q) {
            ++asked;
            question = q;
            return c.answer;
        };
        bool stayedOpen = false;
        whenModal([&](QWidget*) {
            dm->qPPLookup->locate(QStringLiteral("PP_NUMBER"), QString::fromLatin1(c.order));
            child<QPushButton>(*ppGrid, "bOK")->click();
            stayedOpen = ppGrid->isVisible();
            // After a "No" the picker stays visible, and rejecting it here ends its modal loop.
            // Otherwise SelectPP would never return; it then returns false with the number left
            // empty.
            if (stayedOpen) ppGrid->reject();
        });
        QString number, date;
        const bool ok = ppGrid->SelectPP(number, date);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(stayedOpen, !c.closes);
        EXPECT_EQ(ok, c.closes);
        if (c.asked) {
            EXPECT_EQ(question,
                      QStringLiteral(
                          "Код таможни платежного поручения отличается от кода таможни, указанного в ГТД!\n"
                          "Вы хотите продолжить?"));
        }
        if (c.closes) {
            EXPECT_EQ(number, QString::fromLatin1(c.order));
        } else {
            EXPECT_TRUE(number.isEmpty());
        }
    }
    ppGrid->KodTam.clear();
}

TEST_F(PickersTest, DoubleClickCountsOnlyWhileTheClickTimerRuns) {
    QString number, date;
    whenModal([this](QWidget*) {
        // CT is the click timer: a click starts it, and its timeout handler CTTimer stops it.
        // Calling CTTimer directly stands in for the 300 ms running out without waiting.
        QTimer* ct = ppGrid->CT();
        EXPECT_EQ(ct->interval(), 300);
        EXPECT_FALSE(ct->isActive());
        // The second click after the timer ran out: nothing.
        ppGrid->gridCellClick();
        EXPECT_TRUE(ct->isActive());
        ppGrid->CTTimer();
        EXPECT_FALSE(ct->isActive());
        // With the timer stopped, a double click is ignored and the picker stays open.
        ppGrid->gridDblClick();
        EXPECT_TRUE(ppGrid->isVisible());
        // Within the timer: closes with OK.
        ppGrid->gridCellClick();
        // A click followed by a double click while the timer is still running accepts the picker,
        // as OK would, so SelectPP returns true with the current order.
        ppGrid->gridDblClick();
        EXPECT_FALSE(ppGrid->isVisible());
    });
    EXPECT_TRUE(ppGrid->SelectPP(number, date));
    EXPECT_FALSE(number.isEmpty());
}

namespace {

// Builds the write-off dialog on top of the pickers of PickersTest. Its message and customs-card
// confirmation are replaced so that every text shown lands in messages, and the card question
// answers with cardAnswer.
class DeclDataTest : public PickersTest {
protected:
    void SetUp() override {
        PickersTest::SetUp();
        decl = std::make_unique<TfDeclData>(nullptr, nullptr, ppGrid.get(), zpGrid.get());
        decl->message = [this](const QString& m) { messages << m; };
        decl->confirmCustomsCard = [this](const QString& m) {
            messages << m;
            return cardAnswer;
        };
    }
    // Picks the order or application `number` in the picker opened by `button`.
    void pick(const char* button, const char* number, bool zp) {
        // The picker action is queued before the tool button is clicked, because the click opens
        // the picker modally. accept() ends it as accepted without pressing its OK, so the
        // customs-code question is not involved.
        whenModal([this, number, zp](QWidget*) {
            auto* q = zp ? dm->qZPLookup : dm->qPPLookup;
            q->locate(zp ? QStringLiteral("ZP_NUMBER") : QStringLiteral("PP_NUMBER"),
                      QString::fromLatin1(number));
            QDialog* d = zp ? static_cast<QDialog*>(zpGrid.get()) : ppGrid.get();
            d->accept();
        });
        child<QToolButton>(*decl, button)->click();
    }

    std::unique_ptr<TfDeclData> decl;
    QStringList messages;
    bool cardAnswer = true;
};

} // namespace

TEST_F(DeclDataTest, NextNeedsAPaymentOrderUnlessClientOrCard) {
    EXPECT_EQ(decl->windowTitle(), QStringLiteral("Списать платежи"));
    EXPECT_EQ(child<QPushButton>(*decl, "bOK")->text(), QStringLiteral("Далее"));
    decl->show();

    // Only a transfer application: stays open with the message.
    pick("bSelZP", "Z1", true);
    EXPECT_EQ(child<QLineEdit>(*decl, "Edit2")->text(), QStringLiteral("Z1"));
    EXPECT_EQ(decl->ZPDate, QStringLiteral("01.02.2004"));
    decl->bOKClick();
    EXPECT_TRUE(decl->isVisible());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Укажите номера платежного поручения !")});

    // With a payment order: closes; paid by the broker.
    pick("bSelPP", "1", false);
    EXPECT_EQ(child<QLineEdit>(*decl, "Edit1")->text(), QStringLiteral("1"));
    decl->bOKClick();
    EXPECT_FALSE(decl->isVisible());
    EXPECT_EQ(decl->result(), QDialog::Accepted);
    const auto choice = decl->choice();
    EXPECT_EQ(choice.PPNumber, QStringLiteral("1"));
    EXPECT_EQ(choice.PPDate, QStringLiteral("10.01.2004"));
    EXPECT_EQ(choice.ZPNumber, QStringLiteral("Z1"));
    EXPECT_FALSE(choice.PaidByClient);
    EXPECT_FALSE(choice.FromCustomsCard);

    // A cancelled picker empties the order and its edit.
    decl->show();
    // Cancelling the picker clears both PPNumber and its edit, rather than keeping the earlier
    // order.
    whenModal([this](QWidget*) { ppGrid->reject(); });
    child<QToolButton>(*decl, "bSelPP")->click();
    EXPECT_TRUE(decl->PPNumber.isEmpty());
    EXPECT_TRUE(child<QLineEdit>(*decl, "Edit1")->text().isEmpty());
}

TEST_F(DeclDataTest, PaidByClientAndCustomsCard) {
    decl->show();
    // "Оплата клиентом" lets Next close the dialog without any payment order and without a
    // message.
    child<QCheckBox>(*decl, "CheckBox1")->setChecked(true);
    decl->bOKClick();
    EXPECT_FALSE(decl->isVisible());
    EXPECT_TRUE(decl->PaidByClient);
    EXPECT_TRUE(messages.isEmpty());

    // Activation clears "Оплата клиентом".
    decl->show();
    // Sending the activation event runs the dialog's activation handling directly, which unticks
    // the client checkbox.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(decl.get(), &activate);
    EXPECT_FALSE(child<QCheckBox>(*decl, "CheckBox1")->isChecked());

    // The customs card disables the orders and the client's tick; Cancel keeps the window open.
    pick("bSelPP", "1", false);
    auto* tk = child<QCheckBox>(*decl, "CheckBoxTK");
    tk->setChecked(true);
    // Ticking the customs card disables both edits, both pickers and the client checkbox.
    for (const char* name : {"Edit1", "bSelPP", "Edit2", "bSelZP", "CheckBox1"})
        EXPECT_FALSE(decl->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
    cardAnswer = false;
    decl->bOKClick();
    EXPECT_TRUE(decl->isVisible());
    // The card question adds its text to messages, so exactly one entry shows that it was asked
    // once. Its "No" answer keeps the dialog open.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.last(),
              QStringLiteral(
                  "При списании с Таможенной Карты\nбудут сгенерированы виртуальные платежные поручения"));
    cardAnswer = true;
    decl->bOKClick();
    EXPECT_FALSE(decl->isVisible());
    EXPECT_TRUE(decl->FromCustomsCard);
    EXPECT_EQ(decl->PPNumber, QStringLiteral("1")); // kept, the loaders use the card instead
    // Unticking the card enables the same five widgets again.
    tk->setChecked(false);
    for (const char* name : {"Edit1", "bSelPP", "Edit2", "bSelZP", "CheckBox1"})
        EXPECT_TRUE(decl->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
}
