#pragma once
// Manual entry of rates ("Ввод курса"): date, currency (code or name), rate and units; each
// "Добавить" stores one rate and leaves the dialog open for the next.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfKurs;
}
namespace orv::fb {
class Attachment;
}

namespace orv::rates {

class TfKurs : public QDialog {
    Q_OBJECT
public:
    // `currentCode`: the currency of the rate window's current row (840 when empty).
    TfKurs(orv::fb::Attachment& db, const QString& currentCode, QWidget* owner = nullptr);
    ~TfKurs() override;

    // An error message with the single button Yes; a message box unless a test replaces it.
    std::function<void(const QString&)> showError;
    // A question with Yes and No, No the default; a message box unless a test replaces it.
    std::function<bool(const QString&)> askYesNo;

    Ui::TfKurs* ui() const { return m_ui.get(); }
    // "Добавить": checks the fields and stores the rate. A database error goes on to the caller
    // (the button's guard gives it to the application's handler) with the dialog still open.
    void bAddClick();
    void bCloseClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillCurrencies();
    void selectNameOfCode();
    bool fail(QWidget* field, const QString& message);
    // The rate another workstation stored for the currency and date after this one looked:
    // the question names both rates.
    bool replaceStoredMeanwhile(const QString& code, const QDate& date, const orv::Decimal& typed,
                                const orv::Decimal& stored, int storedUnits);

    std::unique_ptr<Ui::TfKurs> m_ui;
    orv::fb::Attachment& m_db;
};

} // namespace orv::rates
