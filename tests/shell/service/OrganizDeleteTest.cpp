// The full deletion of organisations: the procedure, the choice of old organisations, the batch
// that passes over a failure, and the two commands with their questions.

#include "ServiceFixture.h"

#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "shell/service/OrganizDeletion.h"

#include <stdexcept>

namespace orv::service::test {
namespace {

using orv::dmtest::kG1;
using orv::dmtest::kG2;
using orv::dmtest::kG3;

// Everything that may hang on Альфа (1), with a service shared with Бета's card, a blank used
// by one of its declarations, and Бета's card naming Альфа as the receiver.
void seedAlfaDetails(const std::function<void(const QStringList&)>& execAll) {
    execAll({
        QStringLiteral("INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV) VALUES (1, '%1', 'Станок')").arg(kG1),
        QStringLiteral(
            "UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (1, 'ГТД') MATCHING (ID_BLANK)"),
        QStringLiteral("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK, ID_GTD) VALUES ('0001', 1, '%1')").arg(kG1),
        QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO) VALUES ('7', "
                       "'2024-01-05', 1, 500)"),
        QStringLiteral("INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, CLOSED) VALUES ('B1', '2024-01-20', 10, 1)"),
        QStringLiteral("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT) "
                       "VALUES ('B1', '2024-01-20', 'Хранение', 100, 3, 900)"),
        QStringLiteral("INSERT INTO STOR_ORGANIZ (ID_STOR_ORGANIZ, NAME_STOR_ORGANIZ) VALUES (1, 'Склад')"),
        QStringLiteral(
            "INSERT INTO OKAZALA_USLUGU (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, SUMMA_BF_STORG) "
            "VALUES ('S1', '2024-01-10', 1, 10)"),
        QStringLiteral("INSERT INTO OKAZALA_USLUGU (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, "
                       "SUMMA_BF_STORG, ID_STAT) "
                       "VALUES ('S2', '2024-01-10', 1, 20, 900)"),
        QStringLiteral("INSERT INTO UCHCARD_USL (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, ID_UCHCARD) "
                       "VALUES ('S1', '2024-01-10', 1, 'K10-1')"),
        QStringLiteral("INSERT INTO UCHCARD_USL (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, ID_UCHCARD) "
                       "VALUES ('S2', '2024-01-10', 1, 'K10-1')"),
        QStringLiteral("INSERT INTO UCHCARD_USL (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, ID_UCHCARD) "
                       "VALUES ('S2', '2024-01-10', 1, 'K20-1')"),
        QStringLiteral("UPDATE UCHCARD SET GRUZ_TO = 1 WHERE ID_UCHCARD = 'K20-1'"),
    });
}

TEST_F(ServiceDb, DeletingAnOrganisationTakesAllItsDataAndLeavesOthersAlone) {
    seedAlfaDetails([this](const QStringList& s) { execAll(s); });

    // Deletes Альфа (organisation 1) after the seed above has hung extra rows on it; the checks
    // below cover both what must vanish and what must survive on Бета.
    DeleteOrganiz(att(), 1);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ_VB WHERE ID_ORGANIZ = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR WHERE ID_ORGANIZ = 1")), 0);
    // K10-1, K10-2 and K11-1 are Альфа's cards, as the date test below also shows; every one of
    // them must be gone.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD IN ('K10-1', 'K10-2', 'K11-1')")),
        0);
    // The declaration keys are bound as named parameters rather than spliced into the text; kG1
    // and kG3 are Альфа's, while kG2, checked further down, stays with Бета.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GTD WHERE ID_GTD IN (:A, :B)"),
                    {{QStringLiteral("A"), kG1}, {QStringLiteral("B"), kG3}}),
              0);
    // These tables are counted with no filter, so after the deletion no row may be left in them at
    // all: every row the seed or fixture put there hangs on Альфа.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GTD_TOV")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY = 501")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM COMISSION")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPER_IN")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BF")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BF_SOSTAV")), 0);
    // The blank is free again.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD IS NULL")), 1);
    // The service of Альфа's card alone is gone; the shared one stays on Бета's card, no longer
    // counted as invoiced.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OKAZALA_USLUGU WHERE NUM_BF_STORG = 'S1'")), 0);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM OKAZALA_USLUGU WHERE NUM_BF_STORG = 'S2' AND ID_STAT IS NULL")),
              1);
    // Of the three UCHCARD_USL links only S2 on Бета's K20-1 survives; both links to Альфа's K10-1
    // (for S1 and for S2) go.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_USL")), 1);
    // Бета keeps everything, without the receiver it named.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR WHERE ID_ORGANIZ = 2")), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :A"), {{QStringLiteral("A"), kG2}}), 1);
    // The seed set GRUZ_TO of Бета's card K20-1 to 1, naming Альфа as receiver; the card must stay
    // with the field cleared, not be deleted.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT GRUZ_TO FROM UCHCARD WHERE ID_UCHCARD = 'K20-1'")).isNull());
    // Four organisations exist before the deletion (the next test counts four), so three must
    // remain.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")), 3);
}

TEST_F(ServiceDb, TheBrokerageCannotBeDeletedAndAnUnknownKeyDeletesNothing) {
    // Organisation 0 is the brokerage; refusing it surfaces as the database error type, and its
    // row is still there afterwards.
    EXPECT_THROW(DeleteOrganiz(att(), 0), orv::fb::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 0")), 1);
    // An unknown key neither throws nor removes anything, so all four organisations are still
    // counted.
    DeleteOrganiz(att(), 999);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")), 4);
}

TEST_F(ServiceDb, OldOrganisationsAreThoseWithoutCardsReleasedOnOrAfterTheDate) {
    // Альфа's cards released 10.01 to 20.01.2024, Бета's on 10.02.2024; Гамма has no card.
    execAll({QStringLiteral("UPDATE UCHCARD SET UCHCARD_OUT = '2024-01-10' WHERE ID_UCHCARD = 'K10-1'"),
             QStringLiteral("UPDATE UCHCARD SET UCHCARD_OUT = '2024-01-15' WHERE ID_UCHCARD = 'K10-2'"),
             QStringLiteral("UPDATE UCHCARD SET UCHCARD_OUT = '2024-01-20' WHERE ID_UCHCARD = 'K11-1'"),
             QStringLiteral("UPDATE UCHCARD SET UCHCARD_OUT = '2024-02-10' WHERE ID_UCHCARD = 'K20-1'")});
    // Each case pairs a cut-off date with the ids OldOrganizations must return, in that order. For
    // 21.01.2024, Альфа's last release (20.01) is before the date, so Альфа is old, and Бета's
    // 10.02 is after it, so Бета is kept: {1, 3}.
    const struct {
        QDate date;
        QList<int> ids;
    } cases[] = {
        {QDate(2024, 1, 1), {3}},  // before every release: only the organisation without cards
        {QDate(2024, 1, 20), {3}}, // a card released on the date keeps Альфа
        {QDate(2024, 1, 21), {1, 3}},
        {QDate(2024, 2, 11), {1, 2, 3}},
    };
    for (const auto& c : cases) {
        QList<int> ids;
        // Only the id of each returned row is compared, so the order of the result matters but the
        // other fields of OrganizRow are not checked here.
        for (const OrganizRow& row : OldOrganizations(att(), c.date))
            ids << row.id;
        // The cut-off date goes into the failure message so a failing case can be told apart from
        // the others.
        EXPECT_EQ(ids, c.ids) << c.date.toString(Qt::ISODate).toStdString();
    }
    // A card still unreleased keeps its organisation whatever the date.
    exec(QStringLiteral("UPDATE UCHCARD SET UCHCARD_OUT = NULL WHERE ID_UCHCARD = 'K20-1'"));
    QList<int> ids;
    // With K20-1 unreleased, even a date years later returns only Альфа and Гамма; Бета is held
    // back by that one open card.
    for (const OrganizRow& row : OldOrganizations(att(), QDate(2030, 1, 1)))
        ids << row.id;
    EXPECT_EQ(ids, (QList<int>{1, 3}));
}

TEST_F(ServiceDb, TheBatchRollsBackAFailedOrganisationAndGoesOn) {
    {
        // The trigger is created and committed in its own transaction, so it is in place before
        // the batch starts; it raises E_ORV whenever a contract of Альфа is about to be deleted.
        orv::fb::TransactionGuard tx(att());
        att().executeImmediate(
            tx, QStringLiteral(
                    "CREATE TRIGGER TEST_KEEP_ALFA FOR DOGOVOR ACTIVE BEFORE DELETE POSITION 9 AS BEGIN "
                    "IF (OLD.ID_ORGANIZ = 1) THEN EXCEPTION E_ORV 'Альфа занята'; END"));
        tx.commit();
    }
    // The batch writes one line per organisation into messages, and the summary is built from the
    // returned counts.
    QStringList messages;
    QList<int> progress;
    // The batch is given id and name pairs; the names are the ones that appear in the messages
    // checked below.
    const DeletionCount n = DeleteOrganizations(
        att(), {{1, QStringLiteral("Альфа")}, {2, QStringLiteral("Бета")}, {3, QStringLiteral("Гамма")}},
        messages, [&progress](int done) { progress << done; });

    EXPECT_EQ(n.deleted, 2);
    EXPECT_EQ(n.skipped, 1);
    // The callback is called once per organisation, numbered from 0, for the failed Альфа as well
    // as the two deleted ones.
    EXPECT_EQ(progress, (QList<int>{0, 1, 2}));
    ASSERT_EQ(messages.size(), 3);
    // The failure line starts with the organisation's name and then carries the database's error
    // text, which includes the trigger's message.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка при удалении Альфа : ")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Альфа занята"))) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("Удалено : Бета"));
    EXPECT_EQ(messages[2], QStringLiteral("Удалено : Гамма"));
    // Nothing of Альфа's failed deletion stays done (its declarations were deleted before the
    // contracts refused).
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GTD WHERE ID_GTD IN (:A, :B)"),
                    {{QStringLiteral("A"), kG1}, {QStringLiteral("B"), kG3}}),
              2);
    // Removing Бета and Гамма from the four leaves the brokerage and Альфа.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")), 2);
    // The summary joins its two lines with "\n\r" in that order and reports the deleted and
    // skipped counts.
    EXPECT_EQ(DeletionSummary(n),
              QStringLiteral("Удалено 2 организаций\n\rИз-за ошибок пропущено 1 организаций"));
}

TEST_F(ServiceDb, DeletingOldOrganisationsAsksTheDateWarnsShowsProgressAndTheList) {
    // Only Альфа's cards are given a 2023 release, so with 01.01.2024 Альфа and Гамма (which has
    // no cards) are old and Бета is kept, as the message list below confirms.
    execAll({QStringLiteral(
        "UPDATE UCHCARD SET UCHCARD_OUT = '2023-06-01' WHERE ID_UCHCARD IN ('K10-1', 'K10-2', 'K11-1')")});
    // The scripted input box answers with this text, written as day.month.year.
    answers.input = QStringLiteral("01.01.2024");
    commands->mnOrganizDeleteManyClick();

    EXPECT_EQ(answers.inputCaptions, QStringList{QStringLiteral("Дата последней УК")});
    EXPECT_EQ(answers.inputPrompts, QStringList{QStringLiteral("Задайте дату последней УК")});
    EXPECT_EQ(answers.inputDefaults, QStringList{QStringLiteral("01.01.2023")});
    ASSERT_EQ(answers.warnings.size(), 1);
    EXPECT_EQ(answers.warnings[0],
              QStringLiteral("Произвести удаление организаций все УК которых \r\n"
                             "закрыты и отправлены в архив не позднее 01.01.2024\r\n"
                             "со всеми относящимися к ним данными ?\r\n"
                             "предварительно рекомендуется сделать архивную копию БД.\r\n"
                             "ВНИМАНИЕ ! Операция удаления может занять много времени."));
    EXPECT_EQ(answers.progressCaption, QStringLiteral("Удаление организаций"));
    // Two organisations are old, so the bar's maximum is 2, positions 0 and 1 are reported (one
    // per organisation), and the window is ended exactly once.
    EXPECT_EQ(answers.progressMax, 2);
    EXPECT_EQ(answers.positions, (QList<int>{0, 1}));
    EXPECT_EQ(answers.progressEnds, 1);
    ASSERT_EQ(answers.messageLists.size(), 1);
    // The single message list holds one line per deleted organisation, then the summary line with
    // zero skipped.
    EXPECT_EQ(answers.messageLists[0],
              (QStringList{QStringLiteral("Удалено : Альфа"), QStringLiteral("Удалено : Гамма"),
                           QStringLiteral("Удалено 2 организаций\n\rИз-за ошибок пропущено 0 организаций")}));
    // The list shows what is left.
    EXPECT_EQ(orv::dmtest::columnTexts(*dm->qOrganiz, QStringLiteral("ID_ORGANIZ")).size(), 2);
    EXPECT_EQ(dm->qOrganiz->findRow(QStringLiteral("ID_ORGANIZ"), 1), -1);
    // The heavy-deletion counter stays at 0 here; only the single-organisation command below
    // raises it.
    EXPECT_EQ(heavyWarnings, 0);
}

TEST_F(ServiceDb, DeletingOldOrganisationsStopsOnCancelAndOnADateThatIsNoDate) {
    // Cancel of the input box, then Cancel of the warning: nothing runs.
    commands->mnOrganizDeleteManyClick();
    // The call before ran with no input set, which the comment above takes as Cancel of the input
    // box. Now a date is given but the warning is refused.
    answers.input = QStringLiteral("01.01.2030");
    answers.warningAnswers = {false};
    commands->mnOrganizDeleteManyClick();
    // Only the second call reached the warning, and progressMax is still -1, showing that no
    // progress window was started.
    EXPECT_EQ(answers.warnings.size(), 1);
    EXPECT_EQ(answers.progressMax, -1);
    EXPECT_TRUE(answers.messageLists.isEmpty());

    // A text that is no date ends the command before the warning, with its own error.
    answers.input = QStringLiteral("01.13.2024\" or 1=1");
    // Month 13 makes the text fail as a date, whatever follows it; the command throws before any
    // warning (the count stays at 1) and all four organisations remain.
    EXPECT_THROW(commands->mnOrganizDeleteManyClick(), std::exception);
    EXPECT_EQ(answers.warnings.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ")), 4);
}

// The progress window failing in the middle of the run: the lines written so far are shown,
// the window is freed and the error goes on.
class FailingProgress : public ScriptedService {
public:
    void progressPosition(int position) override {
        // Position 1 is reported after the first organisation is done, so the run fails with Альфа
        // already deleted.
        if (position == 1) throw std::runtime_error("окно прогресса недоступно");
        // Every other position is forwarded, so the base class still records it as the scripted
        // service does.
        ScriptedService::progressPosition(position);
    }
};

TEST_F(ServiceDb, DeletingOldOrganisationsShowsItsListAlsoWhenAnErrorEndsTheRun) {
    FailingProgress failing;
    failing.input = QStringLiteral("01.01.2030");
    // With every card released in 2023, a 2030 cut-off makes all three organisations other than
    // the brokerage old.
    exec(QStringLiteral("UPDATE UCHCARD SET UCHCARD_OUT = '2023-06-01'"));
    // Built with the same arguments as the fixture's commands, except that the last one is this
    // failing service.
    ServiceCommands run(*dm, *f->settings, userQuestions, hooks, nullptr, &failing);
    // The error thrown by the window leaves the command as the same std::runtime_error.
    EXPECT_THROW(run.mnOrganizDeleteManyClick(), std::runtime_error);
    // Even on that error the progress window is ended once, and the one line written before the
    // failure is still shown.
    EXPECT_EQ(failing.progressEnds, 1);
    ASSERT_EQ(failing.messageLists.size(), 1);
    EXPECT_EQ(failing.messageLists[0], QStringList{QStringLiteral("Удалено : Альфа")});
}

TEST_F(ServiceDb, DeletingTheCurrentOrganisationAsksTwiceThenDeletes) {
    // Makes Гамма (3) the current organisation, which the single-deletion command acts on.
    goToOrganiz(3);
    // The heavy-deletion warning refused: nothing deleted.
    heavyAnswer = false;
    // No warning answer is scripted, so the first warning is accepted and the heavy one (refused
    // by heavyAnswer) follows it.
    commands->mnOrganizDeleteOneClick();
    ASSERT_EQ(answers.warnings.size(), 1);
    // The warning puts the name on its own line between "\n\r" pairs.
    EXPECT_EQ(answers.warnings[0],
              QStringLiteral("Вы собираетесь удалить организацию \n\rГамма \n\r"
                             "вместе со всеми данными, относящимися к ней! Вы уверены?"));
    EXPECT_EQ(heavyWarnings, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 3")), 1);

    // The first warning refused: the second is not shown.
    answers.warningAnswers = {false};
    // Refusing the first warning keeps the heavy counter at 1, so the plain warning always comes
    // first and gates the heavy one.
    commands->mnOrganizDeleteOneClick();
    EXPECT_EQ(heavyWarnings, 1);

    // Both accepted: Гамма is gone from the database and the list.
    heavyAnswer = true;
    // The refusal scripted for the previous call has been used up, so the first warning is
    // accepted again; with heavyAnswer true the deletion runs.
    commands->mnOrganizDeleteOneClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 3")), 0);
    // The list is refreshed as well: Гамма's row is no longer found in it.
    EXPECT_EQ(dm->qOrganiz->findRow(QStringLiteral("ID_ORGANIZ"), 3), -1);
}

TEST_F(ServiceDb, TheBrokerageIsNotOfferedForDeletion) {
    goToOrganiz(0);
    // For the brokerage no warning is shown at all; the refusal comes as a plain message through
    // userQuestions, and row 0 stays.
    commands->mnOrganizDeleteOneClick();
    EXPECT_TRUE(answers.warnings.isEmpty());
    EXPECT_EQ(
        userQuestions.messages,
        QStringList{QStringLiteral("Нельзя удалить организацию с кодом 0: это сам таможенный брокер.")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 0")), 1);
}

} // namespace
} // namespace orv::service::test
