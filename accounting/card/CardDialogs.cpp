/*
 * Connects the card dialogs to the main window. CardContextOf assembles the context.
 * registerCardDialogs stores openers that each capture a copy of it; each opener builds its dialog
 * on the stack, prepares it for add or edit and runs it modally. The goods and document openers
 * first require a current card. openCardArchive and cardHandlers expose the archive window.
 */
#include "accounting/card/CardDialogs.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/UserQuestions.h"
#include "accounting/card/TfDocUchCard.h"
#include "accounting/card/TfTovUchCard.h"
#include "accounting/card/TfUCArchive.h"
#include "accounting/card/TfUchCard.h"
#include "app/dm/TDM.h"
#include "platform/data/Dataset.h"

namespace orv::card {

namespace {

using orv::accounting::DialogMode;
using orv::accounting::RecordList;

// Add calls PrepareAdd and any other mode calls PrepareEdit; the result is true only when the
// dialog was accepted.
template <typename Dialog> bool runPrepared(Dialog& dialog, DialogMode mode) {
    if (mode == DialogMode::Add)
        dialog.PrepareAdd();
    else
        dialog.PrepareEdit();
    return dialog.exec() == QDialog::Accepted;
}

// Uses the same three conditions as assignCurrentCard. Without a questions object it returns false
// without telling the user.
bool hasCurrentCard(const CardContext& c) {
    const orv::data::Dataset* cards = c.record.lists.qUchCard;
    if (cards && cards->isActive() && cards->recNo() >= 0) return true;
    if (c.record.questions) c.record.questions->message(QStringLiteral("Не выбрана учетная карточка."));
    return false;
}

} // namespace

CardContext CardContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings,
                          orv::accounting::UserQuestions& questions, CardWindowContext hooks) {
    CardContext c;
    c.record = orv::accounting::RecordContextOf(dm, settings, questions);
    c.dm = &dm;
    c.hooks = std::move(hooks);
    return c;
}

void registerCardDialogs(orv::accounting::RecordCommands& commands, const CardContext& context) {
    // The context, hooks included, is captured by value, so later changes to the caller's copy do
    // not reach the openers.
    commands.setDialogOpener(RecordList::UchCard, [context](QWidget* owner, DialogMode mode) {
        TfUchCard dialog(context, owner);
        return runPrepared(dialog, mode);
    });
    commands.setDialogOpener(RecordList::TovUchCard, [context](QWidget* owner, DialogMode mode) {
        if (!hasCurrentCard(context)) return false;
        TfTovUchCard dialog(context.record, context.record.lists.qTovUchCard, context.record.lists.qUchCard,
                            owner);
        return runPrepared(dialog, mode);
    });
    commands.setDialogOpener(RecordList::DocUchCard, [context](QWidget* owner, DialogMode mode) {
        if (!hasCurrentCard(context)) return false;
        TfDocUchCard dialog(context.record, context.record.lists.qDocUchCard, context.record.lists.qUchCard,
                            owner);
        return runPrepared(dialog, mode);
    });
}

bool openCardArchive(const CardContext& context, QWidget* owner) {
    // Without a database connection it returns false and shows nothing.
    if (!context.record.db) return false;
    orv::accounting::UserQuestions* questions = context.record.questions;
    // Messages from the archive reach the user only when the context has a questions object;
    // otherwise they are dropped.
    TfUCArchive archive(
        *context.record.db, context.record.lists.qUchCard,
        [questions](const QString& text) {
            if (questions) questions->message(text);
        },
        owner);
    return archive.exec() == QDialog::Accepted;
}

QList<QPair<QString, std::function<void()>>> cardHandlers(const CardContext& context, QWidget* owner) {
    // The archive's OK or cancel result is discarded here.
    return {
        {QStringLiteral("mnSystemArchiveUCClick"), [context, owner] { openCardArchive(context, owner); }}};
}

} // namespace orv::card
