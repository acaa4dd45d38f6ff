/*
 * Runs the organisation, contract and card lists as a delayed cascade. Each list's afterScroll
 * runs its level's scroll step, which sets that level's combo text, clears the texts below it and
 * restarts the level's timer. When the timer fires, it reopens the level's driver query with the
 * current key, and that refreshes the lists below. The Sync flags make a jump refresh at once and
 * skip the scrolls the jump causes, while LookupActive and StartingUp keep the timers from
 * starting.
 */
#include "app/dm/BrowseCascade.h"

#include "platform/data/Query.h"

namespace orv::dm {

using orv::data::DatasetState;
using orv::data::Query;
using orv::data::ScrollCause;

namespace {

// A missing, closed or empty list gives a null value, so callers pass a null key or an empty text
// instead of reading a record that is not there.
QVariant currentValue(const Query* q, const QString& field) {
    if (!q || !q->isActive() || q->isEmpty()) return QVariant();
    return q->currentRecord().value(field);
}

QString currentText(const Query* q, const QString& field) {
    const QVariant v = currentValue(q, field);
    // A null field shows as an empty text, not as the text of a null variant.
    return v.isNull() ? QString() : v.toString();
}

// Close, set the key, open: the lists below follow their master once.
void refreshDriver(Query* driver, const QString& param, const QVariant& value) {
    // Controls are enabled again on both paths, so a close or open that throws does not leave them
    // disabled.
    driver->disableControls();
    try {
        driver->close();
        driver->setParam(param, value);
        driver->open();
    } catch (...) {
        driver->enableControls();
        throw;
    }
    driver->enableControls();
}

} // namespace

// The factory is called once per level with the timer's name; the timers the tests build can be
// driven by hand.
BrowseCascade::BrowseCascade(const Lists& lists, const CascadeTimerFactory& timers, QObject* parent)
    : QObject(parent), m_l(lists), m_timerOrg(timers(QStringLiteral("QTimerOrg"))),
      m_timerDog(timers(QStringLiteral("QTimerDog"))), m_timerUch(timers(QStringLiteral("QTimerUch"))) {
    // Each timer is stopped and set to 300 ms, so the lists below refresh only after the row has
    // rested that long; setTimersInterval changes it.
    for (auto* t : {m_timerOrg.get(), m_timerDog.get(), m_timerUch.get()}) {
        t->stop();
        t->setInterval(300);
    }
    m_timerOrg->onTimeout = [this] { QTimerOrgTimer(); };
    m_timerDog->onTimeout = [this] { QTimerDogTimer(); };
    m_timerUch->onTimeout = [this] { QTimerUchTimer(); };
    connectScroll(m_l.qOrganiz, &BrowseCascade::qOrganizAfterScroll);
    connectScroll(m_l.qDogovor, &BrowseCascade::qDogovorAfterScroll);
    connectScroll(m_l.qUchCard, &BrowseCascade::qUchCardAfterScroll);
}

BrowseCascade::~BrowseCascade() = default;

void BrowseCascade::connectScroll(Query* q, void (BrowseCascade::*handler)()) {
    // Captures q so the handler can check emptiness; the member-function pointer picks the level's
    // step.
    connect(q, &orv::data::Dataset::afterScroll, this, [this, q, handler](ScrollCause cause) {
        // Opening a list that has no rows is no move to a row.
        if (cause == ScrollCause::Reopen && q->isEmpty()) return;
        (this->*handler)();
    });
}

void BrowseCascade::setTimersInterval(int ms) {
    for (auto* t : {m_timerOrg.get(), m_timerDog.get(), m_timerUch.get()})
        t->setInterval(ms);
}

void BrowseCascade::stopTimers() {
    for (auto* t : {m_timerOrg.get(), m_timerDog.get(), m_timerUch.get()})
        t->stop();
}

bool BrowseCascade::inserting(const Query* q) const {
    return q->state() == DatasetState::Insert;
}

void BrowseCascade::setComboText(Level level, const QString& text) {
    m_texts[int(level)] = text;
    emit comboTextChanged(level, text);
}

QString BrowseCascade::comboText(Level level) const {
    return m_texts[int(level)];
}

// ---------------------------------------------------------------- organisation level

void BrowseCascade::qOrganizAfterScroll() {
    setComboText(Level::Organiz, currentText(m_l.qOrganiz, QStringLiteral("NAME_ORGANIZ")));
    setComboText(Level::Dogovor, QString());
    setComboText(Level::UchCard, QString());
    m_timerOrg->stop();
    // Stopping and then starting restarts the interval, so quick scrolling refreshes once, 300 ms
    // after the last move. No timer is started while inserting, during a jump, while a combo has
    // the focus or while starting up.
    if (!(inserting(m_l.qOrganiz) || SyncOrganiz || LookupActive || StartingUp)) m_timerOrg->start();
    // A jump refreshes the level below at once rather than waiting for a timer.
    if (SyncOrganiz) QTimerOrgTimer();
}

void BrowseCascade::QTimerOrgTimer() {
    m_timerOrg->stop();
    refreshDriver(m_l.qOrganizScroll, QStringLiteral("ID_ORGANIZ"),
                  currentValue(m_l.qOrganiz, QStringLiteral("ID_ORGANIZ")));
    m_l.qOrganizVB->reopen();
    // Reopening an empty contract list causes no scroll step (connectScroll skips it), so the step
    // is run here to clear the texts and carry the cascade down.
    if (m_l.qDogovor->isActive() && m_l.qDogovor->isEmpty()) qDogovorAfterScroll();
}

// ---------------------------------------------------------------- contract level

void BrowseCascade::qDogovorAfterScroll() {
    // This consumes the flag that Jump or the block below raised, so only the first contract
    // scroll after the organisation refresh is skipped.
    if (SyncOrganiz) {
        // The scroll caused by reopening the contracts during a jump.
        SyncOrganiz = false;
        return;
    }
    setComboText(Level::Dogovor, currentText(m_l.qDogovor, QStringLiteral("NUM_DOG")));
    setComboText(Level::UchCard, QString());
    m_timerDog->stop();

    const bool exists = m_l.qDogovor->isActive() && !m_l.qDogovor->isEmpty();
    // An organisation being edited (its dialog is open) keeps its row: moving the list would
    // post or drop what is typed there.
    if (exists && !m_l.qOrganiz->isEditing()) {
        const QVariant dogOrg = currentValue(m_l.qDogovor, QStringLiteral("ID_ORGANIZ"));
        const QVariant curOrg = currentValue(m_l.qOrganiz, QStringLiteral("ID_ORGANIZ"));
        // The keys are compared as text, so a null key (empty text) only matches another null key.
        if (dogOrg.toString() != curOrg.toString()) {
            // A contract of another organisation (the contract list shows every organisation's):
            // move the organisation list to it and stand on the contract again.
            const QVariant idDog = currentValue(m_l.qDogovor, QStringLiteral("ID_DOG"));
            // The raised flags make the locates below refresh each level at once, without timers,
            // and make the scrolls they cause skip their steps.
            SyncOrganiz = SyncDogovor = SyncUchCard = true;
            try {
                if (m_l.qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), dogOrg)) {
                    m_l.qDogovor->locate(QStringLiteral("ID_DOG"), idDog);
                    m_l.qUchCard->reopen();
                }
            } catch (...) {
                // Clears the flags before rethrowing so a failed locate does not keep later
                // scrolls from being handled.
                SyncOrganiz = SyncDogovor = SyncUchCard = false;
                throw;
            }
            SyncOrganiz = SyncDogovor = SyncUchCard = false;
        }
    }

    if (!(inserting(m_l.qDogovor) || SyncDogovor || LookupActive || StartingUp)) m_timerDog->start();
    if (SyncDogovor) QTimerDogTimer();
}

void BrowseCascade::QTimerDogTimer() {
    m_timerDog->stop();
    refreshDriver(m_l.qDogovorScroll, QStringLiteral("ID_DOG"),
                  currentValue(m_l.qDogovor, QStringLiteral("ID_DOG")));
    // As at the organisation level, an empty card list gives no scroll, so its step is run by
    // hand.
    if (m_l.qUchCard->isActive() && m_l.qUchCard->isEmpty()) qUchCardAfterScroll();
}

// ---------------------------------------------------------------- card level

void BrowseCascade::qUchCardAfterScroll() {
    if (SyncDogovor) {
        SyncDogovor = false;
        return;
    }
    setComboText(Level::UchCard, currentText(m_l.qUchCard, QStringLiteral("ID_UCHCARD")));
    m_timerUch->stop();
    if (!(inserting(m_l.qUchCard) || SyncUchCard || LookupActive || StartingUp)) m_timerUch->start();
    // The card flag is cleared here because nothing else would clear it during a jump.
    if (SyncUchCard) {
        SyncUchCard = false;
        QTimerUchTimer();
    }
}

void BrowseCascade::QTimerUchTimer() {
    m_timerUch->stop();
    const QVariant id = currentValue(m_l.qUchCard, QStringLiteral("ID_UCHCARD"));
    refreshDriver(m_l.qUchCardScroll, QStringLiteral("ID_UCHCARD"),
                  id.isNull() ? QVariant() : QVariant(id.toString()));
    // Only an open list that came out empty is reopened.
    if (m_l.qGetGTD->isActive() && m_l.qGetGTD->isEmpty()) m_l.qGetGTD->reopen();
}

// ---------------------------------------------------------------- navigation combos

void BrowseCascade::runTimerEventsFrom(Level level) {
    // Refreshes from the given level down. For example, Dogovor runs the contract and card timer
    // events, and UchCard runs only the card event.
    if (level == Level::Organiz) QTimerOrgTimer();
    if (level != Level::UchCard) QTimerDogTimer();
    QTimerUchTimer();
}

void BrowseCascade::comboEnter(Level level) {
    (level == Level::Organiz ? m_timerOrg : level == Level::Dogovor ? m_timerDog : m_timerUch)->stop();
    LookupActive = true;
}

void BrowseCascade::comboExit(Level level) {
    LookupActive = false;
    runTimerEventsFrom(level);
}

void BrowseCascade::comboCloseUp(Level level) {
    runTimerEventsFrom(level);
}

// ---------------------------------------------------------------- jump

int BrowseCascade::Jump(const QVariant& idOrganiz, const QVariant& idDog, const QVariant& idUchCard) {
    SyncOrganiz = SyncDogovor = SyncUchCard = true;
    // found counts the levels located in order: 0 none, 1 organisation, 2 contract, 3 card. A null
    // card id stops at 2.
    int found = 0;
    try {
        if (m_l.qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), idOrganiz)) {
            found = 1;
            if (m_l.qDogovor->locate(QStringLiteral("ID_DOG"), idDog)) {
                found = 2;
                if (!idUchCard.isNull() && m_l.qUchCard->locate(QStringLiteral("ID_UCHCARD"), idUchCard))
                    found = 3;
            }
        }
    } catch (...) {
        SyncOrganiz = SyncDogovor = SyncUchCard = false;
        throw;
    }
    // A locate that failed leaves a flag up that no scroll will take down: clear them all, so
    // the user's next move refreshes as usual, and bring the levels below the last one found
    // up to their current rows.
    SyncOrganiz = SyncDogovor = SyncUchCard = false;
    // At found 3 every level was already refreshed by its scroll step; at 0 nothing moved.
    if (found == 1) {
        QTimerDogTimer();
        QTimerUchTimer();
    } else if (found == 2) {
        QTimerUchTimer();
    }
    return found;
}

} // namespace orv::dm
