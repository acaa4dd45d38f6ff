// The main window's Мирдекс commands with their windows replaced by hooks.

#include "MirdexDbFixture.h"

#include "import/mirdex/MirdexCommands.h"

using namespace mirdextest;

class MirdexCommandsTest : public MirdexLoadTest {
protected:
    MirdexCommands commands() {
        MirdexCommands::Context hooks;
        hooks.currentGtd = [this] { return current; };
        hooks.writeOffChoice = [this]() -> std::optional<orv::load::WriteOffChoice> { return choice; };
        hooks.browseDeclarations = [this]() -> std::optional<QStringList> { return browsed; };
        hooks.locateGtd = [this](const QString& n) {
            located << n;
            return true;
        };
        return MirdexCommands(settings, loader, hooks);
    }

    QString current;
    std::optional<orv::load::WriteOffChoice> choice;
    std::optional<QStringList> browsed;
    QStringList located;
};

TEST_F(MirdexCommandsTest, HandlersRunTheirLoads) {
    const QString n = numberOf(1);
    folder.decl(n).goods(n, 1, S("8458110000"), 1000).boxB(n, S("10"), 250, S("643"));
    folder.kts(n, 1).ktsGoods(n, 1, 1, 3000, 3000, 1);
    folder.write();
    auto c = commands();
    QMap<QString, std::function<void()>> run;
    for (const auto& [name, command] : c.handlers())
        run[name] = command;
    EXPECT_EQ(run.keys(), (QStringList{S("mnGTDDeclClick"), S("mnGTDDeclPackedClick"), S("mnKTSDeclClick")}));

    // Cancelled windows load nothing.
    run[S("mnGTDDeclPackedClick")]();
    run[S("mnGTDDeclClick")]();
    EXPECT_TRUE(ui.shownMessages.isEmpty());

    // The batch takes the browser's numbers, Decl\Path and Decl\LoadKTS (off here).
    settings.writeBool(S("Decl"), S("LoadKTS"), false);
    browsed = QStringList{n};
    run[S("mnGTDDeclPackedClick")]();
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 из 1 деклараций"));
    EXPECT_EQ(goodsField(n, 1, "T_CUSTCOST"), S("1000"));

    // The КТС of the current declaration, after which the window moves to it.
    current = n;
    run[S("mnKTSDeclClick")]();
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 КТС..."));
    EXPECT_EQ(goodsField(n, 1, "T_CUSTCOST"), S("3000"));
    EXPECT_EQ(located, QStringList{n});

    // The single load into the current declaration (its goods exist: it fails) still locates it.
    choice = orv::load::WriteOffChoice{};
    run[S("mnGTDDeclClick")]();
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 0 из 1 деклараций"));
    EXPECT_EQ(located, (QStringList{n, n}));
}
