#pragma once
// The main window's finds. Two kinds:
//   - jumps: the user types a key (an INN, a contract, card or declaration number); the
//     organisation, contract, card and, for a declaration, the declaration it belongs to become
//     current through the browse cascade; a key not found is a warning;
//   - lists: a statement runs in the data module's scratch query QQ and its rows are shown in
//     the results window TfSearch, whose double click moves the lists to a row's contract, card
//     or declaration.
// What the user typed and the dates of the period chooser reach the statements as bound
// parameters. Each find that asks for a text offers the last text typed into it while the
// program runs. Errors go to the caller (the main window runs every command under its guard).

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace orv {
class SettingsIni;
}
namespace orv::data {
class Dataset;
}
namespace orv::dm {
class TDM;
}

namespace orv::search {

class SearchDialogs;
class TfSearch;

class SearchCommands {
public:
    // The card search by codes: shows the code chooser modally over `owner`; on OK returns the
    // dataset of the cards it found (it must outlive the command), on anything else null.
    using CodeChooser = std::function<orv::data::Dataset*(QWidget* owner)>;

    // `owner` is the main window (the owner of the windows opened); `dialogs` null: the
    // program's own windows over the owner.
    SearchCommands(orv::dm::TDM& dm, orv::SettingsIni& settings, QWidget* owner,
                   SearchDialogs* dialogs = nullptr);
    ~SearchCommands();
    SearchCommands(const SearchCommands&) = delete;
    SearchCommands& operator=(const SearchCommands&) = delete;

    void setCodeChooser(CodeChooser chooser) { m_codeChooser = std::move(chooser); }

    // ---- jumps ----
    void mnOrganizFindClick();       // "Поиск по ИНН"
    void mnDogovorFindNumClick();    // "По номеру договора"
    void mnUchCardFindNumUCClick();  // "По номеру УК"
    void mnUchCardFindNumGTDClick(); // the card of a declaration
    void mnGTDFindGTDClick();        // a declaration by part of its number

    // ---- lists ----
    void mnUchCardFindSurnameClick();    // "По ответственному"
    void mnUchCardFindWithoutGTDClick(); // "УК без ГТД"
    void mnUchCardFindCodesClick();      // "По кодам"
    void mnGTDFindGTDBFClick();          // "Невыставленные"
    void mnGTDFindGTDOutClick();         // "Выпущенные"
    void mnGTDFindCurClientClick();      // "Все ГТД текущего клиента"
    void mnGTDFindAllClick();            // "Показать все ГТД"
    void mnGTDFindWithoutTovClick();     // "Контроль заполнения"
    void mnVirtBillFindCandidatClick();  // "Кандидаты"

    // The texts remembered for the next time.
    struct Remembered {
        QString inn, numDog, numUchCard, surname, uchCardGtd, gtd;
    };
    const Remembered& remembered() const { return m_last; }

private:
    struct Look;
    void showList(const QString& sql, const QList<std::pair<QString, QVariant>>& params, const Look& look,
                  const std::function<void(TfSearch&)>& setup = {});
    void show(TfSearch& window);
    bool ask(const QString& caption, const QString& prompt, QString& remembered);
    void period(QVariant& start, QVariant& end, QString* startText = nullptr, QString* endText = nullptr);
    // The jump to a card found by a statement (card number or declaration number).
    void jumpToCard(const QString& sql, const QString& param, const QString& value);

    orv::dm::TDM& m_dm;
    orv::SettingsIni& m_settings;
    QWidget* m_owner;
    std::unique_ptr<SearchDialogs> m_ownDialogs;
    SearchDialogs* m_dialogs;
    CodeChooser m_codeChooser;
    Remembered m_last;
};

} // namespace orv::search
