/*
 * Dialog for one goods line of a card. The constructor binds the name and both place counts to the
 * list's fields and wires OK and Cancel. PrepareAdd or PrepareEdit opens the row under its window
 * title, and takeKey fills the row's key and its card just before the post.
 */
#include "accounting/card/TfTovUchCard.h"

#include "ui_TfTovUchCard.h"

#include "accounting/card/CardDetailKey.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

namespace orv::card {

TfTovUchCard::TfTovUchCard(const orv::accounting::RecordContext& context, orv::data::Dataset* list,
                           orv::data::Dataset* cards, QWidget* owner)
    : RecordDialog(context, list, QStringLiteral("ID_TOV"), QStringLiteral("TOVUCHCARD"), owner),
      m_ui(std::make_unique<Ui::TfTovUchCard>()), m_cards(cards) {
    m_ui->setupUi(this);
    setHelpContext(52);
    binder()->bind(m_ui->edNAME_TOV, QStringLiteral("NAME_TOV"));
    binder()->bind(m_ui->edCOL_MEST, QStringLiteral("COL_MEST"));
    binder()->bind(m_ui->edCOL_MEST_CUR, QStringLiteral("COL_MEST_CUR"));
    connectButtons(m_ui->bOK, m_ui->bCancel);
}

TfTovUchCard::~TfTovUchCard() = default;

void TfTovUchCard::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление товара"));
}

void TfTovUchCard::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование товара"));
}

void TfTovUchCard::takeKey() {
    // The base key step runs first. The card number then comes from the current row of m_cards,
    // whether the line is added or edited.
    RecordDialog::takeKey();
    assignCurrentCard(*dataset(), m_cards);
}

} // namespace orv::card
