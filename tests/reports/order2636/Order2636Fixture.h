/*
 * A Google Test fixture that owns a test database and gives small writers for the organisations,
 * contracts, accounting cards, declarations, goods, ruble payments and declarants that the Order
 * 2636 tests insert. Every writer runs one parameterised statement through att().exec. Keys come
 * from the single counter nextKey, which is incremented before each use, so the first key is 5001
 * and no two rows written in one test share a key, whatever their table. The usual order is
 * addOrganiz, then addDogovor with its id, then addGtd with the contract id (it makes its own
 * card), then addGoods or addPayRub or setGtd with the declaration id.
 */
#pragma once
// A database made from db/ with small writers of the rows the Order 2636 report and the
// vehicle-traffic chart read.

#include "platform/fb/Attachment.h"
#include "support/db/TestDatabase.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <gtest/gtest.h>

namespace orv::order2636::test {

// Turns the UTF-8 bytes of a source literal into a QString, so Cyrillic test text compares equal
// to what the code under test produces.
inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class Order2636Db : public ::testing::Test {
protected:
    orv::fb::Attachment& att() { return db.attachment(); }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }

    // An empty inn is bound as a null Value rather than as an empty string, so the INN column
    // stays null.
    int addOrganiz(const QString& name, const QString& inn = {}) {
        const int id = ++nextKey;
        exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (:ID, :N, :I)"),
             {{"ID", id}, {"N", name}, {"I", inn.isEmpty() ? orv::fb::Value() : orv::fb::Value(inn)}});
        return id;
    }
    // Every contract gets STATE '02'. The default date is a null QDate, and the bound Value
    // decides how it is stored.
    int addDogovor(int idOrganiz, const QString& num, const QDate& date = {}) {
        const int id = ++nextKey;
        exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, STATE) VALUES (:ID, "
                            ":O, :N, :D, '02')"),
             {{"ID", id}, {"O", idOrganiz}, {"N", num}, {"D", date}});
        return id;
    }
    // The card id is text built from the next key, e.g. key 5003 gives "5003/24". vehicles goes
    // into TRANSP_COL and is 0 unless given.
    QString addCard(int idDog, const QDate& date, int vehicles = 0) {
        const QString id = QStringLiteral("%1/24").arg(++nextKey);
        exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, TRANSP_COL) VALUES (:ID, "
                            ":DOG, :D, :T)"),
             {{"ID", id}, {"DOG", idDog}, {"D", date}, {"T", vehicles}});
        return id;
    }
    // A declaration on a new card of the contract; `tpo` null for a declaration, "1" ТПО, "2" ДКД.
    void addGtd(const QString& idGtd, const QDate& date, int idDog,
                const QString& type = QStringLiteral("4000000"), const orv::fb::Value& tpo = {}) {
        // addCard runs while the parameter list is built, before the GTD insert, so each
        // declaration sits on a fresh card of the given contract and uses up one key.
        exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE, TPO) VALUES (:ID, :UC, "
                            ":D, :T, :P)"),
             {{"ID", idGtd}, {"UC", addCard(idDog, date)}, {"D", date}, {"T", type}, {"P", tpo}});
    }
    // Only the value is bound; the column name is pasted into the SQL text, so it must name an
    // existing GTD column.
    void setGtd(const QString& idGtd, const char* column, const orv::fb::Value& value) {
        exec(QStringLiteral("UPDATE GTD SET ") + QString::fromLatin1(column) +
                 QStringLiteral(" = :V WHERE ID_GTD = :ID"),
             {{"V", value}, {"ID", idGtd}});
    }
    // Parameter names equal column names. For example, values {{"T_CUSTCOST", x}} yields "INSERT
    // INTO GTD_TOV (ID_GTD, ID_TOV, NAME_TOV, T_CUSTCOST) VALUES (:ID_GTD, :ID_TOV, :NAME_TOV,
    // :T_CUSTCOST)".
    void addGoods(const QString& idGtd, int idTov, const QString& name,
                  const QList<QPair<const char*, orv::fb::Value>>& values = {}) {
        QStringList names{QStringLiteral("ID_GTD"), QStringLiteral("ID_TOV"), QStringLiteral("NAME_TOV")};
        orv::fb::Params p{{"ID_GTD", idGtd}, {"ID_TOV", idTov}, {"NAME_TOV", name}};
        for (const auto& v : values) {
            names << QString::fromLatin1(v.first);
            p.append({QString::fromLatin1(v.first), v.second});
        }
        exec(QStringLiteral("INSERT INTO GTD_TOV (") + names.join(QStringLiteral(", ")) +
                 QStringLiteral(") VALUES (:") + names.join(QStringLiteral(", :")) + QStringLiteral(")"),
             p);
    }
    // who is stored as R_WHOPAID; the payment's own key comes from nextKey.
    void addPayRub(const QString& idGtd, int who) {
        exec(QStringLiteral("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID) VALUES (:ID, :G, :W)"),
             {{"ID", ++nextKey}, {"G", idGtd}, {"W", who}});
    }
    // The attestation date defaults to a null QDate; all other fields are bound as given, empty
    // strings included.
    void addDeclarant(const QString& name, const QString& fname, const QString& tname, const QString& ser,
                      const QString& num, const QString& att, const QDate& attDate = {}) {
        exec(QStringLiteral(
                 "INSERT INTO ZZDECLARANTS (ID, NAME, FNAME, TNAME, DUL_SER, DUL_NUM, ATT_NUM, ATT_DAT) "
                 "VALUES (:ID, :N, :F, :T, :S, :U, :A, :D)"),
             {{"ID", ++nextKey},
              {"N", name},
              {"F", fname},
              {"T", tname},
              {"S", ser},
              {"U", num},
              {"A", att},
              {"D", attDate}});
    }

    // The database the tests read and write through att().
    orv::test::TestDatabase db;
    // Each writer pre-increments this counter, so keys start at 5001.
    int nextKey = 5000;
};

} // namespace orv::order2636::test
