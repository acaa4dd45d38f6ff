// Shows the main window over a seeded test database and saves pictures of it:
//   sheets_screenshot <file.png> [page]
// Run under a display (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen.
#include "app/SheetsDataModule.h"
#include "app/StartupProgress.h"
#include "app/TfSheets.h"
#include "app/dm/TDM.h"
#include "platform/fb/Transaction.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "SheetsSeed.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#ifdef ORV_HAVE_ACCOUNTING
#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/RecordHandlers.h"
#include "accounting/UserQuestions.h"
#endif

namespace {

// This progress sink ignores every call, since the data module's startup needs one but nothing
// here shows progress.
struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sheets_screenshot <file.png> [page]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A missing page argument selects page 0, and a non-numeric one also gives 0 through toInt.
    const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;

    // The settings file is written into a temporary directory that ORV_CONFIG_DIR points to and
    // that is removed when the directory object goes away; the error log and the dollar-rate query
    // at startup are switched off.
    QTemporaryDir config;
    qputenv("ORV_CONFIG_DIR", config.path().toUtf8());
    orv::SettingsIni settings(QDir(config.path()).filePath(QStringLiteral("ORV.ini")));
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("ErrorLog"), false);
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);

    orv::test::TestDatabase db;
    // The test database is seeded before the data module opens it, so the window has rows to show.
    sheetsdemo::seed(db.attachment());

    TfSheets sheets(settings);
    // These no-op hooks keep the what's-new notice and the missing-rate handling from running;
    // bindDataSources connects the window's sheets to the module once the module exists.
    sheets.showWhatsNew = [] {};
    orv::dm::TDM::Hooks hooks;
    hooks.bindDataSources = [&sheets](orv::dm::TDM& dm) { orv::app::BindSheetsToDataModule(sheets, dm); };
    hooks.rateMissingForToday = [] {};
    orv::dm::TDM dm(db.attachment(), settings, hooks);
    NoProgress progress;
    dm.DMCreate(progress);
#ifdef ORV_HAVE_ACCOUNTING
    orv::accounting::MessageBoxQuestions questions(settings, &sheets);
    orv::accounting::RecordCommands commands(orv::accounting::RecordContextOf(dm, settings, questions), &sheets);
    orv::accounting::BindRecordCommands(commands, [&sheets](const QString& handler, std::function<void()> command) {
        sheets.setCommand(handler, std::move(command));
    });
#endif
    // Positions the cascade and the GTD query on fixed rows so the picture shows selected data.
    dm.cascade().Jump(1, 10, QStringLiteral("0001/0124"));
    dm.qGetGTD->first();

    sheets.resize(1280, 800);
    sheets.show();
    sheets.selectPage(page);
    // Twenty rounds of event processing let layout and painting settle before the grab; the exit
    // status is 0 when the PNG was saved and 1 otherwise.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    const bool saved = sheets.grab().save(out, "PNG");
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(out));
    return saved ? 0 : 1;
}
