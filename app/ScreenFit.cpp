#include "app/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace orv::app {

namespace {

const char* const kFitted = "orvScreenFit";

// The desktop's frame and title around a window, where the window system has not said it yet.
const QSize kFrame(10, 40);

// A row of buttons (and spacers between them), or a button box.
bool isButtonRow(QLayoutItem* item) {
    if (qobject_cast<QDialogButtonBox*>(item->widget())) return true;
    QLayout* row = item->layout();
    if (!row || row->count() == 0) return false;
    bool button = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* part = row->itemAt(i);
        if (part->spacerItem()) continue;
        if (!qobject_cast<QAbstractButton*>(part->widget())) return false;
        button = true;
    }
    return button;
}

// The field that takes the keyboard is scrolled into view, whatever moved the focus there.
void followFocus() {
    static bool connected = false;
    if (connected) return;
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        for (QWidget* p = now ? now->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p); area && area->property(kFitted).toBool()) {
                area->ensureWidgetVisible(now);
                return;
            }
    });
}

} // namespace

QSize smallestScreenRoom() {
    return QSize(800, 600) - kFrame;
}

bool fitToSmallestScreen(QWidget* window) {
    if (!window || !window->isWindow() || window->property(kFitted).isValid()) return false;
    window->setProperty(kFitted, false);
    if (qobject_cast<QMessageBox*>(window) || qobject_cast<QMainWindow*>(window)) return false;
    auto* layout = window->layout();
    if (!layout) return false;
    for (QWidget* w : window->findChildren<QWidget*>())
        w->ensurePolished();
    layout->activate();
    const QSize need = layout->totalMinimumSize();
    const QSize room = smallestScreenRoom();
    if (need.width() <= room.width() && need.height() <= room.height()) return false;
    const QSize natural = layout->totalSizeHint();
    const QMargins margins = layout->contentsMargins();

    // The buttons at the foot stay in sight below the fields.
    QLayoutItem* foot = nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->direction() == QBoxLayout::TopToBottom &&
                                                       box->count() > 1 &&
                                                       isButtonRow(box->itemAt(box->count() - 1))) {
        foot = box->takeAt(box->count() - 1);
        if (QLayout* row = foot->layout()) row->setParent(nullptr);
    }
    auto* content = new QWidget(window);
    content->setLayout(layout);
    auto* area = new QScrollArea(window);
    area->setProperty(kFitted, true);
    area->setObjectName(QStringLiteral("screenFitArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, foot ? margins.bottom() : 0);
    outer->addWidget(area);
    if (foot) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(margins.left(), 0, margins.right(), 0);
        if (QLayout* buttons = foot->layout())
            row->addLayout(buttons);
        else
            row->addWidget(foot->widget());
        if (!foot->layout()) delete foot;
        outer->addLayout(row);
    }
    // The least size the old layout gave the window gives way to the scroll area's.
    window->setMinimumSize(QSize(0, 0));
    followFocus();
    // It opens at its natural size, or at the size its maker gave it, as far as its screen has room.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    QSize size = sized ? window->size() : natural + QSize(area->verticalScrollBar()->sizeHint().width(), 0);
    if (const QScreen* screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size() - kFrame);
    if (!sized || size != window->size()) window->resize(size);
    return true;
}

} // namespace orv::app
