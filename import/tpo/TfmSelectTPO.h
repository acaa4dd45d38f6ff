#pragma once
// The chooser of customs receipt orders for a batch load ("Выбор ТПО для загрузки"): every order
// of the ТПО tables in the list TPO_LIST, filtered by a period of the order date, with marks on
// the orders to load.

#include "import/tpo/TpoTables.h"

#include <QDate>
#include <QDialog>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TfmSelectTPO;
}
namespace orv::data {
class MemoryDataset;
class TableModel;
} // namespace orv::data

class TfmSelectTPO : public QDialog {
    Q_OBJECT
public:
    // Created without owner by the batch command; `tables` are the ТПО tables the batch load
    // reads afterwards.
    explicit TfmSelectTPO(orv::tpo::TpoTables& tables, QWidget* parent = nullptr);
    ~TfmSelectTPO() override; // TPO_LIST is closed with the window

    // Opens the ТПО-Т set of `folder` (tpoT) or the Paradox tables of Decl\TPO, whose errors go
    // on to the caller, and refills TPO_LIST with one row per order. The tables stay open.
    void FillTpoList(bool tpoT, const QString& folder);
    // Appends the TPO_NUMBER of every marked order the period shows, in the list's order.
    void GetSelected(QStringList& list);

    // Today for the default period (the current date unless a test sets it).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    Ui::TfmSelectTPO* ui() const { return m_ui.get(); }
    orv::data::MemoryDataset& TPO_LIST() const { return *m_list; }
    // Marks the row of the list at `row` (as the period shows it), or takes the mark off.
    void setMarked(int row, bool on);
    bool isMarked(int row) const;

public slots:
    void RxSpeedButton1Click(); // the period filter
    void RxSpeedButton2Click(); // a quarter button, by its tag
    void grG07FromTPOCellClick(const QModelIndex& index);
    void sbSelectAllClick();
    void sbUnselectAllClick();

protected:
    void showEvent(QShowEvent* event) override; // FormShow
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void grG07FromTPOKeyPress(); // the space key toggles the current row's mark
    void applyQuarter(int quarter);
    void showSelectedCount();
    int rowNo(int row) const;

    std::unique_ptr<Ui::TfmSelectTPO> m_ui;
    orv::tpo::TpoTables& m_tables;
    std::unique_ptr<orv::data::MemoryDataset> m_list;
    orv::data::TableModel* m_model = nullptr;
    std::function<QDate()> m_today;
    QSet<int> m_marks;                      // ROW_NO of the marked orders
    int m_anchor = -1;                      // the row a shift-click extends from
    Qt::KeyboardModifiers m_clickModifiers; // of the last mouse press on the grid
};
