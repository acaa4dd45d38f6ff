// The main window by keyboard: pages by Ctrl+Tab / Ctrl+PgDn (back with Ctrl+Shift+Tab /
// Ctrl+PgUp) and Alt+1..8, F10 (or Alt alone) into the menu bar, where a letter opens its menu,
// Insert adding to the page's list wherever the focus is, an underlined letter on every menu
// item and on the declaration page's lower tabs.

#include "shell/TfSheets.h"
#include "ui_TfSheets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QSet>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using namespace orv::app;

namespace {

// The grid of a page that takes the keyboard when the page is reached by keyboard and whose
// list Insert adds to when no grid of the page has had the focus.
const char* const kMainGrids[SheetsPageCount] = {"grOrganiz", "grDogovor", "grUchCard", "grGTD",
                                                 "grCommis",  "grStorOrg", "grPP",      "grDebit"};

// Puts '&' before the first letter of each caption that no earlier caption of the list has
// taken (the caption's first letter when free, else its next free letter); captions that have
// one keep it. Empty captions (separators) are left as they are.
QStringList underlined(QStringList texts, QSet<QChar> used) {
    QList<qsizetype> todo;
    for (qsizetype n = 0; n < texts.size(); ++n) {
        const QString& t = texts.at(n);
        if (t.isEmpty()) continue;
        const qsizetype amp = t.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < t.size())
            used.insert(t.at(amp + 1).toLower());
        else
            todo << n;
    }
    for (qsizetype n : todo) {
        QString& t = texts[n];
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i).toLower();
            if (!c.isLetterOrNumber() || used.contains(c)) continue;
            used.insert(c);
            t.insert(i, QLatin1Char('&'));
            break;
        }
    }
    return texts;
}

void underlineLetters(const QList<QAction*>& actions, const QSet<QChar>& used) {
    QStringList texts;
    for (QAction* a : actions)
        texts << (a->isSeparator() ? QString() : a->text());
    const QStringList marked = underlined(texts, used);
    for (qsizetype n = 0; n < actions.size(); ++n)
        if (marked.at(n) != texts.at(n)) actions.at(n)->setText(marked.at(n));
}

// The menu bar of the desktop the program came from: Alt alone or F10 puts the keyboard on the
// bar with its first menu lit, and there a letter or an arrow opens a menu.
class MenuBarKeysStyle : public QProxyStyle {
public:
    explicit MenuBarKeysStyle(const QString& base) : QProxyStyle(base) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A lower tab chosen by its letter hands the keyboard to the first list on it.
class TabLetterFocus : public QObject {
public:
    explicit TabLetterFocus(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
        tabs->tabBar()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Shortcut)
            QTimer::singleShot(0, tabs_, [tabs = tabs_] {
                if (QWidget* page = tabs->currentWidget())
                    for (QTableView* g : page->findChildren<QTableView*>())
                        if (g->isVisible()) {
                            g->setFocus(Qt::ShortcutFocusReason);
                            return;
                        }
            });
        return false;
    }

private:
    QTabWidget* tabs_;
};

} // namespace

void TfSheets::installKeyboard() {
    auto* barStyle = new MenuBarKeysStyle(style()->name());
    barStyle->setParent(menuBar());
    menuBar()->setStyle(barStyle);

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

    // The declaration page's lower tabs take Alt+letter: letters no menu of the bar uses, since
    // the bar holds Alt+its letters in the whole window.
    QSet<QChar> barLetters;
    for (QAction* a : menuBar()->actions()) {
        const int amp = a->text().indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < a->text().size()) barLetters.insert(a->text().at(amp + 1).toLower());
    }
    QTabWidget* lower = ui_->pcGTD;
    QStringList titles;
    for (int i = 0; i < lower->count(); ++i)
        titles << lower->tabText(i);
    titles = underlined(titles, barLetters);
    for (int i = 0; i < lower->count(); ++i)
        lower->setTabText(i, titles.at(i));
    new TabLetterFocus(lower);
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
    // The bar's own keyboard state is entered as a closed menu leaves it: the first menu opened
    // and closed by Escape stays lit with the bar holding the keyboard (what Alt alone does).
    for (QAction* a : menuBar()->actions()) {
        if (!a->isVisible() || a->isSeparator() || !a->menu()) continue;
        menuBar()->setActiveAction(a);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(a->menu(), &escape);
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
