#pragma once
// The main window: eight pages over the organisation → contract → card → declaration chain and
// the side registers; the common toolbar buttons whose commands follow the page and the grid
// with the focus; one main-menu item per page, only the current page's shown; filter
// drop-downs; sorting by column titles; row and cell colours; the edit mode of the payment-order
// grids; the light mode; the environment (grid layouts, user toolbars and their positions).
//
// The window knows the data module only through the datasets BindDataSources gives it, and the
// other subsystems' commands only by their handler names (setCommand): a menu item whose
// command nobody has set stays disabled.

#include "app/AppException.h"
#include "shell/SheetsBindings.h"
#include "shell/TCustomizeDialog.h"
#include "shell/TfmTitle.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orv {
class SettingsIni;
}
namespace orv::app {
class ErrorLog;
}
namespace orv::data {
class Query;
class Dataset;
class TableModel;
class FieldBinder;
} // namespace orv::data
namespace Ui {
class TfSheets;
}
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class TFileToolbar;

class TfSheets : public QMainWindow {
    Q_OBJECT
public:
    // `settings` is the program's settings store (it lives as long as the process);
    // `arguments` is the command line, program name first.
    explicit TfSheets(orv::SettingsIni& settings, const QStringList& arguments = {},
                      QWidget* parent = nullptr);
    ~TfSheets() override;

    orv::SettingsIni& SettingsIni() const { return settings_; }
    // The error log; null when Settings\ErrorLog is off.
    orv::app::ErrorLog* ErrorLogIni() const { return errorLog_.get(); }

    // The application's exception event: logs the error (when the log is on), translates a
    // database-engine error and shows the message.
    void AppException(const orv::app::ErrorSender& sender, std::exception_ptr error);

    // "-expert" as the first parameter shows the hidden recalculation of transfer applications.
    void CheckExpertSwitch(const QStringList& arguments);
    QAction* mnZPRecalc() const { return mnZPRecalc_; }

    // The splash window to free at the first activation.
    void setSplash(TfmTitle* splash);
    TfmTitle* splash() const { return splash_.data(); }
    // Where the database's version comes from (empty while no database is connected).
    void setDbVersionSource(std::function<std::optional<QString>()> source);

    // What every activation does: frees the splash, shows the version history when the
    // program's version changed, records the database's version; the first activation after
    // the grids were bound restores their layouts (Settings\EnvirRestSave).
    void FormActivate();

    // Shows the version history modally; a test may replace it.
    std::function<void()> showWhatsNew;

    // ---- confirmation ----
    // "Вы уверены?" with OK and Cancel; true without asking when Settings\DoQueries is off.
    bool ConfirmAction();
    // True when Settings\DoQueries is off.
    bool QueriesOff() const;
    // The question ConfirmAction asks; a test may replace it.
    std::function<bool()> askConfirmation;
    // Ends the program as the menu's "Выход" does, without asking again: the user chose to
    // leave in another question (a lost connection's "Выход").
    void exitAnswered();

    // ---- commands ----
    // The handler behind a command name ("mnOrganizAddClick"); an empty function removes it.
    void setCommand(const QString& handler, std::function<void()> command);
    bool hasCommand(const QString& handler) const;
    // Runs the command under the application's error guard; nothing for an unset name.
    void runCommand(const QString& handler, QObject* sender = nullptr);
    // While a command runs: the menu item or action that started it (its tag, its name).
    QObject* commandSender() const { return commandSender_; }
    int commandTag() const;
    // The main window's action list offered for the user toolbars.
    QList<QAction*> actionList() const { return actionList_; }

    // ---- data ----
    struct DataSources {
        orv::data::Query *qOrganiz = nullptr, *qDogovor = nullptr, *qUchCard = nullptr,
                         *qTovUchCard = nullptr, *qDocUchCard = nullptr, *qGetGTD = nullptr,
                         *qPayRub = nullptr, *qPayVal = nullptr, *qGTDTov = nullptr, *qPaysRub = nullptr,
                         *qComiss = nullptr, *qStorOrg = nullptr, *qPP = nullptr, *qZP = nullptr,
                         *qOrganizVB = nullptr, *qVirtBillDebit = nullptr, *qVirtBillCredit = nullptr;
        // The balance label's colour for the current row of qOrganizVB (the data module's rule);
        // empty: red for a negative VIRT_SUMMA.
        std::function<QColor(const QColor& windowText)> balanceColor;
    };
    // Binds each grid, label and navigation combo that has no data yet, then rebuilds the user
    // toolbars (RestoreToolbars).
    void BindDataSources(const DataSources& sources);
    const DataSources& dataSources() const { return sources_; }
    QTableView* grid(const QString& name) const;
    // The 14 browsing grids whose layouts the environment keeps.
    QList<QTableView*> environmentGrids() const;
    orv::data::Query* queryByName(const QString& name) const;

    // ---- pages and the common buttons ----
    QTabWidget* pageControl() const;
    int currentPage() const;
    // Makes a page current as a click on its tab does.
    void selectPage(int page);
    enum class CommonButton { Add, Edit, Del, Ref, Print };
    QString boundCommand(CommonButton button) const;
    QString boundFilter() const; // the drop-down's name, empty for none
    QToolButton* commonButton(CommonButton button) const;
    QToolButton* filterButton() const;
    QMenu* menuNamed(const QString& name) const;
    QAction* actionNamed(const QString& name) const;

    // ---- filters ----
    // Ticks item `index` of the drop-down (and its main-menu twin) and sets the query's macro;
    // the query reopens only when the text changes (the invoice filters always reopen).
    void applyFilter(const QString& dropDown, int index);
    int checkedFilter(const QString& dropDown) const;

    // ---- edit mode of the payment-order grids (Ctrl+Alt+Enter) ----
    void toggleEditMode(QTableView* grid);
    bool inEditMode(const QTableView* grid) const;

    // ---- light mode ----
    void applyLightMode();
    bool lightMode() const { return lightMode_; }
    QToolBar* pagesToolbar() const { return ftb392_; }
    // A click on a button of the "Страницы" toolbar; `tag` is the page number 1-4.
    void lightPageClick(int tag);

    // ---- environment ----
    void mnEnvirSaveClick();
    void mnEnvirRestoreClick();
    void RestoreGrids();
    void RestoreToolbars();
    void SaveGrids();
    void CallCustomizeDialog();
    void setCustomizeDialog(TCustomizeDialog* dialog);
    TCustomizeDialog* customizeDialog() const { return customize_.data(); }
    QList<TFileToolbar*> userToolbars() const;
    // Makes the customising dialog of the running program (start-up calls it before the data
    // module) and keeps it for the run.
    TCustomizeDialog* createCustomizeDialog();

    // The navigation combos of "Быстрый поиск" (0 organisation, 1 contract, 2 card); the data
    // module fills them and follows their focus.
    QComboBox* lookupCombo(int level) const;

    // The toolbars' pop-up menu: one item per TFileToolbar (checked when visible), a separator
    // and "Настроить".
    QMenu* createPopupMenu() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool exitAnswered_ = false;
    void buildToolbars();
    void buildMenus();
    void buildPopups();
    void buildFilters();
    void buildActionList();
    void installOwnCommands();
    void installHelpKeys();
    void installKeyboard();
    // The next (step 1) or previous (-1) page, round; a page made current by keyboard, its list
    // focused.
    void stepPage(int step);
    void keyboardPage(int page);
    void openMainMenu();
    // Insert: the add command of the list the buttons follow, else of the page's grid.
    void addFromPage();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, const QString& handler,
                        const QKeySequence& shortcut = {});
    QMenu* addSubmenu(QMenu* parent, const QString& name, const QString& caption);
    void addRecordItems(QMenu* menu, const QString& prefix, const QString& refHandler, bool popup);
    void updateCommandStates();

    void bind(const orv::app::ButtonBinding& binding);
    void onPageChanged(int page);
    void onFocusChanged(QWidget* old, QWidget* now);
    void setPageMenuVisible(int page, bool visible);
    void clickCommon(CommonButton button);

    void bindGrid(const QString& gridName, orv::data::Query* query);
    void gridDoubleClick(QTableView* grid);
    void updateBalanceLabel();
    void updateGTDPaysCaption(int item);

    orv::SettingsIni& settings_;
    std::unique_ptr<orv::app::ErrorLog> errorLog_;
    std::unique_ptr<Ui::TfSheets> ui_;
    QAction* mnZPRecalc_ = nullptr;
    QPointer<TfmTitle> splash_;
    std::function<std::optional<QString>()> dbVersionSource_;
    bool activating_ = false;

    QHash<QString, std::function<void()>> commands_;
    QHash<QString, QList<QAction*>> commandActions_;
    QList<QAction*> actionList_;
    QPointer<QObject> commandSender_;

    QToolBar* tbButtons_ = nullptr;
    QToolBar* tbLookups_ = nullptr;
    QToolBar* ftb392_ = nullptr;
    QToolButton* siRef_ = nullptr;
    QToolButton* siDel_ = nullptr;
    QToolButton* siAdd_ = nullptr;
    QToolButton* siEdit_ = nullptr;
    QToolButton* siFilt_ = nullptr;
    QToolButton* siFind_ = nullptr;
    QToolButton* siPrint_ = nullptr;
    QComboBox* lookups_[3] = {nullptr, nullptr, nullptr};
    orv::app::ButtonBinding binding_;
    int currentPage_ = 0;
    bool quietPageChange_ = false;
    bool lightMode_ = false;

    DataSources sources_;
    QHash<QString, orv::data::TableModel*> models_;
    orv::data::FieldBinder* vbBinder_ = nullptr;
    bool dataBound_ = false;
    bool gridsRestored_ = false;

    QHash<QString, QList<QAction*>> filterItems_; // per drop-down: the drop-down's items, then the menu's
    QHash<const QTableView*, bool> editMode_;
    QHash<const QTableView*, bool> doubleClickEdit_;
    QHash<int, QString> lastGrid_; // per page: the grid that last had the focus
    QPointer<TCustomizeDialog> customize_;
};
