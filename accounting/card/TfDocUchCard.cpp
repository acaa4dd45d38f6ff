/*
 * Dialog for one document row of a card. The constructor binds the name and count boxes to the
 * list's fields and wires OK and Cancel. PrepareAdd or PrepareEdit opens the row under its window
 * title, and takeKey fills the row's key and its card just before the post.
 */
#include "accounting/card/TfDocUchCard.h"

#include "ui_TfDocUchCard.h"

#include "accounting/card/CardDetailKey.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

namespace orv::card {

TfDocUchCard::TfDocUchCard(const orv::accounting::RecordContext& context, orv::data::Dataset* list,
                           orv::data::Dataset* cards, QWidget* owner)
    : RecordDialog(context, list, QStringLiteral("ID_DOCS"), QStringLiteral("TOVUCHCARD"), owner),
      m_ui(std::make_unique<Ui::TfDocUchCard>()), m_cards(cards) {
    m_ui->setupUi(this);
    setHelpContext(52);
    binder()->bind(m_ui->edNAMES_DOCS, QStringLiteral("NAMES_DOCS"));
    binder()->bind(m_ui->edCOUNT_DOCS, QStringLiteral("COUNT_DOCS"));
    connectButtons(m_ui->bOK, m_ui->bCancel);
}

TfDocUchCard::~TfDocUchCard() = default;

void TfDocUchCard::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление документа"));
}

void TfDocUchCard::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование документа"));
}

void TfDocUchCard::takeKey() {
    // The base key step runs first. The card number then comes from the current row of m_cards,
    // for an added row and for an edited one alike.
    RecordDialog::takeKey();
    assignCurrentCard(*dataset(), m_cards);
}

} // namespace orv::card
