// The main window's ULMEX commands: the layout chosen by Decl\ULMEXNEW, the preconditions of
// the batch command, and the loader wired to the data module as the program runs it.

#include "UlmexDbFixture.h"

#include "app/dm/TDM.h"
#include "import/ulmex/UlmexCommands.h"
#include "import/ulmex/UlmexProgram.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace ulmextest;

namespace {

// Builds on the database fixture and records every hook that UlmexCommands calls as a tagged
// string in calls, so each test can compare the exact order of hook calls.
class UlmexCommandsTest : public UlmexLoadTest {
protected:
    // The commands get the fixture's settings and loader plus the hook and older-layout tables
    // built below; those lambdas capture this and only write to calls, so they stay valid for as
    // long as the fixture lives.
    UlmexCommandsTest() : commands(settings, loader, hooks(), older()) {}

    UlmexCommands::Context hooks() {
        UlmexCommands::Context h;
        // The locate hook always reports success, so the newer-layout path never takes a branch
        // for a declaration it cannot find.
        h.locateGtd = [this](const QString& id) {
            calls << S("locate ") + id;
            return true;
        };
        h.showMessage = [this](const QString& t) { calls << S("message ") + t; };
        h.showError = [this](const QString& t) { calls << S("error ") + t; };
        h.closeDbUlmex = [this] { calls << S("close"); };
        return h;
    }
    UlmexCommands::OlderLayout older() {
        UlmexCommands::OlderLayout o;
        // Only the number and the date reach the log, with the date in ISO form; the write-off
        // choice is not recorded.
        o.LoadUlmexOldBody = [this](const QString& id, const QDate& d, const orv::load::WriteOffChoice&) {
            calls << S("old body ") + id + S(" ") + d.toString(Qt::ISODate);
        };
        o.LoadUlmexOldBatch = [this] { calls << S("old batch"); };
        o.LoadKtsOld = [this](const QString& id, const QDate& d) {
            calls << S("old kts ") + id + S(" ") + d.toString(Qt::ISODate);
        };
        o.LoadKtsOldBatch = [this] { calls << S("old kts batch"); };
        return o;
    }

    QStringList calls;
    UlmexCommands commands;
};

} // namespace

// Runs the same four commands under both values of Decl\ULMEXNEW against a folder holding one
// declaration head.
TEST_F(UlmexCommandsTest, LayoutChosenByTheSetting) {
    const UlmexDecl d = declNo(1);
    folder.head(d);
    folder.write();
    settings.writeString(S("Decl"), S("ULMEX"), set());
    const QString n = d.number();

    // With the flag false, each command goes to its OlderLayout hook and nothing reaches the
    // scripted UI; the single load also calls close after the old body hook.
    settings.writeBool(S("Decl"), S("ULMEXNEW"), false);
    commands.LoadCurrentGTDFromUlmex(n, {});
    commands.LoadUlmexFolder(set());
    commands.KtsFromUlmex(n);
    commands.KtsBatchFromUlmex();
    EXPECT_EQ(calls, (QStringList{S("old body ") + n + S(" 2004-03-15"), S("close"), S("old batch"),
                                  S("old kts ") + n + S(" 2004-03-15"), S("old kts batch")}));
    EXPECT_TRUE(ui.shownMessages.isEmpty());

    calls.clear();
    // With the key removed, the batch loads the folder itself, and the count checks that exactly
    // one GTD row now has that number.
    settings.deleteKey(S("Decl"), S("ULMEXNEW")); // the newer layout by default
    commands.LoadUlmexFolder(set());
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), n}}), 1);
    commands.LoadCurrentGTDFromUlmex(n, {});
    commands.KtsFromUlmex(n);
    commands.KtsBatchFromUlmex();
    // On the newer path the single load locates the declaration and closes, the single KTS load
    // locates it, and the KTS batch calls no hook; the four messages come from the batch, the
    // single load and the two KTS loads, in that order.
    EXPECT_EQ(calls, (QStringList{S("locate ") + n, S("close"), S("locate ") + n}));
    EXPECT_EQ(ui.shownMessages,
              (QStringList{S("Загружено 1 из 1 деклараций"), S("Загружено 1 из 1 декларации."),
                           S("Загружено 0 КТС..."), S("Загружено 0 КТС")}));
}

// An empty number stops the single load with a message hook, but close is still called, and
// nothing goes to the scripted UI.
TEST_F(UlmexCommandsTest, SingleLoadWithoutADeclaration) {
    commands.LoadCurrentGTDFromUlmex(QString(), {});
    EXPECT_EQ(calls, (QStringList{S("message Загрузка не возможна, так как ГТД не создана..."), S("close")}));
    EXPECT_TRUE(ui.shownMessages.isEmpty());
}

// An empty broker licence makes the batch not allowed, and a non-empty one allows it.
TEST_F(UlmexCommandsTest, BatchPreconditions) {
    settings.writeString(S("Settings"), S("License"), QString());
    EXPECT_FALSE(commands.UlmexBatchAllowed());
    settings.writeString(S("Settings"), S("License"), S("0123/00"));
    EXPECT_TRUE(commands.UlmexBatchAllowed());

    settings.writeString(S("Decl"), S("ULMEX"), S("/earlier"));
    // A folder that does not exist leaves the stored Decl\ULMEX path unchanged.
    commands.UlmexBatchFolderChosen(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(settings.readString(S("Decl"), S("ULMEX"), {}), S("/earlier"));

    const UlmexDecl d = declNo(2);
    folder.head(d).goods(d, 1, S("8458110000"), "100");
    folder.write();
    commands.UlmexBatchFolderChosen(set());
    EXPECT_EQ(settings.readString(S("Decl"), S("ULMEX"), {}), set());
    // The first error comes from UlmexBatchAllowed with the empty licence and the second from the
    // missing folder; the valid folder adds no hook call and shows one load message.
    EXPECT_EQ(calls, (QStringList{S("error Не заполнен номер лицензии таможенного брокера.\r\nУкажите его в "
                                    "меню «Настройки» → «Параметры...», вкладка «Основные», поле «Номер "
                                    "брокерской лицензии»."),
                                  S("error Директория не существует")}));
    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 1 из 1 деклараций")});
}

// Builds the loader the way the program does, through programEnvironment over a data module, but
// swaps in the scripted UI so no real dialog opens.
TEST_F(UlmexCommandsTest, ProgramEnvironmentUsesTheDataModule) {
    orv::dm::TDM dm(db.attachment(), settings);
    UlmexDialogs dialogs;
    UlmexContext env = programEnvironment(dm, settings, dialogs);
    env.questions = &ui;
    env.messageList = &ui;
    UlmexNLoader programLoader(env);

    const UlmexDecl d = declNo(3);
    folder.head(d);
    folder.write();
    // Loading without KTS must leave the data module's organisation query open and able to find
    // the importer INN taken from the head row.
    ASSERT_EQ(programLoader.LoadUlmexNBatch(set(), false).loaded, 1);
    EXPECT_TRUE(dm.qOrganiz->isActive());
    EXPECT_TRUE(dm.qOrganiz->locate(S("INN"), S("7701234567")));

    // A second folder holds goods and two box B payments: code 1010 for 250 in currency 643 and
    // code 5010 for 5 in currency 840.
    orv::test::UlmexFolder body(dir.filePath(QStringLiteral("body")));
    body.head(d)
        .goods(d, 1, S("8458110000"), "1000")
        .boxB(d, S("1010"), "250", S("643"))
        .boxB(d, S("5010"), "5", S("840"));
    body.write();
    // The single load is given only a number, so the folder path is set here just before it.
    settings.writeString(S("Decl"), S("ULMEX"), body.folder());
    WriteOffChoice choice;
    // The choice to write off from the customs card is checked below through the ТК- document
    // prefix and the PRIM text.
    choice.FromCustomsCard = true;
    ASSERT_EQ(programLoader.LoadUlmexNSingle(d.number(), false, choice).loaded, 1);
    // The rouble payment is found where the customs-fee column is positive, and the currency
    // payment where the VAT column is positive.
    const QString pp = scalar(S("SELECT PP_NUMBER FROM VIEW_PAY_RUB WHERE ID_GTD = :ID AND R_TAMPROC > 0"),
                              {{S("ID"), d.number()}})
                           .toString();
    const QString zp = scalar(S("SELECT ZP_NUMBER FROM VIEW_PAY_VAL WHERE ID_GTD = :ID AND V_NDS > 0"),
                              {{S("ID"), d.number()}})
                           .toString();
    EXPECT_TRUE(pp.startsWith(S("ТК-"))) << pp.toStdString();
    EXPECT_TRUE(zp.startsWith(S("ТК-"))) << zp.toStdString();
    // Each payment document's sum must equal its box B amount: 250 for the rouble one and 5 for
    // the currency one.
    EXPECT_EQ(scalar(S("SELECT SUMMA FROM PP WHERE PP_NUMBER = :N"), {{S("N"), pp}}).toDecimal(), dec("250"));
    EXPECT_EQ(scalar(S("SELECT SUMMA FROM ZP WHERE ZP_NUMBER = :N"), {{S("N"), zp}}).toDecimal(), dec("5"));
    EXPECT_EQ(scalar(S("SELECT PRIM FROM PP WHERE PP_NUMBER = :N"), {{S("N"), pp}}).toString(),
              S("Списано с Таможенной Карты"));
}

// For each button label, askReplace must return the answer that is paired with that label.
TEST(UlmexDialogs, ReplaceQuestionButtons) {
    const struct {
        const char* button;
        orv::load::LoadQuestions::Answer answer;
    } cases[] = {
        {"Да", orv::load::LoadQuestions::Answer::Yes},
        {"Нет", orv::load::LoadQuestions::Answer::No},
        {"Нет для всех", orv::load::LoadQuestions::Answer::NoToAll},
        {"Да для всех", orv::load::LoadQuestions::Answer::YesToAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QString caption, text;
        // askReplace blocks in the modal box's own event loop, so the zero-delay timer fires
        // inside it, reads the caption and text, and clicks the matching button; without this
        // timer the test would wait forever.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            for (auto* b : box->buttons())
                if (b->text() == QString::fromUtf8(c.button)) b->click();
        });
        ulmex::UlmexDialogs dialogs;
        EXPECT_EQ(dialogs.askReplace(S("Декларация 1 уже существует, заменить?")), c.answer);
        EXPECT_EQ(caption, S("Подтвердите"));
        EXPECT_EQ(text, S("Декларация 1 уже существует, заменить?"));
    }
}
