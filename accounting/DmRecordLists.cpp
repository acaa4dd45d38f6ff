#include "accounting/DmRecordLists.h"

#include "app/dm/TDM.h"

namespace orv::accounting {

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
    c.db = &dm.dbORV();
    c.settings = &settings;
    c.questions = &questions;
    c.lists = RecordListsOf(dm);
    return c;
}

} // namespace orv::accounting
