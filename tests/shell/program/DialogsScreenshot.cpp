// Starts the whole program on a fresh embedded database in a temporary user folder, runs every
// command of the main window's menus in turn and saves a picture of each window or message it
// opens (then closes it with Cancel, answering any question it asks on the way), so that the
// sizes and layouts can be looked at:
//   dialogs_screenshot <folder> [name-filter]
// Run by hand under a display of the size to check, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" dialogs_screenshot /tmp/shots
// or at both usual sizes with dialogs_screenshots.sh beside this file.
// Commands that end the program or reach the network are left out.
#include "platform/settings/SettingsIni.h"
#include "shell/Startup.h"
#include "shell/TfSheets.h"
#include "shell/program/Program.h"
#include "support/db/TestDatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Saves and closes the windows that appear beside the main window.
class Collector : public QObject {
public:
    Collector(QString folder, QWidget* main) : m_folder(std::move(folder)), m_main(main) {
        m_timer.setInterval(400);
        connect(&m_timer, &QTimer::timeout, this, [this] { sweep(); });
        m_timer.start();
    }
    void setCommand(const QString& name) { m_command = name; }

    // Saves every visible window but the main one and closes it; true when there was one. A
    // window still open after it was told to close (a question asked on the way out, a dialog
    // that refuses) is told again, then closed without its own rules.
    bool sweep() {
        bool found = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == m_main || !w->isVisible() || w->windowType() == Qt::ToolTip ||
                w->windowType() == Qt::Popup || w->windowType() == Qt::SplashScreen)
                continue;
            if (qobject_cast<QMenu*>(w)) continue;
            found = true;
            if (m_saved.contains(w)) {
                if (++m_saved[w] <= 3)
                    dismiss(w);
                else
                    force(w);
                continue;
            }
            m_saved.insert(w, 0);
            // A window deleted or hidden leaves the list: a later one at the same address, or
            // the same dialog shown again, is pictured as new.
            connect(w, &QObject::destroyed, this, [this, w] { m_saved.remove(w); });
            w->installEventFilter(this);
            QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                     : w->objectName();
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
            const QString file = QDir(m_folder).filePath(
                QStringLiteral("%1-%2-%3.png").arg(++m_count, 3, 10, QLatin1Char('0')).arg(m_command, name));
            w->grab().save(file, "PNG");
            QString text;
            if (auto* box = qobject_cast<QMessageBox*>(w))
                text = box->text().left(120).replace(QLatin1Char('\n'), QLatin1Char(' '));
            std::printf("%s\t%s\t%dx%d\t%s\t%s\n", qPrintable(m_command), qPrintable(name), w->width(),
                        w->height(), qPrintable(w->windowTitle()), qPrintable(text));
            std::fflush(stdout);
            dismiss(w);
        }
        return found;
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Hide) m_saved.remove(static_cast<QWidget*>(o));
        return QObject::eventFilter(o, e);
    }

    // Closes a window once the timer's slot has returned (closing may ask a question, which
    // runs a loop of its own). A question is answered with its first accepting button, so that
    // a window that asks before closing does close.
    static void dismiss(QWidget* w) {
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [guard] {
            if (!guard || !guard->isVisible()) return;
            if (auto* box = qobject_cast<QMessageBox*>(guard.data())) {
                for (QAbstractButton* b : box->buttons()) {
                    const QMessageBox::ButtonRole role = box->buttonRole(b);
                    if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                        b->click();
                        return;
                    }
                }
            }
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->reject();
            else
                guard->close();
        });
    }

    // Ends a window that did not close when told: a dialog's loop ends rejected, a window hides.
    static void force(QWidget* w) {
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [guard] {
            if (!guard || !guard->isVisible()) return;
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->QDialog::done(QDialog::Rejected);
            else
                guard->hide();
        });
    }

private:
    QString m_folder;
    QWidget* m_main;
    QString m_command = QStringLiteral("start");
    int m_count = 0;
    QHash<QWidget*, int> m_saved; // pictured windows still open, with the times told to close
    QTimer m_timer;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialogs_screenshot <folder> [name-filter]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QRegularExpression filter(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("."));
    QDir().mkpath(folder);

    QTemporaryDir home;
    orv::test::TestDatabase::prepareEnvironment();
    qputenv("ORV_CONFIG_DIR", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    orv::SettingsIni settings(orv::SettingsIni::settingsFilePath());
    // No "are you sure" questions: windows close when told to (the database is a throwaway).
    settings.writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"), false);

    orv::program::Program program(settings);
    orv::app::Startup startup({QStringLiteral("orv")}, settings, program.modules());
    Collector* collector = nullptr;
    // Once the main window shows (the start-up's own windows, such as the rate window of a
    // first start, are closed by then), every command in turn.
    QTimer begin;
    QObject::connect(&begin, &QTimer::timeout, [&] {
        TfSheets* sheets = startup.sheets();
        if (!sheets || !sheets->isVisible() || QApplication::activeModalWidget()) return;
        begin.stop();
        sheets->showWhatsNew = [] {};
        if (const QScreen* screen = sheets->screen()) sheets->setGeometry(screen->availableGeometry());
        sheets->show();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        collector = new Collector(folder, sheets);
        collector->setCommand(QStringLiteral("main"));
        sheets->grab().save(QDir(folder).filePath(QStringLiteral("000-main.png")), "PNG");
        std::printf("main\tTfSheets\t%dx%d\n", sheets->width(), sheets->height());
        // Each page of the main window, and each page of a page's own tabs.
        if (QTabWidget* pages = sheets->pageControl()) {
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                const QList<QTabWidget*> inner = pages->widget(i)->findChildren<QTabWidget*>();
                const int innerCount = inner.isEmpty() ? 1 : inner.first()->count();
                for (int j = 0; j < innerCount; ++j) {
                    if (!inner.isEmpty()) inner.first()->setCurrentIndex(j);
                    for (int k = 0; k < 10; ++k)
                        QApplication::processEvents();
                    sheets->grab().save(
                        QDir(folder).filePath(QStringLiteral("000-main-%1-%2.png").arg(i).arg(j)), "PNG");
                }
                if (!inner.isEmpty()) inner.first()->setCurrentIndex(0);
            }
            pages->setCurrentIndex(0);
        }
        const QSet<QString> skipped = {QStringLiteral("mnSystemExit")};
        static const QRegularExpression network(
            QStringLiteral("Int|Internet|FTP|Ftp|Dial|Hang|Download|mnSystemBlanks"));
        QSet<QString> done;
        for (QAction* a : sheets->findChildren<QAction*>()) {
            const QString name = a->objectName();
            if (name.isEmpty() || a->menu() || a->isSeparator() || !a->isEnabled() || done.contains(name))
                continue;
            if (skipped.contains(name) || network.match(name).hasMatch() || !filter.match(name).hasMatch())
                continue;
            done.insert(name);
            collector->setCommand(name);
            std::printf("# %s %s\n", qPrintable(name), qPrintable(a->text()));
            std::fflush(stdout);
            a->trigger();
            for (int i = 0; i < 50; ++i) {
                QApplication::processEvents();
                if (!collector->sweep()) break;
                QEventLoop pause;
                QTimer::singleShot(100, &pause, &QEventLoop::quit);
                pause.exec();
            }
        }
        settings.writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"),
                           false); // no question on the way out
        sheets->close();
    });
    begin.start(200);
    // The start-up's first windows appear before the loop runs; they are swept as they come.
    QTimer early;
    early.setInterval(400);
    QObject::connect(&early, &QTimer::timeout, [&] {
        if (collector) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                d->grab().save(QDir(folder).filePath(QStringLiteral("000-start-%1.png").arg(d->objectName())),
                               "PNG");
                std::printf("start\t%s\t%dx%d\t%s\n", qPrintable(d->objectName()), d->width(), d->height(),
                            qPrintable(d->windowTitle()));
                d->reject();
            }
    });
    early.start();
    return startup.exec();
}
