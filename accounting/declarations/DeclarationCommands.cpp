/*
 * Binds the declaration windows to the record commands and to the main window's menu handlers.
 * Every opener and handler captures the DeclarationContext by value, so it stays usable after the
 * caller's copy is gone. Each one builds its dialog on the stack for a single modal exec.
 * DeclarationContextOf assembles that context from the data module.
 */
#include "accounting/declarations/DeclarationCommands.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/declarations/TfBlankInput.h"
#include "accounting/declarations/TfGTD.h"
#include "accounting/declarations/TfGTDBlank.h"
#include "accounting/declarations/TfGTDDel.h"
#include "accounting/declarations/TfGTDTov.h"
#include "app/dm/TDM.h"
#include "platform/data/Dataset.h"

#include <QMessageBox>

namespace orv::accounting {

DeclarationContext DeclarationContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings,
                                        UserQuestions& questions) {
    DeclarationContext c;
    // The record context comes first; the blank-kind table, which the record lists lack, is added
    // after it. warnOkCancel stays empty, so WarnOkCancel falls back to a message box.
    c.records = RecordContextOf(dm, settings, questions);
    c.tBlankTypes = dm.tBlankTypes;
    return c;
}

bool WarnOkCancel(const DeclarationContext& context, QWidget* parent, const QString& text) {
    if (context.warnOkCancel) return context.warnOkCancel(parent, text);
    // Cancel is the default button, so Enter without choosing OK counts as a refusal. Only an
    // explicit OK returns true.
    return QMessageBox::warning(parent, QStringLiteral("Предупреждение"), text,
                                QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
}

void registerDeclarationDialogs(RecordCommands& commands, const DeclarationContext& context) {
    commands.setDialogOpener(RecordList::GTD, [context](QWidget* owner, DialogMode mode) {
        TfGTD dialog(context, owner);
        // The mode chooses which Prepare call sets up the row before exec. The opener returns true
        // only when the dialog was accepted.
        if (mode == DialogMode::Add)
            dialog.PrepareAdd();
        else
            dialog.PrepareEdit();
        return dialog.exec() == QDialog::Accepted;
    });
    commands.setDialogOpener(RecordList::GTDTov, [context](QWidget* owner, DialogMode mode) {
        TfGTDTov dialog(context, owner);
        if (mode == DialogMode::Add)
            dialog.PrepareAdd();
        else
            dialog.PrepareEdit();
        return dialog.exec() == QDialog::Accepted;
    });
}

void registerDeclarationDialogs(RecordCommands& commands, orv::dm::TDM& dm, orv::SettingsIni& settings,
                                UserQuestions& questions) {
    registerDeclarationDialogs(commands, DeclarationContextOf(dm, settings, questions));
}

bool ShowBlankInput(const DeclarationContext& context, QWidget* owner) {
    TfBlankInput dialog(context, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The kind table is reopened only on OK, keeping its bookmark so the chosen kind stays
    // current. A cancel leaves it untouched.
    if (context.tBlankTypes) context.tBlankTypes->reopenKeepBookmark();
    return true;
}

void ShowGTDBlank(const DeclarationContext& context, QWidget* owner) {
    TfGTDBlank dialog(context, owner);
    dialog.exec();
}

bool ShowGTDDel(const DeclarationContext& context, QWidget* owner) {
    TfGTDDel dialog(context, owner);
    return dialog.exec() == QDialog::Accepted;
}

QList<DeclarationHandler> declarationHandlers(const DeclarationContext& context, QWidget* owner,
                                              std::function<bool()> heavyDeletionWarning) {
    return {
        {QStringLiteral("mnSystemBlanksClick"), [context, owner] { ShowBlankInput(context, owner); }},
        {QStringLiteral("mnGTDBlankClick"), [context, owner] { ShowGTDBlank(context, owner); }},
        {QStringLiteral("mnGTDPacketDelClick"),
         [context, owner, heavyDeletionWarning] {
             // An empty warning function skips the question. A false answer returns before the
             // dialog is built.
             if (heavyDeletionWarning && !heavyDeletionWarning()) return;
             ShowGTDDel(context, owner);
         }},
    };
}

} // namespace orv::accounting
