#pragma once
// A window driven by the keyboard alone, as a clerk without a mouse drives it: from the widget
// that has the focus, Tab goes round every box, list and button of the window and comes back
// where it started, never held in one widget (a grid walking its cells, a memo taking a tab
// character); Shift+Tab goes round the other way. A message box raised on the way is closed and
// counted as a fault. What was wrong comes back one line per fault.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace orv::test {

// A widget a clerk must be able to reach by Tab: shown, enabled and taking Tab focus.
inline bool takesTab(const QWidget* w) {
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) return false;
    if (w->focusProxy()) return false;
    // The inner parts of a compound widget (a scroll area's viewport, a combo's line edit).
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p)) return false;
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p);
            area && area->viewport()->isAncestorOf(w))
            return false;
        if (p->isWindow()) break;
    }
    return true;
}

inline QString nameOf(const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    if (!w->objectName().isEmpty()) return w->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

struct TabRound {
    QList<QWidget*> reached; // in the order Tab reached them
    QStringList faults;
};

// One round of `key` (Tab or Backtab) from the focus widget of `window`.
inline TabRound tabRound(QWidget* window, Qt::Key key = Qt::Key_Tab, int limit = 200) {
    TabRound round;
    QStringList boxes;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->done(QMessageBox::Cancel);
        }
    });
    closer.start();
    QWidget* start = QApplication::focusWidget();
    if (!start || start->window() != window) {
        round.faults << QStringLiteral("nothing of the window has the focus when it opens");
        return round;
    }
    QWidget* at = start;
    bool back = false;
    for (int step = 0; step < limit && !back; ++step) {
        QTest::keyClick(at, key);
        QWidget* next = QApplication::focusWidget();
        if (!next || next->window() != window) {
            round.faults << QStringLiteral("%1 sends the focus out of the window").arg(nameOf(at));
            return round;
        }
        if (next == at) {
            // A window with one control (a message's only button): Tab has nowhere else to go.
            int stops = 0;
            for (QWidget* w : window->findChildren<QWidget*>())
                stops += takesTab(w) ? 1 : 0;
            if (stops <= 1) {
                back = true;
                break;
            }
            round.faults << QStringLiteral("%1 keeps the focus").arg(nameOf(at));
            return round;
        }
        back = next == start;
        if (back) break;
        if (round.reached.contains(next)) {
            round.faults << QStringLiteral("Tab goes round without coming back to %1 (held from %2)")
                                .arg(nameOf(start), nameOf(next));
            return round;
        }
        round.reached << next;
        at = next;
    }
    round.reached.prepend(start);
    if (!back) round.faults << QStringLiteral("Tab does not come back to %1").arg(nameOf(start));
    for (const QString& text : boxes)
        round.faults << QStringLiteral("a message on the way: %1").arg(text);
    for (QWidget* w : window->findChildren<QWidget*>())
        if (takesTab(w) && !round.reached.contains(w))
            round.faults << QStringLiteral("%1 is never reached").arg(nameOf(w));
    return round;
}

// Both rounds; the faults of both.
inline QStringList keyboardWalk(QWidget* window) {
    QStringList faults = tabRound(window, Qt::Key_Tab).faults;
    for (const QString& f : tabRound(window, Qt::Key_Backtab).faults)
        faults << QStringLiteral("back: ") + f;
    return faults;
}

// The button reached by Tab whose text (without its '&') is `text`, or null.
inline QAbstractButton* reachedButton(const TabRound& round, const QString& text) {
    for (QWidget* w : round.reached)
        if (auto* b = qobject_cast<QAbstractButton*>(w);
            b && QString(b->text()).remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

// A letter key as a keyboard of any layout sends it: its key code and its text (QTest names no
// key beyond Latin-1 by itself).
inline void pressLetter(QWidget* to, QChar letter, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::sendKeyEvent(QTest::Click, to, Qt::Key(letter.toUpper().unicode()), QString(letter.toLower()),
                        modifiers);
}

// A picture of `window` as the keyboard left it, for looking at it: saved when ORV_DIALOG_SHOTS
// names a folder (run under a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24").
inline void keyboardShot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_DIALOG_SHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace orv::test
