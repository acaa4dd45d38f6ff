/*
 * Seeds the cargo tests' database with plain SQL. SetUp adds one organisation and one contract,
 * and the helpers write code groups, codes, cards and the codes given to cards. Cards are filed
 * under the contract SetUp creates, so SetUp must run before addCard.
 */
#include "CargoFixture.h"

namespace orv::accounting::test {

void CargoDb::SetUp() {
    AccountingDb::SetUp();
    org = addOrganiz(QStringLiteral("Груз-Сервис"), QStringLiteral("7701"));
    dog = addDogovor(org, QStringLiteral("Д-1"));
}

int CargoDb::addGroup(const QString& name) {
    // GEN_ID with step 1 advances the sequence and returns the new value; RDB$DATABASE has one
    // row, so each call yields one fresh key.
    const int id = count(QStringLiteral("SELECT GEN_ID(GEN_ZZUCTYPETREE, 1) FROM RDB$DATABASE"));
    exec(QStringLiteral("INSERT INTO ZZUCTYPETREE (ID, NAME) VALUES (:I, :N)"), {{"I", id}, {"N", name}});
    return id;
}

int CargoDb::addCode(const QString& name, int group) {
    const int id = count(QStringLiteral("SELECT GEN_ID(GEN_ZZUCTYPE, 1) FROM RDB$DATABASE"));
    exec(QStringLiteral("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (:I, :N, :G)"),
         {{"I", id}, {"N", name}, {"G", group}});
    return id;
}

// Only the number, contract and date vary; every other column gets the same fixed value.
void CargoDb::addCard(const QString& card, const QDate& date) {
    exec(
        QStringLiteral(
            "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, REZIM, WEIGTH, PLACES, INVOICE, SURNAME) "
            "VALUES (:C, :D, :DT, '40', 1200, 3, '5000 USD', 'ПЕТРОВ')"),
        {{"C", card}, {"D", dog}, {"DT", date}});
}

void CargoDb::giveCode(const QString& card, int code, const QDateTime& moment) {
    exec(QStringLiteral("INSERT INTO UCHCARD_CODES (ID_UCHCARD, ID_CODE, DATA) VALUES (:C, :K, :M)"),
         {{"C", card}, {"K", code}, {"M", moment}});
}

// Ordered by ID, so names come back in the order their codes were created.
QStringList CargoDb::codeNamesOf(int group) {
    QStringList out;
    const orv::fb::ResultSet rs = att().query(
        QStringLiteral("SELECT NAME FROM ZZUCTYPE WHERE IDTREE = :G ORDER BY ID"), {{"G", group}});
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, 0).toString();
    return out;
}

} // namespace orv::accounting::test
