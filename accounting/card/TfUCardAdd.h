#pragma once
// The note of an accounting card in a large memo ("Редактировать примечание"). The memo edits
// ADDITIONAL of the card row being edited; what is typed stays in the row however the window
// closes and is saved or discarded with the card.

#include <QDialog>
#include <memory>

namespace Ui {
class TfUCardAdd;
}
namespace orv::data {
class Dataset;
class FieldBinder;
} // namespace orv::data

namespace orv::card {

class TfUCardAdd : public QDialog {
    Q_OBJECT
public:
    TfUCardAdd(orv::data::Dataset* cards, QWidget* owner);
    ~TfUCardAdd() override;

    Ui::TfUCardAdd* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TfUCardAdd> m_ui;
    orv::data::FieldBinder* m_binder;
};

} // namespace orv::card
