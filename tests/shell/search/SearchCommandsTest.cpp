// The main window's finds on the data module: jumps through the browse cascade and the lists
// shown in the results window.

#include "SearchFixture.h"

#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "shell/search/SearchHandlers.h"

using namespace orv::search;
using namespace orv::search::test;
using orv::dmtest::kG1;
using orv::dmtest::kG2;
using orv::dmtest::kG3;

namespace {

using Command = void (SearchCommands::*)();

// Drives the SearchCommands finds against a seeded database module through the SearchDb fixture,
// with scripted dialogs that supply typed answers and period dates and record warnings, captions
// and shown windows. Jump finds are judged by where the organisation, contract, card and
// declaration lists stand afterwards, written as Position values and compared by expectPosition.
// List finds are judged inside the dialogs' onShow hook, which sees the TfSearch window while it
// is still open. The table-driven loops reset the scripted state and the cascade before each call
// through a member-function pointer, so one case cannot carry into the next, and they expect the
// fixture's errors list to stay empty.
struct Position {
    QString org, dog, card, gtd; // empty: not checked
};

// One jump find: typed is queued as the input box's only answer, and warning is compared against
// the whole warnings list, so a case expects either nothing or exactly that one message.
struct JumpCase {
    const char* name;
    Command command;
    QString typed;
    QString warning;   // empty: the jump succeeds
    Position position; // where the lists stand afterwards
};

// Adds to SearchDb a fixed starting point for jumps and a comparison of the four list positions.
class SearchJumps : public SearchDb {
protected:
    // The lists stand on Гамма (no contracts) before every jump, so that a jump that moves
    // nothing shows.
    void standOnGamma() { dm->cascade().Jump(3, QVariant()); }
    // Compares only the fields a case fills in; name labels each failure so a failing table row
    // can be told apart.
    void expectPosition(const Position& p, const char* name) {
        if (!p.org.isEmpty()) {
            EXPECT_EQ(current(dm->qOrganiz, "ID_ORGANIZ"), p.org) << name;
        }
        if (!p.dog.isEmpty()) {
            EXPECT_EQ(current(dm->qDogovor, "ID_DOG"), p.dog) << name;
        }
        if (!p.card.isEmpty()) {
            EXPECT_EQ(current(dm->qUchCard, "ID_UCHCARD"), p.card) << name;
        }
        if (!p.gtd.isEmpty()) {
            EXPECT_EQ(current(dm->qGetGTD, "ID_GTD"), p.gtd) << name;
        }
    }
};

TEST_F(SearchJumps, MoveTheListsToTheRecordOrWarn) {
    // A jump that fails must leave the organisation list on 3, where standOnGamma put it; the
    // lower lists stay unchecked because Гамма has no contracts to stand on.
    const Position onGamma{"3", "", "", ""};
    // The quoted INNs must end like any unknown INN: the not-found warning, no error and no move.
    // An archived card counts as not found, and the card-by-declaration find needs the full number
    // while mnGTDFindGTDClick also matches a part such as "020124".
    const JumpCase cases[] = {
        {"INN", &SearchCommands::mnOrganizFindClick, "6901000002", "", {"2", "20", "K20-1", kG2}},
        {"unknown INN", &SearchCommands::mnOrganizFindClick, "000", "ИНН не найден!", onGamma},
        {"INN with a double quote", &SearchCommands::mnOrganizFindClick, "77\"01", "ИНН не найден!", onGamma},
        {"INN with a single quote", &SearchCommands::mnOrganizFindClick, "' OR 1=1 --", "ИНН не найден!",
         onGamma},
        {"contract", &SearchCommands::mnDogovorFindNumClick, "D11", "", {"1", "11", "", ""}},
        {"unknown contract", &SearchCommands::mnDogovorFindNumClick, "D99", "Договор не найден!", onGamma},
        {"card", &SearchCommands::mnUchCardFindNumUCClick, "K10-2", "", {"1", "10", "K10-2", kG3}},
        {"archived card", &SearchCommands::mnUchCardFindNumUCClick, "K11-1",
         "Учетная карточка не найдена или убрана в архив", onGamma},
        {"unknown card", &SearchCommands::mnUchCardFindNumUCClick, "K99",
         "Учетная карточка не найдена или убрана в архив", onGamma},
        {"card of a declaration",
         &SearchCommands::mnUchCardFindNumGTDClick,
         kG2,
         "",
         {"2", "20", "K20-1", ""}},
        {"card of a declaration on an archived card", &SearchCommands::mnUchCardFindNumGTDClick, kG4,
         "Учетная карточка не найдена или убрана в архив", onGamma},
        {"card of a partial declaration number", &SearchCommands::mnUchCardFindNumGTDClick, "0000002",
         "Учетная карточка не найдена или убрана в архив", onGamma},
        {"declaration by part of its number",
         &SearchCommands::mnGTDFindGTDClick,
         "020124",
         "",
         {"1", "10", "K10-2", kG3}},
        {"declaration on an archived card", &SearchCommands::mnGTDFindGTDClick, "030124",
         "ГТД не найдена или учетная карточка убрана в архив", onGamma},
        {"unknown declaration", &SearchCommands::mnGTDFindGTDClick, "999999",
         "ГТД не найдена или учетная карточка убрана в архив", onGamma},
    };
    for (const JumpCase& c : cases) {
        // Every case starts from the same place, so a failed jump is seen as the organisation
        // staying on 3.
        standOnGamma();
        // Cleared here so the comparison below covers only this case's warnings.
        dialogs.warnings.clear();
        // Exactly one answer per case; each jump find reads one input box.
        dialogs.answers = {c.typed};
        (commands.get()->*c.command)();
        // errors is never cleared inside the loop, so an error from one case is repeated in the
        // message of every later case.
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join('|').toStdString();
        // An empty expected warning means an empty list, not a list holding one empty string.
        EXPECT_EQ(dialogs.warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning}) << c.name;
        expectPosition(c.position, c.name);
        // No cascade flag stays raised.
        EXPECT_FALSE(dm->cascade().SyncOrganiz || dm->cascade().SyncDogovor || dm->cascade().SyncUchCard)
            << c.name;
    }
}

// The statement joins the same tables with LIKE '%%', which every ID_GTD matches, so its first row
// stands for what an empty number meets first. The expectation then branches on that row's
// ARCHIVED: non-zero means the warning, zero means the declaration list lands on that row.
TEST_F(SearchJumps, AnEmptyDeclarationNumberTakesTheFirstRowTheServerReturns) {
    // Every declaration matches; whatever comes first decides, also against other matches.
    const orv::fb::ResultSet rs = f->database.attachment().query(
        QStringLiteral("SELECT G.ID_GTD, U.ARCHIVED FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G WHERE "
                       "G.ID_UCHCARD=U.ID_UCHCARD "
                       "AND D.ID_ORGANIZ=O.ID_ORGANIZ AND D.ID_DOG=U.ID_DOG AND G.ID_GTD LIKE '%%'"));
    // Pins the row count to the four declarations the fixture holds, so a changed seed fails here
    // instead of passing on an empty result.
    ASSERT_EQ(rs.rowCount(), 4);
    standOnGamma();
    // One empty answer, not an empty queue: the box is accepted with an empty text rather than
    // cancelled.
    dialogs.answers = {QString()};
    commands->mnGTDFindGTDClick();
    if (rs.value(0, 1).toVariant().toInt() != 0) {
        EXPECT_EQ(dialogs.warnings, QStringList{"ГТД не найдена или учетная карточка убрана в архив"});
    } else {
        EXPECT_TRUE(dialogs.warnings.isEmpty());
        EXPECT_EQ(current(dm->qGetGTD, "ID_GTD"), rs.value(0, 0).toString());
    }
}

// The second jump lands on the same contract, so it only shows the new card if the card list is
// read again rather than kept from the first jump.
TEST_F(SearchJumps, TheContractJumpRereadsTheCardsOfTheCurrentContract) {
    dialogs.answers = {QStringLiteral("D10")};
    commands->mnDogovorFindNumClick();
    // Baseline before the insert; ASSERT stops the test if the first jump already failed.
    ASSERT_EQ(column(*dm->qUchCard, "ID_UCHCARD"), (QStringList{"K10-1", "K10-2"}));
    // A card added meanwhile (by another workstation) shows after the same jump.
    f->database.attachment().exec(QStringLiteral(
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K10-3', 10, '2024-01-20')"));
    dialogs.answers = {QStringLiteral("D10")};
    commands->mnDogovorFindNumClick();
    EXPECT_EQ(column(*dm->qUchCard, "ID_UCHCARD"), (QStringList{"K10-1", "K10-2", "K10-3"}));
    EXPECT_EQ(current(dm->qDogovor, "ID_DOG"), "10");
}

// The organisation is still found, so the lists move to organisation 1 even though the wanted
// contract is missing.
TEST_F(SearchJumps, AContractOutsideTheListsFilterLeavesTheListsWhereTheCascadePutsThem) {
    // A closed contract is not in the contract list (state 02 only): the organisation is found,
    // the contract is not, no message.
    f->database.attachment().exec(QStringLiteral("UPDATE DOGOVOR SET STATE = '03' WHERE ID_DOG = 11"));
    dialogs.answers = {QStringLiteral("D11")};
    commands->mnDogovorFindNumClick();
    EXPECT_TRUE(dialogs.warnings.isEmpty());
    EXPECT_EQ(current(dm->qOrganiz, "ID_ORGANIZ"), "1");
    // The contract list stands on 10 and its cards, where the cascade put it, not on 11.
    EXPECT_EQ(current(dm->qDogovor, "ID_DOG"), "10");
    EXPECT_EQ(column(*dm->qUchCard, "ID_UCHCARD"), (QStringList{"K10-1", "K10-2"}));
}

TEST_F(SearchJumps, EachFindRemembersItsOwnTextAndCancelChangesNothing) {
    // Queued in call order below, one answer per find; the surname is typed in lower case.
    dialogs.answers = {QStringLiteral("6901000002"), QStringLiteral("D11"), QStringLiteral("K10-2"), kG2,
                       QStringLiteral("020124"),     QStringLiteral("иван")};
    commands->mnOrganizFindClick();
    commands->mnDogovorFindNumClick();
    commands->mnUchCardFindNumUCClick();
    commands->mnUchCardFindNumGTDClick();
    commands->mnGTDFindGTDClick();
    commands->mnUchCardFindSurnameClick();
    // Six boxes were shown and each offered an empty default, since no find had remembered text
    // yet.
    EXPECT_EQ(dialogs.defaults, QStringList(6, QString()));
    // Both declaration finds share the caption "Запрос по номеру ГТД" but remember their texts
    // apart, as the second pass shows.
    EXPECT_EQ(dialogs.captions, (QStringList{"Запрос по ИНН", "Запрос по номеру договора",
                                             "Запрос по номеру учетной карточки", "Запрос по номеру ГТД",
                                             "Запрос по номеру ГТД", "Запрос по фамилии ответственного"}));

    // All cancelled now: each box offered its own last text (the surname in upper case) and
    // the lists did not move.
    dialogs.defaults.clear();
    // Snapshots taken before the cancelled pass so that any move or newly opened window shows.
    const QString before = current(dm->qUchCard, "ID_UCHCARD");
    const int shown = dialogs.shown;
    // The answer queue is empty by now, so each of the six boxes is cancelled.
    for (Command c : {&SearchCommands::mnOrganizFindClick, &SearchCommands::mnDogovorFindNumClick,
                      &SearchCommands::mnUchCardFindNumUCClick, &SearchCommands::mnUchCardFindNumGTDClick,
                      &SearchCommands::mnGTDFindGTDClick, &SearchCommands::mnUchCardFindSurnameClick})
        (commands.get()->*c)();
    // The surname box offers "ИВАН" although "иван" was typed, so that find keeps its text
    // upper-cased.
    EXPECT_EQ(dialogs.defaults, (QStringList{"6901000002", "D11", "K10-2", kG2, "020124", "ИВАН"}));
    EXPECT_EQ(current(dm->qUchCard, "ID_UCHCARD"), before);
    EXPECT_EQ(dialogs.shown, shown);
    EXPECT_TRUE(dialogs.warnings.isEmpty());
}

// BindSearchCommands hands each handler name with its callable to the given sink; here the sink
// fills a hash that is then called by name.
TEST_F(SearchJumps, BoundCommandsRunByHandlerName) {
    QHash<QString, std::function<void()>> bound;
    BindSearchCommands(
        *commands, [&](const QString& name, std::function<void()> c) { bound.insert(name, std::move(c)); });
    // One binding per name in searchHandlers(); a duplicate name would overwrite a hash entry and
    // the sizes would differ.
    EXPECT_EQ(bound.size(), searchHandlers().size());
    dialogs.answers = {QStringLiteral("7701000001")};
    bound.value(QStringLiteral("mnOrganizFindClick"))();
    EXPECT_EQ(current(dm->qOrganiz, "ID_ORGANIZ"), "1");
    // The candidates find reads no answer and opens its list window, which raises the shown count
    // from 0 to 1.
    bound.value(QStringLiteral("mnVirtBillFindCandidatClick"))();
    EXPECT_EQ(dialogs.shown, 1);
}

// ---------------------------------------------------------------- lists

struct ListCase {
    const char* name;
    Command command;
    // Queued in order; the list finds here read one input box at most.
    QStringList answers;      // the input box (one at most)
    QString begDate, endDate; // the period chooser
    QString keyField;
    QStringList keys;   // the rows, by key, in order
    QStringList titles; // the grid's column titles
    // The kind of jump the window's double click must make.
    TfSearch::Jump jump;
    bool anyOrder = false; // the statement gives no order
};

// Every case runs one list find and checks its window from within onShow, while the window and its
// dataset are still live.
TEST_F(SearchJumps, ListsShowTheirRowsAndColumns) {
    const ListCase cases[] = {
        {"responsible",
         &SearchCommands::mnUchCardFindSurnameClick,
         {"иван"},
         "",
         "",
         "ID_UCHCARD",
         {"K10-1", "K10-2"},
         {"№ УК", "Ответственный", "Название организации"},
         TfSearch::Jump::UchCard,
         true},
        {"cards without declarations",
         &SearchCommands::mnUchCardFindWithoutGTDClick,
         {},
         "",
         "",
         "ID_UCHCARD",
         {"K11-1", "K20-2"},
         {"№ УК", "Организация", "Дата выпуска", "Дата УК"},
         TfSearch::Jump::UchCard,
         true},
        {"not invoiced",
         &SearchCommands::mnGTDFindGTDBFClick,
         {},
         "",
         "",
         "ID_GTD",
         {kG1, kG4, kG2},
         {"№ ГТД", "Дата", "Тип ГТД", "Организация", "Брокер (руб.)"},
         TfSearch::Jump::GTD},
        {"released",
         &SearchCommands::mnGTDFindGTDOutClick,
         {},
         "01.01.2024",
         "31.01.2024",
         "ID_GTD",
         {kG1},
         {"№ ГТД", "Дата выпуска", "Ответственный", "№ УК", "Организация"},
         TfSearch::Jump::GTD},
        // A bound left empty is no bound: nothing chosen lists every released declaration.
        {"released, no period chosen",
         &SearchCommands::mnGTDFindGTDOutClick,
         {},
         "",
         "",
         "ID_GTD",
         {kG1, kG2},
         {"№ ГТД", "Дата выпуска", "Ответственный", "№ УК", "Организация"},
         TfSearch::Jump::GTD},
        {"released, from a day on",
         &SearchCommands::mnGTDFindGTDOutClick,
         {},
         "01.02.2024",
         "",
         "ID_GTD",
         {kG2},
         {"№ ГТД", "Дата выпуска", "Ответственный", "№ УК", "Организация"},
         TfSearch::Jump::GTD},
        {"completeness",
         &SearchCommands::mnGTDFindWithoutTovClick,
         {},
         "01.01.2024",
         "02.01.2024",
         "ID_GTD",
         {kG2, kG3, kG3, kG3},
         {"№ ГТД", "Дата", "Тип ГТД", "Описание ошибки"},
         TfSearch::Jump::GTD},
        {"candidates",
         &SearchCommands::mnVirtBillFindCandidatClick,
         {},
         "",
         "",
         "COLUMN4",
         {"D10", "D11", "D20"},
         {"Организация", "№ договора"},
         TfSearch::Jump::Dogovor},
        {"all declarations",
         &SearchCommands::mnGTDFindAllClick,
         {},
         "01.01.2024",
         "02.01.2024",
         "ID_GTD",
         {kG1, kG3, kG2},
         {"№ ГТД", "Дата", "Тип ГТД", "Наименование организации", "Декларант"},
         TfSearch::Jump::GTD},
        {"all declarations, no period chosen",
         &SearchCommands::mnGTDFindAllClick,
         {},
         "",
         "",
         "ID_GTD",
         {kG1, kG3, kG4, kG2},
         {"№ ГТД", "Дата", "Тип ГТД", "Наименование организации", "Декларант"},
         TfSearch::Jump::GTD},
    };
    for (const ListCase& c : cases) {
        // Answers are refilled from the case, so a list find that reads no box gets an empty
        // queue.
        dialogs.answers.clear();
        for (const QString& a : c.answers)
            dialogs.answers << a;
        // The period chooser returns these strings; an empty string leaves that bound open, as the
        // "no period chosen" cases show.
        dialogs.begDate = c.begDate;
        dialogs.endDate = c.endDate;
        // seen proves the window opened; without it a find that opened nothing would skip every
        // check in the hook.
        bool seen = false;
        dialogs.onShow = [&](TfSearch& w) {
            seen = true;
            // These finds show the module's shared QQ dataset rather than one of their own.
            EXPECT_EQ(w.dataset(), dm->QQ) << c.name;
            QStringList keys = column(*w.dataset(), c.keyField);
            // Sorted only when the statement gives no order; otherwise the exact order is part of
            // the expectation.
            if (c.anyOrder) keys.sort();
            // Compared as a whole list, so a repeated key such as kG3 in the completeness case
            // counts once per row.
            EXPECT_EQ(keys, c.keys) << c.name;
            EXPECT_EQ(titles(w), c.titles) << c.name;
            EXPECT_EQ(w.doubleClick(), c.jump) << c.name;
        };
        (commands.get()->*c.command)();
        EXPECT_TRUE(seen) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join('|').toStdString();
    }
    // "Показать все ГТД" closes QQ afterwards; the other lists leave their statement open.
    EXPECT_FALSE(dm->QQ->isActive());
}

// The amount seeded as 1000.50 must show with a comma and two decimals, and a declaration without
// that payment shows "0,00".
TEST_F(SearchJumps, TheBrokersSumShowsWithTwoDecimals) {
    dialogs.onShow = [&](TfSearch& w) {
        // moveTo asserts that the row exists before its field is read.
        moveTo(w, "ID_GTD", kG2);
        EXPECT_EQ(w.dataset()->fieldByName("SUM_GTD_BR").displayText(), "1000,50");
        moveTo(w, "ID_GTD", kG1);
        EXPECT_EQ(w.dataset()->fieldByName("SUM_GTD_BR").displayText(), "0,00");
    };
    commands->mnGTDFindGTDBFClick();
}

// The period comes from the chooser whatever way it was closed, so only the February dates decide
// the rows.
TEST_F(SearchJumps, ACancelledPeriodChooserStillRunsWithTheDatesItShows) {
    // The scripted chooser, like the real one, gives its dates however it was closed.
    dialogs.begDate = "01.02.2024";
    dialogs.endDate = "29.02.2024";
    QStringList rows;
    dialogs.onShow = [&](TfSearch& w) { rows = column(*w.dataset(), "ID_GTD"); };
    commands->mnGTDFindGTDOutClick();
    // The chooser is asked once per find.
    EXPECT_EQ(dialogs.periodCalls, 1);
    EXPECT_EQ(rows, QStringList{kG2});
}

TEST_F(SearchJumps, DeclarationsOfTheCurrentClient) {
    QStringList rows;
    dialogs.onShow = [&](TfSearch& w) { rows = column(*w.dataset(), "ID_GTD"); };
    // Stands the organisation list on 1, whose declarations the find lists; the rows are sorted
    // because the order is not checked.
    dm->cascade().Jump(1, QVariant());
    commands->mnGTDFindCurClientClick();
    rows.sort();
    EXPECT_EQ(rows, (QStringList{kG1, kG3, kG4}));

    // No current organisation: an empty list, no error.
    dm->qOrganiz->close();
    commands->mnGTDFindCurClientClick();
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// Each case opens a list, double-clicks one row and expects the lists to follow that row, not the
// row QQ happened to stand on.
TEST_F(SearchJumps, DoubleClickJumpsFollowTheRow) {
    struct Case {
        const char* name;
        Command command;
        QString field, value;
        Position position;
    };
    const Case cases[] = {
        {"candidate contract",
         &SearchCommands::mnVirtBillFindCandidatClick,
         "COLUMN4",
         "D20",
         {"2", "20", "K20-1", ""}},
        {"card of the responsible",
         &SearchCommands::mnUchCardFindSurnameClick,
         "ID_UCHCARD",
         "K10-2",
         {"1", "10", "K10-2", kG3}},
        {"not invoiced declaration",
         &SearchCommands::mnGTDFindGTDBFClick,
         "ID_GTD",
         kG2,
         {"2", "20", "K20-1", kG2}},
    };
    for (const Case& c : cases) {
        // Starts from Гамма so a jump that does nothing leaves the organisation list on 3.
        dm->cascade().Jump(3, QVariant());
        // Only the surname find reads this answer; the other two finds ask for nothing.
        dialogs.answers = {QStringLiteral("ИВАН")};
        int result = -1;
        // The result is read inside the hook because the window no longer exists once the command
        // returns.
        dialogs.onShow = [&](TfSearch& w) {
            moveTo(w, c.field, c.value);
            w.RxDBGrid1DblClick();
            result = w.result();
        };
        (commands.get()->*c.command)();
        EXPECT_EQ(result, QDialog::Accepted) << c.name;
        expectPosition(c.position, c.name);
    }
}

// The code chooser is a settable callback: without one the find warns, and a null result counts as
// cancelled.
TEST_F(SearchJumps, CardsByCodesShowTheChoosersCardsAndFollowTheClickedOne) {
    // Without the code chooser the find says so and opens nothing.
    commands->mnUchCardFindCodesClick();
    // Nothing was set with setCodeChooser yet, so the find stops at this warning.
    EXPECT_EQ(dialogs.warnings, QStringList{"Окно «Выбор кодов» пока недоступно."});
    EXPECT_EQ(dialogs.shown, 0);

    // The chooser cancelled: no window.
    orv::data::MemoryDataset found;
    // Holds what a code chooser returns: a row number and a card key, with two cards from
    // different organisations.
    found.addField(QStringLiteral("NN"), orv::data::FieldType::Integer);
    found.addField(QStringLiteral("ID_UCHCARD"), orv::data::FieldType::Text, 23);
    found.open();
    for (const auto& [n, card] : {std::pair{1, "K20-1"}, std::pair{2, "K10-2"}}) {
        found.append();
        found.fieldByName("NN").setValue(n);
        found.fieldByName("ID_UCHCARD").setValue(QString::fromLatin1(card));
        found.post();
    }
    bool accept = false;
    // The same callback serves both steps; accept decides between cancelling and returning the
    // list.
    commands->setCodeChooser([&](QWidget*) { return accept ? &found : nullptr; });
    commands->mnUchCardFindCodesClick();
    // A null dataset from the chooser opens no window.
    EXPECT_EQ(dialogs.shown, 0);

    // The query QQ stands elsewhere: the jump follows the card clicked in the found list.
    dm->OpenSQL(QStringLiteral("SELECT ID_UCHCARD FROM UCHCARD WHERE ID_UCHCARD = 'K11-1'"));
    accept = true;
    dialogs.onShow = [&](TfSearch& w) {
        // The window shows the chooser's dataset itself, not QQ.
        EXPECT_EQ(w.dataset(), &found);
        EXPECT_EQ(w.doubleClick(), TfSearch::Jump::UchCard);
        moveTo(w, "ID_UCHCARD", "K10-2");
        w.RxDBGrid1DblClick();
    };
    commands->mnUchCardFindCodesClick();
    EXPECT_EQ(dialogs.shown, 1);
    // The lists follow K10-2 up through its contract 10 and organisation 1.
    EXPECT_EQ(current(dm->qOrganiz, "ID_ORGANIZ"), "1");
    EXPECT_EQ(current(dm->qDogovor, "ID_DOG"), "10");
    EXPECT_EQ(current(dm->qUchCard, "ID_UCHCARD"), "K10-2");
}

// Dropping CHECK_GTD makes the completeness statement fail; the exception must leave the command
// for the caller rather than reach the exception handler, and no window may open.
TEST_F(SearchJumps, AFailingStatementReachesTheCallerAndFreesNothingTwice) {
    f->database.attachment().exec(QStringLiteral("DROP PROCEDURE CHECK_GTD"));
    // Dates are set so the find gets past the period chooser and reaches the failing statement.
    dialogs.begDate = "01.01.2024";
    dialogs.endDate = "31.01.2024";
    EXPECT_ANY_THROW(commands->mnGTDFindWithoutTovClick());
    EXPECT_EQ(dialogs.shown, 0);
}

} // namespace
