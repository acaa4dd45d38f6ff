#pragma once
// The browse cascade: organisation → contract → card → declaration. Moving to another row of
// the first three lists restarts a short one-shot timer of its level; only when it fires does
// the level below refresh (through the level's one-row driver query, the master of the lists
// below). Five flags steer it:
//   SyncOrganiz  a jump is in progress: the organisation level refreshes at once and the
//                contract scroll caused by that refresh is skipped once;
//   SyncDogovor  the same one level down;
//   SyncUchCard  the card level refreshes at once (then the flag is cleared);
//   LookupActive a navigation combo has the focus: no timer is started;
//   StartingUp   the data module is still opening its datasets: no timer is started.
// A jump (searches, loaders, the search results) raises the three Sync flags and locates
// organisation, contract and card in this order; see Jump().

#include "app/dm/CascadeTimer.h"

#include "platform/data/Dataset.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace orv::data {
class Query;
}

namespace orv::dm {

class BrowseCascade : public QObject {
    Q_OBJECT
public:
    struct Lists {
        orv::data::Query* qOrganiz = nullptr;
        orv::data::Query* qOrganizScroll = nullptr;
        orv::data::Query* qOrganizVB = nullptr;
        orv::data::Query* qDogovor = nullptr;
        orv::data::Query* qDogovorScroll = nullptr;
        orv::data::Query* qUchCard = nullptr;
        orv::data::Query* qUchCardScroll = nullptr;
        orv::data::Query* qGetGTD = nullptr;
    };
    enum class Level { Organiz, Dogovor, UchCard };

    BrowseCascade(const Lists& lists, const CascadeTimerFactory& timers, QObject* parent = nullptr);
    ~BrowseCascade() override;

    bool SyncOrganiz = false;
    bool SyncDogovor = false;
    bool SyncUchCard = false;
    bool LookupActive = false;
    bool StartingUp = true;

    CascadeTimer& QTimerOrg() { return *m_timerOrg; }
    CascadeTimer& QTimerDog() { return *m_timerDog; }
    CascadeTimer& QTimerUch() { return *m_timerUch; }
    void setTimersInterval(int ms);
    void stopTimers();

    // The scroll steps of each level (also run by the organisation dialog after it cancels).
    void qOrganizAfterScroll();
    void qDogovorAfterScroll();
    void qUchCardAfterScroll();
    // The timer events: refresh the level below through the driver query.
    void QTimerOrgTimer();
    void QTimerDogTimer();
    void QTimerUchTimer();

    // The navigation combos.
    void comboEnter(Level level);   // gets the focus
    void comboExit(Level level);    // loses the focus
    void comboCloseUp(Level level); // its drop-down list closed
    QString comboText(Level level) const;

    // The jump protocol: raise the three Sync flags, then locate the organisation by ID_ORGANIZ,
    // when found the contract by ID_DOG, when found (and a card is given) the card by
    // ID_UCHCARD. Returns how many levels were found (0-3). No flag stays raised afterwards,
    // and when the jump stopped above the card level, the levels below the last one found are
    // refreshed for their current rows.
    int Jump(const QVariant& idOrganiz, const QVariant& idDog, const QVariant& idUchCard = QVariant());

signals:
    void comboTextChanged(orv::dm::BrowseCascade::Level level, const QString& text);

private:
    void setComboText(Level level, const QString& text);
    void runTimerEventsFrom(Level level);
    bool inserting(const orv::data::Query* q) const;
    void connectScroll(orv::data::Query* q, void (BrowseCascade::*handler)());

    Lists m_l;
    std::unique_ptr<CascadeTimer> m_timerOrg, m_timerDog, m_timerUch;
    QString m_texts[3];
};

} // namespace orv::dm
