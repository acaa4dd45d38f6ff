#pragma once
// The declaration browser ("Выбор деклараций для загрузки"): the declarations of the Мирдекс
// database filed in a period, or in the ДКД mode its ДКД, narrowed to one declarant on request;
// the rows the user marks are handed back by GetSelected in the order they were marked.

#include "import/mirdex/DeclBrowseList.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TfDeclBrowse;
}

namespace orv::mirdex {

class TfDeclBrowse : public QDialog {
    Q_OBJECT
public:
    // `declFolder`: the folder of DECL.DB (the connection dbDecl); `nsiFolder`: where PTYPES.DB
    // lies; `today` the date the default period ends on.
    TfDeclBrowse(QString declFolder, QString nsiFolder, QWidget* parent = nullptr, QDate today = QDate());
    ~TfDeclBrowse() override;

    // Set before showing: lists the ДКД instead of the declarations.
    bool DKDMode = false;
    // The statement as the window opened it; every filter is rebuilt from it.
    QString SavedSQL;

    // The G07 of every marked row, in the order they were marked, appended to `list`.
    void GetSelected(QStringList& list) const;

    // The window's actions (also run by its buttons).
    void RxSpeedButton1Click();          // apply the period and the declarant filter
    void SpeedButton1Click(int quarter); // the quarter buttons, tags 1 to 4
    void BitcbFilterDeclClick();
    void sbSelectAllClick();
    void sbUnselectAllClick();
    // Sorts the declaration list by a grid column (a second click reverses it).
    void TitleClick(int column);

    // The statement of the last Apply and the rows it listed.
    QString currentSql() const { return m_sql; }
    const QList<DeclListRow>& rows() const { return m_rows; }
    int selectedCount() const { return int(m_marked.size()); }
    // Where the debug-log lines of the ДКД mode go (LogProtocol by default).
    std::function<void(const QString&)> logProtocol;
    Ui::TfDeclBrowse* ui() const { return m_ui.get(); }

    // The steps of showing: the ДКД list chosen, SavedSQL taken, the last 90 days listed. Run
    // by the first show unless the caller ran it before (so that its error reaches the caller).
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    // The space bar toggles the mark of the grid's current row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillDeclarantNames();
    void fillGrid();
    void updateCounter();
    void syncMarks();

    std::unique_ptr<Ui::TfDeclBrowse> m_ui;
    QString m_folder;
    QString m_nsi;
    QDate m_today;
    std::unique_ptr<DeclBrowseList> m_list;
    QString m_sql;
    QList<DeclListRow> m_rows;
    QList<int> m_marked; // rows of m_rows in the order they were marked
    bool m_filling = false;
    bool m_shown = false;
};

} // namespace orv::mirdex
