#include "app/HelpViewer.h"

#include "app/AppMessages.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QUrl>

namespace orv::app {

namespace {
QString& helpFileRef() {
    static QString path;
    return path;
}
} // namespace

void setHelpFile(const QString& path) { helpFileRef() = path; }
QString helpFile() { return helpFileRef(); }

QString helpAnchor(int context) { return QStringLiteral("ctx%1").arg(context); }

HelpViewer::HelpViewer(QWidget* parent) : QTextBrowser(parent) {
    setWindowFlag(Qt::Window);
    setWindowTitle(applicationTitle() + QStringLiteral(" - Справка"));
    setOpenExternalLinks(true);
    resize(640, 520);
}

void HelpViewer::showContext(int context) {
    QUrl url = QUrl::fromLocalFile(helpFile());
    if (context != 0) url.setFragment(helpAnchor(context));
    setSource(url);
    show();
    raise();
    activateWindow();
}

HelpViewer* HelpViewer::instance() {
    static QPointer<HelpViewer> viewer;
    if (!viewer) {
        viewer = new HelpViewer;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        // Opens in the middle of the screen of the active window.
        const QWidget* active = QApplication::activeWindow();
        const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
        if (screen) viewer->move(screen->availableGeometry().center() - viewer->rect().center());
    }
    return viewer.data();
}

bool showHelpContext(int context) {
    if (!QFileInfo::exists(helpFile())) return false;
    HelpViewer::instance()->showContext(context);
    return true;
}

} // namespace orv::app
