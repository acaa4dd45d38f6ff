#pragma once
// The declaration dialog: the header of a declaration (ГТД, ТПО or ДКД) of the current
// accounting card, with the declarant's particulars that can be taken from the declarant
// reference. The user types the declaration's number (its key).

#include "accounting/RecordDialog.h"
#include "accounting/declarations/DeclarationContext.h"

#include <memory>

namespace Ui {
class TfGTD;
}
namespace orv::data {
class MemoryDataset;
class Record;
} // namespace orv::data

namespace orv::accounting {

class TfGTD : public RecordDialog {
    Q_OBJECT
public:
    // Works on context.records.lists.qGTD; a new declaration belongs to the current card of
    // qUchCard.
    TfGTD(const DeclarationContext& context, QWidget* owner);
    ~TfGTD() override;

    void PrepareAdd();
    void PrepareEdit();

    // OK: the kind and the surname into the row, then the record dialog's OK.
    void bOKClick();

    // The declarant list: every row of the declarant reference, filtered by the surname box.
    orv::data::MemoryDataset* mdDecl() const { return m_mdDecl.get(); }
    bool mdDeclFilterRecord(const orv::data::Record& row) const;
    // The surname's text changed or its list closed: the list is filtered again and, when
    // "подставить данные из справочника" is checked, the declarant's particulars are copied.
    void DeclFioChange();
    // A click on "подставить данные из справочника": copies at once, checked or not.
    void cbFromRefClick();

    Ui::TfGTD* ui() const { return m_ui.get(); }

    // The built-in declaration types, kept when the reference of types is empty.
    static QStringList builtInTypes();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadTypes();
    void loadDeclarants();
    void copyDeclarant();
    void showRowInBoxes();

    std::unique_ptr<Ui::TfGTD> m_ui;
    std::unique_ptr<orv::data::MemoryDataset> m_mdDecl;
    bool m_showing = false; // boxes being set from the row: their change handlers stay quiet
};

} // namespace orv::accounting
