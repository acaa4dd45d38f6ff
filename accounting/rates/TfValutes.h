#pragma once
// The currency list ("Список валют"): one check item per currency, checked when the rate window
// lists it (MARKED 1). "OK" and "Применить" store the marks that changed in one transaction and
// have the rate window's list reopened; "OK" then closes.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TfValutes;
}
namespace orv::fb {
class Attachment;
}

namespace orv::rates {

class TfValutes : public QDialog {
    Q_OBJECT
public:
    // `reopenRates` reopens the rate window's list after the marks were stored.
    TfValutes(orv::fb::Attachment& db, std::function<void()> reopenRates, QWidget* owner = nullptr);
    ~TfValutes() override;

    Ui::TfValutes* ui() const { return m_ui.get(); }
    void markAll(bool on);
    // Stores the changed marks; throws (after rolling back) on a database error.
    void apply();

private:
    void fill();

    std::unique_ptr<Ui::TfValutes> m_ui;
    orv::fb::Attachment& m_db;
    std::function<void()> m_reopenRates;
    QStringList m_codes; // by item
    QList<int> m_marked; // MARKED as read, by item
};

} // namespace orv::rates
