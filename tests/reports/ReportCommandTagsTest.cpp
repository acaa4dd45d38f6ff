// The report command's tags of the release, Order 392, annual and reconciliation reports, the
// variant of the include settings, the own error handling of Приложение 6 over all kinds and the
// card printout of the card dialog.

#include "ReportsFixture.h"

#include "reports/CardPrint.h"
#include "reports/ReportCommands.h"
#include "reports/TfReports.h"

#include "app/TfDateChos.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/report/ReportPreview.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace orv::reports::test {
namespace {

// One ИМ53 declaration with two payments. A folder of reference tables maps type "53" to its
// abbreviation and to condition 3. The command object's hooks replace the dialog and the window
// display with recorders.
class ReportCommandTags : public ReportsDb {
protected:
    void SetUp() override {
        ReportsDb::SetUp();
        const int dog = addDogovor(addOrganiz(S("Альфа")));
        addGtd(QStringLiteral("10130010/150124/0000001"), QDate(2024, 1, 15), dog);
        setGtd(QStringLiteral("10130010/150124/0000001"), "GTD_TYPE", S("ИМ53"));
        // The two payment rows give the reconciliation a second row.
        // ReconciliationIsShownFromTheNumberedCopy reads that row's ORDER_PLAT.
        addPayRub(QStringLiteral("10130010/150124/0000001"), 1, {"10"});
        addPayRub(QStringLiteral("10130010/150124/0000001"), 1, {"20"});
        // The reference tables are written into the test folder. prepareWindow points every
        // window's session at this folder.
        const QString nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        orv::ParadoxTable::write(QDir(nsi).filePath(QStringLiteral("Types.db")),
                                 {{QStringLiteral("Type"), orv::ParadoxFieldType::Alpha, 4},
                                  {QStringLiteral("ABBR"), orv::ParadoxFieldType::Alpha, 10}},
                                 {{QStringLiteral("53"), S("ИМ53")}});
        orv::ParadoxTable::write(QDir(nsi).filePath(QStringLiteral("PTypes.db")),
                                 {{QStringLiteral("TYPE"), orv::ParadoxFieldType::Alpha, 4},
                                  {QStringLiteral("IDCOND"), orv::ParadoxFieldType::Short, 0}},
                                 {{QStringLiteral("53"), qint64(3)}});
        // No parent widget. The chooser is the member below, which is constructed before SetUp
        // runs.
        commands = std::make_unique<ReportCommands>(nullptr, att(), *settings, &chooser);
        // Counts the period requests instead of opening the dialog.
        commands->showChooser = [this] { ++chooserShown; };
        // Runs on each new window before its builder.
        // Pril6OverAllKindsShowsItsOwnErrorAndTheWindowStillOpens relies on this order when it
        // swaps getDates here.
        commands->prepareWindow = [this, nsi](TfReports& w) {
            w.session().getDates = session->getDates;
            w.session().nsiFolder = nsi;
        };
        // Records what the window would display instead of showing it.
        commands->showWindow = [this](TfReports& w) {
            shownLayout = w.session().layoutName();
            shownSql = w.session().qReport().sql();
            shownPages = w.ppViewer1()->pageCount();
            onSverka = w.session().reportOnSverka();
            // The second row is read only when the report is on the reconciliation copy and has
            // more than one row; otherwise secondNumber stays empty.
            if (w.session().reportOnSverka() && w.session().pipeReport().rowCount() > 1)
                secondNumber =
                    w.session().pipeReport().value(1, QStringLiteral("ORDER_PLAT")).variant().toString();
        };
    }

    TfDateChos chooser;
    std::unique_ptr<ReportCommands> commands;
    int chooserShown = 0;
    QString shownLayout, shownSql, secondNumber;
    // -1 means no window was shown.
    int shownPages = -1;
    bool onSverka = false;
};

// Each case gives a tag, the layout it must bind and a fragment its SQL must contain.
TEST_F(ReportCommandTags, EachTagRunsItsBuilder) {
    const struct {
        int tag;
        const char* layout;
        const char* sqlPart;
    } cases[] = {
        {1, "ppOutGTD", "GTD_OUT BETWEEN"},    {2, "ppOutGTD", "GTD_OUT IS NULL"},
        {3, "ppOutUC", "UCHCARD_OUT BETWEEN"}, {4, "ppOutUC", "UCHCARD_OUT IS NULL"},
        {10, "ppPril7", "D.STATE = '02'"},     {11, "ppPril7", "Count(*)"},
        {166, "ppPril7Dop", "T_TNVED"},        {12, "ppPril6", "GTD_TPO_PRIL_6"},
        {13, "ppPril81", "GTD_TPO_PRIL_8_1"},  {14, "ppPril82", "GTD_TPO_PRIL_8_2"},
        {15, "ppPril83", "GTD_TPO_PRIL_8_3"},  {30, "ppOutGTDWithCodes", "ORDER BY GTD_DATE"},
        {31, "ppDeclFIO", "DECL_FIO"},         {32, "ppSZTUYear", "GBSum"},
        {33, "ppSverka", "REP_SVERKA"},        {34, "ppYear", "REP_Year"},
    };
    for (const auto& c : cases) {
        // Reset before each tag, so a tag that shows no window fails instead of passing on the
        // previous tag's values.
        chooserShown = 0;
        shownLayout.clear();
        commands->PrintReports(c.tag);
        EXPECT_EQ(shownLayout, QString::fromLatin1(c.layout)) << c.tag;
        EXPECT_TRUE(shownSql.contains(QString::fromLatin1(c.sqlPart)))
            << c.tag << " " << shownSql.toStdString();
        // Tag 10 is the only tag here that does not ask for a period.
        EXPECT_EQ(chooserShown, c.tag == 10 ? 0 : 1) << c.tag;
        // Every report must make at least one page, even from this one declaration.
        EXPECT_GE(shownPages, 1) << c.tag;
    }
}

TEST_F(ReportCommandTags, ReconciliationIsShownFromTheNumberedCopy) {
    // With the numbered copy switched on, tag 33 must build on the reconciliation copy, whose
    // second row has order number "02".
    settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilVremVVNum"), true);
    commands->PrintReports(33);
    EXPECT_TRUE(onSverka);
    EXPECT_EQ(secondNumber, QStringLiteral("02"));
}

// The three include flags choose the procedure. All three on and all three off both give
// REP_PRIL_6.
TEST_F(ReportCommandTags, Pril6FollowsTheIncludeFlags) {
    const struct {
        bool gtd, tpo, dkd;
        const char* procedure;
    } cases[] = {{true, true, true, "FROM REP_PRIL_6"},      {false, false, true, "FROM DKD_PRIL_6"},
                 {false, true, false, "FROM TPO_PRIL_6"},    {true, false, false, "FROM GTD_PRIL_6"},
                 {true, false, true, "FROM GTD_DKD_PRIL_6"}, {false, true, true, "FROM DKD_TPO_PRIL_6"},
                 {false, false, false, "FROM REP_PRIL_6"}};
    for (const auto& c : cases) {
        settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeGTD"), c.gtd);
        settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeTPO"), c.tpo);
        settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeDKD"), c.dkd);
        commands->PrintReports(12);
        EXPECT_TRUE(shownSql.contains(QString::fromLatin1(c.procedure))) << shownSql.toStdString();
        // Tag 13 follows the same flags and uses the PRIL_8_1 form of each procedure's name.
        commands->PrintReports(13);
        EXPECT_TRUE(shownSql.contains(
            QString::fromLatin1(c.procedure).replace(QStringLiteral("PRIL_6"), QStringLiteral("PRIL_8_1"))))
            << shownSql.toStdString();
    }
}

TEST_F(ReportCommandTags, Pril6OverAllKindsShowsItsOwnErrorAndTheWindowStillOpens) {
    // The defaults already include ГТД and ТПО, so adding ДКД selects all three kinds.
    settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeDKD"), true); // all three kinds
    QStringList messages;
    commands->prepareWindow = [&messages](TfReports& w) {
        w.showMessage = [&messages](const QString& m) { messages << m; };
        // getDates throws, so the builder fails before it binds any layout.
        w.session().getDates = [](QString&, QString&) { throw std::runtime_error("period unreadable"); };
    };
    bool shown = false;
    commands->showWindow = [&shown](TfReports& w) {
        shown = true;
        // The window still opens, with no layout.
        EXPECT_EQ(w.session().layout(), nullptr);
    };
    // Over all kinds, tag 12 catches the error itself, passes its text to showMessage, shows the
    // window and restores the cursor.
    EXPECT_NO_THROW(commands->PrintReports(12));
    EXPECT_TRUE(shown);
    EXPECT_EQ(messages, QStringList{QStringLiteral("period unreadable")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The other variants pass the error on and the window is not shown.
    shown = false;
    // Turning ТПО off leaves ГТД and ДКД. That variant lets the error escape, no window is shown
    // and no second message is added.
    settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeTPO"), false);
    EXPECT_ANY_THROW(commands->PrintReports(12));
    EXPECT_FALSE(shown);
    EXPECT_EQ(messages.size(), 1);
}

// printUchCard makes the card dialog the window's parent, binds ppUchCard with the given caption
// and hands the window to the callback.
TEST_F(ReportCommandTags, CardPrintoutOpensOwnedByTheCardDialog) {
    QWidget dialog;
    QString layout, caption;
    QObject* owner = nullptr;
    const QString card = cardOf(QStringLiteral("10130010/150124/0000001"));
    printUchCard(att(), *settings, &dialog, card, S("Карточка"), [&](TfReports& w) {
        layout = w.session().layoutName();
        caption = w.session().layout()->component(QStringLiteral("ppUchCardCaptionLabel"))->text;
        owner = w.parent();
        EXPECT_EQ(w.session().qReport().recordCount(), 1);
    });
    EXPECT_EQ(layout, QStringLiteral("ppUchCard"));
    EXPECT_EQ(caption, S("Карточка"));
    EXPECT_EQ(owner, &dialog);
    // The dialog has no report window left after printUchCard returns, so the window is deleted
    // once the callback is done.
    EXPECT_TRUE(dialog.findChildren<TfReports*>().isEmpty()) << "the window is freed after it closes";
    // uchCardPrinter must return a callable, not an empty function.
    EXPECT_TRUE(bool(uchCardPrinter(att(), *settings)));
}

} // namespace
} // namespace orv::reports::test
