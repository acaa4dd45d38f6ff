// Merging organisations and contracts: the server procedures and the merge window.
#include "AccountingFixture.h"

#include "accounting/MergeProcedures.h"
#include "accounting/TfOrgMerge.h"
#include "platform/fb/Error.h"
#include "ui_TfOrgMerge.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

#include <ostream>

namespace orv::accounting::test {
namespace {

// Adds organisation-level helpers over the seeded database. Every count and balance is read back
// with SQL, so the tests check what the merge procedures left on the server rather than what any
// dataset holds.
class MergeDb : public AccountingDb {
protected:
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }
    // Declaring this three-argument addReceipt hides the fixture's one-argument addReceipt inside
    // MergeDb and the classes derived from it. The number is the receipt number that the
    // duplicate-receipt tests repeat.
    void addReceipt(int org, const QString& number, const QString& amount) {
        exec(QStringLiteral(
                 "INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, ATTR_PP_PKO) "
                 "VALUES (:N, DATE '2026-02-01', :O, :S, 'П/П')"),
             {{"N", number}, {"O", org}, {"S", amount}});
    }
    // The organisation's balance as text from the V_ORGANIZ_VB view. Receipts count in and rouble
    // payments on the organisation's cards count out, so comparing the text also checks the two
    // decimal places.
    QString balance(int org) {
        return scalar(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"),
                      {{"O", org}})
            .toString();
    }
    // Everything that belongs to an organisation, as one line, to compare before and after.
    QString holdings(int org) {
        // Five counts in a fixed order. After seedTwo, dup reads "2 contracts, 2 cards, 2
        // payments, 1 receipts, 1 receiving". The last count is the cards that name the
        // organisation as receiver (GRUZ_TO), whichever contract they sit on.
        return QStringLiteral("%1 contracts, %2 cards, %3 payments, %4 receipts, %5 receiving")
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR WHERE ID_ORGANIZ = :O"), {{"O", org}}))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
                                      "WHERE D.ID_ORGANIZ = :O"),
                       {{"O", org}}))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE P JOIN GTD G ON G.ID_GTD = P.ID_GTD "
                                      "JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                                      "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE D.ID_ORGANIZ = :O"),
                       {{"O", org}}))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM OPER_IN WHERE ID_ORGANIZ = :O"), {{"O", org}}))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE GRUZ_TO = :O"), {{"O", org}}));
    }

    // Two organisations: `keep` with one contract, `dup` with two contracts, cards, payments,
    // a receipt, and a card of `keep` naming `dup` as receiver.
    void seedTwo() {
        // keep and dup share an INN. The merge window's right list follows the left one by INN,
        // and the tests rely on that.
        keep = addOrganiz(QStringLiteral("Омега"), QStringLiteral("7700000001"));
        dup = addOrganiz(QStringLiteral("Омега (дубль)"), QStringLiteral("7700000001"));
        keepDog = addDogovor(keep, QStringLiteral("K-1"));
        dupDog1 = addDogovor(dup, QStringLiteral("D-1"));
        dupDog2 = addDogovor(dup, QStringLiteral("D-2"));
        addCardWithPayment(dupDog1, QStringLiteral("UC-D1"), QStringLiteral("10001/010326/0000001"));
        addCardWithPayment(dupDog2, QStringLiteral("UC-D2"), QStringLiteral("10001/010326/0000002"));
        // UC-K1 sits on keep's own contract but names dup as receiver. A merge has to repoint it
        // to keep, and it has no declaration or payment.
        exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, GRUZ_TO) VALUES ('UC-K1', :D, :R)"),
             {{"D", keepDog}, {"R", dup}});
        // With dup's two payments of 150.25 each, this receipt gives dup a balance of 1000 -
        // 300.50 = 699.50.
        addReceipt(dup, QStringLiteral("15"), QStringLiteral("1000.00"));
        addReceipt(keep, QStringLiteral("16"), QStringLiteral("50.00"));
    }
    // Keys assigned by seedTwo; zero until it runs.
    int keep = 0, dup = 0, keepDog = 0, dupDog1 = 0, dupDog2 = 0;
};

TEST_F(MergeDb, OrganisationMergeMovesEverythingAndRemovesTheDuplicate) {
    seedTwo();
    ASSERT_EQ(holdings(dup), QStringLiteral("2 contracts, 2 cards, 2 payments, 1 receipts, 1 receiving"));
    ASSERT_EQ(balance(dup), QStringLiteral("699.50")); // 1000 received less 2 x 150.25 paid
    // dup's 2 contracts, 2 cards, 2 payments and 1 receipt join keep's 1 contract, 1 card and 1
    // receipt, which gives the expected line. UC-K1 now names keep, so "1 receiving" still holds
    // for keep.
    MergeOrganizations(att(), keep, dup);
    EXPECT_EQ(holdings(keep), QStringLiteral("3 contracts, 3 cards, 2 payments, 2 receipts, 1 receiving"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = :O"), {{"O", dup}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ_VB WHERE ID_ORGANIZ = :O"), {{"O", dup}}),
              0);
    // keep now has both receipts and both payments: 1000 + 50 - 300.50 = 749.50.
    EXPECT_EQ(balance(keep), QStringLiteral("749.50"));
    // The organisation merged into keeps its own details.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = :O"), {{"O", keep}})
                  .toString(),
              QStringLiteral("Омега"));
}

TEST_F(MergeDb, FailedOrganisationMergeLeavesNothingHalfDone) {
    seedTwo();
    // The same receipt recorded for both: the merge is refused after the checks that pass.
    addReceipt(keep, QStringLiteral("15"), QStringLiteral("1000.00"));
    // Taken after the extra receipt, so this snapshot is the state the refused merge has to leave
    // behind.
    const QString before =
        holdings(dup) + QLatin1Char('|') + holdings(keep) + QLatin1Char('|') + balance(dup);
    try {
        MergeOrganizations(att(), keep, dup);
        ADD_FAILURE() << "merge went through";
    } catch (const orv::fb::Error& e) {
        // The error text has to name the clashing receipt number.
        EXPECT_TRUE(e.exceptionText().contains(QStringLiteral("15"))) << e.what();
    }
    EXPECT_EQ(holdings(dup) + QLatin1Char('|') + holdings(keep) + QLatin1Char('|') + balance(dup), before);
}

// A failure after the contracts and receipts were moved (here: a site's trigger that refuses
// a change of receiver) takes the whole merge back.
TEST_F(MergeDb, LateFailureTakesTheWholeMergeBack) {
    seedTwo();
    {
        // The trigger is created and committed in its own transaction before the merge, so the
        // merge runs with it in force.
        auto tx = att().begin();
        att().executeImmediate(
            tx,
            QStringLiteral(
                "CREATE TRIGGER TEST_NO_RECEIVER_CHANGE FOR UCHCARD BEFORE UPDATE AS BEGIN "
                "IF (NEW.GRUZ_TO IS DISTINCT FROM OLD.GRUZ_TO) THEN EXCEPTION E_ORV 'receiver locked'; END"));
        tx.commit();
    }
    const QString before =
        holdings(dup) + QLatin1Char('|') + holdings(keep) + QLatin1Char('|') + balance(dup);
    // The merge changes UC-K1's GRUZ_TO from dup to keep. The trigger refuses that update, so the
    // merge fails after contracts and receipts have already been moved. The snapshot comparison
    // below shows those moves were taken back too.
    EXPECT_THROW(MergeOrganizations(att(), keep, dup), orv::fb::Error);
    EXPECT_EQ(holdings(dup) + QLatin1Char('|') + holdings(keep) + QLatin1Char('|') + balance(dup), before);
}

// Only dupDog1 is merged here, so dup keeps dupDog2 and both organisations stay in place.
TEST_F(MergeDb, ContractMergeMovesCardsAndInvoicesAndRemovesTheDuplicate) {
    seedTwo();
    // An invoice row (BF) on the contract merged away, so the test can check that invoices move
    // along with cards.
    exec(QStringLiteral(
             "INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, SUM_FACT) VALUES ('1', DATE '2026-03-05', :D, 10)"),
         {{"D", dupDog1}});
    MergeContracts(att(), keepDog, dupDog1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR WHERE ID_DOG = :D"), {{"D", dupDog1}}), 0);
    // keepDog's own UC-K1 plus UC-D1 moved from dupDog1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_DOG = :D"), {{"D", keepDog}}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BF WHERE ID_DOG = :D"), {{"D", keepDog}}), 1);
    // The card moved to another organisation's contract: its payment counts there now.
    EXPECT_EQ(balance(keep), QStringLiteral("-100.25"));
    // Worked through: keep is 50 - 150.25 = -100.25, and dup is 1000 - 150.25 = 849.75, because
    // only UC-D2's payment is still charged to dup.
    EXPECT_EQ(balance(dup), QStringLiteral("849.75"));
}

// One call to a merge procedure that has to fail. into and away are raw keys: a null QVariant
// passes SQL NULL, -1 means the seeded keep or keepDog, and any other number goes to the procedure
// as it stands.
struct RefusedCase {
    const char* name;
    bool organisations;
    QVariant into;
    QVariant away;
};
// Shown by the test runner (and in the test names ctest lists) by the case name.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// MergeDb provides the seeded database and WithParamInterface provides GetParam. Deriving from
// ::testing::Test only once, through MergeDb, keeps the fixture valid for TEST_P.
class RefusedMerges : public MergeDb, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedMerges, ChangeNothing) {
    const RefusedCase& c = GetParam();
    seedTwo();
    // Keys -1 and -2 stand for the seeded organisation and contract.
    const auto key = [&](const QVariant& v) -> orv::fb::Value {
        // An empty Value, bound as a parameter, becomes SQL NULL.
        if (v.isNull()) return {};
        const int k = v.toInt();
        // The same -1 on both sides gives the into-itself cases. Organisation 0 and 99999 pass
        // through unchanged.
        if (k == -1) return c.organisations ? keep : keepDog;
        return k;
    };
    const QString proc = c.organisations ? QStringLiteral("EXECUTE PROCEDURE ORGANIZ_MERGE(:A, :B)")
                                         : QStringLiteral("EXECUTE PROCEDURE DOGOVOR_MERGE(:A, :B)");
    // Organisation 0 is in the snapshot too, so a refused merge touching it cannot quietly move
    // anything.
    const QString before = holdings(dup) + holdings(keep) + holdings(0);
    // The procedure is called directly, not through MergeOrganizations or MergeContracts, so the
    // refusal has to come from the server side.
    EXPECT_THROW(exec(proc, {{"A", key(c.into)}, {"B", key(c.away)}}), orv::fb::Error);
    EXPECT_EQ(holdings(dup) + holdings(keep) + holdings(0), before);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedMerges,
                         ::testing::Values(RefusedCase{"OrganisationIntoItself", true, -1, -1},
                                           RefusedCase{"OrganisationMissingSide", true, -1, QVariant()},
                                           RefusedCase{"TheBrokerIsNeverMergedAway", true, -1, 0},
                                           RefusedCase{"UnknownOrganisation", true, -1, 99999},
                                           RefusedCase{"ContractIntoItself", false, -1, -1},
                                           RefusedCase{"ContractMissingSide", false, QVariant(), -1},
                                           RefusedCase{"UnknownContract", false, -1, 99999}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the window ----

class MergeWindow : public MergeDb {
protected:
    // Adds a third organisation with a unique INN. The fixture's organisation list is placed on
    // keep so the closing test can tell whether it is reread on that row.
    void SetUp() override {
        MergeDb::SetUp();
        seedTwo();
        other = addOrganiz(QStringLiteral("Альфа"), QStringLiteral("5000000000"));
        qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), keep);
    }
    int other = 0;
};

// Moving the left list repositions the right list on a row with the same INN. For other that INN
// is unique; for dup it is shared with keep.
TEST_F(MergeWindow, LeftOrganisationMovesTheRightListToANamesakeByInn) {
    TfOrgMerge window(context, nullptr);
    window.PrepareOrganizMerge();
    ASSERT_TRUE(window.qOrg1()->locate(QStringLiteral("ID_ORGANIZ"), other));
    EXPECT_EQ(window.qOrg2()->currentRecord().value(QStringLiteral("INN")).toString(),
              QStringLiteral("5000000000"));
    ASSERT_TRUE(window.qOrg1()->locate(QStringLiteral("ID_ORGANIZ"), dup));
    EXPECT_EQ(window.qOrg2()->currentRecord().value(QStringLiteral("INN")).toString(),
              QStringLiteral("7700000001"));
}

// Choosing a name in the left lookup box moves the left list (and the right one follows by
// INN); a click on a column title sorts that list by the column.
TEST_F(MergeWindow, LookupBoxMovesItsListAndTitlesSort) {
    // The window is shown so that the header click below hits laid-out sections.
    TfOrgMerge window(context, nullptr);
    window.PrepareOrganizMerge();
    window.show();
    QComboBox* lookup = window.ui()->LookupOrganiz1;
    const int index = lookup->findText(QStringLiteral("Альфа"));
    ASSERT_GE(index, 0);
    lookup->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt emits only on user choice, so the
    // signal is raised by hand to run the window's handler.
    emit lookup->activated(index);
    EXPECT_EQ(window.qOrg1()->currentRecord().value(QStringLiteral("ID_ORGANIZ")).toInt(), other);
    EXPECT_EQ(window.qOrg2()->currentRecord().value(QStringLiteral("INN")).toString(),
              QStringLiteral("5000000000"));
    EXPECT_EQ(window.ui()->LookupOrganiz2->currentText(),
              window.qOrg2()->currentRecord().value(QStringLiteral("NAME_ORGANIZ")).toString());

    // The list starts ordered by name. A click on header section 1 switches the ORDERFIELD macro
    // to INN, so section 1 is the INN column.
    EXPECT_EQ(window.qOrg1()->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("NAME_ORGANIZ"));
    QHeaderView* header = window.ui()->grOrg1->horizontalHeader();
    // The click lands 5 pixels into section 1, halfway down the header.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(window.qOrg1()->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("INN"));
    EXPECT_TRUE(errors->messages.isEmpty());
}

// For contracts, the right list follows the left by both INN and organisation name. keep and dup
// share an INN, so only the name tells their contracts apart.
TEST_F(MergeWindow, LeftContractMovesTheRightListByInnAndName) {
    TfOrgMerge window(context, nullptr);
    window.PrepareDogovorMerge();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Слияние договоров"));
    ASSERT_TRUE(window.qDog1()->locate(QStringLiteral("ID_DOG"), dupDog2));
    const orv::data::Record right = window.qDog2()->currentRecord();
    EXPECT_EQ(right.value(QStringLiteral("NAME_ORGANIZ")).toString(), QStringLiteral("Омега (дубль)"));
    // The namesake by INN alone (the other organisation with that INN) is not enough.
    ASSERT_TRUE(window.qDog1()->locate(QStringLiteral("ID_DOG"), keepDog));
    EXPECT_EQ(window.qDog2()->currentRecord().value(QStringLiteral("NAME_ORGANIZ")).toString(),
              QStringLiteral("Омега"));
}

// One press of the merge button with the right list placed by the right field.
struct WindowCase {
    const char* name;
    int right; // 0: organisation 0; 1: the duplicate; 2: the same as the left
    bool answer;
    bool asked;
    bool refused; // a message explains the refusal
    bool merged;
};
// Shown by the test runner (and in the test names ctest lists) by the case name.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// Same fixture setup as MergeWindow, with a parameter per row of the table below.
class MergeWindowCases : public MergeWindow, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(MergeWindowCases, AsksNamingBothAndRefusesWhatCannotBeMerged) {
    const WindowCase& c = GetParam();
    answers.yesNoAnswer = c.answer;
    TfOrgMerge window(context, nullptr);
    window.PrepareOrganizMerge();
    ASSERT_TRUE(window.qOrg1()->locate(QStringLiteral("ID_ORGANIZ"), keep));
    // Maps the case code 0, 1 or 2 to organisation 0, dup or keep.
    const int right = c.right == 0 ? 0 : c.right == 1 ? dup : keep;
    ASSERT_TRUE(window.qOrg2()->locate(QStringLiteral("ID_ORGANIZ"), right));
    window.bMergeClick();
    // Only a valid pair reaches the yes/no question. Same-side and organisation-0 choices end with
    // one message and no question.
    EXPECT_EQ(answers.questions.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_TRUE(answers.questions.first().contains(QStringLiteral("\"Омега\"")));
        EXPECT_TRUE(answers.questions.first().contains(QStringLiteral("\"Омега (дубль)\"")));
    }
    EXPECT_EQ(answers.messages.size(), c.refused ? 1 : 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = :O"), {{"O", dup}}),
              c.merged ? 0 : 1);
    // Organisation 0 has to survive every case, including the one that puts it on the right.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 0")), 1);
    if (c.merged) {
        // Both lists were read again: the duplicate is gone from them.
        EXPECT_LT(window.qOrg1()->findRow(QStringLiteral("ID_ORGANIZ"), dup), 0);
        EXPECT_LT(window.qOrg2()->findRow(QStringLiteral("ID_ORGANIZ"), dup), 0);
    }
}

// Only "Confirmed" asks, gets yes and merges. "Declined" asks and changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, MergeWindowCases,
                         ::testing::Values(WindowCase{"Confirmed", 1, true, true, false, true},
                                           WindowCase{"Declined", 1, false, true, false, false},
                                           WindowCase{"SameOnBothSides", 2, true, false, true, false},
                                           WindowCase{"BrokerOnTheRight", 0, true, false, true, false}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MergeWindow, ErrorUndoesTheMergeAndKeepsTheLists) {
    // A second receipt numbered 15 for keep makes the server refuse the merge, as in
    // FailedOrganisationMergeLeavesNothingHalfDone.
    addReceipt(keep, QStringLiteral("15"), QStringLiteral("1000.00"));
    TfOrgMerge window(context, nullptr);
    window.PrepareOrganizMerge();
    ASSERT_TRUE(window.qOrg1()->locate(QStringLiteral("ID_ORGANIZ"), keep));
    ASSERT_TRUE(window.qOrg2()->locate(QStringLiteral("ID_ORGANIZ"), dup));
    const QString before = holdings(dup);
    // bMergeClick lets the server error out rather than recording it.
    EXPECT_THROW(window.bMergeClick(), orv::fb::Error);
    EXPECT_EQ(holdings(dup), before);
    // Not reread: the right list still stands on the duplicate.
    EXPECT_EQ(window.qOrg2()->currentRecord().value(QStringLiteral("ID_ORGANIZ")).toInt(), dup);
}

TEST_F(MergeWindow, EmptySideIsRefused) {
    // Clears declarations, cards and contracts so the contract lists open empty.
    exec(QStringLiteral("DELETE FROM GTD"));
    exec(QStringLiteral("DELETE FROM UCHCARD"));
    exec(QStringLiteral("DELETE FROM DOGOVOR"));
    TfOrgMerge window(context, nullptr);
    window.PrepareDogovorMerge();
    ASSERT_TRUE(window.qDog1()->isEmpty());
    window.bMergeClick();
    EXPECT_TRUE(answers.questions.isEmpty());
    // The empty side is reported with this exact message before any question is asked.
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Выберите оба договора: куда лить и что лить.")});
}

// The window edits through the shared context. When it closes, the fixture's organisation list has
// to be read again and stay on the row it stood on.
TEST_F(MergeWindow, ClosingRereadsTheOrganisationListOnItsOrganisation) {
    {
        TfOrgMerge window(context, nullptr);
        window.PrepareOrganizMerge();
        exec(QStringLiteral("UPDATE ORGANIZ SET NAME_ORGANIZ = 'Омега новая' WHERE ID_ORGANIZ = :O"),
             {{"O", keep}});
        // reject closes the dialog. The scope then destroys the window before the checks run.
        window.reject();
    }
    // keep was the current row since SetUp. The new name shows that the list was reread after the
    // UPDATE.
    EXPECT_EQ(qOrganiz->currentRecord().value(QStringLiteral("ID_ORGANIZ")).toInt(), keep);
    EXPECT_EQ(qOrganiz->currentRecord().value(QStringLiteral("NAME_ORGANIZ")).toString(),
              QStringLiteral("Омега новая"));
}

} // namespace
} // namespace orv::accounting::test
