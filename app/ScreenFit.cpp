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
#include <QTimer>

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
    // The least (and, for a form of a fixed size, the largest) size the old layout gave the
    // window gives way to the scroll area's.
    window->setMinimumSize(QSize(0, 0));
    window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    followFocus();
    return true;
}

namespace {

// The window of `area` grown by what its fields lack in the viewport, as far as `room` allows.
void growToFields(QScrollArea* area, const QSize& room) {
    QWidget* fields = area->widget();
    QWidget* window = area->window();
    if (!fields || !window->isVisible()) return;
    const QSize viewport = area->maximumViewportSize();
    QSize want = fields->minimumSizeHint().expandedTo(fields->minimumSize());
    if (fields->hasHeightForWidth())
        want.setHeight(qMax(want.height(), fields->heightForWidth(qMax(viewport.width(), want.width()))));
    // A scroll bar that stays (the screen is smaller) takes room across it.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool tall = want.height() > viewport.height(), wide = want.width() > viewport.width();
    if (tall) want.rwidth() += bar;
    if (wide) want.rheight() += bar;
    const QSize lack = (want - viewport).expandedTo(QSize(0, 0));
    if (lack.isNull()) return;
    const QSize size = (window->size() + lack).boundedTo(room.expandedTo(window->size()));
    if (size != window->size()) window->resize(size);
}

} // namespace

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
    if (const auto* area =
            window->findChild<QScrollArea*>(QStringLiteral("screenFitArea"), Qt::FindDirectChildrenOnly)) {
        // A form of a fixed size laid out before its fields moved (its maker asked its size
        // first) was fixed to the size of all its fields: the scroll area gives the bounds now.
        window->setMinimumSize(QSize(0, 0));
        window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const QSize natural = naturalSize(window);
        size = window->testAttribute(Qt::WA_Resized) ? size.expandedTo(natural) : natural;
        // Fields whose height follows their width (a wrapped text) want the height they take
        // at the width they get.
        if (const QWidget* fields = area->widget(); fields && fields->hasHeightForWidth()) {
            const QSize beside = window->layout()->totalSizeHint() - area->sizeHint();
            const int width = qMin(size.width(), room.width()) - beside.width();
            size.setHeight(qMax(size.height(), fields->heightForWidth(width) + beside.height()));
        }
        // A scroll bar where the screen is smaller takes room across it.
        const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const bool tall = size.height() > room.height();
        if (size.width() > room.width()) size.rheight() += bar;
        if (tall) size.rwidth() += bar;
    }
    size = size.boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    // What the window fills in as it shows (a text that wraps, a list's rows) can ask for more:
    // once shown, it grows where its fields scroll and the screen still has room.
    if (auto* area =
            window->findChild<QScrollArea*>(QStringLiteral("screenFitArea"), Qt::FindDirectChildrenOnly))
        QTimer::singleShot(0, area, [area, room] { growToFields(area, room); });
}

} // namespace orv::app
