/*
 * Handles the add, edit and delete buttons for two lookup lists, storage organisations and
 * services, that a dialog shows in combo boxes. Every button is optional. Each handler works on
 * the shared dataset from m_context.lists(). Edit and delete first move that dataset to the box's
 * entry through onShownEntry; edit falls back to add, and delete asks for confirmation. The list
 * is reopened after an accepted dialog or a deletion, so the boxes offer the new content. The
 * object is a child of the owner dialog and lives as long as it does.
 */
#include "accounting/storage/LookupButtons.h"

#include "accounting/UserQuestions.h"
#include "accounting/storage/TfStorOrg.h"
#include "accounting/storage/TfUsl.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/Dataset.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>

namespace orv::accounting {

namespace {
// The fields searched for the key each box holds as the current item's data.
const QString kOrgKey = QStringLiteral("ID_STOR_ORGANIZ");
const QString kUslKey = QStringLiteral("ID_POSSIB_USL");
} // namespace

LookupButtons::LookupButtons(const StorageContext& context, QDialog* owner, QComboBox* orgBox,
                             QComboBox* uslBox, const Buttons& b)
    : QObject(owner), m_context(context), m_owner(owner), m_orgBox(orgBox), m_uslBox(uslBox) {
    using orv::app::guarded;
    const auto wire = [this](QAbstractButton* button, void (LookupButtons::*handler)()) {
        // A null button is skipped, so a dialog may wire only some of the six.
        if (button)
            connect(button, &QAbstractButton::clicked, this,
                    guarded(button, [this, handler] { (this->*handler)(); }));
    };
    wire(b.storOrgAdd, &LookupButtons::siStorOrgAddClick);
    wire(b.storOrgEdit, &LookupButtons::siStorOrgEditClick);
    wire(b.storOrgDel, &LookupButtons::siStorOrgDelClick);
    wire(b.uslAdd, &LookupButtons::siUslAddClick);
    wire(b.uslEdit, &LookupButtons::siUslEditClick);
    wire(b.uslDel, &LookupButtons::siUslDelClick);
}

bool LookupButtons::onShownEntry(orv::data::Dataset* list, const QString& keyField, const QComboBox* box) {
    // Edit and delete act on the entry the box shows and on no other row: with an empty box, or
    // an entry no longer in the list, there is nothing to edit (edit then adds) or delete.
    if (!list || !list->isActive() || list->isEmpty() || !box || box->currentIndex() < 0) return false;
    const QVariant key = box->currentData();
    if (!key.isValid() || key.isNull()) return false;
    // On success the dataset's current row is the box's entry, and edit and delete rely on that
    // position.
    return list->locate(keyField, key);
}

bool LookupButtons::confirmed(const QComboBox* box) const {
    UserQuestions* q = m_context.record.questions;
    // Without a question object the deletion goes ahead unasked; the prompt names the entry as the
    // box shows it.
    return !q || q->ConfirmAction(orv::app::deletionWhat(QStringLiteral("«%1»").arg(box->currentText())));
}

void LookupButtons::siStorOrgAddClick() {
    // The list is reopened only when the dialog reports a stored change.
    if (OpenStorOrgDialog(m_context, m_owner, StorOrgTable::StorOrg, true))
        m_context.lists().qStOrgNameLookup->reopen();
}

void LookupButtons::siStorOrgEditClick() {
    orv::data::Dataset* list = m_context.lists().qStOrgNameLookup;
    // An empty box or a missing entry turns edit into add.
    if (!onShownEntry(list, kOrgKey, m_orgBox)) return siStorOrgAddClick();
    if (OpenStorOrgDialog(m_context, m_owner, StorOrgTable::StorOrg, false)) list->reopen();
}

void LookupButtons::siStorOrgDelClick() {
    orv::data::Dataset* list = m_context.lists().qStOrgNameLookup;
    if (!onShownEntry(list, kOrgKey, m_orgBox) || !confirmed(m_orgBox)) return;
    list->deleteRecord();
    // The reopen after deleting drops the removed entry from the box.
    list->reopen();
}

void LookupButtons::siUslAddClick() {
    TfUsl dialog(m_context.record, m_owner);
    // The dialog is prepared for adding before exec; the edit path below uses PrepareEdit on the
    // row just located.
    dialog.PrepareAdd();
    if (dialog.exec() == QDialog::Accepted) m_context.lists().qStOrgUslLookup->reopen();
}

void LookupButtons::siUslEditClick() {
    orv::data::Dataset* list = m_context.lists().qStOrgUslLookup;
    if (!onShownEntry(list, kUslKey, m_uslBox)) return siUslAddClick();
    TfUsl dialog(m_context.record, m_owner);
    dialog.PrepareEdit();
    if (dialog.exec() == QDialog::Accepted) list->reopen();
}

void LookupButtons::siUslDelClick() {
    orv::data::Dataset* list = m_context.lists().qStOrgUslLookup;
    if (!onShownEntry(list, kUslKey, m_uslBox) || !confirmed(m_uslBox)) return;
    list->deleteRecord();
    list->reopen();
}

} // namespace orv::accounting
