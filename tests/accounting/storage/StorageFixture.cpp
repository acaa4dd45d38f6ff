/*
 * Builds on the accounting fixture a client with one contract and two registration cards, then
 * prepares the queries the storage screens read and hands them to `storage`. SetUp calls the base
 * SetUp first, because it uses the inherited `qUchCard`, `qOrganiz`, `qDogovor` and `context`. It
 * then configures every query, opens them all, and ends on card1. The helpers write rows straight
 * through SQL: new organisations and service kinds reopen their lookup query, so the new names can
 * be looked up. Services can be linked to a card, and `linked` checks such a link.
 */
#include "StorageFixture.h"

#include "platform/data/Query.h"

namespace orv::accounting::test {

using orv::data::FieldType;
using orv::data::Query;

// The base SetUp must run first; it creates the database, the chain queries and `context` used
// below.
void StorageDb::SetUp() {
    AccountingDb::SetUp();
    org = addOrganiz(QStringLiteral("Клиент"), QStringLiteral("7702"));
    dog = addDogovor(org, QStringLiteral("Д-7"));
    // Both cards belong to the one contract and share one date, so they differ only in their key.
    for (const QString& c : {card1, card2})
        exec(QStringLiteral(
                 "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES (:C, :D, DATE '2024-03-01')"),
             {{"C", c}, {"D", dog}});

    // In each lookup and list below, the key field is also the key of its update table.
    qStOrgNameLookup = makeQuery(QStringLiteral("SELECT * FROM STOR_ORGANIZ ORDER BY NAME_STOR_ORGANIZ"));
    qStOrgNameLookup->setKeyFields(QStringLiteral("ID_STOR_ORGANIZ"));
    qStOrgNameLookup->setUpdateTable(QStringLiteral("STOR_ORGANIZ"), QStringLiteral("ID_STOR_ORGANIZ"));
    qStOrgUslLookup = makeQuery(QStringLiteral("SELECT * FROM POSSIB_USL ORDER BY NAME_POSSIB_USL"));
    qStOrgUslLookup->setKeyFields(QStringLiteral("ID_POSSIB_USL"));
    qStOrgUslLookup->setUpdateTable(QStringLiteral("POSSIB_USL"), QStringLiteral("ID_POSSIB_USL"));
    tOtpravit = makeQuery(QStringLiteral("SELECT * FROM OTPRAVIT ORDER BY NAME_OTPR"));
    // Here the key is GRUZ_FROM, not an ID_ column.
    tOtpravit->setKeyFields(QStringLiteral("GRUZ_FROM"));
    tOtpravit->setUpdateTable(QStringLiteral("OTPRAVIT"), QStringLiteral("GRUZ_FROM"));
    tPerevoz = makeQuery(QStringLiteral("SELECT * FROM PEREVOZ ORDER BY NAME_PEREVOZ"));
    tPerevoz->setKeyFields(QStringLiteral("ID_PEREVOZ"));
    tPerevoz->setUpdateTable(QStringLiteral("PEREVOZ"), QStringLiteral("ID_PEREVOZ"));

    // The four-field key and the separate update-field list let rows of the view be written back
    // by their whole composite key.
    qStorOrg = makeQuery(QStringLiteral(
        "SELECT * FROM V_USL_STOR_ORG WHERE ID_UCHCARD = :ID_UCHCARD ORDER BY NAME_STOR_ORGANIZ"));
    qStorOrg->setKeyFields(QStringLiteral("NUM_BF_STORG;DATE_BF_STORG;ID_STOR_ORGANIZ;ID_UCHCARD"));
    qStorOrg->setUpdateTable(QStringLiteral("V_USL_STOR_ORG"),
                             QStringLiteral("NUM_BF_STORG;DATE_BF_STORG;ID_STOR_ORGANIZ;ID_UCHCARD"));
    qStorOrg->setUpdateFields(QStringLiteral(
        "ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG;SUMMA_BF_STORG;ID_POSSIB_USL;ID_STAT;ID_UCHCARD"));
    // The :ID_UCHCARD parameter is the current card's key, the same parameter qUCUsl uses.
    qStorOrg->setMaster(qUchCard);

    // The services the card has (COLUMN7 = 1) or may take, as the data module lists them.
    qUCUsl = makeQuery(QStringLiteral(
        "SELECT OU.NUM_BF_STORG, OU.DATE_BF_STORG, OU.ID_STOR_ORGANIZ, OU.ID_POSSIB_USL, OU.SUMMA_BF_STORG, "
        "OU.ID_STAT, "
        "CAST(1 AS SMALLINT) AS COLUMN7 FROM OKAZALA_USLUGU OU JOIN UCHCARD_USL UU ON UU.NUM_BF_STORG = "
        "OU.NUM_BF_STORG "
        "AND UU.DATE_BF_STORG = OU.DATE_BF_STORG AND UU.ID_STOR_ORGANIZ = OU.ID_STOR_ORGANIZ WHERE "
        "UU.ID_UCHCARD = :ID_UCHCARD "
        "UNION ALL SELECT OU.NUM_BF_STORG, OU.DATE_BF_STORG, OU.ID_STOR_ORGANIZ, OU.ID_POSSIB_USL, "
        "OU.SUMMA_BF_STORG, "
        "OU.ID_STAT, CAST(0 AS SMALLINT) FROM OKAZALA_USLUGU OU WHERE OU.ID_STAT IS NULL AND NOT EXISTS "
        "(SELECT 1 FROM "
        "UCHCARD_USL UU WHERE UU.NUM_BF_STORG = OU.NUM_BF_STORG AND UU.DATE_BF_STORG = OU.DATE_BF_STORG AND "
        "UU.ID_STOR_ORGANIZ = OU.ID_STOR_ORGANIZ AND UU.ID_UCHCARD = :ID_UCHCARD)"));
    // Union rows have no single ID, so the key is the service's number, date and organisation. For
    // example, an uninvoiced service linked only to card2 shows for card1 with COLUMN7 = 0.
    qUCUsl->setKeyFields(QStringLiteral("NUM_BF_STORG;DATE_BF_STORG;ID_STOR_ORGANIZ"));
    qUCUsl->setReadOnly(true);
    qUCUsl->setMaster(qUchCard);
    // STORG and USLUGA are text fields filled from the lookups by ID_STOR_ORGANIZ and
    // ID_POSSIB_USL.
    qUCUsl->addLookupField(QStringLiteral("STORG"), FieldType::Text, qStOrgNameLookup,
                           QStringLiteral("ID_STOR_ORGANIZ"), QStringLiteral("ID_STOR_ORGANIZ"),
                           QStringLiteral("NAME_STOR_ORGANIZ"), 70);
    qUCUsl->addLookupField(QStringLiteral("USLUGA"), FieldType::Text, qStOrgUslLookup,
                           QStringLiteral("ID_POSSIB_USL"), QStringLiteral("ID_POSSIB_USL"),
                           QStringLiteral("NAME_POSSIB_USL"), 100);
    // The lookups are opened before the queries whose lookup fields read them, and every query
    // only after its keys and master are set.
    for (Query* q : {qStOrgNameLookup, qStOrgUslLookup, tOtpravit, tPerevoz, qStorOrg, qUCUsl})
        q->open();

    // The lists go into `context` before it is assigned to `storage.record`, so the value taken
    // already carries them.
    context.lists.qStorOrg = qStorOrg;
    context.lists.qStOrgNameLookup = qStOrgNameLookup;
    context.lists.qStOrgUslLookup = qStOrgUslLookup;
    storage.record = context;
    storage.tOtpravit = tOtpravit;
    storage.tPerevoz = tPerevoz;
    storage.qUCUsl = qUCUsl;
    storage.qUchCardScroll = qUchCard;
    // Every test starts on card1; tests call toCard to move to card2.
    toCard(card1);
}

void StorageDb::toCard(const QString& card) {
    // The chain is repositioned top-down: organisation, then contract, then card.
    qOrganiz->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), org);
    qDogovor->reopenAndLocate(QStringLiteral("ID_DOG"), dog);
    qUchCard->reopenAndLocate(QStringLiteral("ID_UCHCARD"), card);
}

int StorageDb::addStorOrg(const QString& name) {
    // GEN_ID advances the generator by one on each call, so every added organisation gets a new
    // key. `count` reads the scalar as an int.
    const int id = count(QStringLiteral("SELECT GEN_ID(GEN_DIF_ORG, 1) FROM RDB$DATABASE"));
    exec(QStringLiteral("INSERT INTO STOR_ORGANIZ (ID_STOR_ORGANIZ, NAME_STOR_ORGANIZ) VALUES (:I, :N)"),
         {{"I", id}, {"N", name}});
    // The reopen makes the new name visible to the STORG lookup field.
    qStOrgNameLookup->reopen();
    return id;
}

int StorageDb::addUsl(const QString& name) {
    const int id = count(QStringLiteral("SELECT GEN_ID(GEN_STOR_ORG_USL, 1) FROM RDB$DATABASE"));
    exec(QStringLiteral("INSERT INTO POSSIB_USL (ID_POSSIB_USL, NAME_POSSIB_USL) VALUES (:I, :N)"),
         {{"I", id}, {"N", name}});
    // The reopen lets the USLUGA lookup find the new kind.
    qStOrgUslLookup->reopen();
    return id;
}

void StorageDb::addService(const QString& number, const QDate& date, int org, const QString& card,
                           bool invoiced, const QString& sum) {
    exec(QStringLiteral("INSERT INTO OKAZALA_USLUGU (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, "
                        "SUMMA_BF_STORG, ID_STAT) "
                        "VALUES (:N, :D, :O, :S, :ST)"),
         {{"N", number},
          {"D", date},
          {"O", org},
          {"S", orv::Decimal::parse(sum)},
          {"ST", invoiced ? orv::fb::Value(1) : orv::fb::Value()}});
    // With an empty card the service belongs to no card.
    if (!card.isEmpty()) link(number, date, org, card);
}

void StorageDb::link(const QString& number, const QDate& date, int org, const QString& card) {
    exec(QStringLiteral("INSERT INTO UCHCARD_USL (NUM_BF_STORG, DATE_BF_STORG, ID_STOR_ORGANIZ, ID_UCHCARD) "
                        "VALUES (:N, :D, :O, :C)"),
         {{"N", number}, {"D", date}, {"O", org}, {"C", card}});
}

// True only when exactly one link row matches; none gives false.
bool StorageDb::linked(const QString& number, const QDate& date, int org, const QString& card) {
    return count(QStringLiteral(
                     "SELECT COUNT(*) FROM UCHCARD_USL WHERE NUM_BF_STORG = :N AND DATE_BF_STORG = :D "
                     "AND ID_STOR_ORGANIZ = :O AND ID_UCHCARD = :C"),
                 {{"N", number}, {"D", date}, {"O", org}, {"C", card}}) == 1;
}

} // namespace orv::accounting::test
