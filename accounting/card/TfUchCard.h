#pragma once
// The accounting-card editor: the card's header, cargo, transport documents and notes, its
// warehouse operations and codes, and the ways to its senders and carriers, its services, its
// transport stages, its printout and the closing of its contract.
//
// The card row is the current row of the data module's card list (qUchCard), added or edited
// under the record-dialog protocol. A new card takes its number from GENERATE_ID_UCHCARD on OK
// when Settings\GenerateUchCard is on; otherwise the user types it. A warehouse operation, a
// code, the services or the transport stages of a new card save the card first; the editor
// then goes on editing the saved card.

#include "accounting/RecordDialog.h"
#include "accounting/card/CardContext.h"

#include <memory>

class QMenu;
class QTableView;

namespace Ui {
class TfUchCard;
}
namespace orv::data {
class Query;
class FieldBinder;
} // namespace orv::data

namespace orv::card {

class TfUchCard : public orv::accounting::RecordDialog {
    Q_OBJECT
public:
    // Looks at the card current in qUchCard: "Закрыть договор" is offered by its contract.
    TfUchCard(const CardContext& context, QWidget* owner);
    ~TfUchCard() override;

    // A new card of the current contract, not archived, with the FieldsDefaults of "UCHCARD";
    // the number stays empty.
    void PrepareAdd();
    void PrepareEdit();

    // Each activation (showing, and the return from every window it opens): the warehouse
    // grid's layout when Settings\EnvirRestSave is on; the number box read-only and the focus
    // on the date box when Settings\GenerateUchCard is on, else editable and focused.
    void FormActivate();

    // Senders and carriers beside their boxes.
    void siOtprAddClick();
    void siOtprEditClick();
    void siOtprDelClick();
    void siPerevozAddClick();
    void siPerevozEditClick();
    void siPerevozDelClick();
    // Warehouse operations.
    void siSkladAddClick();
    void siSkladEditClick();
    void siSkladDelClick();
    // "Услуги", "Печать", "История движения груза", "Развернуть".
    void bUslClick();
    void RxSpeedButton1Click();
    void RxSpeedButtonTransClick();
    void bEditAdditions();
    // Codes: the group menu rebuilt, a group chosen (kAllGroupsTag: all), a code added or removed.
    void pmGroupPopup();
    void itemClick(int tag);
    void siAddCodeClick();
    void siRemoveCodeClick();
    // "Закрыть договор": the contract closed, the card released and archived, and saved, in one
    // transaction; the editor closes with OK.
    void BitBtnCloseDogovorClick();

    Ui::TfUchCard* ui() const { return m_ui.get(); }
    QMenu* groupMenu() const { return m_groupMenu; }
    // The editor's own code catalogue (ZZUCTYPE), filtered by the chosen group.
    orv::data::Query* codeTable() const { return m_tUchCardCode; }

protected:
    // The card's number from GENERATE_ID_UCHCARD when the setting is on and it has none.
    void takeKey() override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    // The card OK handling without closing: number and post; a database error moves the focus
    // to the column's editor and is raised.
    void saveCard();
    // A card being inserted is saved and edited on; false when the saved card is not in the
    // list any more (the editor then closes with OK).
    bool saveNewCardFirst(QWidget* detailGrid);
    void nameAdd(CardNameList list);
    void nameEdit(CardNameList list);
    void nameDel(CardNameList list);
    void skladOpen(bool adding);
    void fillCodeBox();
    bool hookMissing(bool missing, const QString& window);
    QString gridsSection() const;
    void connectCommands();

    std::unique_ptr<Ui::TfUchCard> m_ui;
    CardContext m_card;
    orv::data::FieldBinder* m_contractBinder = nullptr;
    orv::data::Query* m_tUchCardCode = nullptr;
    QMenu* m_groupMenu = nullptr;
};

} // namespace orv::card
