#pragma once
// The main window's data module as a load sees it, with no window: the main connection, the
// datasets a load posts through or reads again once it is done, and the module's defaults and
// navigation. The load windows fill it from the program's data module (DmLinks); a loader
// linked without them (a test, a benchmark) fills what it has.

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

// A payment order of the customs card, as created for the amounts of a payment.
struct CardOrder {
    QString number;
    QDate date;
};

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
    // Creates the customs card's payment order for `amounts` of the declaration in the load
    // transaction.
    std::function<CardOrder(orv::fb::Transaction& tx, const QString& idGtd,
                            const QList<orv::Decimal>& amounts)>
        insertCardOrder;

    // A load session on the main connection; the payment and goods datasets post in its
    // transaction while it is active.
    std::unique_ptr<LoadSession> newLoadSession() const;
    // The box 44 default code; empty when the module gives none.
    QString box44Default() const { return defaultBox44Code ? defaultBox44Code() : QString(); }
};

} // namespace orv::load
