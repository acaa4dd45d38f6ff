#include "accounting/storage/StorageDialogs.h"

#include "accounting/RecordCommands.h"
#include "accounting/UserQuestions.h"
#include "accounting/storage/TfPayStOrg.h"
#include "platform/data/Dataset.h"

namespace orv::accounting {

void registerStorageDialogs(RecordCommands& commands, const StorageContext& context) {
    commands.setDialogOpener(RecordList::StorOrg, [context](QWidget* owner, DialogMode mode) {
        // A service is recorded for a card: the add without one is refused by the commands.
        TfPayStOrg dialog(context, owner);
        if (mode == DialogMode::Add)
            dialog.PrepareAdd();
        else
            dialog.PrepareEdit();
        return dialog.exec() == QDialog::Accepted;
    });
}

} // namespace orv::accounting
