#pragma once
// Payment orders (П/П, table PP over DM.qPP) and transfer applications (З/П, table ZP over
// DM.qZP): one dialog for both, its editors bound to the list it was made for. The number and
// date are the key and are typed by the user; OK only posts.

#include "accounting/RecordDialog.h"
#include "accounting/payments/PaymentContext.h"

#include <memory>

namespace Ui {
class TfPPZP;
}

namespace orv::accounting {

class TfPPZP : public RecordDialog {
    Q_OBJECT
public:
    enum class Kind { PP, ZP };
    TfPPZP(const PaymentContext& env, Kind kind, QWidget* owner);
    ~TfPPZP() override;

    // Each throws std::logic_error when called on a dialog made for the other kind.
    void PrepareAddPP();
    void PrepareEditPP();
    void PrepareAddZP();
    void PrepareEditZP();

    Kind kind() const { return m_kind; }
    Ui::TfPPZP* ui() const { return m_ui.get(); }

private:
    void requireKind(Kind kind) const;
    // A new document takes the customs office of the current row of the office list.
    void presetKodTam();

    PaymentContext m_env;
    Kind m_kind;
    std::unique_ptr<Ui::TfPPZP> m_ui;
};

} // namespace orv::accounting
