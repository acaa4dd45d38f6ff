#pragma once
// The pickers of payment orders (TfPPGrid) and transfer applications (TfZPGrid): the orders and
// applications that still have money left, from the data module's lookup queries; the number
// and date of the chosen one.

#include "app/dm/DocumentPicker.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QTimer;
namespace Ui {
class TfPPGrid;
class TfZPGrid;
} // namespace Ui
namespace orv::data {
class Dataset;
class TableModel;
} // namespace orv::data

class TfPPGrid : public QDialog, public orv::dm::DocumentPicker {
    Q_OBJECT
public:
    // `lookup` is the data module's qPPLookup (payment orders with OSTATOK_RUB above 0.009).
    explicit TfPPGrid(orv::data::Dataset* lookup, QWidget* parent = nullptr);
    ~TfPPGrid() override;

    // The customs-office code the chosen order should carry; empty: no check.
    QString KodTam;

    // Shows the picker modally; on OK the number and date (text "dd.MM.yyyy") of the chosen
    // row, each cut to `maxLength` characters, otherwise two empty texts. Returns whether OK.
    bool SelectPP(QString& number, QString& date, int maxLength = 255);

    // The picker as the write-off choice uses it: SelectPP on the grid.
    void focusList() override;
    bool pick(QString& number, QString& date, int maxLength) override {
        return SelectPP(number, date, maxLength);
    }

    // The confirmation asked when the chosen order's office differs from KodTam (Yes = true);
    // the program asks in a message box, tests answer themselves.
    std::function<bool(const QString& question)> confirm;

    Ui::TfPPGrid* ui() const { return m_ui.get(); }
    QTimer* CT() const { return m_ct; }
    orv::data::TableModel& model() const { return *m_model; }
    orv::data::Dataset* lookup() const { return m_lookup; }

    // Grid events (the view's signals are connected to them).
    void gridCellClick();
    void gridDblClick();
    // The click timer's event: the time for a double click is over.
    void CTTimer();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPrim();

    std::unique_ptr<Ui::TfPPGrid> m_ui;
    orv::data::Dataset* m_lookup;
    orv::data::TableModel* m_model = nullptr;
    QTimer* m_ct = nullptr;
};

class TfZPGrid : public QDialog, public orv::dm::DocumentPicker {
    Q_OBJECT
public:
    // `lookup` is the data module's qZPLookup (applications with OSTATOK_VAL above 0.009).
    explicit TfZPGrid(orv::data::Dataset* lookup, QWidget* parent = nullptr);
    ~TfZPGrid() override;

    bool SelectZP(QString& number, QString& date, int maxLength = 255);

    void focusList() override;
    bool pick(QString& number, QString& date, int maxLength) override {
        return SelectZP(number, date, maxLength);
    }

    Ui::TfZPGrid* ui() const { return m_ui.get(); }
    orv::data::TableModel& model() const { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfZPGrid> m_ui;
    orv::data::Dataset* m_lookup;
    orv::data::TableModel* m_model = nullptr;
};

namespace orv::load {
// Reopens a lookup dataset with its controls disabled.
void reopenLookup(orv::data::Dataset& lookup);
// The number and date of the current row as texts, or empties when there is none.
void currentNumberAndDate(orv::data::Dataset& lookup, const QString& numberField, const QString& dateField,
                          QString& number, QString& date, int maxLength);
} // namespace orv::load
