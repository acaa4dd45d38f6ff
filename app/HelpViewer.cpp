/*
 * Maps help context numbers to pages of the help folder and shows them in one browser window. The
 * help file path lives in a function-local static that setHelpFile fills at start-up. helpPage
 * looks a context up in the table, showContext turns the page into a local URL with a "ctx<n>"
 * anchor, and instance() hands out the single viewer. showHelpContext and showMessageWithHelp are
 * the entry points that the rest of the program calls.
 */
#include "app/HelpViewer.h"

#include <QShortcut>

#include "app/AppMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

namespace orv::app {

namespace {
QString& helpFileRef() {
    static QString path;
    return path;
}
} // namespace

void setHelpFile(const QString& path) {
    helpFileRef() = path;
}
QString helpFile() {
    return helpFileRef();
}

QString helpAnchor(int context) {
    return QStringLiteral("ctx%1").arg(context);
}

namespace {

struct HelpTopic {
    int context;
    const char* page;
};

// Main window 17 and its pages 50-57, menus 22, 23, 24, 43; the settings dialog's pages 24-28,
// 260, 270, 75 (and the cash-payment percentage 68); rates 73; merging 74; the error messages
// 59; the load protocol 101.
const HelpTopic kTopics[] = {
    {17, "main.html"},      {43, "main.html"},     {50, "organiz.html"}, {51, "dogovor.html"},
    {52, "uchcard.html"},   {53, "gtd.html"},      {54, "comiss.html"},  {55, "storage.html"},
    {56, "customs.html"},   {57, "virtbill.html"}, {22, "system.html"},  {23, "reports.html"},
    {24, "setup.html"},     {25, "setup.html"},    {26, "setup.html"},   {260, "setup.html"},
    {27, "setup.html"},     {270, "setup.html"},   {28, "setup.html"},   {68, "setup.html"},
    {75, "setup.html"},     {73, "rates.html"},    {74, "merge.html"},   {59, "messages.html"},
    {101, "protocol.html"},
};

} // namespace

// Linear search where the first match wins, so 260 gives "setup.html". An unknown context such as
// 999 gives the help file's own name, and showContext joins that with the help file's folder, so
// the help file itself opens.
QString helpPage(int context) {
    for (const HelpTopic& t : kTopics)
        if (t.context == context) return QString::fromLatin1(t.page);
    return QFileInfo(helpFile()).fileName();
}

// Follows the table's order, so 260 and 270 sit among the settings pages rather than at the end.
QList<int> helpContexts() {
    QList<int> out;
    for (const HelpTopic& t : kTopics)
        out << t.context;
    return out;
}

HelpViewer::HelpViewer(QWidget* parent) : QTextBrowser(parent) {
    setWindowFlag(Qt::Window);
    setWindowTitle(applicationTitle() + QStringLiteral(" - Справка"));
    setOpenExternalLinks(true);
    resize(900, 700);
    // Escape closes the help as it closes a dialog: the keyboard goes back where it was.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

// Context 51 opens "<help folder>/dogovor.html#ctx51". Context 0 gets no fragment, so the page
// opens at its top.
void HelpViewer::showContext(int context) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile()).dir().filePath(helpPage(context)));
    if (context != 0) url.setFragment(helpAnchor(context));
    setSource(url);
    show();
    raise();
    activateWindow();
}

// WA_DeleteOnClose deletes the window when it closes, and the QPointer then reads null. The next
// call therefore builds a new viewer and centres it again.
HelpViewer* HelpViewer::instance() {
    static QPointer<HelpViewer> viewer;
    if (!viewer) {
        viewer = new HelpViewer;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        // Opens in the middle of the screen of the active window.
        const QWidget* active = QApplication::activeWindow();
        const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
        // Subtracting the window's own centre puts the middle of the 900×700 window on the middle
        // of the screen's available area.
        if (screen) viewer->move(screen->availableGeometry().center() - viewer->rect().center());
    }
    return viewer.data();
}

// Rethrowing is how the dynamic type is tested. Any exception other than ErrorWithHelp is
// swallowed and gives 0.
int helpContextOf(std::exception_ptr error) {
    if (!error) return 0;
    try {
        std::rethrow_exception(error);
    } catch (const ErrorWithHelp& e) {
        return e.helpContext();
    } catch (...) {
    }
    return 0;
}

void showMessageWithHelp(const QString& text, int context, QWidget* parent) {
    if (hasPlainMessageSink()) {
        showPlainMessage(text, parent);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    QPushButton* help = box.addButton(QStringLiteral("Справка"), QMessageBox::HelpRole);
    box.exec();
    // exec() is modal, so the help opens only after the box has closed. A missing help file makes
    // the Справка button do nothing, because the result of showHelpContext is ignored.
    if (box.clickedButton() == help) showHelpContext(context);
}

bool showHelpContext(int context) {
    // Only the help file is checked, not the context's page.
    if (!QFileInfo::exists(helpFile())) return false;
    HelpViewer::instance()->showContext(context);
    return true;
}

} // namespace orv::app
