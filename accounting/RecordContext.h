#pragma once
// What the record dialogs and the record commands work on: the database, the settings store,
// the user's questions, and the shared datasets of the data module (the lists of the main
// window and the lookups of the dialogs). The data module hands its datasets over here; a list
// left null is one the caller does not have, and the commands pass it over.

#include <QString>
#include <functional>

namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}
namespace orv::data {
class Dataset;
class Query;
} // namespace orv::data

namespace orv::accounting {

class UserQuestions;

struct RecordLists {
    using DS = orv::data::Dataset*;
    // organisations and contracts
    DS qOrganiz = nullptr; // V_ORGANIZ, key ID_ORGANIZ
    DS qOrganizLookup = nullptr;
    DS qDogovor = nullptr; // VIEWDOGOVOR, key ID_DOG
    // accounting cards and their details
    DS qUchCard = nullptr;
    DS qTovUchCard = nullptr;
    DS qDocUchCard = nullptr;
    // declarations, payments, goods
    DS qGetGTD = nullptr;
    DS qGTD = nullptr;
    DS qPaysRub = nullptr;
    DS qPayRub = nullptr;
    DS qPayVal = nullptr;
    DS qGTDTov = nullptr;
    DS qGTDBlanksCand = nullptr;
    DS qGTDBlanksCandAll = nullptr;
    DS qGTDBlanksSost = nullptr;
    // customs page
    DS qPP = nullptr;
    DS qZP = nullptr;
    // virtual account
    orv::data::Query* qVirtBillDebit = nullptr;
    orv::data::Query* qVirtBillCredit = nullptr;
    DS qOrganizVB = nullptr;
    // services of storage organisations, commission
    DS qStorOrg = nullptr;
    DS qStOrgNameLookup = nullptr;
    DS qStOrgUslLookup = nullptr;
    DS qComiss = nullptr;
    // lookups of the contract dialog
    DS tDogType = nullptr;
    DS tDogState = nullptr;
    DS tPayType = nullptr;
    DS tTransport = nullptr;
    DS tComissCatalog = nullptr;
};

struct RecordContext {
    orv::fb::Attachment* db = nullptr;    // the main database (dbORV)
    orv::SettingsIni* settings = nullptr; // the settings store
    UserQuestions* questions = nullptr;   // ConfirmAction and messages
    RecordLists lists;
    // Opens a new document based on the file (the contract's text) in the office suite for the
    // user. Empty: LibreOffice Writer through the office layer.
    std::function<void(const QString& path)> openContractDocument;
};

// The default of openContractDocument: a new Writer document made from the file, shown to the
// user. Throws orv::office::OfficeError (no office suite, a file it cannot load).
void OpenContractDocumentInOffice(const QString& path);

} // namespace orv::accounting
