// The report window and the report command: which reports ask for a period, the window's life
// around a failing builder, the DBF export, the margins and the Excel progress window.

#include "ReportsFixture.h"

#include "reports/BlankReports.h"
#include "reports/LayoutKit.h"
#include "reports/ReportCommands.h"
#include "reports/ReportDbfExport.h"
#include "reports/TfExpProgr.h"
#include "reports/TfReports.h"

#include "app/AppException.h"
#include "app/TfDateChos.h"
#include "platform/core/OwnFile.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/report/ReportPreview.h"
#include "shell/TfSheets.h"
#include "shell/program/ReportHandlers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace orv::reports::test {
namespace {

// Blank type 1 gets blanks "100" and "101", so the free-blanks report has two rows. The command
// object's hooks record the shown window instead of displaying it.
class ReportWindow : public ReportsDb {
protected:
    void SetUp() override {
        ReportsDb::SetUp();
        addBlankType(1, S("ТД1"));
        addBlank(1, QStringLiteral("100"));
        addBlank(1, QStringLiteral("101"));
        // The chooser is declared before commands, so it is destroyed after them and outlives the
        // raw pointer commands holds.
        chooser = std::make_unique<TfDateChos>();
        commands = std::make_unique<ReportCommands>(nullptr, att(), *settings, chooser.get());
        commands->showChooser = [this] { ++chooserShown; };
        commands->showWindow = [this](TfReports& w) {
            shownLayout = w.session().layoutName();
            shownPages = w.ppViewer1()->pageCount();
            shownCaption = w.windowTitle();
        };
        // Keeps a guarded pointer to each window, so a test can check the window was deleted.
        commands->prepareWindow = [this](TfReports& w) { lastWindow = &w; };
    }

    std::unique_ptr<TfDateChos> chooser;
    std::unique_ptr<ReportCommands> commands;
    int chooserShown = 0;
    QString shownLayout = QStringLiteral("<none>");
    int shownPages = -1;
    QString shownCaption;
    // QPointer becomes null when the window is deleted.
    QPointer<TfReports> lastWindow;
};

// Each case gives a tag, how often the period dialog must open and the layout the window must
// show.
TEST_F(ReportWindow, EveryReportButTheCurrentContractsAsksForAPeriod) {
    const struct {
        int tag;
        int asked;
        const char* layout;
    } cases[] = {
        {10, 0, "ppPril7"},    // the contracts in force: no period asked
        {6, 1, "ppBlankFree"}, // asked although the report takes no period
        {20, 1, "ppVBSums"},   {28, 1, "ppUnpayedBF"},
        {999, 1, ""}, // a tag without a builder opens the window empty
    };
    for (const auto& c : cases) {
        chooserShown = 0;
        commands->PrintReports(c.tag);
        EXPECT_EQ(chooserShown, c.asked) << c.tag;
        EXPECT_EQ(shownLayout, QString::fromLatin1(c.layout)) << c.tag;
        // Every report window has the same title, whatever the report.
        EXPECT_EQ(shownCaption, S("Отчет"));
        // Checked after each tag, so every window is freed and not only the last one.
        EXPECT_TRUE(lastWindow.isNull()) << "the window is freed after it closes";
    }
}

TEST_F(ReportWindow, BuildersTakeTheChoosersDates) {
    // Sets the dates in the chooser's edits, as a user would. Tag 5 then takes them from the
    // chooser.
    commands->showChooser = [this] {
        chooser->BegDateEd()->setNullableDate(QDate(2024, 4, 1));
        chooser->EndDateEd()->setNullableDate(QDate(2024, 6, 30));
    };
    QString caption;
    commands->showWindow = [&caption](TfReports& w) {
        caption = w.session().layout()->component(QStringLiteral("ppBlankUseCaptionLabel"))->text;
    };
    commands->PrintReports(5);
    // Both dates in the caption are written as dd.MM.yyyy.
    EXPECT_EQ(caption, S("Использование бланков строгой отчетности за период: 01.04.2024 - 30.06.2024"));
}

TEST_F(ReportWindow, AFailingBuilderFreesTheWindowAndPassesTheErrorOn) {
    // Tag 12's builder is replaced by one that queries a missing table, so filling the query
    // throws inside runBuilder.
    commands->setBuilder(12, [](TfReports& w, int) {
        w.runBuilder([](ReportSession& s) {
            ReportSession::fill(s.qReport(), {QStringLiteral("SELECT * FROM NO_SUCH_TABLE")});
        });
    });
    bool shown = false;
    commands->showWindow = [&shown](TfReports&) { shown = true; };
    // The error leaves PrintReports. The window is never shown and is deleted, and the wait cursor
    // is gone.
    EXPECT_ANY_THROW(commands->PrintReports(12));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(lastWindow.isNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each case gives the ГТД, ТПО and ДКД flags and the variant they must map to.
TEST_F(ReportWindow, VariantOfTheIncludeFlags) {
    const struct {
        bool gtd, tpo, dkd;
        int variant;
    } cases[] = {{true, true, true, 0},   {true, false, false, 1}, {false, true, false, 2},
                 {false, false, true, 3}, {true, true, false, 4},  {true, false, true, 5},
                 {false, true, true, 6},  {false, false, false, 0}};
    // The mapping: 0 for all three flags and for none, 1 to 3 for a single kind, 4 to 6 for a
    // pair.
    for (const auto& c : cases)
        EXPECT_EQ(reportVariant(c.gtd, c.tpo, c.dkd), c.variant) << c.gtd << c.tpo << c.dkd;
    // Defaults: ГТД and ТПО on, ДКД off.
    EXPECT_EQ(reportVariant(*settings), 4);
    int seen = -1;
    // A builder gets the variant as its second argument. The defaults plus ДКД give all three
    // kinds, so variant 0.
    commands->setBuilder(13, [&seen](TfReports&, int variant) { seen = variant; });
    settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeDKD"), true);
    commands->PrintReports(13);
    EXPECT_EQ(seen, 0);
}

// BindReportCommands hands the register callback a handler named "PrintReports". That handler runs
// the report of the tag returned by the getter, here 6, the free blanks.
TEST_F(ReportWindow, PrintReportsIsBoundByItsHandlerName) {
    QHash<QString, std::function<void()>> bound;
    BindReportCommands(
        *commands, [] { return 6; },
        [&bound](const QString& h, std::function<void()> f) { bound.insert(h, f); });
    ASSERT_TRUE(bound.contains(QStringLiteral("PrintReports")));
    bound.value(QStringLiteral("PrintReports"))();
    EXPECT_EQ(shownLayout, QStringLiteral("ppBlankFree"));
}

// registerReportCommands adds the command to the main window. Each menu item carries its report's
// tag, and the report window is parented to the main window.
TEST_F(ReportWindow, MainWindowsReportItemsRunTheReportOfTheirTag) {
    TfSheets sheets(*settings);
    auto registered = registerReportCommands(sheets, att(), *settings);
    ASSERT_TRUE(sheets.hasCommand(QStringLiteral("PrintReports")));
    // Silences the period dialog of the real registration.
    registered->showChooser = [] {};
    QString layout;
    QObject* owner = nullptr;
    registered->showWindow = [&layout, &owner](TfReports& w) {
        layout = w.session().layoutName();
        owner = w.parent();
    };
    QAction* item = sheets.actionNamed(QStringLiteral("mnRepBlankFree"));
    ASSERT_NE(item, nullptr);
    sheets.runCommand(QStringLiteral("PrintReports"), item);
    EXPECT_EQ(layout, QStringLiteral("ppBlankFree"));
    EXPECT_EQ(owner, &sheets);
    sheets.runCommand(QStringLiteral("PrintReports"), sheets.actionNamed(QStringLiteral("mnRepVBDebtors")));
    EXPECT_EQ(layout, QStringLiteral("ppVBSums"));
}

TEST_F(ReportWindow, ExportErrorsReachTheErrorHandler) {
    QStringList errors;
    // The previous handler is kept so it can be put back. Each error is recorded as "component:
    // message".
    auto previous = orv::app::setApplicationExceptionHandler(
        [&errors](const orv::app::ErrorSender& sender, std::exception_ptr e) {
            errors << sender.componentName + QStringLiteral(": ") + orv::app::rawMessage(e);
        });
    // The export folder does not exist, so the DBF export fails when the button is clicked.
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"),
                          dir.filePath(QStringLiteral("missing/folder")));
    TfReports w(att(), *settings);
    w.PrepareBlankFree();
    w.findChild<QAbstractButton*>(QStringLiteral("spbExportDbf"))->click();
    // Restored before the ASSERT, because a failing ASSERT returns at once and would leave this
    // handler installed.
    orv::app::setApplicationExceptionHandler(previous);
    ASSERT_EQ(errors.size(), 1);
    // The error goes to the application handler with the button as its sender. It does not escape
    // the click.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("spbExportDbf: "))) << errors[0].toStdString();
}

TEST_F(ReportWindow, WindowShowsTheBoundLayout) {
    TfReports w(att(), *settings);
    w.session().getDates = session->getDates;
    w.PrepareBlankFree();
    // The two blanks fit on one page, the viewer starts on page 1, and blank "100" is printed
    // once.
    EXPECT_EQ(w.ppViewer1()->pageCount(), 1);
    EXPECT_EQ(w.ppViewer1()->currentPage(), 1);
    EXPECT_EQ(pageTexts(w.ppViewer1()->pages().page(0)).count(QStringLiteral("100")), 1);
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // The Excel button runs the export installed on the window, and is off without one.
    auto* excel = w.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
    // The button's state is looked at while the window is shown. After excelExport is set, the
    // window is hidden and shown again before the button turns on.
    w.show();
    EXPECT_FALSE(excel->isEnabled());
    w.hide();
    QString exported;
    w.excelExport = [&exported](TfReports& r) { exported = r.session().layoutName(); };
    w.show();
    excel->click();
    EXPECT_EQ(exported, QStringLiteral("ppBlankFree"));
}

TEST_F(ReportWindow, MarginsFollowThePrinterSettings) {
    // The layout is built anew on each call, because its margins are read from the settings at
    // build time.
    auto margins = [this] {
        orv::reports::PrepareBlankFree(*session);
        return session->layout()->margins;
    };
    // Without the printer setup, each side is 6.35. With it switched on but no margins stored,
    // each side is 10. A stored margin then changes only its own side: left 25, bottom 5.
    EXPECT_EQ(margins(), QMarginsF(6.35, 6.35, 6.35, 6.35));
    settings->writeBool(QStringLiteral("PrinterSetup"), QStringLiteral("UsePrinterSetup"), true);
    EXPECT_EQ(margins(), QMarginsF(10, 10, 10, 10));
    settings->writeInteger(QStringLiteral("PrinterSetup"), QStringLiteral("MarginLeft"), 25);
    settings->writeInteger(QStringLiteral("PrinterSetup"), QStringLiteral("MarginBottom"), 5);
    EXPECT_EQ(margins(), QMarginsF(25, 10, 10, 5));
}

TEST_F(ReportWindow, DbfExportWritesTheRowsUnderTheLayoutsShortName) {
    const int dog = addDogovor(addOrganiz(S("Альфа")));
    // Payment order 11 is for 1000.00. The declaration's two payments of 100.00 and 50.50 come
    // from it and sum to 150.50.
    addPP(QStringLiteral("11"), QDate(2024, 1, 5), "1000.00");
    addGtd(QStringLiteral("10216100/100124/0000001"), QDate(2024, 1, 10), dog);
    addPayRub(QStringLiteral("10216100/100124/0000001"), 0, {"100.00", "50.50"}, QStringLiteral("11"),
              QDate(2024, 1, 5));
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"), dir.path());
    TfReports w(att(), *settings);
    w.session().getDates = session->getDates;

    w.PreparePPZPUse(true);
    const QString first = w.spbExportDbfClick();
    // The file is named after the layout's first eight characters: "ppPPZPUse" gives "ppPPZPUs".
    // Likewise "ppBlankFree" gives "ppBlankF" below.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("ppPPZPUs.dbf"));
    OutsideTable t = DbfReader::read(first);
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.row(0).decimal(QStringLiteral("SUM_GTD_BR")), D("150.50"));
    EXPECT_EQ(t.row(0).date(QStringLiteral("DAT")), QDate(2024, 1, 5));

    // The detail report shares the name: its export replaces the first one's file.
    w.PreparePPZPUseDetail(true);
    EXPECT_EQ(w.spbExportDbfClick(), first);
    // The replaced file has the detail report's columns only. The summary column SUM_GTD_BR is
    // gone.
    t = DbfReader::read(first);
    EXPECT_TRUE(t.hasField(QStringLiteral("TAMPROC")));
    EXPECT_FALSE(t.hasField(QStringLiteral("SUM_GTD_BR")));
    EXPECT_EQ(t.row(0).decimal(QStringLiteral("GTD_SUMMA")), D("150.50"));
}

// With no export folder set, the file goes to the process's current folder. That folder is put
// back right after the export, before any check can stop the test.
TEST_F(ReportWindow, DbfExportWithoutAFolderWritesToTheCurrentFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TfReports w(att(), *settings);
    w.PrepareBlankFree();
    const QString path = w.spbExportDbfClick();
    QDir::setCurrent(before);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ppBlankF.dbf")))) << path.toStdString();
    EXPECT_EQ(DbfReader::read(dir.filePath(QStringLiteral("ppBlankF.dbf"))).rowCount(), 2);
}

TEST_F(ReportWindow, ReconciliationExportStartsEachTimeFromTheTemplate) {
    const QString templates = dir.filePath(QStringLiteral("TEMPLATE"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(templates) && QDir().mkpath(out));
    // The template fixes the columns and their widths. PERIOD is a column that the query below
    // does not fill.
    DbfWriter::create(QDir(templates).filePath(QStringLiteral("ppSverka.dbf")), {{"ND", 'C', 26, 0},
                                                                                 {"KVAL", 'N', 5, 0},
                                                                                 {"SUMMA", 'N', 15, 2},
                                                                                 {"INN", 'C', 12, 0},
                                                                                 {"NOTE", 'C', 50, 0},
                                                                                 {"PERIOD", 'N', 1, 0}});
    // Readable by all, as an installed template is.
    QFile::setPermissions(QDir(templates).filePath(QStringLiteral("ppSverka.dbf")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther);
    // Organization 0 is the brokerage. Its INN names the reconciliation file.
    exec(QStringLiteral("UPDATE ORGANIZ SET INN = '7801234567' WHERE ID_ORGANIZ = 0"));
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"), out);
    // The output folder is 0755, so the folder's own mode is not what limits the file's rights.
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0755), 0);
    // The user's mask is saved and then set to 027. It is put back before the INN checks below.
    const mode_t kept = orv::userFileMask();
    orv::setUserFileMask(027);

    TfReports w(att(), *settings);
    // The window reads ppSverka.dbf from this folder instead of its default.
    w.templateFolder = templates;
    w.runBuilder([](ReportSession& s) {
        ReportSession::fill(
            s.qReport(),
            {QStringLiteral("SELECT '10130010/150124/0000001' AS ND, CAST(3 AS INTEGER) AS KVAL, "
                            "CAST(1234.56 AS NUMERIC(18,2)) AS SUMMA, '7700000001' AS INN, "
                            "'note' AS NOTE FROM RDB$DATABASE")});
        auto r = layout::newLayout(QStringLiteral("ppSverka"), S("Приложение 6"),
                                   orv::report::Report::Orientation::Portrait);
        r->dataSource = &s.pipeReport();
        s.bind(std::move(r));
    });
    // Two runs: the second must again hold one row, so the export starts from the template each
    // time instead of adding to the first run's file.
    for (int run = 0; run < 2; ++run) {
        const QString path = w.spbExportDbfClick();
        EXPECT_EQ(path, QDir(out).filePath(QStringLiteral("7801234567.dbf")));
        const OutsideTable t = DbfReader::read(path);
        ASSERT_EQ(t.rowCount(), 1) << "run " << run;
        EXPECT_EQ(t.row(0).text(QStringLiteral("ND")), QStringLiteral("10130010/150124/0000001"));
        EXPECT_EQ(t.row(0).integer(QStringLiteral("KVAL")), 3);
        EXPECT_EQ(t.row(0).decimal(QStringLiteral("SUMMA")), D("1234.56"));
        EXPECT_EQ(t.row(0).text(QStringLiteral("NOTE")), QStringLiteral("note"));
        // PERIOD is absent from the query, so it keeps 0.
        EXPECT_EQ(t.row(0).integer(QStringLiteral("PERIOD")), 0);
        // The export has the rights the user's file-creation mask gives, whatever the template's.
        EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    }
    orv::setUserFileMask(kept);
    // Without the brokerage's INN the file cannot be named; an INN naming another folder is refused
    // and nothing is written there.
    exec(QStringLiteral("UPDATE ORGANIZ SET INN = NULL WHERE ID_ORGANIZ = 0"));
    // A null INN leaves nothing to name the file, so the export throws.
    EXPECT_ANY_THROW(w.spbExportDbfClick());
    exec(QStringLiteral("UPDATE ORGANIZ SET INN = '../escaped' WHERE ID_ORGANIZ = 0"));
    // An INN holding "../" would name a file outside the output folder. The export throws and no
    // file appears there.
    EXPECT_ANY_THROW(w.spbExportDbfClick());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escaped.dbf"))));
}

// An export folder others write to: a link or a pipe under the export's name is refused and left
// as it is; another account's file there (a colleague's export) is replaced by a new file, its own
// bytes untouched; for the reconciliation export and a report's table alike.
TEST_F(ReportWindow, ExportsRefuseWhatLiesUnderTheirNames) {
    // Every case plants something at the export's file name inside this folder before exporting.
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    exec(QStringLiteral("UPDATE ORGANIZ SET INN = '7801234567' WHERE ID_ORGANIZ = 0"));
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"), out);
    // The file the planted link points at. Its content must still be "export PATH" after every
    // case.
    const QString victim = dir.filePath(QStringLiteral(".bashrc"));
    // plant creates the object at the export path. needsRoot skips the case for other users.
    // replaced means the export must succeed with a new file instead of throwing.
    struct Case {
        const char* what;
        std::function<void(const QString& at)> plant;
        bool needsRoot;
        bool replaced = false;
    };
    const Case cases[] = {
        {"a link to the user's file", [&](const QString& at) { ASSERT_TRUE(QFile::link(victim, at)); },
         false},
        {"a pipe", [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0666), 0); },
         false},
        {"another account's file",
         [](const QString& at) {
             QFile f(at);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("theirs");
             f.close();
             ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0666), 0);
             // Giving the file to uid and gid 65534 needs root. The file is mode 0666, so it is
             // writable, yet it belongs to another account.
             ASSERT_EQ(::chown(QFile::encodeName(at).constData(), 65534, 65534), 0);
             // A second name keeps the colleague's file in sight after the export replaced it.
             ASSERT_EQ(::link(QFile::encodeName(at).constData(),
                              QFile::encodeName(at + QStringLiteral(".theirs")).constData()),
                       0);
         },
         true, true},
    };
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    // Both exports are tried: the reconciliation, named by the INN, and an ordinary report, named
    // by its layout. "ppPril6" is under eight characters and stays whole.
    for (const char* layoutName : {"ppSverka", "ppPril6"}) {
        TfReports w(att(), *settings);
        w.runBuilder([layoutName](ReportSession& s) {
            ReportSession::fill(s.qReport(),
                                {QStringLiteral("SELECT '10130010/150124/0000001' AS ND, CAST(3 AS "
                                                "INTEGER) AS KVAL, CAST(1.5 AS NUMERIC(18,2)) AS "
                                                "SUMMA, '7700000001' AS INN, 'n' AS NOTE FROM "
                                                "RDB$DATABASE")});
            auto r = layout::newLayout(QString::fromLatin1(layoutName), S("Отчет"),
                                       orv::report::Report::Orientation::Portrait);
            r->dataSource = &s.pipeReport();
            s.bind(std::move(r));
        });
        const QString at =
            QDir(out).filePath(QByteArray(layoutName) == "ppSverka" ? QStringLiteral("7801234567.dbf")
                                                                    : QStringLiteral("ppPril6.dbf"));
        for (const Case& c : cases) {
            if (c.needsRoot && ::geteuid() != 0) continue; // only root gives a file to another account
            SCOPED_TRACE(std::string(layoutName) + ", " + c.what);
            {
                // Each case rewrites this file first, so the check below starts from known
                // content.
                QFile f(victim);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("export PATH");
            }
            c.plant(at);
            const QByteArray before = bytesOf(at);
            // When the file is replaced, the old file's bytes survive under the second name, and
            // the new file belongs to the test's own account.
            if (c.replaced) {
                EXPECT_NO_THROW(w.spbExportDbfClick());
                EXPECT_EQ(bytesOf(at + QStringLiteral(".theirs")), before);
                EXPECT_EQ(QFileInfo(at).ownerId(), ::geteuid());
                EXPECT_NE(bytesOf(at), before);
                ASSERT_TRUE(QFile::remove(at + QStringLiteral(".theirs")));
            } else {
                // Otherwise the export throws, and whatever was planted reads exactly as before.
                EXPECT_ANY_THROW(w.spbExportDbfClick());
                EXPECT_EQ(bytesOf(at), before);
            }
            EXPECT_EQ(bytesOf(victim), "export PATH");
            // QFile::remove removes the link or the pipe itself, not its target, so the next case
            // starts from an empty name.
            ASSERT_TRUE(QFile::remove(at));
        }
    }
}

// The program's own folder holds the reconciliation template, so the export works as shipped.
TEST_F(ReportWindow, ReconciliationExportWorksWithTheShippedTemplate) {
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    exec(QStringLiteral("UPDATE ORGANIZ SET INN = '7801234567' WHERE ID_ORGANIZ = 0"));
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"), out);
    TfReports w(att(), *settings);
    // templateFolder keeps its default here, unlike in
    // ReconciliationExportStartsEachTimeFromTheTemplate.
    w.runBuilder([](ReportSession& s) {
        ReportSession::fill(
            s.qReport(),
            {QStringLiteral("SELECT '10130010/150124/0000001' AS ND, CAST(840 AS INTEGER) AS KVAL, "
                            "CAST(99.5 AS NUMERIC(18,2)) AS SUMMA, '7700000001' AS INN, "
                            "'ПП' AS NOTE FROM RDB$DATABASE")});
        auto r = layout::newLayout(QStringLiteral("ppSverka"), S("Приложение 6"),
                                   orv::report::Report::Orientation::Portrait);
        r->dataSource = &s.pipeReport();
        s.bind(std::move(r));
    });
    const OutsideTable t = DbfReader::read(w.spbExportDbfClick());
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.row(0).text(QStringLiteral("ND")), QStringLiteral("10130010/150124/0000001"));
    EXPECT_EQ(t.row(0).integer(QStringLiteral("KVAL")), 840);
    EXPECT_EQ(t.row(0).decimal(QStringLiteral("SUMMA")), D("99.50"));
    EXPECT_EQ(t.row(0).text(QStringLiteral("NOTE")), QStringLiteral("ПП"));
}

// The cancel button, closing the window and Escape must each set ExportCancelled and hide the
// window.
TEST(ExportProgress, ClosingTheWindowCancelsTheExport) {
    enum class Way { Button, Close, Escape };
    for (Way way : {Way::Button, Way::Close, Way::Escape}) {
        SCOPED_TRACE(int(way));
        TfExpProgr w;
        EXPECT_FALSE(w.ExportCancelled());
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Экспорт данных в MS Excel"));
        // With three records, one stepIt moves the bar to 1.
        w.setRecordCount(3);
        w.stepIt();
        EXPECT_EQ(w.pb()->value(), 1);
        w.show();
        switch (way) {
        case Way::Button:
            w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            break;
        case Way::Close:
            w.close();
            break;
        case Way::Escape:
            QTest::keyClick(&w, Qt::Key_Escape);
            break;
        }
        EXPECT_TRUE(w.ExportCancelled());
        EXPECT_FALSE(w.isVisible());
    }
}

} // namespace
} // namespace orv::reports::test
