/*
 * Edits one stage row of the grid's stage query in a modal form. The constructor binds the form's
 * controls to the row's fields: organisation and service combos to lookups shared through the
 * storage context, and a currency combo to a private currency query. The grid calls PrepareAdd or
 * PrepareEdit before exec, and PrepareAdd links a new row to the current card of qUchCard. The
 * currency query opens on show and closes on hide, so each showing reads it again, and takeKey
 * fills an ID that is still null or zero.
 */
#include "accounting/storage/TfUchCardTrans.h"

#include "ui_TfUchCardTrans.h"

#include "accounting/KeyProcedures.h"
#include "accounting/storage/LookupButtons.h"
#include "accounting/storage/TfUchCardTransGrid.h"
#include "app/AppException.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/Query.h"

#include <QAbstractItemView>

namespace orv::accounting {

// The key field and generator name are passed empty; the stage's key comes from the takeKey
// override instead.
TfUchCardTrans::TfUchCardTrans(TfUchCardTransGrid& grid, QWidget* owner)
    : RecordDialog(grid.context().record, grid.qUchCardTrans(), QString(), QString(), owner),
      m_ui(std::make_unique<Ui::TfUchCardTrans>()), m_storage(grid.context()) {
    m_ui->setupUi(this);
    setHelpContext(55);
    // Parented to the dialog, so Qt deletes it with the dialog.
    m_tValName = new orv::data::Query(
        m_storage.db(), QStringLiteral("SELECT ID_VAL, NAME_VAL FROM VALUTA ORDER BY ID_VAL"), this);
    m_tValName->setObjectName(QStringLiteral("tValName"));
    m_tValName->setReadOnly(true);
    m_tValName->addCalculatedField(
        QStringLiteral("CODE_NAME"), orv::data::FieldType::Text,
        [](const orv::data::Record& r) -> QVariant {
            // For ID_VAL "USD" and NAME_VAL "Dollar" the combo shows "USD  Dollar", with two
            // spaces between code and name.
            return r.value(QStringLiteral("ID_VAL")).toString() + QStringLiteral("  ") +
                   r.value(QStringLiteral("NAME_VAL")).toString();
        },
        45);

    orv::data::FieldBinder* b = binder();
    const RecordLists& l = m_storage.lists();
    // Each lookup combo is bound only when the context supplies its query; otherwise the combo
    // stays unbound.
    if (l.qStOrgNameLookup)
        b->bindLookup(m_ui->cbID_STOR_ORGANIZ, QStringLiteral("ID_STOR_ORGANIZ"), l.qStOrgNameLookup,
                      QStringLiteral("ID_STOR_ORGANIZ"), QStringLiteral("NAME_STOR_ORGANIZ"));
    if (l.qStOrgUslLookup)
        b->bindLookup(m_ui->cbID_POSSIB_USL, QStringLiteral("ID_POSSIB_USL"), l.qStOrgUslLookup,
                      QStringLiteral("ID_POSSIB_USL"), QStringLiteral("NAME_POSSIB_USL"));
    b->bind(m_ui->edTR_DOC_NUM, QStringLiteral("TR_DOC_NUM"));
    b->bind(m_ui->deDATA, QStringLiteral("DATA"));
    b->bind(m_ui->edSTAVKA, QStringLiteral("STAVKA"));
    b->bind(m_ui->edTR_CAR_NUM, QStringLiteral("TR_CAR_NUM"));
    b->bindLookup(m_ui->cbKODVAL, QStringLiteral("KODVAL"), m_tValName, QStringLiteral("ID_VAL"),
                  QStringLiteral("CODE_NAME"));
    // Widens only the drop-down list, so the code and name fit while the combo itself keeps its
    // size.
    m_ui->cbKODVAL->view()->setMinimumWidth(250);
    b->bind(m_ui->mPRIM, QStringLiteral("PRIM"), 250);
    m_buttons = new LookupButtons(m_storage, this, m_ui->cbID_STOR_ORGANIZ, m_ui->cbID_POSSIB_USL,
                                  {m_ui->siStorOrgAdd, m_ui->siStorOrgEdit, m_ui->siStorOrgDel,
                                   m_ui->siUslAdd, m_ui->siUslEdit, m_ui->siUslDel});
    connectButtons(m_ui->bOk, m_ui->bCancel);
}

TfUchCardTrans::~TfUchCardTrans() = default;

void TfUchCardTrans::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление этапа перевозки груза"));
    const orv::data::Dataset* card = m_storage.lists().qUchCard;
    // The card key is copied only when qUchCard is open and on a row; otherwise ID_UCHCARD keeps
    // whatever beginAdd left in it.
    if (card && card->isActive() && card->recNo() >= 0)
        dataset()
            ->fieldByName(QStringLiteral("ID_UCHCARD"))
            .setValue(card->currentRecord().value(QStringLiteral("ID_UCHCARD")));
}

void TfUchCardTrans::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование этапа перевозки груза"));
}

void TfUchCardTrans::takeKey() {
    orv::data::Field& key = dataset()->fieldByName(QStringLiteral("ID"));
    // An edited stage already has a key and keeps it; a repeated call after one key was taken does
    // not take another. With no database nothing is generated.
    if ((key.isNull() || key.asInteger() == 0) && context().db)
        key.setValue(GenerateID(*context().db, QStringLiteral("UCHCARD_TRANS")));
}

void TfUchCardTrans::showEvent(QShowEvent* event) {
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        // The isActive check keeps a repeated show from reopening a list that is already open.
        if (!m_tValName->isActive()) m_tValName->open();
    });
    RecordDialog::showEvent(event);
}

void TfUchCardTrans::hideEvent(QHideEvent* event) {
    // Closing here is what makes the next show read the currency list afresh.
    m_tValName->close();
    RecordDialog::hideEvent(event);
}

} // namespace orv::accounting
