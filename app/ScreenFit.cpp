#include "app/ScreenFit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

namespace orv::app {

namespace {

const char* const kFitted = "orvScreenFit";
const char* const kOpened = "orvScreenFitOpened";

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
    // A box keeps the width it wants for its text where the screen is narrow (the fields scroll
    // sideways instead), unless its form made it narrower.
    for (auto* box : content->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(box->parentWidget()) &&
            !qobject_cast<QComboBox*>(box->parentWidget()))
            box->setMinimumWidth(
                qMax(box->minimumWidth(), qMin(box->sizeHint().width(), box->maximumWidth())));
    // The least size the old layout gave the window gives way to the scroll area's.
    window->setMinimumSize(QSize(0, 0));
    followFocus();
    return true;
}

QSize naturalSize(const QWidget* window) {
    const QLayout* layout = window->layout();
    if (!layout) return window->sizeHint();
    QSize natural = layout->totalSizeHint();
    // A scroll area says it wants less than its fields do: the window wants room for all of them.
    if (const auto* area =
            window->findChild<QScrollArea*>(QStringLiteral("screenFitArea"), Qt::FindDirectChildrenOnly);
        area && area->widget()) {
        const QSize fields = area->widget()->sizeHint().expandedTo(area->widget()->minimumSizeHint());
        natural += (fields - area->sizeHint()).expandedTo(QSize(0, 0));
    }
    return natural.expandedTo(layout->totalMinimumSize());
}

void openAtFittingSize(QWidget* window) {
    if (!window || !window->isWindow() || window->property(kOpened).isValid()) return;
    window->setProperty(kOpened, true);
    if (qobject_cast<QMessageBox*>(window) || qobject_cast<QMainWindow*>(window) || !window->layout()) return;
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QSize room = screen->availableGeometry().size() - kFrame;
    // A window that scrolls its fields opens as large as they want (or at the larger size its
    // maker gave it), where the screen has room: it scrolls only where the screen is smaller.
    // Another keeps the size it was made or laid out at, within the screen.
    QSize size = window->size();
    if (window->findChild<QScrollArea*>(QStringLiteral("screenFitArea"), Qt::FindDirectChildrenOnly)) {
        const QSize natural = naturalSize(window);
        size = window->testAttribute(Qt::WA_Resized) ? size.expandedTo(natural) : natural;
        // A scroll bar where the screen is smaller takes room across it.
        const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const bool tall = size.height() > room.height();
        if (size.width() > room.width()) size.rheight() += bar;
        if (tall) size.rwidth() += bar;
    }
    size = size.boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
}

} // namespace orv::app
