#include "app/dm/NavigationCombos.h"

#include "platform/data/Dataset.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>

namespace orv::dm {

using Level = BrowseCascade::Level;

NavigationCombos::NavigationCombos(BrowseCascade& cascade, QObject* parent) : QObject(parent), m_cascade(cascade) {
    connect(&m_cascade, &BrowseCascade::comboTextChanged, this, &NavigationCombos::showText);
}

void NavigationCombos::attach(Level level, QComboBox* combo, orv::data::Dataset* list, const QString& displayField) {
    Slot& slot = m_slots[int(level)];
    slot.combo = combo;
    slot.list = list;
    slot.field = displayField;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(8);
    combo->installEventFilter(this);
    combo->view()->installEventFilter(this);
    connect(list, &orv::data::Dataset::dataSetChanged, this, [this, level] { fill(m_slots[int(level)]); });
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, level](int index) {
        Slot& s = m_slots[int(level)];
        if (!s.filling && s.list && s.list->isActive()) s.list->moveTo(index);
    });
    fill(slot);
    showText(level, m_cascade.comboText(level));
}

void NavigationCombos::fill(Slot& slot) {
    if (!slot.combo) return;
    slot.filling = true;
    const QString text = slot.combo->currentText();
    slot.combo->clear();
    if (slot.list && slot.list->isActive()) {
        for (int r = 0; r < slot.list->recordCount(); ++r) {
            const QVariant v = slot.list->record(r).value(slot.field);
            slot.combo->addItem(v.isNull() ? QString() : v.toString());
        }
    }
    slot.combo->setCurrentIndex(-1);
    slot.combo->setEditText(text);
    slot.filling = false;
}

void NavigationCombos::showText(Level level, const QString& text) {
    Slot& slot = m_slots[int(level)];
    if (!slot.combo) return;
    slot.filling = true;
    slot.combo->setEditText(text);
    slot.filling = false;
}

int NavigationCombos::levelOf(QObject* watched) const {
    for (int i = 0; i < 3; ++i) {
        const QComboBox* c = m_slots[i].combo;
        if (!c) continue;
        if (watched == c || watched == c->view()) return i;
    }
    return -1;
}

bool NavigationCombos::eventFilter(QObject* watched, QEvent* event) {
    const int i = levelOf(watched);
    if (i >= 0) {
        const Level level = Level(i);
        const bool isView = watched != m_slots[i].combo;
        if (!isView && event->type() == QEvent::FocusIn) enter(level);
        else if (!isView && event->type() == QEvent::FocusOut && !m_slots[i].combo->view()->isVisible()) exit(level);
        else if (isView && event->type() == QEvent::Hide) closeUp(level);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orv::dm
