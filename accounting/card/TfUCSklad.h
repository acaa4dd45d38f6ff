#pragma once
// One warehouse operation of an accounting card (TOV_SKLAD): the areas its cargo occupies on
// the three kinds of warehouse from a moment on. The card's number and the moment identify the
// row; the moment is edited as a date box and a separate time picker.

#include "accounting/RecordDialog.h"

#include <memory>

namespace Ui {
class TfUCSklad;
}

namespace orv::card {

class TfUCSklad : public orv::accounting::RecordDialog {
    Q_OBJECT
public:
    // Works on `operations` (qTovSklad); the card is the current row of `cards` (qUchCard).
    TfUCSklad(const orv::accounting::RecordContext& context, orv::data::Dataset* operations,
              orv::data::Dataset* cards, QWidget* owner);
    ~TfUCSklad() override;

    // A new operation of the current card at the current time.
    void PrepareAdd();
    // The current operation; the time picker shows its time.
    void PrepareEdit();

    Ui::TfUCSklad* ui() const { return m_ui.get(); }

protected:
    // Before the post: the moment becomes the date of the date box (day zero when empty) at the
    // picker's time.
    void takeKey() override;

private:
    std::unique_ptr<Ui::TfUCSklad> m_ui;
    orv::data::Dataset* m_cards;
};

} // namespace orv::card
