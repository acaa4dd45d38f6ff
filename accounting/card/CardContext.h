#pragma once
// What the accounting-card editor reaches outside its own folder: the windows of the storage
// organisations (senders and carriers, the services of a card, the transport-stage history),
// the printout of a card in the report window, and the main window's card selection box. Each
// hook is set by whoever owns the window; a hook left empty makes its command tell the user
// that the window is not available, and nothing changes.

#include "accounting/RecordCommands.h"
#include "accounting/RecordContext.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orv::dm {
class TDM;
}

namespace orv::card {

// The two small name lists beside the card's cargo boxes.
enum class CardNameList {
    Otpravit, // senders (OTPRAVIT, DM.tOtpravit)
    Perevoz,  // carriers (PEREVOZ, DM.tPerevoz)
};

struct CardWindowContext {
    // The name dialog of a sender or carrier with `owner` as its owner, prepared to add a row
    // or to edit the list's current row, shown modally. On OK: the key of the row it saved
    // (the dialog's last saved key); nothing when it closed without OK.
    std::function<std::optional<int>(QWidget* owner, CardNameList list, orv::accounting::DialogMode mode)>
        openNameDialog;
    // "Услуги": the services of the current card, modally; true when it closed with OK.
    std::function<bool(QWidget* owner)> openServices;
    // "История движения груза": the transport stages of the current card, modally.
    std::function<void(QWidget* owner)> openTransportHistory;
    // "Печать": the report window with the printout of the card (number, heading), modally.
    std::function<void(QWidget* owner, const QString& cardNumber, const QString& heading)> printCard;
    // A new card was saved while its editor stays open: the main window's card selection box
    // lists it.
    std::function<void()> cardSaved;
};

// What the card dialogs work on: the record dialogs' context, the data module with the card's
// detail lists, and the hooks.
struct CardContext {
    orv::accounting::RecordContext record;
    orv::dm::TDM* dm = nullptr;
    CardWindowContext hooks;
};

} // namespace orv::card
