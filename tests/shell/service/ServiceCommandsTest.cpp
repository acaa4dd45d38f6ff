// The rate check of invoices, the recalculations, the brokerage's own record, the manifest
// choice and the handler list.

#include "ServiceFixture.h"

#include "accounting/TfOrgMerge.h"
#include "accounting/TfOrganiz.h"
#include "accounting/rates/KursRoutines.h"
#include "app/TFormProgress.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace orv::service::test {
namespace {

// Returns the rate getKurs gives for the code and date and drops the units. The test expects a
// default Decimal for a date that has no row of its own, even when an earlier rate exists.
orv::Decimal rateOn(orv::fb::Attachment& db, const QString& code, const QDate& date) {
    orv::Decimal kurs;
    int edinic = 0;
    orv::rates::getKurs(db, code, kurs, edinic, date);
    return kurs;
}

TEST_F(ServiceDb, RateCheckTakesOverAnEarlierRateOnlyWhenTheUserAgrees) {
    // Dollar (840) has a rate on 01.03 and euro (978) only on 05.03, after the date the checks
    // use.
    execAll(
        {QStringLiteral(
             "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-03-01', '840', 90.1234, 1)"),
         QStringLiteral(
             "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-03-05', '978', 98.5, 1)")});

    // A rate on the very date: yes without a word.
    EXPECT_TRUE(commands->CheckKursOnDate(QStringLiteral("840"), QDate(2024, 3, 1)));
    // A rate stored for the exact date passes with neither a warning nor a confirmation.
    EXPECT_TRUE(answers.warnings.isEmpty());
    EXPECT_TRUE(answers.confirmations.isEmpty());

    // An earlier rate refused; the rate window refused too.
    answers.warningAnswers = {false};
    answers.confirmationAnswers = {false};
    // 04.03 has no 840 row and the latest earlier one is 01.03, so the warning names both dates.
    // It is refused, the offer of the rate window is refused too, and nothing is written for
    // 04.03.
    EXPECT_FALSE(commands->CheckKursOnDate(QStringLiteral("840"), QDate(2024, 3, 4)));
    ASSERT_EQ(answers.warnings.size(), 1);
    EXPECT_EQ(
        answers.warnings[0],
        QStringLiteral(
            "Курс для Доллар США на дату 04.03.2024 не найден, использовать курс на дату 01.03.2024 ?"));
    EXPECT_EQ(answers.confirmations, QStringList{QStringLiteral("Перейти к вводу курсов валют ?")});
    EXPECT_EQ(rateWindows, 0);
    EXPECT_EQ(rateOn(att(), QStringLiteral("840"), QDate(2024, 3, 4)), orv::Decimal());

    // Refused, then the rate window asked for: it opens, the answer stays no.
    answers.warningAnswers = {false};
    answers.confirmationAnswers = {true};
    EXPECT_FALSE(commands->CheckKursOnDate(QStringLiteral("840"), QDate(2024, 3, 4)));
    // With the window accepted, the window counter rises by one, yet the check still answers false
    // because the earlier rate was not taken over.
    EXPECT_EQ(rateWindows, 1);

    // Accepted: the earlier rate becomes the date's, and the next check is silent.
    answers.warnings.clear();
    // The warning queue is now empty, so the warning is accepted and the 01.03 rate 90.1234 is
    // stored for 04.03, compared here as Decimal(901234, 4).
    EXPECT_TRUE(commands->CheckKursOnDate(QStringLiteral("840"), QDate(2024, 3, 4)));
    EXPECT_EQ(answers.warnings.size(), 1);
    EXPECT_EQ(rateOn(att(), QStringLiteral("840"), QDate(2024, 3, 4)), orv::Decimal(901234, 4));
    // The date now has its own row, so the second check passes without a new warning and the count
    // stays at 1.
    EXPECT_TRUE(commands->CheckKursOnDate(QStringLiteral("840"), QDate(2024, 3, 4)));
    EXPECT_EQ(answers.warnings.size(), 1);
}

TEST_F(ServiceDb, RateCheckWithoutAnyRateUpToTheDateOffersTheRateWindow) {
    execAll({QStringLiteral(
        "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-03-05', '978', 98.5, 1)")});
    const struct {
        QString code;
        bool openWindow;
    } cases[] = {{QStringLiteral("978"), true}, {QStringLiteral("156"), false}};
    // 978 has a rate only after the date and 156 has none, yet both get the same "no currency"
    // confirmation and no warning: a later rate counts as no rate at all.
    for (const auto& c : cases) {
        answers.confirmations.clear();
        answers.confirmationAnswers = {c.openWindow};
        const int before = rateWindows;
        // 978 has only a later rate, 156 none at all.
        EXPECT_FALSE(commands->CheckKursOnDate(c.code, QDate(2024, 3, 4)));
        EXPECT_EQ(answers.confirmations,
                  QStringList{QStringLiteral("В справочнике нет валюты с кодом ") + c.code +
                              QStringLiteral(" Перейти к вводу курсов валют ?")});
        // The rate window opens only when that confirmation is answered yes.
        EXPECT_EQ(rateWindows - before, c.openWindow ? 1 : 0);
    }
    EXPECT_TRUE(answers.warnings.isEmpty());
}

TEST_F(ServiceDb, VirtualAccountRecalculationRunsOnlyAfterTheWarning) {
    // Альфа becomes current, since the recalculation acts on the current organisation's virtual
    // account.
    goToOrganiz(1);
    // A stored balance gone wrong (RECALCVB gives 0 for Альфа: no receipts, a client payment).
    exec(QStringLiteral("UPDATE ORGANIZ_VB SET VIRT_SUMMA = 123.45 WHERE ID_ORGANIZ = 1"));

    answers.warningAnswers = {false};
    // With the warning refused, the wrong stored balance stays untouched.
    commands->mnVirtBillRecalcClick();
    ASSERT_EQ(answers.warnings.size(), 1);
    EXPECT_EQ(answers.warnings[0],
              QStringLiteral("Сумма на виртуальном счете будет пересчитана!\r\n"
                             "Не рекомендуется без необходимости проводить эту операцию!\r\n"
                             "Вы уверены?"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT VIRT_SUMMA FROM ORGANIZ_VB WHERE ID_ORGANIZ = 1")).toString(),
              QStringLiteral("123.45"));

    // The answer queue is now empty, so the warning is accepted and the recalculated 0 is stored,
    // read back as "0.00".
    commands->mnVirtBillRecalcClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT VIRT_SUMMA FROM ORGANIZ_VB WHERE ID_ORGANIZ = 1")).toString(),
              QStringLiteral("0.00"));
    // Бета's balance was not touched.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ_VB WHERE ID_ORGANIZ = 2")), 1);
}

TEST_F(ServiceDb, AFailedRecalculationKeepsNothingOfItAndPassesTheErrorOn) {
    goToOrganiz(1);
    exec(QStringLiteral("UPDATE ORGANIZ_VB SET VIRT_SUMMA = 123.45 WHERE ID_ORGANIZ = 1"));
    {
        orv::fb::TransactionGuard tx(att());
        // This trigger raises on every update of ORGANIZ_VB, so the recalculation's write fails.
        att().executeImmediate(
            tx, QStringLiteral(
                    "CREATE TRIGGER TEST_VB_FAILS FOR ORGANIZ_VB ACTIVE AFTER UPDATE POSITION 9 AS BEGIN "
                    "EXCEPTION E_ORV 'Пересчет невозможен'; END"));
        tx.commit();
    }
    // The database error reaches the caller, and the stored balance keeps its wrong value, so the
    // recalculation left nothing behind.
    EXPECT_THROW(commands->mnVirtBillRecalcClick(), orv::fb::Error);
    EXPECT_EQ(scalar(QStringLiteral("SELECT VIRT_SUMMA FROM ORGANIZ_VB WHERE ID_ORGANIZ = 1")).toString(),
              QStringLiteral("123.45"));
}

TEST_F(ServiceDb, OrderRecalculationsRestoreTheRemainderOfTheCurrentOrder) {
    // Two orders; a broker's payment of 300 drawn on P1; the stored remainders gone wrong.
    execAll({QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('P1', '2024-01-05', 1000)"),
             QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('P2', '2024-01-06', 500)"),
             QStringLiteral(
                 "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC) VALUES (601, '%1', 0, 300)")
                 .arg(orv::dmtest::kG2),
             QStringLiteral(
                 "INSERT INTO RUB_PO_PP (ID_RPAY, PP_NUMBER, PP_DATE) VALUES (601, 'P1', '2024-01-05')"),
             QStringLiteral("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('Z1', '2024-01-05', 70)")});
    // The wrong remainders are written while PP_BIU and ZP_BIU are inactive, and both triggers are
    // active again before the recalculations run.
    execAll(
        {QStringLiteral("ALTER TRIGGER PP_BIU INACTIVE"), QStringLiteral("ALTER TRIGGER ZP_BIU INACTIVE")});
    execAll({QStringLiteral("UPDATE PP SET OSTATOK_RUB = 1 WHERE PP_NUMBER IN ('P1', 'P2')"),
             QStringLiteral("UPDATE ZP SET OSTATOK_VAL = 2 WHERE ZP_NUMBER = 'Z1'")});
    execAll({QStringLiteral("ALTER TRIGGER PP_BIU ACTIVE"), QStringLiteral("ALTER TRIGGER ZP_BIU ACTIVE")});
    // Both queries are reopened to load the new values, and then each is placed on the row to
    // recalculate.
    dm->qPP->reopen();
    dm->qZP->reopen();
    ASSERT_TRUE(dm->qPP->locate(QStringLiteral("PP_NUMBER"), QStringLiteral("P1")));
    ASSERT_TRUE(dm->qZP->locate(QStringLiteral("ZP_NUMBER"), QStringLiteral("Z1")));

    // Each command recalculates only the current row: P1 becomes 1000 − 300 = 700, P2 keeps its
    // wrong 1, and Z1 goes back to its full 70 since nothing is drawn on it.
    commands->mnPPRecalcClick();
    commands->mnZPRecalcClick();

    EXPECT_EQ(scalar(QStringLiteral("SELECT OSTATOK_RUB FROM PP WHERE PP_NUMBER = 'P1'")).toString(),
              QStringLiteral("700.00"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT OSTATOK_RUB FROM PP WHERE PP_NUMBER = 'P2'")).toString(),
              QStringLiteral("1.00"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT OSTATOK_VAL FROM ZP WHERE ZP_NUMBER = 'Z1'")).toString(),
              QStringLiteral("70.00"));
    // Each command asks one warning first; both are accepted because no refusal is scripted.
    ASSERT_EQ(answers.warnings.size(), 2);
    EXPECT_TRUE(answers.warnings[0].startsWith(
        QStringLiteral("Остаток по текущему платежному поручению будет пересчитан!\r\n")));
    EXPECT_TRUE(answers.warnings[1].startsWith(
        QStringLiteral("Остаток по текущему заявлению на перевод будет пересчитан!\r\n")));
    // The lists stand on the recalculated rows, showing the new remainders.
    EXPECT_EQ(dm->qPP->currentRecord().value(QStringLiteral("PP_NUMBER")).toString(), QStringLiteral("P1"));
    // After the recalculation the query is refreshed and still stands on P1, now showing 700.
    EXPECT_EQ(dm->qPP->currentRecord().value(QStringLiteral("OSTATOK_RUB")).toString(),
              QStringLiteral("700.00"));
    EXPECT_EQ(dm->qZP->currentRecord().value(QStringLiteral("ZP_NUMBER")).toString(), QStringLiteral("Z1"));
}

TEST_F(ServiceDb, BrokerageDataEditsOrganisationZeroAndLeavesTheListOnIt) {
    // The list starts on Альфа, so the check at the end shows the command moved it to organisation
    // 0.
    goToOrganiz(1);
    QString shownName;
    // The dialog runs modally inside the command, so the work on it is queued with a zero timer
    // and runs once it is active. Any other modal window is closed so that the command returns and
    // the test fails instead of hanging.
    QTimer::singleShot(0, [&shownName] {
        auto* dialog = qobject_cast<orv::accounting::TfOrganiz*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no organisation dialog";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("edNAME_ORGANIZ"));
        shownName = name->text();
        name->selectAll();
        // Each character is typed as a key event over the selected text, replacing the old name.
        for (const QChar ch : QStringLiteral("ТБ Север"))
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        // Confirming the dialog saves the new name to row 0.
        dialog->bOKClick();
    });
    commands->mnSystemTBDataClick();

    EXPECT_EQ(shownName, QStringLiteral("Таможенный брокер"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 0")).toString(),
              QStringLiteral("ТБ Север"));
    // The organisation list stands on row 0 with the new name, and the lookup list holds it too.
    EXPECT_EQ(dm->qOrganiz->currentRecord().value(QStringLiteral("ID_ORGANIZ")).toInt(), 0);
    EXPECT_EQ(dm->qOrganiz->currentRecord().value(QStringLiteral("NAME_ORGANIZ")).toString(),
              QStringLiteral("ТБ Север"));
    EXPECT_NE(dm->qOrganizLookup->findRow(QStringLiteral("NAME_ORGANIZ"), QStringLiteral("ТБ Север")), -1);
}

TEST_F(ServiceDb, MergeCommandsOpenTheMergeWindowInTheirMode) {
    const struct {
        // Each case holds a pointer to the command to run and whether it should open the
        // organisation lists rather than the contract lists.
        void (ServiceCommands::*run)();
        bool organizLists;
    } cases[] = {{&ServiceCommands::mnOrganizMergeClick, true},
                 {&ServiceCommands::mnDogovorMergeClick, false}};
    for (const auto& c : cases) {
        bool seen = false, orgOpen = false, dogOpen = false;
        // As in the brokerage test, the dialog is inspected from a zero timer; it is rejected once
        // the state of its two queries has been read.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<orv::accounting::TfOrgMerge*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
                return;
            }
            seen = true;
            orgOpen = dialog->qOrg1()->isActive();
            dogOpen = dialog->qDog1()->isActive();
            dialog->reject();
        });
        ((*commands).*c.run)();
        EXPECT_TRUE(seen);
        // Exactly one of the two query pairs is active: the organisation queries in organisation
        // mode, the contract queries in the other.
        EXPECT_EQ(orgOpen, c.organizLists);
        EXPECT_EQ(dogOpen, !c.organizLists);
    }
}

TEST(ServiceWindowsTest, TheProgressWindowShowsItsCaptionAndBarUntilItEnds) {
    // This test needs no database; the windows object is built with a null parent.
    ServiceWindows windows(nullptr);
    windows.progressStart(QStringLiteral("Удаление организаций"), 5);
    TFormProgress* shown = nullptr;
    // Only a visible TFormProgress among the top-level widgets counts as the shown window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormProgress*>(w); p && p->isVisible()) shown = p;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Удаление организаций"));
    EXPECT_EQ(shown->ProgressBar()->maximum(), 5);
    windows.progressPosition(3);
    EXPECT_EQ(shown->ProgressBar()->value(), 3);
    windows.progressEnd();
    // After progressEnd no TFormProgress is left among the top-level widgets, whether visible or
    // not.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFormProgress*>(w), nullptr);
}

TEST_F(ServiceDb, ManifestCommandChoosesTheWindowBySetting) {
    QStringList shown;
    hooks.showManifest = [&shown] { shown << QStringLiteral("ShowManifest"); };
    hooks.showManifest2 = [&shown] { shown << QStringLiteral("ShowManifest2"); };
    // The command object is built again after the two hooks are assigned.
    commands = std::make_unique<ServiceCommands>(*dm, *f->settings, userQuestions, hooks, nullptr, &answers);
    commands->N37Click(); // the default 0
    f->settings->writeInteger(QStringLiteral("Decl"), QStringLiteral("Manifest"), 1);
    // The setting Decl/Manifest chooses the hook: 0 and 2 both lead to ShowManifest, and only 1
    // leads to ShowManifest2.
    commands->N37Click();
    f->settings->writeInteger(QStringLiteral("Decl"), QStringLiteral("Manifest"), 2);
    commands->N37Click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ShowManifest"), QStringLiteral("ShowManifest2"),
                                  QStringLiteral("ShowManifest")}));
}

TEST_F(ServiceDb, HandlersOfOtherWindowsAreListedOnlyWithTheirHooks) {
    const auto names = [](const QList<QPair<QString, std::function<void()>>>& list) {
        QStringList out;
        for (const auto& h : list)
            out << h.first;
        return out;
    };
    // The nine commands of this object, in the order handlers() must list them.
    const QStringList own{QStringLiteral("mnSystemTBDataClick"),
                          QStringLiteral("mnOrganizMergeClick"),
                          QStringLiteral("mnDogovorMergeClick"),
                          QStringLiteral("mnVirtBillRecalcClick"),
                          QStringLiteral("mnPPRecalcClick"),
                          QStringLiteral("mnZPRecalcClick"),
                          QStringLiteral("mnOrganizDeleteOneClick"),
                          QStringLiteral("mnOrganizDeleteManyClick"),
                          QStringLiteral("N37Click")};
    // With none of the other windows' hooks set, only the object's own commands are listed.
    EXPECT_EQ(names(commands->handlers()), own);

    int licence = 0, xmlSingle = 0, xmlBatch = 0;
    hooks.showLicense = [&licence] { ++licence; };
    hooks.xmlSingleLoad = [&xmlSingle] { ++xmlSingle; };
    hooks.xmlBatchLoad = [&xmlBatch] { ++xmlBatch; };
    // The commands are rebuilt after the three hooks are set, and their three handlers are
    // appended after the own ones in this order.
    commands = std::make_unique<ServiceCommands>(*dm, *f->settings, userQuestions, hooks, nullptr, &answers);
    const auto list = commands->handlers();
    const QStringList others{QStringLiteral("mnLicenseClick"), QStringLiteral("pmGTDXMLClick"),
                             QStringLiteral("mnXMLDeclPackedClick")};
    EXPECT_EQ(names(list), own + others);
    // Each extra handler is invoked once, so every hook must be reached exactly once, and the
    // single XML load exactly once.
    for (const auto& h : list)
        if (!own.contains(h.first)) h.second();
    EXPECT_EQ(licence + xmlSingle + xmlBatch, 3);
    EXPECT_EQ(xmlSingle, 1);
}

} // namespace
} // namespace orv::service::test
