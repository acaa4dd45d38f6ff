#pragma once
// One document of an accounting card (DOCS_UCHCARD): its name and how many there are. Documents
// and goods lines of cards share one key sequence.

#include "accounting/RecordDialog.h"

#include <memory>

namespace Ui {
class TfDocUchCard;
}

namespace orv::data {
class Dataset;
}

namespace orv::card {

class TfDocUchCard : public orv::accounting::RecordDialog {
    Q_OBJECT
public:
    // Works on `list` (qDocUchCard of the data module); the card is the current row of `cards`
    // (qUchCard).
    TfDocUchCard(const orv::accounting::RecordContext& context, orv::data::Dataset* list,
                 orv::data::Dataset* cards, QWidget* owner);
    ~TfDocUchCard() override;

    void PrepareAdd();
    void PrepareEdit();

    Ui::TfDocUchCard* ui() const { return m_ui.get(); }

protected:
    // A key from GENERATE_ID ("TOVUCHCARD") when it holds -1, then the card's number, also
    // when editing.
    void takeKey() override;

private:
    std::unique_ptr<Ui::TfDocUchCard> m_ui;
    orv::data::Dataset* m_cards;
};

} // namespace orv::card
