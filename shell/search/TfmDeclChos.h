#pragma once
// The declarant chooser ("Выбор декларантов"): the names that can still be chosen on the left,
// the chosen ones on the right. The caller fills Available and Chosen before showing it
// modally; "Применить" copies the right list back into Chosen and ends with OK; closing it
// otherwise leaves Chosen as the caller filled it.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class TfmDeclChos;
}

namespace orv::search {

class TfmDeclChos : public QDialog {
    Q_OBJECT
public:
    explicit TfmDeclChos(QWidget* parent = nullptr);
    ~TfmDeclChos() override;

    QStringList Available;
    QStringList Chosen;

    // Moves the selected name across; without a selection tells the user how to choose.
    void AddClick();
    void RemoveClick();
    void ApplyClick();

    // Where the hints go (an information box by default).
    std::function<void(const QString&)> inform;
    Ui::TfmDeclChos* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfmDeclChos> m_ui;
};

} // namespace orv::search
