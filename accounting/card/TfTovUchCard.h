#pragma once
// One goods line of an accounting card (TOV_UCHCARD): its name and its initial and current
// number of places. Goods lines and documents of cards share one key sequence.

#include "accounting/RecordDialog.h"

#include <memory>

namespace Ui {
class TfTovUchCard;
}

namespace orv::data {
class Dataset;
}

namespace orv::card {

class TfTovUchCard : public orv::accounting::RecordDialog {
    Q_OBJECT
public:
    // Works on `list` (qTovUchCard of the data module); the card is the current row of `cards`
    // (qUchCard).
    TfTovUchCard(const orv::accounting::RecordContext& context, orv::data::Dataset* list,
                 orv::data::Dataset* cards, QWidget* owner);
    ~TfTovUchCard() override;

    void PrepareAdd();
    void PrepareEdit();

    Ui::TfTovUchCard* ui() const { return m_ui.get(); }

protected:
    // A key from GENERATE_ID ("TOVUCHCARD") when it holds -1, then the card's number, also
    // when editing.
    void takeKey() override;

private:
    std::unique_ptr<Ui::TfTovUchCard> m_ui;
    orv::data::Dataset* m_cards;
};

} // namespace orv::card
