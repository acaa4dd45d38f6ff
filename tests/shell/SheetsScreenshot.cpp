// Shows the main window over a seeded test database and saves pictures of it:
//   sheets_screenshot <file.png> [page] [window] [WxH] [long]
// window: main (default), card (the card editor on the current card), organiz (the
// organisation dialog on the current organisation), setup (the settings dialog), lookup (the
// whole screen with the organisations' quick-search list dropped down); WxH the main
// window's size (default 1280x800); "long": the first client's name as long as its column takes,
// and three hundred more clients. A dialog is shown at the size it opens with.
// Run under a display (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen.
#include "SheetsSeed.h"
#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "platform/fb/Transaction.h"
#include "platform/settings/SettingsIni.h"
#include "shell/SheetsDataModule.h"
#include "shell/TfSheets.h"
#include "support/db/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#ifdef ORV_HAVE_ACCOUNTING
#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/RecordHandlers.h"
#include "accounting/TfOrganiz.h"
#include "accounting/UserQuestions.h"
#include "accounting/card/CardDialogs.h"
#include "accounting/card/TfUchCard.h"
#include "shell/setup/SetupContext.h"
#include "shell/setup/TfSetup.h"
#endif

namespace {

// Startup progress sink that ignores every call, so the data module can be created without any
// progress display.
struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Only the output file is required; the page, window, size and "long" arguments are read by
    // position, so each later one needs all earlier ones.
    if (argc < 2) {
        std::fprintf(stderr, "usage: sheets_screenshot <file.png> [page]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A page argument that is not a number converts to 0, the first page.
    const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;

    // Settings live in a temporary directory named through ORV_CONFIG_DIR; the directory and its
    // ini file are removed when main returns.
    QTemporaryDir config;
    qputenv("ORV_CONFIG_DIR", config.path().toUtf8());
    orv::SettingsIni settings(QDir(config.path()).filePath(QStringLiteral("ORV.ini")));
    // Both switches are written before the data module is created, so its start-up reads them off.
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("ErrorLog"), false);
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);

    orv::test::TestDatabase db;
    sheetsdemo::seed(db.attachment());
    // Only the organisation name is cut to 80 characters; the 300 extra clients get IDs 1001 to
    // 1300, each with a distinct name.
    if (argc > 5 && QString::fromLocal8Bit(argv[5]) == QLatin1String("long")) {
        db.attachment().exec(
            QStringLiteral("UPDATE ORGANIZ SET NAME_ORGANIZ = :N WHERE ID_ORGANIZ = 1"),
            {{QStringLiteral("N"), QStringLiteral("Общество с ограниченной ответственностью "
                                                  "«Северо-Западная экспедиционная компания»")
                                       .left(80)}});
        for (int i = 1; i <= 300; ++i)
            db.attachment().exec(
                QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:I, :N)"),
                {{QStringLiteral("I"), 1000 + i},
                 {QStringLiteral("N"),
                  QStringLiteral("ООО «Торговый дом № %1 Северо-Западного региона»").arg(i)}});
    }

    TfSheets sheets(settings);
    sheets.showWhatsNew = [] {};
    orv::dm::TDM::Context hooks;
    // The data module calls bindDataSources to connect the window to its datasets, and the
    // missing-rate hook does nothing.
    hooks.bindDataSources = [&sheets](orv::dm::TDM& dm) { orv::app::BindSheetsToDataModule(sheets, dm); };
    hooks.rateMissingForToday = [] {};
    orv::dm::TDM dm(db.attachment(), settings, hooks);
    NoProgress progress;
    dm.DMCreate(progress);
#ifdef ORV_HAVE_ACCOUNTING
    orv::accounting::MessageBoxQuestions questions(settings, &sheets);
    orv::accounting::RecordCommands commands(orv::accounting::RecordContextOf(dm, settings, questions),
                                             &sheets);
    orv::accounting::BindRecordCommands(commands,
                                        [&sheets](const QString& handler, std::function<void()> command) {
                                            sheets.setCommand(handler, std::move(command));
                                        });
#endif
    // Positions the cascade on organisation 1, contract 10 and card '0001/0124', all present in
    // the seeded data, so the grids and dialogs show those rows.
    dm.cascade().Jump(1, 10, QStringLiteral("0001/0124"));
    dm.qGetGTD->first();

    const QString window = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("main");
    const QStringList size =
        (argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("1280x800")).split(QLatin1Char('x'));
    // A size without an 'x' leaves the height part missing, and value(1) then converts to 0.
    sheets.resize(size.value(0).toInt(), size.value(1).toInt());
    sheets.show();
    sheets.selectPage(page);
    // Twenty rounds of event processing let layout and painting finish before the picture is
    // taken.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    QWidget* shown = &sheets;
    std::unique_ptr<QDialog> dialog;
#ifdef ORV_HAVE_ACCOUNTING
    // The dialogs exist only in builds with ORV_HAVE_ACCOUNTING; otherwise dialog stays empty and
    // the main window is pictured.
    if (window == QLatin1String("card")) {
        dm.qUchCard->first();
        auto card = std::make_unique<orv::card::TfUchCard>(orv::card::CardContextOf(dm, settings, questions),
                                                           &sheets);
        card->PrepareEdit();
        dialog = std::move(card);
    } else if (window == QLatin1String("organiz")) {
        auto org = std::make_unique<orv::accounting::TfOrganiz>(
            orv::accounting::RecordContextOf(dm, settings, questions), &sheets);
        org->PrepareEdit();
        dialog = std::move(org);
    } else if (window == QLatin1String("setup")) {
        orv::setup::SetupContext context;
        context.settings = &settings;
        context.db = &db.attachment();
        context.codes = dm.codes2;
        dialog = std::make_unique<orv::setup::TfSetup>(context, &sheets);
    }
#endif
    if (dialog) {
        dialog->show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        shown = dialog.get();
        // The dialog's own size is printed because dialogs keep the size they open with rather
        // than the WxH argument.
        std::printf("%s %dx%d\n", qPrintable(window), dialog->width(), dialog->height());
    }
    if (window == QLatin1String("lookup")) {
        // The organisations' quick-search list dropped down: a window of its own, so the whole
        // screen is pictured.
        QComboBox* combo = sheets.lookupCombo(0);
        combo->showPopup();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        // Grabbing window 0 pictures the whole primary screen, because the dropped-down list is a
        // separate window that a grab of the main window would not include.
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(out, "PNG");
        combo->hidePopup();
        std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(out));
        return saved ? 0 : 1;
    }
    // The exit code is 0 when the picture was saved, 1 when saving failed, and 2 for missing
    // arguments.
    const bool saved = shown->grab().save(out, "PNG");
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(out));
    return saved ? 0 : 1;
}
