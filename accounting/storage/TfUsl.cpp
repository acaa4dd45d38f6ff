/*
 * Edits NAME_POSSIB_USL of the current row of qStOrgUslLookup. RecordDialog gets the key field and
 * generator name, the single name box is bound and marked as required, and PrepareAdd or
 * PrepareEdit only sets the title.
 */
#include "accounting/storage/TfUsl.h"

#include "ui_TfUsl.h"

#include "platform/data/FieldBinder.h"

namespace orv::accounting {

TfUsl::TfUsl(const RecordContext& context, QWidget* owner)
    : RecordDialog(context, context.lists.qStOrgUslLookup, QStringLiteral("ID_POSSIB_USL"),
                   QStringLiteral("STOR_ORG_USL"), owner),
      m_ui(std::make_unique<Ui::TfUsl>()) {
    m_ui->setupUi(this);
    setFocusErrorColumn(false);
    binder()->bind(m_ui->edNAME_POSSIB_USL, QStringLiteral("NAME_POSSIB_USL"));
    requireInput(m_ui->edNAME_POSSIB_USL);
    connectButtons(m_ui->bOk, m_ui->bCancel);
}

TfUsl::~TfUsl() = default;

void TfUsl::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление услуги"));
}

void TfUsl::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование услуги"));
}

} // namespace orv::accounting
