#pragma once
// The main window's data module as a load sees it, with no window: the main connection, the
// datasets a load posts through or reads again once it is done, and the module's defaults and
// navigation. The load windows fill it from the program's data module (DmLinks); a loader
// linked without them (a test, a benchmark) fills what it has.

#include "import/framework/Declaration.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb
namespace orv::data {
class Query;
}

namespace orv::load {

class LoadSession;

// Makes the customs card's payment document for the amounts of a payment row in the load
// transaction: the payment order (`currency` false) or the transfer application (true).
using CardDocumentMaker = std::function<PaymentDocument(
    orv::fb::Transaction& tx, bool currency, const QString& idGtd, const QList<orv::Decimal>& amounts)>;

struct MainData {
    orv::fb::Attachment* db = nullptr;
    // The module's lists: the organisations, accounting cards, declarations of the card and of
    // the browse chain, the card's payment orders and transfer applications, the payments and
    // goods of the current declaration, and its blanks. Any may be null.
    orv::data::Query* qOrganiz = nullptr;
    orv::data::Query* qUchCard = nullptr;
    orv::data::Query* qGetGTD = nullptr;
    orv::data::Query* qGTD = nullptr;
    orv::data::Query* qPP = nullptr;
    orv::data::Query* qZP = nullptr;
    orv::data::Query* qPayRub = nullptr;
    orv::data::Query* qPayVal = nullptr;
    orv::data::Query* qGTDTov = nullptr;
    orv::data::Query* qGTDBlanksSost = nullptr;
    orv::data::Query* qGTDBlanksCand = nullptr;
    orv::data::Query* qGTDBlanksCandAll = nullptr;
    // The document code of a contract taken from box 44 when the settings name none.
    std::function<QString()> defaultBox44Code;
    // Moves the browse chain to the organisation, contract and card of the declaration and the
    // declaration list to it; true only when all four were found.
    std::function<bool(LoadSession& session, const QString& gtdNumber)> locateDeclaration;
    // The customs card's payment documents.
    CardDocumentMaker insertCardDocument;

    // A load session on the main connection; the payment and goods datasets post in its
    // transaction while it is active.
    std::unique_ptr<LoadSession> newLoadSession() const;
    // The box 44 default code; empty when the module gives none.
    QString box44Default() const { return defaultBox44Code ? defaultBox44Code() : QString(); }
};

// Reads the organisation list again after a batch (opens it when it is closed), the organisation
// that was current staying current (the list's first when it is gone); a null list is left alone.
void ReopenKeepingOrganization(orv::data::Query* qOrganiz);

} // namespace orv::load
