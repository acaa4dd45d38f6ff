/*
 * Builds what the accounting record commands and dialogs work on from the data module.
 * RecordListsOf copies the module's dataset pointers into a RecordLists. RecordContextOf adds the
 * connection, the settings and a question object. RecordAddersOf wraps the organisation and
 * contract dialogs in two functions. Both functions share one message-box question object through
 * a shared pointer, and each holds its own copy of the context, whose questions pointer refers to
 * that object.
 */
#include "accounting/DmRecordLists.h"

#include "accounting/TfDogovor.h"
#include "accounting/TfOrganiz.h"
#include "accounting/UserQuestions.h"
#include "app/dm/TDM.h"

#include <memory>

namespace orv::accounting {

// Only pointers are copied, so the lists are the data module's own datasets: moving or reopening
// one through the context moves the module's dataset too.
RecordLists RecordListsOf(orv::dm::TDM& dm) {
    RecordLists l;
    l.qOrganiz = dm.qOrganiz;
    l.qOrganizLookup = dm.qOrganizLookup;
    l.qDogovor = dm.qDogovor;
    l.qUchCard = dm.qUchCard;
    l.qTovUchCard = dm.qTovUchCard;
    l.qDocUchCard = dm.qDocUchCard;
    l.qGetGTD = dm.qGetGTD;
    l.qGTD = dm.qGTD;
    l.qPaysRub = dm.qPaysRub;
    l.qPayRub = dm.qPayRub;
    l.qPayVal = dm.qPayVal;
    l.qGTDTov = dm.qGTDTov;
    l.qGTDBlanksCand = dm.qGTDBlanksCand;
    l.qGTDBlanksCandAll = dm.qGTDBlanksCandAll;
    l.qGTDBlanksSost = dm.qGTDBlanksSost;
    l.qPP = dm.qPP;
    l.qZP = dm.qZP;
    l.qVirtBillDebit = dm.qVirtBillDebit;
    l.qVirtBillCredit = dm.qVirtBillCredit;
    l.qOrganizVB = dm.qOrganizVB;
    l.qStorOrg = dm.qStorOrg;
    l.qStOrgNameLookup = dm.qStOrgNameLookup;
    l.qStOrgUslLookup = dm.qStOrgUslLookup;
    l.qComiss = dm.qComiss;
    l.tDogType = dm.tDogType;
    l.tDogState = dm.tDogState;
    l.tPayType = dm.tPayType;
    l.tTransport = dm.tTransport;
    l.tComissCatalog = dm.tComissCatalog;
    return l;
}

RecordContext RecordContextOf(orv::dm::TDM& dm, orv::SettingsIni& settings, UserQuestions& questions) {
    RecordContext c;
    // None of the three is owned by the context, so the data module, the settings and the question
    // object must outlive it.
    c.db = &dm.dbORV();
    c.settings = &settings;
    c.questions = &questions;
    c.lists = RecordListsOf(dm);
    return c;
}

RecordAdders RecordAddersOf(orv::dm::TDM& dm, orv::SettingsIni& settings) {
    // Each lambda captures this shared pointer so that the question object lives as long as either
    // adder; without the capture it would be destroyed on return, and context.questions would
    // point at nothing.
    auto questions = std::make_shared<MessageBoxQuestions>(settings, nullptr);
    const RecordContext context = RecordContextOf(dm, settings, *questions);
    RecordAdders adders;
    adders.addOrganiz = [context, questions](QWidget* owner) {
        TfOrganiz dialog(context, owner);
        dialog.PrepareAdd();
        return dialog.exec() == QDialog::Accepted;
    };
    adders.addDogovor = [context, questions](QWidget* owner, int idOrganiz, const QString& nameOrganiz) {
        TfDogovor dialog(context, owner);
        dialog.PrepareAdd(idOrganiz, nameOrganiz);
        return dialog.exec() == QDialog::Accepted;
    };
    return adders;
}

} // namespace orv::accounting
