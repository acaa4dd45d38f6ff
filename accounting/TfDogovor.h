#pragma once
// The contract dialog: one row of the contract list (VIEWDOGOVOR) of an organisation added or
// changed, with the contract number from GENERATE_ID_DOGOVOR, the tariff chosen among the
// top-level entries of the commission catalogue, and the contract's text file, from which a
// new document can be made in the office suite.

#include "accounting/RecordDialog.h"

#include <memory>

namespace Ui {
class TfDogovor;
}

namespace orv::accounting {

class TfDogovor : public RecordDialog {
    Q_OBJECT
public:
    // Works on context.lists.qDogovor; the lookups come from tDogType, tDogState, tPayType,
    // tTransport and tComissCatalog (which shows only its top level while the dialog exists).
    TfDogovor(const RecordContext& context, QWidget* owner);
    ~TfDogovor() override;

    void PrepareAdd(int idOrganiz, const QString& nameOrganiz);
    void PrepareEdit();

    // "Сгенерировать номер": NUM_DOG := a new number for the licence of Settings\License.
    void btnGenDogNumberClick();
    // "Выбрать": a file dialog; the chosen path goes into TEXT_DOG_FILE.
    void bSelPathClick();
    // "Открыть файл договора": a new document based on the file named in the path box.
    void RxSpeedButton1Click();

    Ui::TfDogovor* ui() const { return m_ui.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfDogovor> m_ui;
    int m_brDogHook = 0;
};

} // namespace orv::accounting
