// The commands as the program wires them: on the central data module, with its customs-card
// orders and its navigation.

#include "MirdexDbFixture.h"
#include "app/dm/DmFixture.h"

#include "import/framework/OldLayoutTables.h"
#include "import/mirdex/MirdexProgramCommands.h"
#include "platform/data/Query.h"

// Runs the single-load command the way the program wires it on the central data module. The test
// builds the module and reference tables, then writes a Мирдекс folder for the declaration the
// module currently stands on. It points the Decl/Path setting at that folder and runs the handler
// named mnGTDDeclClick. It then checks the message shown, the rouble payment row and its payment
// order, and where the module's queries stand afterwards.
TEST(MirdexProgramCommands, SingleLoadFromTheCustomsCardOnTheDataModule) {
    using namespace mirdextest;
    QTemporaryDir configDir;
    qputenv("ORV_CONFIG_DIR", configDir.path().toUtf8());
    orv::dmtest::DmFixture f;
    auto dm = f.makeModule();
    orv::dmtest::RecordingProgress progress;
    dm->DMCreate(progress);
    const QString nsi = f.dir.filePath(QStringLiteral("NSI"));
    QDir().mkpath(nsi);
    orv::load::nsi::writeNsiTables(nsi);
    orv::load::setNsiFolder(nsi);

    // The folder's declaration takes the number of the current record, so the load lands on a card
    // the module already holds.
    ASSERT_TRUE(dm->qGetGTD->isActive() && !dm->qGetGTD->isEmpty());
    const QString current = dm->qGetGTD->currentRecord().value(QStringLiteral("ID_GTD")).toString();
    MirdexFolder folder(f.dir.filePath(QStringLiteral("mirdex")));
    // The box B row of code 10 for 250 roubles is what the payment query below finds as R_TAMPROC
    // = 250.
    folder.decl(current).goods(current, 1, S("8458110000"), 1000).boxB(current, S("10"), 250, S("643"));
    folder.write();
    f.settings->writeString(S("Decl"), S("Path"), folder.folder());

    orv::load::OldLayoutTables tables(*f.settings);
    ScriptedUi ui;
    orv::load::WriteOffChoice choice;
    choice.FromCustomsCard = true;
    // The choice callback returns the same FromCustomsCard choice each time it is asked, so no
    // dialog is needed.
    MirdexProgramCommands program(*dm, *f.settings, tables, ui, ui, nullptr,
                                  [&] { return std::optional(choice); });
    std::function<void()> single;
    // If no handler has that name, single stays empty and the next assertion stops the test.
    for (const auto& [name, command] : program.handlers())
        if (name == S("mnGTDDeclClick")) single = command;
    ASSERT_TRUE(single);
    single();

    EXPECT_EQ(ui.shownMessages, QStringList{S("Загружено 1 из 1 деклараций")})
        << ui.shownLists.value(0).join(QLatin1Char('\n')).toStdString();
    auto& db = f.database.attachment();
    const auto pay =
        db.query(S("SELECT R_WHOPAID, PP_NUMBER FROM VIEW_PAY_RUB WHERE ID_GTD = :ID AND R_TAMPROC = 250"),
                 {{S("ID"), current}});
    ASSERT_EQ(pay.rowCount(), 1);
    EXPECT_EQ(pay.value(0, 0).toInt(), 0);
    // The payment order number starting with "ТК-" is then looked up in PP, where its SUMMA must
    // be the same 250.
    EXPECT_TRUE(pay.value(0, 1).toString().startsWith(S("ТК-")));
    EXPECT_EQ(
        db.scalar(S("SELECT SUMMA FROM PP WHERE PP_NUMBER = :N"), {{S("N"), pay.value(0, 1)}}).toDecimal(),
        orv::Decimal::fromInt(250));
    // The window stands on the declaration with its new goods.
    EXPECT_EQ(dm->qGetGTD->currentRecord().value(QStringLiteral("ID_GTD")).toString(), current);
    EXPECT_EQ(orv::dmtest::columnTexts(*dm->qGTDTov, QStringLiteral("ID_TOV")), QStringList{S("1")});
    qunsetenv("ORV_CONFIG_DIR");
}
