#pragma once
// The search results window: the rows of one of the main window's finds in a read-only grid,
// printed on request, and a double click that moves the main window's lists to the row's
// contract, card or declaration and closes the window with OK ("Выход" closes it with Cancel).
//
// The grid shows the data module's scratch query QQ, which the caller has filled, opened and
// labelled before creating the window (the window keeps the statement's parts then), or any
// other dataset the caller puts behind it (the cards found by their codes). Two optional
// panels above the grid serve two finds, each built when its find shows it (the other lists
// never build them):
//   - GroupBox1, the cards without declarations: all or only the unreleased ones, optionally
//     of a period kept in the settings ("UCDate");
//   - pFilter, all declarations of a period: by declaration date, by one declarant or by a list
//     of declarants.
// The window remembers its layout (TfmCore, layout store "Ливорт").

#include "app/AppMessages.h"
#include "app/TfmCore.h"
#include "shell/search/StatementParts.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QGroupBox;

namespace Ui {
class TfSearch;
class TfSearchCards;
class TfSearchDecl;
} // namespace Ui
namespace orv {
class SettingsIni;
}
namespace orv::data {
class Dataset;
class Query;
class TableModel;
} // namespace orv::data
namespace orv::dm {
class TDM;
}

namespace orv::search {

class TfSearch : public TfmCore {
    Q_OBJECT
public:
    // What a double click on a row does.
    enum class Jump { None, Dogovor, UchCard, GTD };

    TfSearch(orv::dm::TDM& dm, orv::SettingsIni& settings, QWidget* owner);
    ~TfSearch() override;

    // The dataset behind the grid (QQ unless the caller gave another).
    orv::data::Dataset* dataset() const { return m_dataset; }
    void setDataset(orv::data::Dataset* dataset);
    void setDoubleClick(Jump jump) { m_jump = jump; }
    Jump doubleClick() const { return m_jump; }

    // Shows the cards-without-declarations buttons, with the period kept in the settings.
    void ShowCardsWithoutGTD();
    // Shows the declaration filter panel with the period, the count under the grid.
    void ShowDeclFilter(const QDate& start, const QDate& end);

    // The jumps: raise the cascade flags, locate the organisation, the contract, the card and
    // (GoToGTD) the declaration of the current row, close with OK. GoToDogovor reads the ids
    // from COLUMN2 and COLUMN3. A row without organisation or contract columns (the cards
    // found by their codes) takes them from the database by its card number.
    void GoToDogovor();
    void GoToUchCard();
    void GoToGTD();
    // Runs the double-click jump on the grid's current row.
    void RxDBGrid1DblClick();

    // "Печать": the grid as a list titled "Результаты поиска".
    void prnButtonClick();

    // The cards without declarations, as the buttons and period stand now.
    void RefreshCardsWithoutGTD();

    // The declaration filter: names of the period (upper case, each once, in the order of the
    // names), the chosen list, and the rebuild of the result (nothing without the filter panel).
    QStringList NamesOfPeriod() const;
    QStringList chosenDeclarants() const { return m_chosen; }
    void ShowDeclarantList(); // "Показать список"
    void RebuildResult();

    // The declarant chooser: gets the available and chosen names, returns the chosen names on
    // OK and nothing otherwise. Empty: TfmDeclChos shown modally.
    std::function<std::optional<QStringList>(const QStringList& available, const QStringList& chosen)>
        chooseDeclarants;
    // The print window. Empty: the grid print preview shown modally.
    std::function<void(TfSearch&)> printResults;

    // Gives every column of the dataset its plain look (shown, titled by its name, no
    // format): the scratch query keeps the look of same-named columns of earlier statements.
    static void ResetColumns(orv::data::Dataset& dataset);

    // The statement parts taken at creation.
    const StatementParts& parts() const { return m_parts; }
    // The period of the cards without declarations as the pickers hold it; without their panel,
    // as the settings keep it.
    QDate periodStart() const;
    QDate periodEnd() const;
    Ui::TfSearch* ui() const { return m_ui.get(); }
    // The optional panels (GroupBox1, pFilter) and their controls; null until shown.
    QGroupBox* cardsPanel() const { return m_cardsPanel; }
    Ui::TfSearchCards* cardsUi() const { return m_cards.get(); }
    QFrame* declPanel() const { return m_declPanel; }
    Ui::TfSearchDecl* declUi() const { return m_decl.get(); }
    orv::data::TableModel* model() const { return m_model; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void jump(Jump kind);
    void updateCount();
    void fillNames();
    // Puts a panel built after the window at `at` in its layout (the cards' panel at the top, the
    // declaration filter right above the grid), its controls (in their Tab order) before the grid
    // and the buttons in the Tab order.
    void placePanel(QWidget* panel, int at, const QList<QWidget*>& controls);
    void connectCards();
    void connectDecl();
    bool checkDates(std::initializer_list<orv::app::DateInput> inputs);

    orv::dm::TDM& m_dm;
    orv::SettingsIni& m_settings;
    std::unique_ptr<Ui::TfSearch> m_ui;
    std::unique_ptr<Ui::TfSearchCards> m_cards;
    std::unique_ptr<Ui::TfSearchDecl> m_decl;
    QGroupBox* m_cardsPanel = nullptr;
    QFrame* m_declPanel = nullptr;
    orv::data::Dataset* m_dataset = nullptr;
    orv::data::TableModel* m_model = nullptr;
    Jump m_jump = Jump::None;
    StatementParts m_parts;
    QStringList m_chosen;
    bool m_rebuilding = false;
    bool m_checkingDates = false;
};

} // namespace orv::search
