#include "app/dm/NavigationCombos.h"

#include "platform/data/Dataset.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace orv::dm {

using Level = BrowseCascade::Level;

namespace {
// The combos' property naming the NavigationCombos they are attached to.
constexpr const char* kNavigationProperty = "orvNavigationCombos";
} // namespace

NavigationCombos::NavigationCombos(BrowseCascade& cascade, QObject* parent)
    : QObject(parent), m_cascade(cascade) {
    connect(&m_cascade, &BrowseCascade::comboTextChanged, this, &NavigationCombos::showText);
}

void NavigationCombos::attach(Level level, QComboBox* combo, orv::data::Dataset* list,
                              const QString& displayField) {
    Slot& slot = m_slots[int(level)];
    slot.comboObject = combo;
    slot.viewObject = combo->view();
    slot.list = list;
    slot.field = displayField;
    combo->setProperty(kNavigationProperty, QVariant::fromValue<QObject*>(this));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(8);
    combo->installEventFilter(this);
    combo->view()->installEventFilter(this);
    connect(list, &orv::data::Dataset::dataSetChanged, this,
            [this, level] { listChanged(m_slots[int(level)]); });
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, level](int index) {
        Slot& s = m_slots[int(level)];
        if (!s.filling && s.list && s.list->isActive()) s.list->moveTo(index);
    });
    listChanged(slot);
    showText(level, m_cascade.comboText(level));
}

void NavigationCombos::listChanged(Slot& slot) {
    QComboBox* combo = liveCombo(slot);
    if (!combo) return;
    // The entries are read when the clerk can reach them: a combo with the focus or its list
    // open now, any other when it gets the focus (a click, the wheel or a key gives it first).
    // Until then the list is not read to its end for them.
    if (combo->hasFocus() || combo->view()->isVisible()) {
        fill(slot);
        return;
    }
    slot.stale = true;
    if (combo->count() == 0) return;
    slot.filling = true;
    const QString text = combo->currentText();
    combo->clear();
    combo->setEditText(text);
    slot.filling = false;
}

void NavigationCombos::beforePopup(QComboBox* combo) {
    if (!combo) return;
    auto* self = qobject_cast<NavigationCombos*>(combo->property(kNavigationProperty).value<QObject*>());
    if (!self) return;
    const int i = self->levelOf(combo);
    if (i >= 0 && self->m_slots[i].stale) self->fill(self->m_slots[i]);
}

void NavigationCombos::fill(Slot& slot) {
    QComboBox* combo = liveCombo(slot);
    if (!combo) return;
    slot.stale = false;
    slot.filling = true;
    const QString text = combo->currentText();
    combo->clear();
    if (slot.list && slot.list->isActive()) {
        const int field = slot.list->fieldIndex(slot.field);
        const int rows = slot.list->recordCount();
        QStringList items;
        items.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            const QVariant v = field < 0 ? QVariant() : slot.list->value(r, field);
            items.append(v.isNull() ? QString() : v.toString());
        }
        combo->addItems(items);
    }
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    slot.filling = false;
}

void NavigationCombos::showText(Level level, const QString& text) {
    Slot& slot = m_slots[int(level)];
    QComboBox* combo = liveCombo(slot);
    if (!combo) return;
    slot.filling = true;
    combo->setEditText(text);
    // A name longer than the box shows its beginning, unless the clerk is typing in it.
    if (QLineEdit* edit = combo->lineEdit(); edit && !edit->hasFocus()) edit->setCursorPosition(0);
    slot.filling = false;
}

QComboBox* NavigationCombos::liveCombo(const Slot& slot) {
    // qobject_cast, not a static cast: a combo in its destructor is no longer a QComboBox.
    return qobject_cast<QComboBox*>(slot.comboObject.data());
}

int NavigationCombos::levelOf(QObject* watched) const {
    for (int i = 0; i < 3; ++i) {
        const Slot& s = m_slots[i];
        if (s.comboObject && (watched == s.comboObject.data() || watched == s.viewObject.data())) return i;
    }
    return -1;
}

bool NavigationCombos::eventFilter(QObject* watched, QEvent* event) {
    const int i = levelOf(watched);
    // A combo or list in its destructor is no longer of its class (qobject_cast sees that): its
    // last focus and hide events say nothing about the user's search and are left alone.
    const bool isView = i >= 0 && watched != m_slots[i].comboObject.data();
    const bool alive = i >= 0 && liveCombo(m_slots[i]) != nullptr &&
                       (!isView || qobject_cast<QAbstractItemView*>(watched) != nullptr);
    if (alive) {
        const Level level = Level(i);
        // The entries are read before the combo takes the focus, a click, the wheel or a key.
        if (m_slots[i].stale && !isView &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress))
            fill(m_slots[i]);
        const auto* view = qobject_cast<const QWidget*>(m_slots[i].viewObject.data());
        if (!isView && event->type() == QEvent::FocusIn)
            enter(level);
        else if (!isView && event->type() == QEvent::FocusOut && !(view && view->isVisible()))
            exit(level);
        else if (isView && event->type() == QEvent::Hide)
            closeUp(level);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orv::dm
