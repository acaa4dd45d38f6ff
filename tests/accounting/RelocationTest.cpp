// Which lists every record command reads again, and in what order, after OK and after a
// delete: the lists are plain queries over the tables here, each reporting when it opens.
#include "AccountingFixture.h"

#include "accounting/RecordCommands.h"

#include <ostream>

namespace orv::accounting::test {
namespace {

// The operations a case can run: the four record commands plus the rouble penalty and currency
// split tools.
enum class Op { Add, Edit, Delete, Refresh, PeniRub, SplitVal };

struct RelocationCase {
    const char* name;
    RecordList list;
    Op op;
    // The comparison is exact, so the order and the number of repeated opens both count.
    QStringList opened; // the lists opened, in order
};
// Google Test prints a case by its name instead of its raw bytes.
void PrintTo(const RelocationCase& c, std::ostream* os) {
    *os << c.name;
}

class Relocation : public AccountingDb, public ::testing::WithParamInterface<RelocationCase> {
protected:
    void SetUp() override {
        AccountingDb::SetUp();
        seed();
        RecordLists& l = context.lists;
        // Resetting the lists first leaves every list not tracked below empty.
        l = RecordLists{};
        // Only lists given a table and key fields are made writable through setUpdateTable; the
        // others are read-only queries whose openings are still recorded.
        l.qOrganiz =
            track("qOrganiz", "SELECT * FROM V_ORGANIZ ORDER BY NAME_ORGANIZ", "V_ORGANIZ", "ID_ORGANIZ");
        l.qOrganizLookup = track("qOrganizLookup", "SELECT ID_ORGANIZ, NAME_ORGANIZ FROM ORGANIZ");
        l.qDogovor = track("qDogovor", "SELECT * FROM VIEWDOGOVOR");
        l.qUchCard = track("qUchCard", "SELECT * FROM UCHCARD", "UCHCARD", "ID_UCHCARD");
        l.qTovUchCard = track("qTovUchCard", "SELECT * FROM TOV_UCHCARD");
        l.qDocUchCard = track("qDocUchCard", "SELECT * FROM DOCS_UCHCARD");
        l.qGetGTD = track("qGetGTD", "SELECT * FROM GTD");
        l.qGTD = track("qGTD", "SELECT * FROM GTD", "GTD", "ID_GTD");
        l.qPaysRub = track("qPaysRub", "SELECT * FROM VIEW_PAY_RUB ORDER BY ID_RPAY DESC");
        l.qPayRub =
            track("qPayRub", "SELECT * FROM VIEW_PAY_RUB ORDER BY ID_RPAY", "VIEW_PAY_RUB", "ID_RPAY");
        l.qPayVal = track("qPayVal", "SELECT * FROM VIEW_PAY_VAL", "VIEW_PAY_VAL", "ID_VPAY");
        l.qGTDTov = track("qGTDTov", "SELECT * FROM GTD_TOV");
        l.qGTDBlanksCand = track("qGTDBlanksCand", "SELECT * FROM BLANKS");
        l.qGTDBlanksCandAll = track("qGTDBlanksCandAll", "SELECT * FROM BLANKS");
        l.qGTDBlanksSost = track("qGTDBlanksSost", "SELECT * FROM BLANKS");
        l.qPP = track("qPP", "SELECT * FROM PP");
        l.qZP = track("qZP", "SELECT * FROM ZP");
        // The debit list has a compound key of three fields, separated by semicolons.
        debit =
            track("qVirtBillDebit", "SELECT * FROM OPER_IN", "OPER_IN", "NUM_PP_PKO;DATE_PP_PKO;ID_ORGANIZ");
        credit = track("qVirtBillCredit", "SELECT * FROM BF");
        l.qVirtBillDebit = debit;
        l.qVirtBillCredit = credit;
        l.qOrganizVB = track("qOrganizVB", "SELECT * FROM V_ORGANIZ_VB");
        l.qStorOrg = track("qStorOrg", "SELECT * FROM V_USL_STOR_ORG");
        l.qStOrgNameLookup = track("qStOrgNameLookup", "SELECT * FROM STOR_ORGANIZ");
        l.qStOrgUslLookup = track("qStOrgUslLookup", "SELECT * FROM POSSIB_USL");
        l.qComiss = track("qComiss", "SELECT * FROM COMISSION");
        // The openings caused by track itself are cleared, so only those a command causes are
        // compared.
        opened.clear();

        // The commands are built after every list is in the context, and each opener is then
        // replaced so no real dialog appears.
        commands = std::make_unique<RecordCommands>(context, nullptr);
        // Every dialog and tool closes with OK at once.
        for (int i = 0; i < RecordListCount; ++i)
            commands->setDialogOpener(RecordList(i), [](QWidget*, DialogMode) { return true; });
        for (PaymentTool t :
             {PaymentTool::PeniRub, PaymentTool::PeniVal, PaymentTool::SplitRub, PaymentTool::SplitVal})
            commands->setToolOpener(t, [](QWidget*) { return true; });
    }

    // Builds the query, sets its keys and update table only when a table is given, connects its
    // afterOpen signal so each open appends the name, then opens it once.
    orv::data::Query* track(const char* name, const char* sql, const char* table = nullptr,
                            const char* keys = nullptr) {
        orv::data::Query* q = makeQuery(QString::fromLatin1(sql));
        if (table) {
            q->setKeyFields(QString::fromLatin1(keys));
            q->setUpdateTable(QString::fromLatin1(table), QString::fromLatin1(keys));
        }
        const QString n = QString::fromLatin1(name);
        // The name is captured by value, so every later open or reopen of this query appends the
        // same name.
        QObject::connect(q, &orv::data::Dataset::afterOpen, [this, n] { opened << n; });
        q->open();
        return q;
    }

    // The second organization has no contracts and contract L-2 has no card, which gives the
    // delete cases rows nothing refers to; the other rows give each payment, order and debit list
    // at least one record.
    void seed() {
        const int org = addOrganiz(QStringLiteral("Лямбда"), QStringLiteral("11"));
        addOrganiz(QStringLiteral("Без договоров"), QStringLiteral("12"));
        const int dog = addDogovor(org, QStringLiteral("L-1"));
        addDogovor(org, QStringLiteral("L-2"));
        addCardWithPayment(dog, QStringLiteral("UC-L"), QStringLiteral("10001/010326/0000011"));
        exec(QStringLiteral(
            "INSERT INTO PAY_VALUTE (ID_GTD, V_WHOPAID, V_NDS) VALUES ('10001/010326/0000011', 1, 5)"));
        exec(QStringLiteral(
            "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('1', DATE '2026-03-01', 500)"));
        exec(
            QStringLiteral("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('2', DATE '2026-03-01', 50)"));
        exec(QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO) "
                            "VALUES ('7', DATE '2026-03-01', :O, 100)"),
             {{"O", org}});
    }

    orv::data::Query* debit = nullptr;
    orv::data::Query* credit = nullptr;
    QStringList opened;
    std::unique_ptr<RecordCommands> commands;
};

TEST_P(Relocation, ReadsAgainTheListsTheChangeAffects) {
    const RelocationCase& c = GetParam();
    orv::data::Dataset* ds = commands->dataset(c.list);
    // Deletes take rows nothing else depends on.
    if (c.list == RecordList::Organiz && c.op == Op::Delete) {
        ASSERT_TRUE(ds->locate(QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Без договоров")));
    } else if (c.list == RecordList::Dogovor && c.op == Op::Delete) {
        ASSERT_TRUE(ds->locate(QStringLiteral("NUM_DOG"), QStringLiteral("L-2")));
    }
    switch (c.op) {
    case Op::Add:
        EXPECT_TRUE(commands->add(c.list));
        break;
    case Op::Edit:
        EXPECT_TRUE(commands->edit(c.list));
        break;
    case Op::Delete:
        EXPECT_TRUE(commands->del(c.list));
        break;
    case Op::Refresh:
        // Refresh reports nothing, so only the lists it reopens are checked.
        commands->refresh(c.list);
        break;
    case Op::PeniRub:
        EXPECT_TRUE(commands->peni(true));
        break;
    case Op::SplitVal:
        EXPECT_TRUE(commands->split(false));
        break;
    }
    EXPECT_EQ(opened, c.opened) << opened.join(QLatin1Char(' ')).toStdString();
    // An empty message list shows that no command fell back to telling the user something.
    EXPECT_TRUE(answers.messages.isEmpty());
}

using L = RecordList;
// Each case's name becomes its test name, and the list of reopened queries is the exact sequence
// expected, repeats included: editing a rouble payment first moves to the chosen row by reopening
// qPayRub, then reads qGetGTD, qPaysRub, qPayRub again and qPP; deleting a debit opens qOrganizVB
// twice; adding an organization reopens only its lookup, not qOrganiz.
INSTANTIATE_TEST_SUITE_P(
    Table, Relocation,
    ::testing::Values(
        RelocationCase{"OrganizAdd", L::Organiz, Op::Add, {"qOrganizLookup"}},
        RelocationCase{"OrganizEdit", L::Organiz, Op::Edit, {"qOrganiz", "qOrganizLookup"}},
        RelocationCase{"OrganizDelete", L::Organiz, Op::Delete, {"qOrganizLookup"}},
        RelocationCase{"OrganizRefresh", L::Organiz, Op::Refresh, {"qOrganiz"}},
        RelocationCase{"DogovorEdit", L::Dogovor, Op::Edit, {"qDogovor"}},
        RelocationCase{"DogovorDelete", L::Dogovor, Op::Delete, {"qDogovor"}},
        RelocationCase{"UchCardEdit", L::UchCard, Op::Edit, {"qUchCard"}},
        RelocationCase{"TovUchCardAdd", L::TovUchCard, Op::Add, {"qTovUchCard"}},
        RelocationCase{"DocUchCardAdd", L::DocUchCard, Op::Add, {"qDocUchCard"}},
        RelocationCase{"GTDEdit", L::GTD, Op::Edit, {"qGetGTD", "qGTD"}},
        RelocationCase{"GTDRefresh", L::GTD, Op::Refresh, {"qGetGTD", "qGTD"}},
        RelocationCase{"GTDDelete",
                       L::GTD,
                       Op::Delete,
                       {"qGetGTD", "qPP", "qZP", "qGTDBlanksCand", "qGTDBlanksCandAll", "qGTDBlanksSost"}},
        RelocationCase{"PayRubAdd", L::PayRub, Op::Add, {"qGetGTD", "qPayRub", "qPP"}},
        // The payment chosen in the combined list is made current before the dialog.
        RelocationCase{
            "PayRubEdit", L::PayRub, Op::Edit, {"qPayRub", "qGetGTD", "qPaysRub", "qPayRub", "qPP"}},
        RelocationCase{"PayRubDelete", L::PayRub, Op::Delete, {"qPP", "qGetGTD"}},
        RelocationCase{"PayRubRefresh", L::PayRub, Op::Refresh, {"qPayRub"}},
        RelocationCase{"PayValEdit", L::PayVal, Op::Edit, {"qGetGTD", "qPayVal", "qZP"}},
        RelocationCase{"PayValDelete", L::PayVal, Op::Delete, {"qZP", "qGetGTD"}},
        RelocationCase{"GTDTovAdd", L::GTDTov, Op::Add, {"qGTDTov"}},
        RelocationCase{"ComissAdd", L::Comiss, Op::Add, {"qComiss"}},
        RelocationCase{"StorOrgAdd", L::StorOrg, Op::Add, {"qStorOrg"}},
        RelocationCase{
            "StorOrgRefresh", L::StorOrg, Op::Refresh, {"qStorOrg", "qStOrgNameLookup", "qStOrgUslLookup"}},
        RelocationCase{"PPEdit", L::PP, Op::Edit, {"qPP"}},
        RelocationCase{"ZPRefresh", L::ZP, Op::Refresh, {"qZP"}},
        RelocationCase{"VirtBillDebitEdit", L::VirtBillDebit, Op::Edit, {"qVirtBillDebit", "qOrganizVB"}},
        RelocationCase{"VirtBillDebitDelete", L::VirtBillDebit, Op::Delete, {"qOrganizVB", "qOrganizVB"}},
        RelocationCase{"VirtBillCreditAdd", L::VirtBillCredit, Op::Add, {"qVirtBillCredit"}},
        RelocationCase{"PeniRub", L::PayRub, Op::PeniRub, {"qGetGTD", "qPayRub", "qPP", "qVirtBillCredit"}},
        RelocationCase{"SplitVal", L::PayVal, Op::SplitVal, {"qGetGTD", "qPayVal", "qZP"}}),
    [](const ::testing::TestParamInfo<RelocationCase>& info) { return std::string(info.param.name); });

// Editing a rouble payment edits the one selected in the combined payments list, not the one
// last current in the rouble list.
TEST_F(Relocation, RoublePaymentEditTakesTheCombinedListsChoice) {
    // A second rouble payment for the same GTD makes the two rouble lists disagree on their first
    // row.
    exec(QStringLiteral(
        "INSERT INTO PAY_RUBLE (ID_GTD, R_WHOPAID, R_NDS) VALUES ('10001/010326/0000011', 1, 7)"));
    RecordLists& l = context.lists;
    // Both lists are reopened so they include the inserted payment.
    l.qPaysRub->reopen();
    l.qPayRub->reopen();
    // The lists sort in opposite directions, so their first rows are different payments, which the
    // assertion confirms.
    l.qPaysRub->first(); // the newest payment (the combined list runs newest first)
    l.qPayRub->first();  // the oldest
    const QVariant chosen = l.qPaysRub->currentRecord().value(QStringLiteral("ID_RPAY"));
    ASSERT_NE(chosen, l.qPayRub->currentRecord().value(QStringLiteral("ID_RPAY")));
    QVariant edited;
    // The opener records which payment is current in the rouble list at the moment the dialog
    // opens, and checks it is opened for edit.
    commands->setDialogOpener(RecordList::PayRub, [&](QWidget*, DialogMode mode) {
        EXPECT_EQ(mode, DialogMode::Edit);
        edited = l.qPayRub->currentRecord().value(QStringLiteral("ID_RPAY"));
        return true;
    });
    EXPECT_TRUE(commands->edit(RecordList::PayRub));
    EXPECT_EQ(edited, chosen);
    // After the edit both lists stay on the chosen payment.
    EXPECT_EQ(l.qPayRub->currentRecord().value(QStringLiteral("ID_RPAY")), chosen);
    EXPECT_EQ(l.qPaysRub->currentRecord().value(QStringLiteral("ID_RPAY")), chosen);
}

} // namespace
} // namespace orv::accounting::test
