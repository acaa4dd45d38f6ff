/*
 * A record dialog over qStorOrg for one outside organisation's service. The constructor binds the
 * organisation and service boxes to their lookup lists and the invoice editors to their fields. It
 * also adds the LookupButtons beside the boxes and marks the identifying inputs as required.
 * PrepareAdd or PrepareEdit then opens the row before exec.
 */
#include "accounting/storage/TfPayStOrg.h"

#include "ui_TfPayStOrg.h"

#include "accounting/storage/LookupButtons.h"
#include "platform/data/FieldBinder.h"

namespace orv::accounting {

TfPayStOrg::TfPayStOrg(const StorageContext& context, QWidget* owner)
    : RecordDialog(context.record, context.lists().qStorOrg, QString(), QString(), owner),
      m_ui(std::make_unique<Ui::TfPayStOrg>()), m_storage(context) {
    m_ui->setupUi(this);
    setHelpContext(55);
    orv::data::FieldBinder* b = binder();
    const RecordLists& l = context.lists();
    // A missing lookup list leaves its box unbound rather than failing the constructor.
    if (l.qStOrgNameLookup)
        b->bindLookup(m_ui->cbID_STOR_ORGANIZ, QStringLiteral("ID_STOR_ORGANIZ"), l.qStOrgNameLookup,
                      QStringLiteral("ID_STOR_ORGANIZ"), QStringLiteral("NAME_STOR_ORGANIZ"));
    if (l.qStOrgUslLookup)
        b->bindLookup(m_ui->cbID_POSSIB_USL, QStringLiteral("ID_POSSIB_USL"), l.qStOrgUslLookup,
                      QStringLiteral("ID_POSSIB_USL"), QStringLiteral("NAME_POSSIB_USL"));
    b->bind(m_ui->edNUM_BF_STORG, QStringLiteral("NUM_BF_STORG"));
    b->bind(m_ui->deDATE_BF_STORG, QStringLiteral("DATE_BF_STORG"));
    b->bind(m_ui->edSUMMA_BF_STORG, QStringLiteral("SUMMA_BF_STORG"));
    m_buttons = new LookupButtons(context, this, m_ui->cbID_STOR_ORGANIZ, m_ui->cbID_POSSIB_USL,
                                  {m_ui->siStorOrgAdd, m_ui->siStorOrgEdit, m_ui->siStorOrgDel,
                                   m_ui->siUslAdd, m_ui->siUslEdit, m_ui->siUslDel});
    // Only the identifying triple is required: organisation, invoice number and date. The service
    // box may stay empty.
    requireInput(m_ui->cbID_STOR_ORGANIZ);
    requireInput(m_ui->edNUM_BF_STORG);
    requireInput(m_ui->deDATE_BF_STORG);
    connectButtons(m_ui->bOk, m_ui->bCancel);
}

TfPayStOrg::~TfPayStOrg() = default;

void TfPayStOrg::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление платежа сторонней организации"));
    const orv::data::Dataset* card = m_storage.lists().qUchCard;
    // The card is copied only when qUchCard is open and on a row. Otherwise ID_UCHCARD keeps
    // whatever the append gave it.
    if (card && card->isActive() && card->recNo() >= 0)
        dataset()
            ->fieldByName(QStringLiteral("ID_UCHCARD"))
            .setValue(card->currentRecord().value(QStringLiteral("ID_UCHCARD")));
}

void TfPayStOrg::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование платежа сторонней организации"));
}

} // namespace orv::accounting
