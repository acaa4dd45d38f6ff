/*
 * Drives the data module's browse cascade and checks what the lists, timers and combos show after
 * each action. In the cascade, the organisation, contract and card lists each refresh the level
 * below through a timer of their own. A table of scenarios replays row moves, hand-fired timers,
 * combo entry and exit, and jumps, each on a fresh module, and compares only what each step
 * expects. Other tests attach real combo boxes through NavigationCombos and send them focus, hide
 * and activation events. Further tests check that a timer's exception reaches the application
 * handler, and that rows committed on a second connection show at the next refresh.
 */
#include "DmFixture.h"

#include "app/AppException.h"
#include "app/dm/NavigationCombos.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>

#include <gtest/gtest.h>

#include <optional>

using namespace orv::dm;
using namespace orv::dmtest;
using Level = BrowseCascade::Level;

namespace {

// Each operation maps to one branch of the switch in the table test. The Move ops change a
// dataset's row, and the Fire ops fire a cascade timer by hand. Enter, Exit and CloseUp call the
// combo hooks, and Jump passes all three arguments to Jump. AllOrganizContracts widens the
// contract query to every organisation.
enum class Op {
    MoveOrg,
    MoveDog,
    MoveCard,
    FireOrg,
    FireDog,
    FireUch,
    Enter,
    Exit,
    CloseUp,
    Jump,
    AllOrganizContracts
};

// Arguments of the operation: a is the row key for the Move ops and a Level stored as an int for
// Enter, Exit and CloseUp. Jump receives a, b and c as they stand, so an argument left out reaches
// it as an invalid QVariant.
struct Action {
    Op op;
    QVariant a = {}, b = {}, c = {};
};

// What the lists show after an action; an empty optional is not checked.
struct Expect {
    // The text of each dataset's current row, read through currentText after the step.
    std::optional<QString> org, dog, card;
    // The whole column of each list in row order; L({}) expects the list to be empty.
    std::optional<QStringList> contracts, cards, gtds;
    std::optional<QString> timers;    // "ODU" for active timers, "-" for a stopped one
    std::optional<int> contractOpens; // reopenings of the contract list since the start
    // Compared with the value Jump returned in this step. In the table it is 3 when organisation,
    // contract and card are all found, 2 when the card is not given, 1 when only the organisation
    // is found and 0 when not even that is found.
    std::optional<int> jumpResult;
    std::optional<QStringList> combos; // organisation, contract, card
    // Unlike the optionals, this is checked after every step, so a step that leaves lookup mode on
    // must say so.
    bool lookupActive = false;
};

struct Step {
    Action action;
    Expect expect;
};

struct Scenario {
    const char* name;
    QList<Step> steps;
};

// Lets a scenario write L({}) for an expected empty list, which is not the same as leaving the
// optional unset and skipping the check.
QStringList L(std::initializer_list<QString> items) {
    return QStringList(items);
}

// Names of three organisations; in the organisation combo, A sits at index 0 and B at index 1.
const QString A = QStringLiteral("Альфа"), B = QStringLiteral("Бета"), C = QStringLiteral("Гамма");

// Every scenario starts on a module just after DMCreate, standing on A, D10 and K10-1 with no
// timer running. Trace of the first scenario: moving to B only starts the organisation timer and
// leaves D10 and D11 listed, and moving back to A keeps that timer. Firing it reopens the
// contracts once (contractOpens 1) and starts the contract timer. Firing that lists A's cards and
// starts the card timer, and firing the card timer lists kG1 and leaves no timer running.
QList<Scenario> scenarios() {
    // In lookup mode (Enter), moves start no timer and refresh nothing below. Exit refreshes the
    // whole chain at once, so B to C to B opens the contracts only once, and CloseUp refreshes the
    // level below while staying in lookup mode. A jump sets every list directly and leaves no
    // timer running, and the user's next move goes through the timer again.
    return {
        {"A to B and back to A inside the interval",
         {{{Op::MoveOrg, B},
           {.contracts = L({"D10", "D11"}), .timers = "O--", .contractOpens = 0, .combos = L({B, "", ""})}},
          {{Op::MoveOrg, A}, {.contracts = L({"D10", "D11"}), .timers = "O--", .contractOpens = 0}},
          {{Op::FireOrg}, {.org = A, .contracts = L({"D10", "D11"}), .timers = "-D-", .contractOpens = 1}},
          {{Op::FireDog}, {.cards = L({"K10-1", "K10-2"}), .timers = "--U", .contractOpens = 1}},
          {{Op::FireUch}, {.gtds = L({kG1}), .timers = "---", .combos = L({A, "D10", "K10-1"})}}}},

        {"holding a key down in the card list refreshes once",
         {{{Op::MoveCard, "K10-2"}, {.gtds = L({kG1}), .timers = "--U"}},
          {{Op::MoveCard, "K10-1"}, {.gtds = L({kG1}), .timers = "--U"}},
          {{Op::MoveCard, "K10-2"}, {.gtds = L({kG1}), .timers = "--U"}},
          {{Op::FireUch}, {.card = "K10-2", .gtds = L({kG3}), .timers = "---"}}}},

        {"an organisation without contracts",
         {{{Op::MoveOrg, C}, {.timers = "O--"}},
          {{Op::FireOrg}, {.contracts = L({}), .timers = "-D-", .combos = L({C, "", ""})}},
          {{Op::FireDog}, {.cards = L({}), .timers = "--U"}},
          {{Op::FireUch},
           {.contracts = L({}), .cards = L({}), .gtds = L({}), .timers = "---", .combos = L({C, "", ""})}}}},

        {"typing in the organisation combo, then leaving it",
         {{{Op::Enter, int(Level::Organiz)}, {.timers = "---", .lookupActive = true}},
          {{Op::MoveOrg, B},
           {.contracts = L({"D10", "D11"}), .timers = "---", .combos = L({B, "", ""}), .lookupActive = true}},
          {{Op::MoveOrg, C}, {.timers = "---", .contractOpens = 0, .lookupActive = true}},
          {{Op::MoveOrg, B}, {.timers = "---", .contractOpens = 0, .lookupActive = true}},
          {{Op::Exit, int(Level::Organiz)},
           {.org = B,
            .contracts = L({"D20"}),
            .cards = L({"K20-1"}),
            .gtds = L({kG2}),
            .timers = "---",
            .contractOpens = 1,
            .combos = L({B, "D20", "K20-1"})}}}},

        {"closing the contract combo's drop-down",
         {{{Op::Enter, int(Level::Dogovor)}, {.lookupActive = true}},
          {{Op::MoveDog, "D11"}, {.cards = L({"K10-1", "K10-2"}), .timers = "---", .lookupActive = true}},
          {{Op::CloseUp, int(Level::Dogovor)},
           {.cards = L({"K11-1"}), .gtds = L({}), .timers = "---", .lookupActive = true}},
          {{Op::MoveDog, "D10"}, {.cards = L({"K11-1"}), .timers = "---", .lookupActive = true}},
          {{Op::Exit, int(Level::Dogovor)},
           {.cards = L({"K10-1", "K10-2"}), .gtds = L({kG1}), .timers = "---"}}}},

        {"a contract of another organisation in the list of all contracts",
         {{{Op::AllOrganizContracts}, {.contracts = L({"D10", "D11", "D20"})}},
          {{Op::MoveDog, "D20"},
           {.org = B,
            .dog = "D20",
            .contracts = L({"D10", "D11", "D20"}),
            .cards = L({"K20-1"}),
            .gtds = L({kG2}),
            .timers = "-D-",
            .combos = L({B, "D20", "K20-1"})}},
          {{Op::FireDog}, {.org = B, .dog = "D20", .cards = L({"K20-1"}), .timers = "--U"}},
          {{Op::FireUch}, {.gtds = L({kG2}), .timers = "---"}}}},

        {"a jump to a card of another organisation and back",
         {{{Op::Jump, 2, 20, "K20-1"},
           {.org = B,
            .dog = "D20",
            .card = "K20-1",
            .contracts = L({"D20"}),
            .cards = L({"K20-1"}),
            .gtds = L({kG2}),
            .timers = "---",
            .contractOpens = 1,
            .jumpResult = 3,
            .combos = L({B, "D20", "K20-1"})}},
          {{Op::Jump, 1, 10, "K10-2"},
           {.org = A,
            .dog = "D10",
            .card = "K10-2",
            .cards = L({"K10-1", "K10-2"}),
            .gtds = L({kG3}),
            .timers = "---",
            .jumpResult = 3}},
          // the user's next move goes through the timer again
          {{Op::MoveOrg, C}, {.org = C, .contracts = L({"D10", "D11"}), .timers = "O--"}}}},

        {"a jump that does not know the card",
         {{{Op::Jump, 2, 20}, {.card = "K20-1", .gtds = L({kG2}), .timers = "---", .jumpResult = 2}},
          {{Op::Jump, 1, 10},
           {.card = "K10-1",
            .cards = L({"K10-1", "K10-2"}),
            .gtds = L({kG1}),
            .timers = "---",
            .jumpResult = 2}}}},

        {"a jump whose contract is not found",
         {{{Op::Jump, 3, 10, "K10-1"},
           {.org = C, .contracts = L({}), .cards = L({}), .gtds = L({}), .timers = "---", .jumpResult = 1}},
          {{Op::MoveOrg, A}, {.contracts = L({}), .timers = "O--"}},
          {{Op::FireOrg}, {.contracts = L({"D10", "D11"}), .timers = "-D-"}}}},

        {"a jump whose organisation is not found",
         {{{Op::Jump, 99, 10},
           {.org = A,
            .contracts = L({"D10", "D11"}),
            .gtds = L({kG1}),
            .timers = "---",
            .contractOpens = 0,
            .jumpResult = 0}},
          {{Op::MoveOrg, B}, {.contracts = L({"D10", "D11"}), .timers = "O--"}},
          {{Op::FireOrg}, {.org = B, .contracts = L({"D20"}), .timers = "-D-", .contractOpens = 1}}}},
    };
}

// Puts the dataset on the row whose field holds key. ASSERT_GE returns only from this helper, so
// the missing key is streamed into the failure and the caller's later checks run against the
// unchanged row.
void move(orv::data::Dataset& ds, const QString& field, const QVariant& key) {
    const int row = ds.findRow(field, key);
    ASSERT_GE(row, 0) << key.toString().toStdString();
    ds.moveTo(row);
}

// Returns an empty string for a closed or empty dataset instead of reading a field. This lets the
// empty lists of an organisation without contracts compare equal to "".
QString currentText(orv::data::Dataset& ds, const QString& field) {
    if (!ds.isActive() || ds.isEmpty()) return QString();
    return ds.fieldByName(field).asString();
}

// Builds one created module per test, with a counter of contract reopenings.
class Cascade : public ::testing::Test {
protected:
    void SetUp() override {
        dm = f.makeModule();
        RecordingProgress progress;
        dm->DMCreate(progress);
        // Connected only after DMCreate, so the opens of the start-up are not counted and
        // contractOpens starts at 0.
        QObject::connect(dm->qDogovor, &orv::data::Dataset::afterOpen, [this] { ++contractOpens; });
    }
    // One character per timer, in the order organisation, contract, card: 'O', 'D' or 'U' when
    // active and '-' when not. For example, only the contract timer running gives -D-.
    QString timers() {
        auto& c = dm->cascade();
        return QString(c.QTimerOrg().isActive() ? 'O' : '-') + (c.QTimerDog().isActive() ? 'D' : '-') +
               (c.QTimerUch().isActive() ? 'U' : '-');
    }

    // Declared before dm, so the module is destroyed before the fixture that holds its database
    // and timers.
    DmFixture f;
    std::unique_ptr<TDM> dm;
    int contractOpens = 0;
};

} // namespace

// Right after creation no timer runs, and the combos already show the first contract and card of
// the first organisation.
TEST_F(Cascade, StartsStandingOnTheFirstRowsWithNoTimerRunning) {
    EXPECT_EQ(timers(), QStringLiteral("---"));
    EXPECT_EQ(dm->cascade().comboText(Level::Dogovor), QStringLiteral("D10"));
    EXPECT_EQ(dm->cascade().comboText(Level::UchCard), QStringLiteral("K10-1"));
}

// Each scenario gets its own fixture and module, so rows, timers and counters never carry over
// from one scenario to the next. SCOPED_TRACE adds the scenario name and step number to any
// failure.
TEST(CascadeScenarios, Table) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        DmFixture f;
        auto dm = f.makeModule();
        RecordingProgress progress;
        dm->DMCreate(progress);
        int contractOpens = 0;
        // Captures by reference the local counter, which lives as long as this scenario's module.
        QObject::connect(dm->qDogovor, &orv::data::Dataset::afterOpen, [&] { ++contractOpens; });
        auto& c = dm->cascade();
        int stepNo = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE(QStringLiteral("step %1").arg(++stepNo).toStdString());
            const Action& a = step.action;
            // Stays -1 unless the step is a jump; it is only compared when the step sets
            // jumpResult.
            int jumpResult = -1;
            switch (a.op) {
            case Op::MoveOrg:
                move(*dm->qOrganiz, QStringLiteral("NAME_ORGANIZ"), a.a);
                break;
            case Op::MoveDog:
                move(*dm->qDogovor, QStringLiteral("NUM_DOG"), a.a);
                break;
            case Op::MoveCard:
                move(*dm->qUchCard, QStringLiteral("ID_UCHCARD"), a.a);
                break;
            case Op::FireOrg:
                // Fires the cascade timer through the fixture by hand, so its timeout runs before
                // the checks below, whatever the interval.
                f.timer(c.QTimerOrg()).fire();
                break;
            case Op::FireDog:
                f.timer(c.QTimerDog()).fire();
                break;
            case Op::FireUch:
                f.timer(c.QTimerUch()).fire();
                break;
            case Op::Enter:
                // Level is rebuilt from the int the scenario stored in the QVariant.
                c.comboEnter(Level(a.a.toInt()));
                break;
            case Op::Exit:
                c.comboExit(Level(a.a.toInt()));
                break;
            case Op::CloseUp:
                c.comboCloseUp(Level(a.a.toInt()));
                break;
            case Op::Jump:
                // The table passes an organisation number, a contract number and, optionally, a
                // card key.
                jumpResult = c.Jump(a.a, a.b, a.c);
                break;
            case Op::AllOrganizContracts:
                // Makes (0 = 0) an allowed text for the macro, sets it, and reopens the contracts,
                // so the list holds the contracts of every organisation.
                dm->qDogovor->allowMacroTexts(QStringLiteral("WHERECONDITION"), {QStringLiteral("(0 = 0)")});
                dm->qDogovor->setMacro(QStringLiteral("WHERECONDITION"), QStringLiteral("(0 = 0)"));
                TDM::ReopenQuery(*dm->qDogovor);
                break;
            }
            const Expect& e = step.expect;
            if (e.org) {
                EXPECT_EQ(currentText(*dm->qOrganiz, QStringLiteral("NAME_ORGANIZ")), *e.org);
            }
            if (e.dog) {
                EXPECT_EQ(currentText(*dm->qDogovor, QStringLiteral("NUM_DOG")), *e.dog);
            }
            if (e.card) {
                EXPECT_EQ(currentText(*dm->qUchCard, QStringLiteral("ID_UCHCARD")), *e.card);
            }
            if (e.contracts) {
                EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("NUM_DOG")), *e.contracts);
            }
            if (e.cards) {
                EXPECT_EQ(columnTexts(*dm->qUchCard, QStringLiteral("ID_UCHCARD")), *e.cards);
            }
            if (e.gtds) {
                EXPECT_EQ(columnTexts(*dm->qGetGTD, QStringLiteral("ID_GTD")), *e.gtds);
            }
            if (e.timers) {
                // Same encoding as the fixture's timers(), written out here because this test has
                // no fixture.
                const QString t = QString(c.QTimerOrg().isActive() ? 'O' : '-') +
                                  (c.QTimerDog().isActive() ? 'D' : '-') +
                                  (c.QTimerUch().isActive() ? 'U' : '-');
                EXPECT_EQ(t, *e.timers);
            }
            if (e.contractOpens) {
                EXPECT_EQ(contractOpens, *e.contractOpens);
            }
            if (e.jumpResult) {
                EXPECT_EQ(jumpResult, *e.jumpResult);
            }
            if (e.combos) {
                EXPECT_EQ(QStringList({c.comboText(Level::Organiz), c.comboText(Level::Dogovor),
                                       c.comboText(Level::UchCard)}),
                          *e.combos);
            }
            // Checked on every step; a step that sets nothing expects lookup mode off.
            EXPECT_EQ(c.LookupActive, e.lookupActive);
            // No flag of a jump outlives it.
            EXPECT_FALSE(c.SyncOrganiz);
            // Each of the three Sync flags must be back to false after the step, a jump included.
            EXPECT_FALSE(c.SyncDogovor);
            EXPECT_FALSE(c.SyncUchCard);
        }
    }
}

// The combo shows the current organisation's text at once and limits its drop-down to eight rows.
// Focus-in lists the four organisations and enters lookup mode. Activating an entry moves qOrganiz
// but starts no timer and leaves the contracts as they were. Focus-out leaves lookup mode and
// refreshes the whole chain at once, giving B's contract D20 and kG2.
TEST_F(Cascade, TheOrganisationComboDrivesItsList) {
    QComboBox combo;
    NavigationCombos combos(dm->cascade());
    combos.attach(Level::Organiz, &combo, dm->qOrganiz, QStringLiteral("NAME_ORGANIZ"));
    // The entries are listed once the combo gets the focus; its text shows at once.
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.maxVisibleItems(), 8);
    EXPECT_EQ(combo.currentText(), A);

    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&combo, &in);
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.currentText(), A);
    EXPECT_TRUE(dm->cascade().LookupActive);
    emit combo.activated(1); // "Бета"
    EXPECT_EQ(currentText(*dm->qOrganiz, QStringLiteral("NAME_ORGANIZ")), B);
    EXPECT_EQ(combo.currentText(), B);
    EXPECT_EQ(timers(), QStringLiteral("---"));
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("NUM_DOG")), L({"D10", "D11"}));

    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&combo, &out);
    EXPECT_FALSE(dm->cascade().LookupActive);
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("NUM_DOG")), L({"D20"}));
    EXPECT_EQ(columnTexts(*dm->qGetGTD, QStringLiteral("ID_GTD")), L({kG2}));

    // Closing the drop-down refreshes at once too.
    QCoreApplication::sendEvent(&combo, &in);
    emit combo.activated(0); // "Альфа"
    // A hide event on the drop-down's view stands for closing it. The contracts go back to A's at
    // once, while lookup mode stays on because the combo still has the focus.
    QHideEvent hide;
    QCoreApplication::sendEvent(combo.view(), &hide);
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("NUM_DOG")), L({"D10", "D11"}));
    EXPECT_TRUE(dm->cascade().LookupActive);
}

// A list that changes while its combo cannot be reached is listed anew once it can: when the
// combo gets the focus, or when its drop-down is about to show.
TEST_F(Cascade, AComboListsItsRowsAsTheyAreWhenItIsReached) {
    QComboBox organiz, dogovor;
    NavigationCombos combos(dm->cascade());
    combos.attach(Level::Organiz, &organiz, dm->qOrganiz, QStringLiteral("NAME_ORGANIZ"));
    combos.attach(Level::Dogovor, &dogovor, dm->qDogovor, QStringLiteral("NUM_DOG"));
    // Collects the entries the combo holds now, as opposed to the dataset's rows.
    const auto items = [](const QComboBox& c) {
        QStringList out;
        for (int i = 0; i < c.count(); ++i)
            out << c.itemText(i);
        return out;
    };
    QFocusEvent in(QEvent::FocusIn);
    QFocusEvent out(QEvent::FocusOut);
    // The contract combo lists its rows on focus-in, then loses the focus again.
    QCoreApplication::sendEvent(&dogovor, &in);
    EXPECT_EQ(items(dogovor), L({"D10", "D11"}));
    QCoreApplication::sendEvent(&dogovor, &out);

    // Another organisation chosen in its combo: its contracts come while the contract combo has
    // no focus.
    QCoreApplication::sendEvent(&organiz, &in);
    emit organiz.activated(1); // "Бета"
    QCoreApplication::sendEvent(&organiz, &out);
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("NUM_DOG")), L({"D20"}));
    // The entries listed before are dropped when the dataset changes while the combo is out of
    // reach, so nothing stale can be activated.
    EXPECT_EQ(dogovor.count(), 0) << "the contracts of the organisation before were left in the list";
    // Called before the drop-down shows; it lists the rows the dataset holds at that moment.
    NavigationCombos::beforePopup(&dogovor);
    EXPECT_EQ(items(dogovor), L({"D20"}));
    // Index 0 of the freshly listed entries maps to D20, so activation leaves qDogovor on that
    // row.
    emit dogovor.activated(0);
    EXPECT_EQ(currentText(*dm->qDogovor, QStringLiteral("NUM_DOG")), QStringLiteral("D20"));
}

namespace {
// Sends its parent a focus-out from its destructor, as a window's children are destroyed from
// their parent's: by then the parent is no longer a combo, only a widget.
class FocusOutOnDeath : public QWidget {
public:
    using QWidget::QWidget;
    ~FocusOutOnDeath() override {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(parentWidget(), &out);
    }
};
} // namespace

// The combo is created on the heap so that its child dies inside the combo's destructor and sends
// a focus-out then. Lookup mode must stay on, because no user left the combo.
TEST_F(Cascade, AComboInItsDestructorTellsTheCascadeNothing) {
    NavigationCombos combos(dm->cascade());
    auto* dying = new QComboBox;
    combos.attach(Level::Organiz, dying, dm->qOrganiz, QStringLiteral("NAME_ORGANIZ"));
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(dying, &in);
    ASSERT_TRUE(dm->cascade().LookupActive);
    // Owned by dying through its parent, so deleting dying deletes it too.
    new FocusOutOnDeath(dying);
    delete dying;
    EXPECT_TRUE(dm->cascade().LookupActive) << "a dying combo's focus-out was taken as the user leaving it";

    // The slot of the destroyed combo takes a new one as before.
    QComboBox combo;
    combos.attach(Level::Organiz, &combo, dm->qOrganiz, QStringLiteral("NAME_ORGANIZ"));
    QCoreApplication::sendEvent(&combo, &in);
    // The new combo is listed on focus-in and leaves lookup mode on focus-out.
    EXPECT_EQ(combo.count(), 4);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&combo, &out);
    EXPECT_FALSE(dm->cascade().LookupActive);
}

// A recording handler replaces the application handler, and the previous one is kept to put back.
// With a zero interval, processEvents delivers the timeout, and the loop stops after the first run
// or after 100 rounds.
TEST(QtCascadeTimerTest, AnErrorOfItsEventReachesTheApplicationHandler) {
    QStringList handled;
    auto previous = orv::app::setApplicationExceptionHandler(
        [&](const orv::app::ErrorSender& sender, std::exception_ptr error) {
            handled << sender.key() + QLatin1Char(':') + orv::app::rawMessage(error);
        });
    QtCascadeTimer timer(QStringLiteral("QTimerDog"));
    timer.setInterval(0);
    int runs = 0;
    timer.onTimeout = [&] {
        ++runs;
        throw std::runtime_error("refresh failed");
    };
    timer.start();
    EXPECT_TRUE(timer.isActive());
    for (int i = 0; i < 100 && runs == 0; ++i)
        QCoreApplication::processEvents();
    // Restored before the checks, so the rest of the process sees the handler it had before.
    orv::app::setApplicationExceptionHandler(previous);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(timer.isActive()); // one shot
    // The sender key is the timer's name under TDM/, joined to the raw message with a colon.
    EXPECT_EQ(handled, QStringList({QStringLiteral("TDM/QTimerDog:refresh failed")}));
}

// Two windows of one user, or a workstation and the administrator's tool, each with a connection
// of its own: what one commits, the other's lists show at their next refresh (and not before).
TEST_F(Cascade, AnotherConnectionsCommittedRowsShowAtTheNextRefresh) {
    auto& c = dm->cascade();
    // Moving to B and firing the organisation timer, then back to A and firing all three timers,
    // reads A's contracts, cards and GTDs anew through the cascade.
    const auto refreshAlpha = [&] {
        move(*dm->qOrganiz, QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Бета"));
        f.timer(c.QTimerOrg()).fire();
        move(*dm->qOrganiz, QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Альфа"));
        f.timer(c.QTimerOrg()).fire();
        f.timer(c.QTimerDog()).fire();
        f.timer(c.QTimerUch()).fire();
    };
    // A second attachment to the same database, writing through its own transaction.
    orv::fb::Attachment other = f.database.attach();
    orv::fb::TransactionGuard tx(other);
    other.exec(tx, QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) "
                                  "VALUES ('K10-3', 10, '2024-01-14')"));
    // The insert is not committed yet, so A's refresh still shows two cards and a count of 2 for
    // D10.
    refreshAlpha();
    EXPECT_EQ(columnTexts(*dm->qUchCard, QStringLiteral("ID_UCHCARD")), QStringList({"K10-1", "K10-2"}));
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("UCHCNT")), QStringList({"2", "1"}));
    tx.commit();
    // After the commit, K10-3 appears and D10's count goes from 2 to 3, while D11 keeps 1.
    refreshAlpha();
    EXPECT_EQ(columnTexts(*dm->qUchCard, QStringLiteral("ID_UCHCARD")),
              QStringList({"K10-1", "K10-2", "K10-3"}));
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("UCHCNT")), QStringList({"3", "1"}));

    // A contract renamed elsewhere shows as renamed.
    other.exec(QStringLiteral("UPDATE DOGOVOR SET NUM_DOG = 'D10-A' WHERE ID_DOG = 10"));
    refreshAlpha();
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("NUM_DOG")), QStringList({"D10-A", "D11"}));
}
