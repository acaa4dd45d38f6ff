// The main window by keyboard: pages by Ctrl+Tab / Ctrl+PgDn (back with Ctrl+Shift+Tab /
// Ctrl+PgUp) and Alt+1..8, F10 into the menu, Insert adding to the page's list wherever the
// focus is, and an underlined letter on every menu item.

#include "shell/TfSheets.h"
#include "ui_TfSheets.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>

using namespace orv::app;

namespace {

// The grid of a page that takes the keyboard when the page is reached by keyboard and whose
// list Insert adds to when no grid of the page has had the focus.
const char* const kMainGrids[SheetsPageCount] = {"grOrganiz", "grDogovor", "grUchCard", "grGTD",
                                                 "grCommis",  "grStorOrg", "grPP",      "grDebit"};

// Puts '&' before the first letter of each caption that no earlier item of the same menu has
// taken (the caption's first letter when free, else its next free letter); captions that have
// one keep it.
void underlineLetters(const QList<QAction*>& actions, QSet<QChar> used) {
    QList<QAction*> todo;
    for (QAction* a : actions) {
        if (a->isSeparator() || a->text().isEmpty()) continue;
        const QString t = a->text();
        const int amp = t.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < t.size())
            used.insert(t.at(amp + 1).toLower());
        else
            todo << a;
    }
    for (QAction* a : todo) {
        const QString t = a->text();
        for (int i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i).toLower();
            if (!c.isLetterOrNumber() || used.contains(c)) continue;
            used.insert(c);
            a->setText(t.left(i) + QLatin1Char('&') + t.mid(i));
            break;
        }
    }
}

} // namespace

void TfSheets::installKeyboard() {
    auto shortcut = [this](const QKeySequence& keys, std::function<void()> run) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, run] { runGuarded(ErrorSender::of(this), run); });
    };
    for (const QKeySequence& k :
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        shortcut(k, [this] { stepPage(1); });
    for (const QKeySequence& k :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        shortcut(k, [this] { stepPage(-1); });
    for (int page = 0; page < SheetsPageCount; ++page)
        shortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + page)), [this, page] { keyboardPage(page); });
    shortcut(QKeySequence(Qt::Key_F10), [this] { openMainMenu(); });
    shortcut(QKeySequence(Qt::Key_Insert), [this] { addFromPage(); });

    // The letters: the main menu's items (a page's item is shown alone among the others, so
    // the pages may share a letter), then every menu's own items.
    QList<QAction*> fixed, pages;
    QSet<QString> pageMenus;
    for (int p = 0; p < SheetsPageCount; ++p)
        pageMenus.insert(pageMenuName(p));
    for (QAction* a : menuBar()->actions())
        (pageMenus.contains(a->objectName()) ? pages : fixed) << a;
    underlineLetters(fixed, {});
    QSet<QChar> taken;
    for (QAction* a : fixed) {
        const int amp = a->text().indexOf(QLatin1Char('&'));
        if (amp >= 0) taken.insert(a->text().at(amp + 1).toLower());
    }
    for (QAction* a : pages)
        underlineLetters({a}, taken);
    for (QMenu* m : findChildren<QMenu*>())
        underlineLetters(m->actions(), {});
}

void TfSheets::stepPage(int step) {
    const int count = lightMode_ ? GTDPage + 1 : SheetsPageCount;
    keyboardPage(((currentPage_ + step) % count + count) % count);
}

void TfSheets::keyboardPage(int page) {
    if (page < 0 || page >= SheetsPageCount) return;
    if (lightMode_) {
        if (page > GTDPage) return;
        lightPageClick(page + 1);
    } else {
        selectPage(page);
    }
    // The page's list takes the keyboard at once.
    QWidget* focus = QApplication::focusWidget();
    QWidget* shown = ui_->PageControl1->currentWidget();
    if (shown && focus && shown->isAncestorOf(focus)) return;
    if (QTableView* g = grid(QString::fromLatin1(kMainGrids[currentPage_])); g && g->isVisible())
        g->setFocus(Qt::TabFocusReason);
}

void TfSheets::openMainMenu() {
    for (QAction* a : menuBar()->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(a);
        return;
    }
}

void TfSheets::addFromPage() {
    // The list whose commands the buttons follow; without one, the grid of the page that last
    // had the focus, or the page's main grid.
    QString handler = binding_.add;
    if (handler.isEmpty()) {
        QString gridName = lastGrid_.value(currentPage_);
        if (gridName.isEmpty()) gridName = QString::fromLatin1(kMainGrids[currentPage_]);
        if (const auto b = gridFocusBinding(gridName)) handler = b->enter.add;
        if (QTableView* g = grid(gridName); g && g->isVisible() && !handler.isEmpty())
            g->setFocus(Qt::OtherFocusReason);
    }
    if (!handler.isEmpty()) runCommand(handler, this);
}
