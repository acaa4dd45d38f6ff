// The main window's record commands on organisations and contracts, driven through their real
// dialogs against an embedded database; the lists must stand on the saved row afterwards.
#include "AccountingFixture.h"

#include "accounting/RecordCommands.h"
#include "accounting/TfDogovor.h"
#include "accounting/TfOrganiz.h"
#include "ui_TfDogovor.h"
#include "ui_TfOrganiz.h"

#include "app/ErrorLog.h"
#include "platform/fb/Error.h"

#include <QFile>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <ostream>

namespace orv::accounting::test {
namespace {

// Fixture that adds a RecordCommands built on the base fixture's context, with no parent widget.
// Every test below drives its add, edit, del and refresh on the lists that context holds, and
// checks the outcome both in those lists and in the database.
class RecordCommandsDb : public AccountingDb {
protected:
    void SetUp() override {
        AccountingDb::SetUp();
        // Built only after the base SetUp, so the context it receives already holds the opened
        // lists.
        commands = std::make_unique<RecordCommands>(context, nullptr);
    }
    // Returns a null QVariant when the dataset has no current row (recNo below zero), so no record
    // is read that is not there. For example, on an empty list the result is QVariant(), and
    // toInt() on it gives 0, which fails the EXPECT_GT checks on keys.
    QVariant current(orv::data::Dataset* ds, const char* field) {
        return ds->recNo() < 0 ? QVariant() : ds->currentRecord().value(QString::fromLatin1(field));
    }
    std::unique_ptr<RecordCommands> commands;
};

TEST_F(RecordCommandsDb, AddedOrganisationIsSavedUnderANewKeyAndTheListsStandOnIt) {
    // A second organisation is stored first, so the new one joins a list that already has rows
    // rather than an empty one.
    addOrganiz(QStringLiteral("Яхонт"), QStringLiteral("9"));
    qOrganiz->reopen();
    QString caption;
    // The handler runs inside add() while its modal dialog is open, so the captured caption is
    // only filled in once add() returns.
    onNextModal<TfOrganiz>([&caption](TfOrganiz& d) {
        caption = d.windowTitle();
        // Every field in sight on an 800×600 screen, with the desktop's frame and title around it.
        EXPECT_LE(d.sizeHint().height(), 560);
        // The wider of the minimum size hint and the set minimum size is the narrowest the dialog
        // can be, so that is what has to fit.
        EXPECT_LE(d.minimumSizeHint().expandedTo(d.minimumSize()).width(), 790);
        typeText(d.ui()->edNAME_ORGANIZ, QStringLiteral("Вектор"));
        QTest::keyClicks(d.ui()->edINN, QStringLiteral("5001234567"));
        QTest::mouseClick(d.ui()->bOK, Qt::LeftButton);
    });
    // add() returns true here only because the OK click saved the row. The ASSERT stops the test
    // before the current-row checks, which would be meaningless otherwise.
    ASSERT_TRUE(commands->add(RecordList::Organiz));
    EXPECT_EQ(caption, QStringLiteral("Добавление организации"));
    // The key is read from the list's current row, not from the database, so this checks that the
    // list stands on the saved row.
    const int id = current(qOrganiz, "ID_ORGANIZ").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(current(qOrganiz, "NAME_ORGANIZ").toString(), QStringLiteral("Вектор"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT INN FROM ORGANIZ WHERE ID_ORGANIZ = :I"), {{"I", id}}).toString(),
              QStringLiteral("5001234567"));
    // The organisation lookup was read again and knows the new organisation.
    EXPECT_GE(qOrganizLookup->findRow(QStringLiteral("ID_ORGANIZ"), id), 0);
    // Nothing went through the error recorder: the save needed no retry and raised no complaint.
    EXPECT_TRUE(errors->messages.isEmpty());
}

TEST_F(RecordCommandsDb, EditedOrganisationIsRereadAndStaysCurrentInItsNewPlace) {
    const int a = addOrganiz(QStringLiteral("Альфа"), QStringLiteral("1"));
    addOrganiz(QStringLiteral("Бета"), QStringLiteral("2"));
    // The list stands on Альфа before the edit. Renaming it to Яблоко moves it behind every other
    // name, which is what recNo == recordCount() - 1 checks after the reread.
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), a);
    onNextModal<TfOrganiz>([](TfOrganiz& d) {
        d.ui()->edNAME_ORGANIZ->clear();
        typeText(d.ui()->edNAME_ORGANIZ, QStringLiteral("Яблоко"));
        // Calls the OK handler directly instead of clicking the button; it goes through the same
        // save path.
        d.bOKClick();
    });
    ASSERT_TRUE(commands->edit(RecordList::Organiz));
    // An edit keeps the key, and the reread list is located again on that key, not on the old row
    // position.
    EXPECT_EQ(current(qOrganiz, "ID_ORGANIZ").toInt(), a);
    // Reread in name order: the renamed organisation now comes last.
    EXPECT_EQ(qOrganiz->recNo(), qOrganiz->recordCount() - 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = :I"), {{"I", a}})
                  .toString(),
              QStringLiteral("Яблоко"));
}

// One row of the delete table. answer is what the scripted confirmation returns; deleted is both
// the expected result of del() and whether the row is gone; questions is the expected
// confirmCount.
struct DeleteOrgCase {
    const char* name;
    bool brokerItself; // the current row is organisation 0
    bool hasContract;
    bool answer;
    bool deleted;
    int questions;
    bool message;            // a refusal message was shown
    bool error;              // the database refused
    // Defaults to false, so only the last table row has to spell it out.
    bool hasReceipt = false; // money received from it (kept by the database, not asked about)
};
// Shown by the test runner (and in the test names ctest lists) by the case name.
void PrintTo(const DeleteOrgCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteOrganisation : public RecordCommandsDb, public ::testing::WithParamInterface<DeleteOrgCase> {};

TEST_P(DeleteOrganisation, AsksRefusesOrDeletes) {
    const DeleteOrgCase& c = GetParam();
    // Key 0 is a row the fixture database already holds; every other case creates a fresh
    // organisation to delete.
    const int id = c.brokerItself ? 0 : addOrganiz(QStringLiteral("Гамма"), QStringLiteral("3"));
    if (c.hasContract) addDogovor(id, QStringLiteral("Д-1"));
    if (c.hasReceipt) addReceipt(id);
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), id);
    // Scripted answer to the confirmation question, used only in the cases that get as far as
    // asking.
    answers.confirmAnswer = c.answer;
    bool deleted = false;
    bool failed = false;
    // A database refusal leaves del() as an exception. It is recorded in failed so the remaining
    // expectations still run.
    try {
        deleted = commands->del(RecordList::Organiz);
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_EQ(failed, c.error);
    EXPECT_EQ(deleted, c.deleted);
    EXPECT_EQ(answers.confirmCount, c.questions);
    EXPECT_EQ(!answers.messages.isEmpty(), c.message);
    // The row is gone exactly when the case expects a delete, and stays (count 1) in every refused
    // case.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = :I"), {{"I", id}}).toInt(),
        c.deleted ? 0 : 1);
    // After a delete, both the lookup and the list were read again; findRow below zero means the
    // key is no longer there.
    if (c.deleted) {
        EXPECT_LT(qOrganizLookup->findRow(QStringLiteral("ID_ORGANIZ"), id), 0);
        EXPECT_LT(qOrganiz->findRow(QStringLiteral("ID_ORGANIZ"), id), 0);
    }
}

// Tracing two rows: WithContracts expects 0 questions and a message, because del() refuses before
// asking. WithMoneyReceived expects one question, then the database throws, so deleted is false
// and no message is shown. The name generator makes each case's name its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteOrganisation,
    ::testing::Values(
        DeleteOrgCase{"Confirmed", false, false, true, true, 1, false, false},
        DeleteOrgCase{"Refused", false, false, false, false, 1, false, false},
        DeleteOrgCase{"TheBrokerItselfIsNeverDeleted", true, false, true, false, 0, true, false},
        // Its contracts keep it: the clerk is told so before any question.
        DeleteOrgCase{"WithContractsTheClerkIsToldWhatKeepsIt", false, true, true, false, 0, true, false},
        DeleteOrgCase{"WithMoneyReceivedTheDatabaseRefuses", false, false, true, false, 1, false, true,
                      true}),
    [](const ::testing::TestParamInfo<DeleteOrgCase>& info) { return std::string(info.param.name); });

// A refused write is tried once: no second attempt behind the user's back, the error goes to
// the caller at once. A sequence counts the attempts (sequences do not roll back).
TEST_F(RecordCommandsDb, RefusedWritesAreTriedOnce) {
    {
        // The sequence is committed in its own transaction so the trigger created next can refer
        // to it.
        auto tx = att().begin();
        att().executeImmediate(tx, QStringLiteral("CREATE SEQUENCE TEST_ATTEMPTS"));
        tx.commit();
    }
    {
        auto tx = att().begin();
        // The trigger advances the sequence before every insert or delete on ORGANIZ, including
        // one the database then refuses. One attempt therefore shows as a difference of 1, and a
        // hidden retry would show as 2.
        att().executeImmediate(
            tx, QStringLiteral("CREATE TRIGGER TEST_COUNT_WRITES FOR ORGANIZ BEFORE INSERT OR DELETE AS "
                               "DECLARE N BIGINT; BEGIN N = GEN_ID(TEST_ATTEMPTS, 1); END"));
        tx.commit();
    }
    // GEN_ID with step 0 reads the sequence without advancing it, so reading the count does not
    // change it.
    const auto attempts = [this] {
        return scalar(QStringLiteral("SELECT GEN_ID(TEST_ATTEMPTS, 0) FROM RDB$DATABASE")).toInt();
    };

    // A delete the database refuses (money was received from the organisation).
    const int id = addOrganiz(QStringLiteral("Йота"), QStringLiteral("9"));
    // The receipt makes the database refuse the organisation's delete.
    addReceipt(id);
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), id);
    const int before = attempts();
    // The refusal reaches the caller as orv::fb::Error on the first attempt.
    EXPECT_THROW(commands->del(RecordList::Organiz), orv::fb::Error);
    EXPECT_EQ(attempts() - before, 1);

    // A post the database refuses (a required column left empty).
    requireColumn(QStringLiteral("ORGANIZ"), QStringLiteral("KPP"));
    const int beforePost = attempts();
    onNextModal<TfOrganiz>([](TfOrganiz& d) {
        typeText(d.ui()->edNAME_ORGANIZ, QStringLiteral("Каппа"));
        // The first OK fails on KPP and the dialog stays open. reject() then closes it, so add()
        // returns false after exactly one insert attempt.
        d.bOKClick();
        d.reject();
    });
    EXPECT_FALSE(commands->add(RecordList::Organiz));
    EXPECT_EQ(attempts() - beforePost, 1);
    // One error message in all: the refused post. The throwing delete added none to the recorder.
    EXPECT_EQ(errors->messages.size(), 1);
}

// Edit on a contract list with no rows has nothing to edit, so it opens the add dialog for the
// current organisation, as the add caption shows.
TEST_F(RecordCommandsDb, EditOnAnEmptyContractListAddsAContractOfTheCurrentOrganisation) {
    const int org = addOrganiz(QStringLiteral("Дельта"), QStringLiteral("4"));
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);
    ASSERT_TRUE(qDogovor->isEmpty());
    // The FieldsDefaults entry supplies the new contract's STATE; the read-back of the stored row
    // checks it.
    settings->writeString(QStringLiteral("FieldsDefaults"), QStringLiteral("DOGOVOR.STATE"),
                          QStringLiteral("02"));
    QString caption, shownName;
    onNextModal<TfDogovor>([&](TfDogovor& d) {
        caption = d.windowTitle();
        // The dialog shows the current organisation's name, taken from the organisation list.
        shownName = d.ui()->edNAME_ORGANIZ->text();
        QTest::keyClicks(d.ui()->edNUM_DOG, QStringLiteral("77/2026"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands->edit(RecordList::Dogovor));
    EXPECT_EQ(caption, QStringLiteral("Добавление договора"));
    EXPECT_EQ(shownName, QStringLiteral("Дельта"));
    const int id = current(qDogovor, "ID_DOG").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(current(qDogovor, "NUM_DOG").toString(), QStringLiteral("77/2026"));
    // The contract list was read again and holds just the new contract.
    EXPECT_EQ(qDogovor->recordCount(), 1);
    const auto row =
        att().query(QStringLiteral("SELECT ID_ORGANIZ, STATE FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", id}});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 0).toInt(), org);
    EXPECT_EQ(row.value(0, 1).toString(), QStringLiteral("02"));
}

TEST_F(RecordCommandsDb, EditedContractIsRereadAndStaysCurrent) {
    const int org = addOrganiz(QStringLiteral("Дельта"), QStringLiteral("4"));
    addDogovor(org, QStringLiteral("A-1"));
    const int b = addDogovor(org, QStringLiteral("B-2"));
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);
    // b is the second contract. Its new number puts it ahead of A-1, and the reread list is
    // located on it at position 0.
    ASSERT_TRUE(qDogovor->locate(QStringLiteral("ID_DOG"), b));
    onNextModal<TfDogovor>([](TfDogovor& d) {
        d.ui()->edNUM_DOG->clear();
        QTest::keyClicks(d.ui()->edNUM_DOG, QStringLiteral("0-first"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands->edit(RecordList::Dogovor));
    EXPECT_EQ(current(qDogovor, "ID_DOG").toInt(), b);
    EXPECT_EQ(qDogovor->recNo(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUM_DOG FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", b}}).toString(),
              QStringLiteral("0-first"));
}

TEST_F(RecordCommandsDb, ContractDeleteRereadsTheListAlsoWhenTheDatabaseRefuses) {
    const int org = addOrganiz(QStringLiteral("Эпсилон"), QStringLiteral("5"));
    const int free = addDogovor(org, QStringLiteral("A-1"));
    const int withCard = addDogovor(org, QStringLiteral("B-2"));
    // The card held by withCard makes the database refuse that contract's delete later on.
    exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('UC-1', :D)"), {{"D", withCard}});
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);

    ASSERT_TRUE(qDogovor->locate(QStringLiteral("ID_DOG"), free));
    EXPECT_TRUE(commands->del(RecordList::Dogovor));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", free}}).toInt(),
              0);
    // After the delete only withCard remains in the reread list.
    EXPECT_EQ(qDogovor->recordCount(), 1);

    // A contract with cards stays; the list is read again all the same.
    exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (999, :O, 'C-3')"),
         {{"O", org}});
    // The list does not yet know of contract 999, inserted behind its back; only a reread can show
    // it.
    ASSERT_TRUE(qDogovor->locate(QStringLiteral("ID_DOG"), withCard));
    EXPECT_THROW(commands->del(RecordList::Dogovor), orv::fb::Error);
    // Two rows, withCard and 999: the list was read again although del() threw.
    EXPECT_EQ(qDogovor->recordCount(), 2); // reread: the contract added meanwhile shows
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR WHERE ID_DOG = :I"), {{"I", withCard}}).toInt(),
        1);
}

TEST_F(RecordCommandsDb, CancelledDialogLeavesTheListsAsTheyWere) {
    const int a = addOrganiz(QStringLiteral("Альфа"), QStringLiteral("1"));
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), a);
    const int rows = qOrganiz->recordCount();
    // Cancel on a new row the clerk has not typed into closes the dialog without a question.
    onNextModal<TfOrganiz>([](TfOrganiz& d) { QTest::mouseClick(d.ui()->bCancel, Qt::LeftButton); });
    EXPECT_FALSE(commands->add(RecordList::Organiz));
    // Row count and current key are unchanged: a cancelled add leaves no appended or moved row.
    EXPECT_EQ(qOrganiz->recordCount(), rows);
    EXPECT_EQ(current(qOrganiz, "ID_ORGANIZ").toInt(), a);
}

// Lists whose dialogs live elsewhere: add and edit say the dialog is not available and change
// nothing, delete and refresh work on the dataset.
TEST_F(RecordCommandsDb, ListWithoutItsDialogStillDeletesAndRefreshes) {
    const int org = addOrganiz(QStringLiteral("Дзета"), QStringLiteral("6"));
    const int dog = addDogovor(org, QStringLiteral("Z-1"));
    exec(QStringLiteral(
             "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('UC-1', :D, DATE '2026-01-05')"),
         {{"D", dog}});
    exec(QStringLiteral(
             "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('UC-2', :D, DATE '2026-01-06')"),
         {{"D", dog}});
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);
    // Both cards belong to the current contract of the current organisation; the ASSERTs fix the
    // starting point for the steps below.
    ASSERT_EQ(qUchCard->recordCount(), 2);
    ASSERT_TRUE(qUchCard->locate(QStringLiteral("ID_UCHCARD"), QStringLiteral("UC-2")));

    // Without an opener, add and edit each show one message and return false, which gives the two
    // messages checked next.
    EXPECT_FALSE(commands->add(RecordList::UchCard));
    EXPECT_FALSE(commands->edit(RecordList::UchCard));
    EXPECT_EQ(answers.messages.size(), 2);
    // Neither command left the dataset in insert or edit state.
    EXPECT_EQ(qUchCard->state(), orv::data::DatasetState::Browse);

    // Refresh rereads and stands on the same card though another one came first meanwhile.
    exec(QStringLiteral(
             "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('UC-0', :D, DATE '2026-01-01')"),
         {{"D", dog}});
    // Refresh reads the list again and locates the card it stood on, so UC-2 stays current
    // although a third card was added.
    commands->refresh(RecordList::UchCard);
    EXPECT_EQ(qUchCard->recordCount(), 3);
    EXPECT_EQ(current(qUchCard, "ID_UCHCARD").toString(), QStringLiteral("UC-2"));

    // Delete needs no dialog: one confirmation, then the card is removed.
    EXPECT_TRUE(commands->del(RecordList::UchCard));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = 'UC-2'")).toInt(), 0);
    EXPECT_EQ(answers.confirmCount, 1);

    // A registered dialog takes over add and edit.
    int opened = 0;
    // The registered opener is called once instead of the message. Its false result becomes
    // add()'s result, and no third message appears.
    commands->setDialogOpener(RecordList::UchCard, [&opened](QWidget*, DialogMode) {
        ++opened;
        return false;
    });
    EXPECT_FALSE(commands->add(RecordList::UchCard));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(answers.messages.size(), 2);
}

// A row others hold is not deleted, and the clerk is told what holds it (kept in the error log
// as well): the contracts of an organisation, the declarations whose payments a payment order
// pays. An order with nothing drawn on it is deleted after the question.
TEST_F(RecordCommandsDb, DeletionOfARowOthersHoldNamesThemAndIsLogged) {
    // The log is written to the fixture's temporary directory. While it is registered as the
    // shown-error log, shown messages are written to it too; it is unregistered before the test
    // ends.
    orv::app::ErrorLog log(dir.filePath(QStringLiteral("orv.err")));
    orv::app::setShownErrorLog(&log);
    const int org = addOrganiz(QStringLiteral("Тета"), QStringLiteral("8"));
    const int dog = addDogovor(org, QStringLiteral("T-1"));
    addDogovor(org, QStringLiteral("T-2"));
    // The cards are added in the reverse of their declaration numbers, yet the expected message
    // lists …0000001 before …0000002: the message orders them by number.
    addCardWithPayment(dog, QStringLiteral("TC-1"), QStringLiteral("10001010/030326/0000002"));
    addCardWithPayment(dog, QStringLiteral("TC-2"), QStringLiteral("10001010/030326/0000001"));
    exec(QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('5', DATE '2026-02-01', 1000)"));
    exec(QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('6', DATE '2026-02-02', 1000)"));
    // Every ruble payment is drawn on order 5, so order 5 is held and order 6 is not.
    exec(QStringLiteral("INSERT INTO RUB_PO_PP (ID_RPAY, PP_NUMBER, PP_DATE) SELECT ID_RPAY, '5', DATE "
                        "'2026-02-01' FROM PAY_RUBLE"));
    // A separate order list keyed on number and date together and writing to PP. It is put into
    // the context before withOrders is built, so that instance is constructed with it.
    orv::data::Query* orders = makeQuery(QStringLiteral("SELECT * FROM PP ORDER BY PP_NUMBER"));
    orders->setKeyFields(QStringLiteral("PP_NUMBER;PP_DATE"));
    orders->setUpdateTable(QStringLiteral("PP"));
    orders->open();
    context.lists.qPP = orders;
    RecordCommands withOrders(context, nullptr);
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);

    // An empty told means the delete is expected to go through after one question; otherwise that
    // exact text is shown and no question is asked.
    const struct {
        const char* what;
        RecordList list;
        std::function<void()> standOn;
        QString told; // empty: deleted after the question
    } cases[] = {
        {"an organisation with contracts", RecordList::Organiz, [] {},
         QStringLiteral("У организации есть договоры: 2")},
        {"a payment order with payments drawn on it", RecordList::PP,
         [&] { ASSERT_TRUE(orders->locate(QStringLiteral("PP_NUMBER"), QStringLiteral("5"))); },
         QStringLiteral("Платежное поручение № 5 от 01.02.2026 нельзя удалить: с него списаны платежи (ГТД: "
                        "10001010/030326/0000001, 10001010/030326/0000002).")},
        {"a payment order with nothing drawn on it", RecordList::PP,
         [&] { ASSERT_TRUE(orders->locate(QStringLiteral("PP_NUMBER"), QStringLiteral("6"))); }, QString()},
    };
    // Counters and the log file are reset for each case, so the log check reads only what this
    // case wrote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.messages.clear();
        answers.confirmCount = 0;
        QFile::remove(log.path());
        c.standOn();
        // del() succeeds exactly for the case where nothing holds the row.
        EXPECT_EQ(withOrders.del(c.list), c.told.isEmpty());
        EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
        if (c.told.isEmpty()) {
            EXPECT_EQ(answers.confirmCount, 1);
            EXPECT_TRUE(answers.messages.isEmpty());
            continue;
        }
        EXPECT_EQ(answers.confirmCount, 0);
        EXPECT_EQ(answers.messages, QStringList{c.told});
        QFile f(log.path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // In the log the message follows an '=' sign.
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QLatin1Char('=') + c.told));
    }
    orv::app::setShownErrorLog(nullptr);
    // Afterwards the organisation is still there, and of the orders only 5 is left, because 6 was
    // deleted.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = :O"), {{"O", org}}).toInt(),
        1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(TRIM(PP_NUMBER)) FROM PP")).toString(), QStringLiteral("5"));
}

// On an empty list del() returns false without asking or telling anything.
TEST_F(RecordCommandsDb, DeleteOnAnEmptyListDoesNothing) {
    const int org = addOrganiz(QStringLiteral("Эта"), QStringLiteral("7"));
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);
    ASSERT_TRUE(qDogovor->isEmpty());
    EXPECT_FALSE(commands->del(RecordList::Dogovor));
    EXPECT_EQ(answers.confirmCount, 0);
    EXPECT_TRUE(answers.messages.isEmpty());
}

} // namespace
} // namespace orv::accounting::test
