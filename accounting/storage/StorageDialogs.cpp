#include "accounting/storage/StorageDialogs.h"

#include "accounting/RecordCommands.h"
#include "accounting/UserQuestions.h"
#include "accounting/storage/TfPayStOrg.h"
#include "platform/data/Dataset.h"

namespace orv::accounting {

void registerStorageDialogs(RecordCommands& commands, const StorageContext& context) {
    commands.setDialogOpener(RecordList::StorOrg, [context](QWidget* owner, DialogMode mode) {
        // A service is recorded for a card: with no card there is nothing to record it for.
        const orv::data::Dataset* card = context.lists().qUchCard;
        if (mode == DialogMode::Add && (!card || !card->isActive() || card->recNo() < 0)) {
            if (context.record.questions) context.record.questions->message(QStringLiteral("Не выбрана учетная карточка."));
            return false;
        }
        TfPayStOrg dialog(context, owner);
        if (mode == DialogMode::Add)
            dialog.PrepareAdd();
        else
            dialog.PrepareEdit();
        return dialog.exec() == QDialog::Accepted;
    });
}

} // namespace orv::accounting
