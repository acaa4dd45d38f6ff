#pragma once
// The statements of the card editor and the card archive on the main database.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb

namespace orv::card {

// GENERATE_ID_UCHCARD with the contract, the card date (null when invalid) and no old number:
// the new card number. Runs in a transaction of its own, committed at once, so a number once
// given is never given again. Throws orv::fb::Error (no such contract).
QString GenerateUchCardNumber(orv::fb::Attachment& db, const QVariant& idDog, const QDate& date);

// Whether "Закрыть договор" is offered while `currentCard` is the current card of contract
// `idDog`: the contract is not closed (STATE "03") and every other card of it is released (a
// release date that is not day zero) and archived. A card without a number offers it always.
bool CloseContractOffered(orv::fb::Attachment& db, const QVariant& idDog, const QString& currentCard);

// Marks the contract closed (STATE '03') in the caller's transaction.
void CloseContract(orv::fb::Attachment& db, orv::fb::Transaction& tx, const QVariant& idDog);

// Sets ARCHIVED of the cards (1 into the archive, 0 out of it) in one transaction; any error
// rolls all of them back and is raised. Returns the number of cards given.
int SetCardsArchived(orv::fb::Attachment& db, const QStringList& cards, bool archived);

} // namespace orv::card
