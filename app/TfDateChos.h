#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class TfDateChos;
}
namespace orv::data {
class NullableDateEdit;
}

// The shared period chooser. Its dates start empty and keep what the user last chose;
// callers show it modally and then read the period with GetDates.
class TfDateChos : public QDialog {
    Q_OBJECT
public:
    explicit TfDateChos(QWidget* parent = nullptr);
    ~TfDateChos() override;

    // The start and end dates as text in the short date format (empty when not chosen).
    // It does not look at how the chooser was closed and never fails.
    void GetDates(QString& BegDate, QString& EndDate) const;

    // Sets the period to quarter 1..4 of the current year (the quarter buttons' tags).
    void SetQuarter(int quarter);

    orv::data::NullableDateEdit* BegDateEd() const;
    orv::data::NullableDateEdit* EndDateEd() const;

private:
    std::unique_ptr<Ui::TfDateChos> ui;
};
