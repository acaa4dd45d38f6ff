#pragma once
// The error summary: a bold, centred message above a list of detail lines that opens folded
// away. "Подробнее >>" unfolds it (the window grows by its opening height); pressing it again
// folds it, and a later unfold gives the list the height it had.

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TfDetails;
}

namespace orv::rates {

class TfDetails : public QDialog {
    Q_OBJECT
public:
    explicit TfDetails(QWidget* owner = nullptr);
    ~TfDetails() override;

    void setMessage(const QString& message);
    void setDetails(const QStringList& lines);
    bool unfolded() const { return m_unfolded; }
    Ui::TfDetails* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bDetailsClick();

    std::unique_ptr<Ui::TfDetails> m_ui;
    bool m_unfolded = false;
    bool m_placed = false;
    int m_listHeight = 0;
};

} // namespace orv::rates
