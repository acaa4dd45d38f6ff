/*
 * Works out which text names an editor widget. It tries, in turn, a "caption" property, a label
 * whose buddy is the editor, a label beside it in its layout, a button's own text and an enclosing
 * group box's title. The layout search uses findPlace to find the editor, and then each layout
 * holding it, inside the parent widget's layout tree. labelBeside then looks for a label next to
 * each such place, and the search stops where labelBeside reports another editor in the way. Every
 * found text passes through captionText, except the property, which is returned unchanged.
 */
#include "platform/data/EditorCaption.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QVariant>

namespace orv::data {

namespace {

// Where a widget or a nested layout sits: the layout that holds it directly and its index there.
struct Place {
    QLayout* layout = nullptr;
    int index = -1;
};

// Searches depth-first through nested layouts; out receives the innermost layout that holds target
// as a direct item.
bool findPlace(QLayout* layout, const QObject* target, Place& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item) continue;
        if (item->widget() == target || item->layout() == target) {
            out = {layout, i};
            return true;
        }
        if (item->layout() && findPlace(item->layout(), target, out)) return true;
    }
    return false;
}

const QLabel* labelOf(const QLayoutItem* item) {
    const auto* label = item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
    // Hidden labels and labels holding only blanks count as no label.
    return label && !label->isHidden() && !label->text().trimmed().isEmpty() ? label : nullptr;
}

bool holdsSomething(QLayoutItem* item) {
    // Spacers and stretches hold neither a widget nor a layout, so they never block the search.
    return item && (item->widget() || item->layout());
}

// The label beside the item at `p`. `blocked` is set when another editor stands between it
// and any label of the enclosing layout, so looking further out would find someone else's.
const QLabel* labelBeside(const Place& p, bool& blocked) {
    blocked = false;
    if (auto* form = qobject_cast<QFormLayout*>(p.layout)) {
        int row = -1;
        QFormLayout::ItemRole role{};
        form->getItemPosition(p.index, &row, &role);
        // An item in the label role or spanning the row blocks the search, since it has no label
        // paired with it.
        if (role == QFormLayout::FieldRole) return labelOf(form->itemAt(row, QFormLayout::LabelRole));
        blocked = true;
        return nullptr;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(p.layout)) {
        int row = 0, col = 0, rowSpan = 0, colSpan = 0;
        grid->getItemPosition(p.index, &row, &col, &rowSpan, &colSpan);
        for (int c = col - 1; c >= 0; --c) {
            QLayoutItem* item = grid->itemAtPosition(row, c);
            if (const QLabel* label = labelOf(item)) return label;
            if (holdsSomething(item)) {
                blocked = true;
                return nullptr;
            }
        }
        // Reached only when every cell to the left is empty.
        if (row > 0) {
            if (const QLabel* above = labelOf(grid->itemAtPosition(row - 1, col))) return above;
        }
        // Blocked only when the editor is not in the first column.
        blocked = col > 0;
        return nullptr;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(p.layout)) {
        for (int i = p.index - 1; i >= 0; --i) {
            QLayoutItem* item = box->itemAt(i);
            if (const QLabel* label = labelOf(item)) return label;
            // A hidden or blank label here also blocks the search, because its widget still counts
            // as held.
            if (holdsSomething(item)) {
                blocked = true;
                return nullptr;
            }
        }
    }
    return nullptr;
}

} // namespace

QString captionText(const QString& labelText) {
    QString t = labelText;
    // Each "&" not followed by another "&" is removed, so "&&Save" keeps one "&" and "&Name:" ends
    // up as "Name".
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    t = t.trimmed();
    while (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

QString editorCaption(const QWidget* editor) {
    if (!editor) return {};
    const QVariant own = editor->property("caption");
    if (own.isValid() && !own.toString().isEmpty()) return own.toString();

    const QWidget* window = editor->window();
    // The whole window is searched, so a buddy label outside the editor's parent still counts.
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == editor && !label->text().trimmed().isEmpty()) return captionText(label->text());

    if (QWidget* parent = editor->parentWidget(); parent && parent->layout()) {
        QLayout* root = parent->layout();
        Place place;
        const QObject* target = editor;
        while (findPlace(root, target, place)) {
            bool blocked = false;
            if (const QLabel* label = labelBeside(place, blocked)) return captionText(label->text());
            // Stops at the parent's own layout. Otherwise the next round looks for the label
            // beside the nested layout that held this place.
            if (blocked || place.layout == root) break;
            target = place.layout;
        }
    }

    if (const auto* button = qobject_cast<const QAbstractButton*>(editor);
        button && !button->text().isEmpty())
        return captionText(button->text());
    // Only the direct parent widget is checked for a group box.
    if (const auto* group = qobject_cast<const QGroupBox*>(editor->parentWidget()))
        return captionText(group->title());
    return {};
}

} // namespace orv::data
