/*
 * Runs the card editor's database statements on a Firebird attachment. A card number comes from
 * the GENERATE_ID_UCHCARD procedure in its own transaction. CloseContractOffered decides whether
 * closing the contract should be offered. CloseContract writes the closed state inside the
 * caller's transaction, and SetCardsArchived updates archive flags in a single transaction.
 */
#include "accounting/card/CardStatements.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

namespace orv::card {

namespace {

// Day zero of the calendar: a release date stored as zero counts as no release date.
const QDate kDayZero(1899, 12, 30);

// An invalid or null variant becomes a default Value rather than a converted one.
orv::fb::Value valueOf(const QVariant& v) {
    return v.isValid() && !v.isNull() ? orv::fb::Value::fromVariant(v) : orv::fb::Value();
}

} // namespace

QString GenerateUchCardNumber(orv::fb::Attachment& db, const QVariant& idDog, const QDate& date) {
    orv::fb::TransactionGuard tx(db);
    const orv::fb::Value v =
        db.scalar(tx, QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID_UCHCARD(:ID_DOG, :DAT, :OLD_GEN)"),
                  {{QStringLiteral("ID_DOG"), valueOf(idDog)},
                   {QStringLiteral("DAT"), date.isValid() ? orv::fb::Value(date) : orv::fb::Value()},
                   {QStringLiteral("OLD_GEN"), orv::fb::Value()}});
    tx.commit();
    // A null result gives an empty string.
    return v.isNull() ? QString() : v.toString();
}

bool CloseContractOffered(orv::fb::Attachment& db, const QVariant& idDog, const QString& currentCard) {
    // With no current card it answers true without querying.
    if (currentCard.isEmpty()) return true;
    const orv::fb::Value state = db.scalar(QStringLiteral("SELECT STATE FROM DOGOVOR WHERE ID_DOG = :ID_DOG"),
                                           {{QStringLiteral("ID_DOG"), valueOf(idDog)}});
    // "03" is the state CloseContract writes, so a contract that is already closed is not offered
    // again.
    if (!state.isNull() && state.toString() == QStringLiteral("03")) return false;
    // Counts the contract's other cards that are still open: no release date, a release date at
    // day zero, or not archived. For example, if the only other card is archived and released on a
    // real date, the count is 0 and closing is offered.
    const orv::fb::Value open = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_DOG = :ID_DOG AND ID_UCHCARD <> :CARD "
                       "AND (UCHCARD_OUT IS NULL OR UCHCARD_OUT = :DAY_ZERO OR ARCHIVED = 0)"),
        {{QStringLiteral("ID_DOG"), valueOf(idDog)},
         {QStringLiteral("CARD"), currentCard},
         {QStringLiteral("DAY_ZERO"), kDayZero}});
    // A null count is treated like zero.
    return open.isNull() || open.toVariant().toLongLong() == 0;
}

// Uses the caller's transaction and does not commit, so the caller commits this together with its
// other statements.
void CloseContract(orv::fb::Attachment& db, orv::fb::Transaction& tx, const QVariant& idDog) {
    db.exec(tx, QStringLiteral("UPDATE DOGOVOR SET STATE = '03' WHERE ID_DOG = :ID_DOG"),
            {{QStringLiteral("ID_DOG"), valueOf(idDog)}});
}

// Every update runs in one transaction. The return value is the length of the list, not the rows
// changed: duplicates count twice and unknown IDs count too.
int SetCardsArchived(orv::fb::Attachment& db, const QStringList& cards, bool archived) {
    orv::fb::TransactionGuard tx(db);
    for (const QString& card : cards)
        db.exec(tx, QStringLiteral("UPDATE UCHCARD SET ARCHIVED = :ARCHIVED WHERE ID_UCHCARD = :ID_UCHCARD"),
                {{QStringLiteral("ARCHIVED"), archived ? 1 : 0}, {QStringLiteral("ID_UCHCARD"), card}});
    tx.commit();
    return int(cards.size());
}

} // namespace orv::card
