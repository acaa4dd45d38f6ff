#pragma once
// The six buttons beside the organisation and service boxes of the service and transport-stage
// dialogs: add, edit and delete an outside organisation (TfStorOrg) or a kind of service
// (TfUsl), each dialog opened with the dialog of the buttons as owner. Edit and delete act on
// the entry shown in the box; edit with an empty list or box adds; delete asks ConfirmAction
// and, with an empty box, does nothing. After a
// change the list is reopened, and every box over it follows.

#include "accounting/storage/StorageContext.h"

#include <QObject>

class QAbstractButton;
class QComboBox;
class QDialog;

namespace orv::accounting {

class LookupButtons : public QObject {
    Q_OBJECT
public:
    struct Buttons {
        QAbstractButton *storOrgAdd, *storOrgEdit, *storOrgDel, *uslAdd, *uslEdit, *uslDel;
    };
    // `orgBox` and `uslBox` show ID_STOR_ORGANIZ over qStOrgNameLookup and ID_POSSIB_USL over
    // qStOrgUslLookup.
    LookupButtons(const StorageContext& context, QDialog* owner, QComboBox* orgBox, QComboBox* uslBox,
                  const Buttons& buttons);

    void siStorOrgAddClick();
    void siStorOrgEditClick();
    void siStorOrgDelClick();
    void siUslAddClick();
    void siUslEditClick();
    void siUslDelClick();

private:
    // Moves the list to the entry the box shows; false when the box is empty or its entry is
    // not in the list.
    static bool onShownEntry(orv::data::Dataset* list, const QString& keyField, const QComboBox* box);
    // Asks before the entry `box` shows is deleted.
    bool confirmed(const QComboBox* box) const;

    StorageContext m_context;
    QDialog* m_owner;
    QComboBox* m_orgBox;
    QComboBox* m_uslBox;
};

} // namespace orv::accounting
