#pragma once
// Asks the non-cash payment percent when a new invoice is begun.

#include <QDialog>
#include <memory>

namespace Ui {
class TfBeznal;
}
namespace orv {
class SettingsIni;
}

namespace orv::accounting::invoices {

// The mask of the percent edits: two digits, the decimal separator, one digit.
QString PercentMask();
// The text that mask gives when nothing is typed: "00,0".
QString PercentMaskText();

class TfBeznal : public QDialog {
    Q_OBJECT
public:
    // The edit takes BF\Beznal (the mask text when the value is missing).
    TfBeznal(orv::SettingsIni& settings, QWidget* owner);
    ~TfBeznal() override;
    QString text() const;
    Ui::TfBeznal* ui() const { return m_ui.get(); }

protected:
    // Only "Далее" closes the window.
    void reject() override {}

private:
    std::unique_ptr<Ui::TfBeznal> m_ui;
};

} // namespace orv::accounting::invoices
