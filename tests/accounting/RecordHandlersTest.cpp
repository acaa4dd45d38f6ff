// The record commands bound by the main window's handler names, and the payment tools.
#include "AccountingFixture.h"

#include "accounting/RecordCommands.h"
#include "accounting/RecordHandlers.h"
#include "shell/SheetsBindings.h"

#include <QSet>

namespace orv::accounting::test {
namespace {

// Every add, edit, delete and refresh the main window's common buttons run, on any page or
// grid, is a record command this library provides.
TEST(RecordHandlers, CoverEveryRecordCommandTheMainWindowBinds) {
    // Each handler name goes into the set once, so a name already present means two handlers share
    // it and the message names it.
    QSet<QString> provided;
    for (const RecordHandler& h : recordHandlers()) {
        EXPECT_FALSE(provided.contains(h.name)) << h.name.toStdString() << " twice";
        provided.insert(h.name);
    }
    // Fifteen lists with add, edit, delete and refresh each make 60 names, and four more handlers
    // bring the expected count of distinct names to 64.
    EXPECT_EQ(provided.size(), 15 * 4 + 4);
    // The bindings are collected from every sheet page and from every focus-bound grid, both the
    // binding used on entering the grid and the one used on leaving it.
    QList<orv::app::ButtonBinding> bindings;
    for (int page = 0; page < orv::app::SheetsPageCount; ++page)
        bindings << orv::app::pageBinding(page);
    for (const QString& grid : orv::app::focusBindingGrids()) {
        const auto b = orv::app::gridFocusBinding(grid);
        // A grid named by focusBindingGrids() that has no focus binding fails the test here,
        // before the loop dereferences the optional.
        ASSERT_TRUE(b.has_value());
        bindings << b->enter << b->leave;
    }
    int checked = 0;
    for (const orv::app::ButtonBinding& b : bindings) {
        for (const QString& name : {b.add, b.edit, b.del, b.ref}) {
            // An empty name is a button slot that binding leaves unset, so it is not looked up and
            // not counted.
            if (name.isEmpty()) continue;
            EXPECT_TRUE(provided.contains(name)) << name.toStdString();
            ++checked;
        }
    }
    // Requiring more than 20 checked names keeps the test from passing when the bindings turn out
    // empty or nearly so.
    EXPECT_GT(checked, 20);
}

TEST(RecordHandlers, BindingRunsTheCommandOnItsList) {
    ScriptedQuestions answers;
    RecordContext context;
    context.questions = &answers;
    RecordCommands commands(context, nullptr);
    QList<RecordList> opened;
    // Payment orders need no row of another list to be added.
    commands.setDialogOpener(RecordList::PP, [&opened](QWidget*, DialogMode) {
        opened << RecordList::PP;
        return false;
    });
    QHash<QString, std::function<void()>> bound;
    // The sink stores each command under its handler name so the test can run a command by the
    // name the main window would bind.
    BindRecordCommands(
        commands, [&bound](const QString& name, std::function<void()> command) { bound[name] = command; });
    ASSERT_TRUE(bound.contains(QStringLiteral("mnPPAddClick")));
    bound[QStringLiteral("mnPPAddClick")]();
    EXPECT_EQ(opened, QList<RecordList>{RecordList::PP});
    // A list whose dialog is not there: the user is told so.
    bound[QStringLiteral("mnGTDAddClick")]();
    EXPECT_EQ(answers.messages.size(), 1);
}

// The fixture builds one organization, contract and card with payment, and adds a second rouble
// payment so the list holds both a broker's and a client's payment for the same GTD.
class PaymentTools : public AccountingDb {
protected:
    void SetUp() override {
        AccountingDb::SetUp();
        const int org = addOrganiz(QStringLiteral("Тета"), QStringLiteral("8"));
        const int dog = addDogovor(org, QStringLiteral("P-1"));
        addCardWithPayment(dog, QStringLiteral("UC-P"), gtd);
        // This row is the client's payment (R_WHOPAID 1), with ID_RPAY above the card's payment,
        // so it sorts last in the list.
        exec(QStringLiteral("INSERT INTO PAY_RUBLE (ID_GTD, R_WHOPAID, R_NDS) VALUES (:G, 1, 10)"),
             {{"G", gtd}});
        qPayRub =
            makeQuery(QStringLiteral("SELECT * FROM VIEW_PAY_RUB WHERE ID_GTD = :ID_GTD ORDER BY ID_RPAY"));
        qPayRub->setParam(QStringLiteral("ID_GTD"), gtd);
        qPayRub->open();
        // The list is placed in the context before the commands are made from that context.
        context.lists.qPayRub = qPayRub;
        commands = std::make_unique<RecordCommands>(context, nullptr);
        // The split tool counts each opening and reports OK, so the test can see whether split
        // reached the tool.
        commands->setToolOpener(PaymentTool::SplitRub, [this](QWidget*) {
            ++splits;
            return true;
        });
    }
    const QString gtd = QStringLiteral("10001/010326/0000009");
    orv::data::Query* qPayRub = nullptr;
    std::unique_ptr<RecordCommands> commands;
    int splits = 0;
};

TEST_F(PaymentTools, BrokersPaymentIsNotSplit) {
    ASSERT_EQ(qPayRub->recordCount(), 2);
    qPayRub->first(); // the broker's payment (R_WHOPAID 0)
    // Passing true picks the rouble payments; for the broker's row split refuses, records the
    // message and never opens the tool.
    EXPECT_FALSE(commands->split(true));
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Нельзя раскидать брокерский платеж")});
    EXPECT_EQ(splits, 0);

    qPayRub->last(); // the client's payment
    const QVariant id = qPayRub->currentRecord().value(QStringLiteral("ID_RPAY"));
    // R_NDS is changed in the table behind the list's back, so reading 12 from the list afterwards
    // proves split read the payments again.
    exec(QStringLiteral("UPDATE PAY_RUBLE SET R_NDS = 12 WHERE ID_RPAY = :I"),
         {{"I", orv::fb::Value::fromVariant(id)}});
    EXPECT_TRUE(commands->split(true));
    EXPECT_EQ(splits, 1);
    // The payments were read again.
    ASSERT_GE(qPayRub->findRow(QStringLiteral("ID_RPAY"), id), 0);
    qPayRub->moveTo(qPayRub->findRow(QStringLiteral("ID_RPAY"), id));
    // The value shows as text with a comma decimal separator, so 12 reads back as "12,00".
    EXPECT_EQ(qPayRub->fieldByName(QStringLiteral("R_NDS")).text(), QStringLiteral("12,00"));
}

TEST_F(PaymentTools, PenaltyWithoutItsDialogTellsTheUser) {
    // No opener was set for the rouble penalty tool, so peni tells the user once and asks no
    // confirmation.
    EXPECT_FALSE(commands->peni(true));
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.confirmCount, 0);
}

} // namespace
} // namespace orv::accounting::test
