/*
 * Saves and restores a dialog's layout in an ini file chosen by AppKey: position, size, state,
 * zoom steps, splitter positions, plain frames' sizes and grids' column order and widths. Grid
 * layouts are kept as numbered "n=field:width" lines, and keepGridLayout re-applies the shown
 * layout after each model reset. TfmCore restores on each show the program asks for and saves once
 * per showing on close or done. Ctrl with keypad plus or minus scales the size and font by one
 * step, and the net step count is stored.
 */
#include "app/TfmCore.h"

#include "app/ProgramPaths.h"
#include "platform/data/Dataset.h"
#include "platform/data/TableModel.h"
#include "platform/settings/SettingsIni.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>

#include <algorithm>
#include <optional>

namespace orv::app {

namespace {

// Null when there is no grid or its model is not a TableModel; the grid layout helpers then do
// nothing.
const orv::data::TableModel* tableModel(const QTableView* grid) {
    return grid ? qobject_cast<const orv::data::TableModel*>(grid->model()) : nullptr;
}

std::optional<int> toInt(const QString& text) {
    bool ok = false;
    // Surrounding spaces are allowed; anything else that is not a base-10 integer, an empty text
    // included, gives no value.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A value name of the layout file.
QString key(const char* name) {
    return QString::fromUtf8(name);
}

} // namespace

bool gridHasLayout(const QTableView* grid) {
    const orv::data::TableModel* model = tableModel(grid);
    if (!model || model->columnCount() == 0) return false;
    // A single column with no field behind it also counts as no layout.
    if (model->columnCount() == 1 && !model->fieldAt(0)) return false;
    return true;
}

QStringList gridLayoutLines(const QTableView* grid) {
    QStringList lines;
    if (!gridHasLayout(grid)) return lines;
    const orv::data::TableModel* model = tableModel(grid);
    const QHeaderView* header = grid->horizontalHeader();
    // n counts only written columns, so the names run 0, 1, 2 in shown order. Example: shown A (80
    // wide), hidden B, then C (120) give "0=A:80" and "1=C:120".
    int n = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const orv::data::Field* f = model->fieldAt(logical);
        if (!f || header->isSectionHidden(logical)) continue;
        lines << QString::number(n++) + QLatin1Char('=') + f->name() + QLatin1Char(':') +
                     QString::number(header->sectionSize(logical));
    }
    return lines;
}

void applyGridLayout(QTableView* grid, const QStringList& nameValueLines) {
    const orv::data::TableModel* model = tableModel(grid);
    if (!gridHasLayout(grid)) return;
    // The values in the order of their numeric names ("10" after "9").
    QList<QPair<int, QString>> values;
    for (const QString& line : nameValueLines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const std::optional<int> pos = toInt(line.left(eq));
        // A name that is not a number sorts last; the stable sort keeps such lines, and equal
        // numbers, in their given order.
        values.append({pos.value_or(INT_MAX), line.mid(eq + 1)});
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    QHeaderView* header = grid->horizontalHeader();
    const orv::data::Dataset* dataset = model->dataset();
    int placed = 0;
    for (const auto& [pos, text] : values) {
        const int colon = text.indexOf(QLatin1Char(':'));
        const QString fieldName = (colon < 0 ? text : text.left(colon)).trimmed();
        // A missing or unreadable width gives 0, which leaves the column's width unchanged.
        const int width = colon < 0 ? 0 : toInt(text.mid(colon + 1)).value_or(0);
        const orv::data::Field* f = dataset ? dataset->findField(fieldName) : nullptr;
        // With a dataset, a field it lacks or hides is skipped; without one, only the model's
        // column lookup decides.
        if (dataset && (!f || !f->visible())) continue;
        const int logical = model->columnOf(fieldName);
        if (logical < 0) continue; // a stale layout: the grid shows that field no more
        // Each placed column moves to the next visual slot, so the named columns fill from the
        // left and any the lines never name end up after them.
        header->moveSection(header->visualIndex(logical), placed);
        if (width > 0) header->resizeSection(logical, width);
        ++placed;
    }
}

namespace {
const char* const kKeptLayout = "orvKeptGridLayout";
}

void keepGridLayout(QTableView* grid) {
    if (!grid) return;
    QAbstractItemModel* model = grid->model();
    // Once per model: a grid given another model later follows that one too.
    if (!model || grid->property("orvKeptModel").value<QObject*>() == model) return;
    // A later call for the same model finds it in the property and adds no second pair of
    // connections.
    grid->setProperty("orvKeptModel", QVariant::fromValue<QObject*>(model));
    // The shown layout is captured before a reset and re-applied after it. The model check skips
    // signals from a model the grid no longer shows. A grid showing no columns keeps its last
    // captured lines.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, grid, [grid, model] {
        if (grid->model() == model && gridHasLayout(grid))
            grid->setProperty(kKeptLayout, gridLayoutLines(grid));
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [grid, model] {
        if (grid->model() == model) applyGridLayout(grid, grid->property(kKeptLayout).toStringList());
    });
}

void setGridLayout(QTableView* grid, const QStringList& nameValueLines) {
    if (!grid) return;
    keepGridLayout(grid);
    grid->setProperty("orvStoredLayout", true);
    // The lines are applied after the connections exist, so a reset that comes later still
    // re-applies them.
    applyGridLayout(grid, nameValueLines);
    // Until the grid has columns the stored lines wait for them; afterwards what is shown counts.
    grid->setProperty(kKeptLayout, gridHasLayout(grid) ? gridLayoutLines(grid) : nameValueLines);
}

} // namespace orv::app

using namespace orv::app;

TfmCore::TfmCore(QWidget* parent) : QDialog(parent) {
    FormCreate();
    auto* zoomIn = new QShortcut(
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)), this);
    connect(zoomIn, &QShortcut::activated, this,
            [this] { FormKeyDown(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); });
    auto* zoomOut = new QShortcut(
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)), this);
    connect(zoomOut, &QShortcut::activated, this,
            [this] { FormKeyDown(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); });
}

TfmCore::~TfmCore() = default;

void TfmCore::FormCreate() {
    SizeCount = 0;
}

void TfmCore::FormShow() {
    // An empty key falls back to the default, which then names the layout file.
    if (AppKey.isEmpty()) AppKey = QStringLiteral("Контракты ВЛМ");
    RestoreLayout();
}

void TfmCore::FormClose() {
    SaveLayout();
}

bool TfmCore::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Both Control and the keypad modifier must be held; the result tells whether the key was
    // handled.
    if (!(modifiers & Qt::ControlModifier) || !(modifiers & Qt::KeypadModifier)) return false;
    if (key == Qt::Key_Plus) {
        // A step up scales by 11/10 and a step down by 10/11, so one of each nearly cancels
        // despite integer truncation. Example: width 800 becomes 880, and 880*100/110 gives 800
        // again.
        ScaleBy(110, 100);
        ++SizeCount;
    } else if (key == Qt::Key_Minus) {
        ScaleBy(100, 110);
        --SizeCount;
    } else {
        return false;
    }
    FitToScreen();
    return true;
}

QString TfmCore::layoutFilePath() const {
    // The key names a file of the settings folder; separators in it would leave the folder.
    QString key = AppKey.isEmpty() ? QStringLiteral("Контракты ВЛМ") : AppKey;
    key.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // A key of "." or ".." would otherwise name the folder itself or its parent.
    if (key == QLatin1String("..") || key == QLatin1String(".")) key = QStringLiteral("_");
    return QDir(orv::SettingsIni::configFolder()).filePath(key + QStringLiteral(".ini"));
}

QRect TfmCore::screenRect() const {
    // A set m_screenRect overrides the window's screen; with no screen either, a 1024×768 area is
    // used.
    if (m_screenRect.isValid()) return m_screenRect;
    if (const QScreen* s = screen()) return s->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

QString TfmCore::section() const {
    return QString::fromUtf8(orv::layoutkeys::WindowsSection) + QLatin1Char('\\') + objectName();
}

void TfmCore::ScaleBy(int num, int den) {
    resize(width() * num / den, height() * num / den);
    QFont f = font();
    // A font set in pixels has no point size (pointSizeF is -1) and keeps its size.
    if (f.pointSizeF() > 0) {
        f.setPointSizeF(f.pointSizeF() * num / den);
        setFont(f);
    }
}

void TfmCore::FitToScreen() {
    const QRect screen = screenRect();
    int w = width(), h = height();
    // A window up to 10 pixels wider or taller than the screen keeps its size; beyond that it
    // shrinks to the screen.
    if (w > screen.width() + 10) w = screen.width();
    if (h > screen.height() + 10) h = screen.height();
    if (windowState() & Qt::WindowMaximized) {
        // A maximized window is only resized, never moved.
        if (w < screen.width()) w = screen.width() + 6;
        if (h < screen.height()) h = screen.height() - 20;
        resize(w, h);
        return;
    }
    resize(w, h);
    int x = this->x(), y = this->y();
    // A window running past the right or bottom moves back as far as needed, but never past 0.
    if (x + w > screen.width()) x = std::max(0, screen.width() - w);
    if (y + h > screen.height()) y = std::max(0, screen.height() - h);
    move(x, y);
    // Child controls sit in layouts that keep them inside the window.
}

void TfmCore::RestoreLayout() {
    orv::SettingsIni store(layoutFilePath());
    // Each restore also records the program's folder in the file's unnamed section.
    store.writeString(QString(), QString::fromUtf8(orv::layoutkeys::FolderValue),
                      QDir::toNativeSeparators(ProgramPaths::recordedProgramDir() + QLatin1Char('/')));
    const QString sec = section();

    // Zoom starts from the current size, and the stored count is replayed step by step, so the
    // size and font follow the same path the shortcuts take.
    SizeCount = 0;
    if (const std::optional<int> steps =
            toInt(store.readString(sec, key(orv::layoutkeys::SizeCountValue), QString()))) {
        const int n = std::clamp(*steps, -20, 20); // a damaged value never blows the window up
        for (int i = 0; i < std::abs(n); ++i)
            ScaleBy(n > 0 ? 110 : 100, n > 0 ? 100 : 110);
        SizeCount = n;
    }

    if (const std::optional<int> state =
            toInt(store.readString(sec, key(orv::layoutkeys::WindowStateValue), QString()))) {
        // 2 stores maximized and 0 normal; any other number leaves the state alone.
        if (*state == 2)
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (*state == 0)
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    }

    auto readInt = [&](const char* name) { return toInt(store.readString(sec, key(name), QString())); };
    const std::optional<int> left = readInt(orv::layoutkeys::LeftValue),
                             top = readInt(orv::layoutkeys::TopValue),
                             w = readInt(orv::layoutkeys::WidthValue),
                             h = readInt(orv::layoutkeys::HeightValue);
    // A stored position replaces only the coordinates given, with negatives raised to 0; width and
    // height apply only when positive.
    if (left || top) move(std::max(0, left.value_or(x())), std::max(0, top.value_or(y())));
    if ((w && *w > 0) || (h && *h > 0)) resize(w && *w > 0 ? *w : width(), h && *h > 0 ? *h : height());

    // The layout is activated first, so children have their laid-out sizes before splitters and
    // frames are set.
    if (layout()) layout()->activate();
    QList<QWidget*> children = findChildren<QWidget*>();
    std::reverse(children.begin(), children.end());
    for (QWidget* c : children) {
        if (c->objectName().isEmpty()) continue;
        const QString sub = sec + QLatin1Char('\\') + c->objectName();
        if (auto* grid = qobject_cast<QTableView*>(c)) {
            restoreGrid(store, grid);
        } else if (auto* splitter = qobject_cast<QSplitter*>(c)) {
            const int l = store.readInteger(sub, key(orv::layoutkeys::LeftValue), -1);
            const int t = store.readInteger(sub, key(orv::layoutkeys::TopValue), -1);
            // The stored handle position along the splitter's direction sets the first pane, and
            // the second gets the rest of their joint size. Example: sizes 300 and 500 with 450
            // stored give 450 and 350; 900 stored gives 800 and 0.
            const int pos = splitter->orientation() == Qt::Horizontal ? l : t;
            QList<int> sizes = splitter->sizes();
            if (pos >= 0 && sizes.size() >= 2) {
                const int pair = sizes[0] + sizes[1];
                sizes[0] = pair > 0 ? std::min(pos, pair) : pos;
                // When both panes are still 0, the first takes the stored position and the second
                // gets at least 1.
                sizes[1] = pair > 0 ? pair - sizes[0] : std::max(1, sizes[1]);
                splitter->setSizes(sizes);
            }
        } else if (c->metaObject() == &QFrame::staticMetaObject) {
            const int ph = store.readInteger(sub, key(orv::layoutkeys::HeightValue), -1);
            const int pw = store.readInteger(sub, key(orv::layoutkeys::WidthValue), -1);
            if (ph > 0) {
                // A frame with a fixed policy gets a fixed size; any other frame only a resize,
                // which its layout may change again.
                if (c->sizePolicy().verticalPolicy() == QSizePolicy::Fixed)
                    c->setFixedHeight(ph);
                else
                    c->resize(c->width(), ph);
            }
            if (pw > 0) {
                if (c->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
                    c->setFixedWidth(pw);
                else
                    c->resize(pw, c->height());
            }
        }
    }
    FitToScreen();
}

void TfmCore::restoreGrid(orv::SettingsIni& store, QTableView* grid) {
    QStringList lines;
    // When nothing is stored, the grid still keeps its shown layout across model resets.
    store.readSectionValues(section() + QLatin1Char('\\') + grid->objectName(), lines);
    if (!lines.isEmpty())
        setGridLayout(grid, lines);
    else
        keepGridLayout(grid);
}

void TfmCore::saveGrid(orv::SettingsIni& store, QTableView* grid) {
    if (!gridHasLayout(grid)) return;
    const QString sub = section() + QLatin1Char('\\') + grid->objectName();
    // Erasing first keeps columns that are no longer shown from leaving stale lines.
    store.eraseSection(sub);
    for (const QString& line : gridLayoutLines(grid)) {
        const int eq = line.indexOf(QLatin1Char('='));
        store.writeString(sub, line.left(eq), line.mid(eq + 1));
    }
}

void TfmCore::SaveLayout() {
    orv::SettingsIni store(layoutFilePath());
    const QString sec = section();
    // A minimized window keeps whatever state was stored before.
    if (!(windowState() & Qt::WindowMinimized))
        store.writeInteger(sec, key(orv::layoutkeys::WindowStateValue),
                           (windowState() & Qt::WindowMaximized) ? 2 : 0);
    // While maximized or minimized, the normal geometry is saved so the next restore reopens at
    // the normal size; an invalid one falls back to the current geometry.
    const QRect g =
        (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ? normalGeometry() : geometry();
    const QRect bounds = g.isValid() ? g : geometry();
    store.writeInteger(sec, key(orv::layoutkeys::LeftValue), bounds.x());
    store.writeInteger(sec, key(orv::layoutkeys::TopValue), bounds.y());
    store.writeInteger(sec, key(orv::layoutkeys::WidthValue), bounds.width());
    store.writeInteger(sec, key(orv::layoutkeys::HeightValue), bounds.height());
    store.writeInteger(sec, key(orv::layoutkeys::SizeCountValue), SizeCount);

    QList<QWidget*> children = findChildren<QWidget*>();
    std::reverse(children.begin(), children.end());
    for (QWidget* c : children) {
        if (c->objectName().isEmpty()) continue;
        const QString sub = sec + QLatin1Char('\\') + c->objectName();
        if (auto* grid = qobject_cast<QTableView*>(c)) {
            saveGrid(store, grid);
        } else if (auto* splitter = qobject_cast<QSplitter*>(c)) {
            store.eraseSection(sub);
            // The handle between the first and second panes has a position that RestoreLayout
            // reads back as the first pane's size; it is -1 when there are fewer than two panes.
            QSplitterHandle* handle = splitter->count() >= 2 ? splitter->handle(1) : nullptr;
            store.writeInteger(sub, key(orv::layoutkeys::LeftValue), handle ? handle->x() : -1);
            store.writeInteger(sub, key(orv::layoutkeys::TopValue), handle ? handle->y() : -1);
        } else if (c->metaObject() == &QFrame::staticMetaObject) {
            store.eraseSection(sub);
            store.writeInteger(sub, key(orv::layoutkeys::HeightValue), c->height());
            store.writeInteger(sub, key(orv::layoutkeys::WidthValue), c->width());
        }
    }
}

void TfmCore::showEvent(QShowEvent* event) {
    // Only shows the program asks for restore the layout, not ones the window system sends, such
    // as un-minimizing; each of these shows also rearms the save.
    if (!event->spontaneous()) {
        m_saved = false;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfmCore::closeEvent(QCloseEvent* event) {
    // The save runs only for an accepted close, and m_saved keeps done and closeEvent from both
    // saving in one showing.
    QDialog::closeEvent(event);
    if (event->isAccepted() && !m_saved) {
        FormClose();
        m_saved = true;
    }
}

void TfmCore::done(int result) {
    // The save comes first, while the window is still shown, because QDialog::done then hides it.
    if (!m_saved && isVisible()) {
        FormClose();
        m_saved = true;
    }
    QDialog::done(result);
}
