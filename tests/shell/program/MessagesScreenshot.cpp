// Starts the whole program on a fresh embedded database with a small office's data, and saves a
// picture of each message and chooser a clerk meets on the way through a day: the refusal to
// delete an organisation with contracts, the delete, exit and unsaved-input questions, a taken
// payment order number, the missing licence number and Мирдекс folder, the Мирдекс chooser and
// the payment-order chooser:
//   messages_screenshot <folder>
// Run by hand under a display of the size to check, e.g.
//   xvfb-run -a -s "-screen 0 800x600x24" messages_screenshot /tmp/shots
// Each picture is <folder>/<step>-<n>.png; a line per picture on the output names the window,
// its size, its title and, for a message, its text and focused button.
#include "../SheetsSeed.h"
#include "MirdexFixture.h"
#include "accounting/payments/TfPPGrid.h"
#include "app/AppException.h"
#include "app/dm/TDM.h"
#include "import/mirdex/TfDeclBrowse.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/TfSheets.h"
#include "shell/program/Program.h"
#include "support/db/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// What is done with a window once it is pictured.
using Answer = std::function<void(QWidget*)>;

// Pictures every modal window that opens while a step runs, then answers it.
class Camera : public QObject {
public:
    explicit Camera(QString folder) : m_folder(std::move(folder)) {
        m_timer.setInterval(150);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    void step(const QString& name, const Answer& answer, const std::function<void()>& run) {
        m_step = name;
        m_answer = answer;
        m_count = 0;
        run();
        // A window the step left open (a chooser shown without a loop of its own) goes too.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

private:
    void look() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || m_seen.contains(w) || !w->isVisible()) return;
        m_seen.insert(w);
        connect(w, &QObject::destroyed, this, [this, w] { m_seen.remove(w); });
        const QString file = QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(m_step).arg(++m_count));
        w->grab().save(file, "PNG");
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            QStringList buttons;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            text = box->text().replace(QLatin1Char('\n'), QLatin1String(" / ")) + QStringLiteral(" [") +
                   buttons.join(QLatin1Char('|')) + QStringLiteral("; focused: ") +
                   (box->defaultButton() ? box->defaultButton()->text() : QString()) + QLatin1Char(']');
        }
        std::printf("%s\t%s\t%dx%d\t%s\t%s\n", qPrintable(QFileInfo(file).fileName()),
                    w->metaObject()->className(), w->width(), w->height(), qPrintable(w->windowTitle()),
                    qPrintable(text));
        std::fflush(stdout);
        QPointer<QWidget> guard(w);
        const Answer answer = m_answer;
        QTimer::singleShot(0, w, [guard, answer] {
            if (guard && guard->isVisible()) answer(guard.data());
        });
    }

    QString m_folder;
    QString m_step;
    Answer m_answer;
    int m_count = 0;
    QSet<QWidget*> m_seen;
    QTimer m_timer;
};

// Presses the message box's button with the given role, or closes the window.
Answer press(QMessageBox::ButtonRole role) {
    return [role](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role) {
                    b->click();
                    return;
                }
        }
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    };
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: messages_screenshot <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    QTemporaryDir home;
    orv::test::TestDatabase::prepareEnvironment();
    qputenv("ORV_CONFIG_DIR", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    orv::SettingsIni settings(orv::SettingsIni::settingsFilePath());
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"), true);

    // The Мирдекс tables of a few declarations, with the reference table of their kinds.
    const QString nsi = QDir(home.path()).filePath(QStringLiteral("NSI"));
    QDir().mkpath(nsi);
    orv::ParadoxTable::write(
        QDir(nsi).filePath(QStringLiteral("PTypes.db")),
        {{S("TYPE"), orv::ParadoxFieldType::Alpha, 4}, {S("IDCOND"), orv::ParadoxFieldType::Short, 0}},
        {{S("ИМ40"), qint64(0)}, {S("ЭК10"), qint64(0)}});
    const QString decl = QDir(home.path()).filePath(QStringLiteral("decl"));
    mirdextest::writeBrowseDecl(
        decl,
        {
            {S("10216100/190124/0001234"), S("ИМ"), QDate(2024, 1, 19), S("Сидоров")},
            {S("10216100/190124/0001235"), S("ИМ"), QDate(2024, 1, 19), S("Сидоров")},
            {S("10216100/220124/0001301"), S("ЭК"), QDate(2024, 1, 22), S("Константинопольский"), S("ЭК10")},
            {S("10216100/230124/0001322"), S("ИМ"), QDate(2024, 1, 23), S("Петрова")},
        });

    orv::program::Program program(settings);
    orv::app::Startup startup({QStringLiteral("orv")}, settings, program.modules());
    Camera camera(folder);
    // The start-up's own windows are closed as they come.
    QTimer early;
    early.setInterval(300);
    QObject::connect(&early, &QTimer::timeout, [&] {
        TfSheets* sheets = startup.sheets();
        if (sheets && sheets->isVisible()) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
    early.start();

    QTimer begin;
    QObject::connect(&begin, &QTimer::timeout, [&] {
        TfSheets* sheets = startup.sheets();
        if (!sheets || !sheets->isVisible() || QApplication::activeModalWidget()) return;
        begin.stop();
        early.stop();
        sheets->showWhatsNew = [] {};
        if (const QScreen* screen = sheets->screen()) sheets->setGeometry(screen->availableGeometry());
        orv::dm::TDM& dm = *program.dataModule();
        orv::fb::Attachment& db = startup.database().attachment();
        sheetsdemo::seed(db);
        db.exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM, PRIM) VALUES ('1250', '2024-02-01', "
                  "150000.50, '10216100', 'Таможенные платежи по контракту 15/24 от 12.01.2024')"));
        db.exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM) VALUES ('1251', '2024-02-02', "
                  "1234567.05, '10216170')"));
        sheets->runCommand(S("pmOrganizRefClick"));
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();

        camera.step(S("org-with-contracts"), press(QMessageBox::AcceptRole), [&] {
            dm.qOrganiz->locate(S("ID_ORGANIZ"), 1);
            sheets->runCommand(S("mnOrganizDelClick"));
        });
        camera.step(S("org-delete-question"), press(QMessageBox::RejectRole), [&] {
            dm.qOrganiz->locate(S("ID_ORGANIZ"), 3);
            sheets->runCommand(S("mnOrganizDelClick"));
        });
        camera.step(S("exit-question"), press(QMessageBox::RejectRole), [&] { sheets->close(); });
        // The organisation dialog with a changed name, closed without OK: the question, then
        // the dialog closes.
        camera.step(
            S("unsaved-organisation"),
            [](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    press(QMessageBox::AcceptRole)(box);
                    return;
                }
                if (auto* edit = w->findChild<QLineEdit*>()) {
                    edit->setFocus();
                    edit->end(false);
                    edit->insert(S(" (новое)"));
                }
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            },
            [&] {
                dm.qOrganiz->locate(S("ID_ORGANIZ"), 2);
                sheets->runCommand(S("mnOrganizEditClick"));
            });
        camera.step(S("duplicate-payment-order"), press(QMessageBox::AcceptRole), [&] {
            try {
                db.exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('117', '2024-01-10', 1)"));
            } catch (...) {
                orv::app::handleApplicationException(orv::app::ErrorSender::of(sheets),
                                                     std::current_exception());
            }
        });
        camera.step(S("licence-number"), press(QMessageBox::AcceptRole),
                    [&] { sheets->runCommand(S("mnGTDULMEXPackedClick")); });
        settings.writeString(S("Settings"), S("License"), S("0123/00"));
        settings.writeString(S("Decl"), S("Path"), QDir(home.path()).filePath(S("нет-такой-папки")));
        camera.step(S("mirdex-folder"), press(QMessageBox::AcceptRole),
                    [&] { sheets->runCommand(S("mnDKDDeclClick")); });
        camera.step(S("mirdex-chooser"), press(QMessageBox::RejectRole), [&] {
            orv::mirdex::TfDeclBrowse browser(decl, nsi, sheets, QDate(2024, 1, 31));
            browser.FormShow();
            browser.exec();
        });
        camera.step(S("payment-order-chooser"), press(QMessageBox::RejectRole), [&] {
            TfPPGrid chooser(dm.qPPLookup, sheets);
            QString number, date;
            chooser.SelectPP(number, date);
        });
        settings.writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"), false);
        sheets->close();
    });
    begin.start(200);
    return startup.exec();
}
