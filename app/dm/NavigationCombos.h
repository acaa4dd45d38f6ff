#pragma once
// The three navigation combos of the main window's "Быстрый поиск" toolbar: organisation
// (list qOrganiz, NAME_ORGANIZ), contract (qDogovor, NUM_DOG) and card (qUchCard, ID_UCHCARD).
// Each lists its dataset's rows (8 visible), moves the list's cursor when an entry is chosen,
// shows the text the cascade gives for the current row, and tells the cascade when it gets or
// loses the focus and when its drop-down closes. The rows are listed once the combo can be
// reached (it has the focus, or gets it): the list is not read to its end before that.

#include "app/dm/BrowseCascade.h"

#include <QObject>
#include <QPointer>

class QComboBox;

namespace orv::data {
class Dataset;
}

namespace orv::dm {

class NavigationCombos : public QObject {
    Q_OBJECT
public:
    explicit NavigationCombos(BrowseCascade& cascade, QObject* parent = nullptr);

    // Binds a combo to its level's list and display field.
    void attach(BrowseCascade::Level level, QComboBox* combo, orv::data::Dataset* list,
                const QString& displayField);

    // Lists the entries of an attached combo whose list changed while it could not be reached:
    // its drop-down calls this before it is sized and shown, with or without the focus.
    static void beforePopup(QComboBox* combo);

    // The combos' events (also what the attached combos send).
    void enter(BrowseCascade::Level level) { m_cascade.comboEnter(level); }
    void exit(BrowseCascade::Level level) { m_cascade.comboExit(level); }
    void closeUp(BrowseCascade::Level level) { m_cascade.comboCloseUp(level); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        // The combo and its drop-down list as plain objects: events are matched against these,
        // and the combo is reached only through liveCombo(), since it may already be in its
        // destructor (its QComboBox part gone while a QPointer is not yet clear).
        QPointer<QObject> comboObject;
        QPointer<QObject> viewObject;
        orv::data::Dataset* list = nullptr;
        QString field;
        bool filling = false;
        bool stale = false; // the list changed while the combo could not be reached
    };
    void listChanged(Slot& slot);
    void fill(Slot& slot);
    void showText(BrowseCascade::Level level, const QString& text);
    int levelOf(QObject* watched) const;
    static QComboBox* liveCombo(const Slot& slot);

    BrowseCascade& m_cascade;
    Slot m_slots[3];
};

} // namespace orv::dm
