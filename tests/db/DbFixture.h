#pragma once
// A fresh database made from db/ for each test, with short helpers around its attachment.
// Every helper runs in a transaction of its own that is committed, as the program's
// one-statement calls do.

#include "platform/core/Decimal.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "support/db/TestDatabase.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}

namespace orv::dbtest {

class DbFixture : public ::testing::Test {
protected:
    orv::fb::Attachment& db() { return m_db.attachment(); }

    std::int64_t exec(const QString& sql, const orv::fb::Params& params = {}) {
        return db().exec(sql, params);
    }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return db().scalar(sql, params);
    }
    orv::fb::ResultSet query(const QString& sql, const orv::fb::Params& params = {}) {
        return db().query(sql, params);
    }

    // The value as text: decimals with their scale ("12.50"), dates ISO, null as "NULL".
    QString text(const QString& sql, const orv::fb::Params& params = {}) {
        const orv::fb::Value v = scalar(sql, params);
        return v.isNull() ? QStringLiteral("NULL") : v.toString();
    }
    static orv::Decimal dec(const char* s) { return orv::Decimal::parse(QString::fromUtf8(s)); }

    // The category of the error that running `sql` raises, or Other with a failure when none.
    orv::fb::ErrorCategory errorOf(const QString& sql, const orv::fb::Params& params = {}) {
        try {
            db().exec(sql, params);
        } catch (const orv::fb::Error& e) {
            return e.category();
        }
        ADD_FAILURE() << "no error from: " << sql.toStdString();
        return orv::fb::ErrorCategory::Other;
    }

    // A small chain: organisation 5, contract 7 (in force), card "1/24" dated 2024-12-31.
    void addOrgContractCard() {
        exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (5, 'Ромашка', '7701000001')");
        exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (7, 5, 'Д-7', '02')");
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('1/24', 7, DATE '2024-12-31')");
    }
    void addDeclaration(const QString& id, const QString& date,
                        const QString& card = QStringLiteral("1/24")) {
        exec("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) VALUES (:ID, :UC, :D, 'ИМ 40')",
             {{"ID", id}, {"UC", card}, {"D", QDate::fromString(date, Qt::ISODate)}});
    }

    // Another attachment to the same database, as a second workstation.
    orv::fb::Attachment secondAttachment() { return m_db.attach(); }
    // An attachment of an office user (CLERK) in the office role ORV_USER.
    orv::fb::Attachment officeAttachment() {
        db().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
        return m_db.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    }

private:
    orv::test::TestDatabase m_db;
};

} // namespace orv::dbtest
