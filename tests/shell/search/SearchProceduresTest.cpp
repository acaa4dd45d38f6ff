// The two procedures behind the declaration lists, read directly.

#include "SearchFixture.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QFile>
#include <tuple>

using namespace orv::search::test;
using orv::dmtest::kG1;
using orv::dmtest::kG2;
using orv::dmtest::kG3;

namespace {

class SearchProcedures : public SearchDb {
protected:
    QStringList rows(const QString& sql, const orv::fb::Params& params = {}) {
        const orv::fb::ResultSet rs = f->database.attachment().query(sql, params);
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rs.columnCount(); ++c)
                cells << (rs.value(r, c).isNull() ? "-" : rs.value(r, c).toString());
            out << cells.join('|');
        }
        return out;
    }
};

TEST_F(SearchProcedures, DeclarationsNotInvoicedWithTheBrokersRoubles) {
    // A currency payment of the broker counts at the dollar rate of the declaration's date; with
    // no rate the sum is unknown.
    f->database.attachment().exec(
        QStringLiteral("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_TAMPROC) VALUES (601, "
                       "'10001010/030124/0000004', 0, 10)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_GTD, ID_UCHCARD, ID_DOG, ID_ORGANIZ, NAME_ORGANIZ, SUM_GTD_BR "
                                  "FROM GET_GTD_WITHOUT_BF")),
              (QStringList{kG1 + "|K10-1|10|1|Альфа|0.00", kG4 + "|K11-2|11|1|Альфа|-",
                           kG2 + "|K20-1|20|2|Бета|1000.50"}));
    f->database.attachment().exec(QStringLiteral(
        "INSERT INTO KURS (ID_VAL, DATE_KURS, KURS, EDINIC) VALUES ('840', '2024-01-03', 90.5, 1)"));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT SUM_GTD_BR FROM GET_GTD_WITHOUT_BF WHERE ID_GTD = :G"), {{"G", kG4}}),
        QStringList{"905.00"});
}

// Only the broker's currency needs a rate: the client's leaves the broker's sum known. The
// broker's counts at the latest dollar rate on or before the declaration's date.
TEST_F(SearchProcedures, BrokersCurrencyCountsAtTheLatestRateTheClientsNeverHidesTheSum) {
    orv::fb::Attachment& db = f->database.attachment();
    auto brokerSum = [&](const QString& gtd) {
        return rows(QStringLiteral("SELECT SUM_GTD_BR FROM GET_GTD_WITHOUT_BF WHERE ID_GTD = :G"),
                    {{"G", gtd}});
    };
    db.exec(
        QStringLiteral("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (602, :G, 1, 50)"),
        {{"G", kG1}});
    EXPECT_EQ(brokerSum(kG1), QStringList{"0.00"}) << "a client's currency payment without a rate";
    db.exec(QStringLiteral(
        "INSERT INTO KURS (ID_VAL, DATE_KURS, KURS, EDINIC) VALUES ('840', '2023-12-29', 90.1234, 1)"));
    db.exec(QStringLiteral(
        "INSERT INTO KURS (ID_VAL, DATE_KURS, KURS, EDINIC) VALUES ('840', '2024-01-02', 99, 1)"));
    db.exec(QStringLiteral(
                "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (603, :G, 0, 3.33)"),
            {{"G", kG2}});
    EXPECT_EQ(brokerSum(kG2), QStringList{"1300.61"}) << "1000.50 in roubles and 3.33 dollars at 90.1234";
    EXPECT_EQ(brokerSum(kG1), QStringList{"0.00"});
}

// The list of declarations not yet invoiced gives the rows, values and order the procedure of
// the previous schema version gave (a rate looked up per declaration), here installed beside it
// under another name: the broker's currency at a rate of 10 units, a dollar rate changing
// within the declarations' dates, currency before any rate, the client's currency.
TEST_F(SearchProcedures, NotInvoicedListIsTheOneThePreviousVersionGave) {
    orv::fb::Attachment& db = f->database.attachment();
    QFile step(orv::test::TestDatabase::sqlFolder() + QStringLiteral("/upgrade/0005_search_lists.sql"));
    ASSERT_TRUE(step.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(step.readAll());
    const qsizetype begin = text.indexOf(QStringLiteral("CREATE OR ALTER PROCEDURE GET_GTD_WITHOUT_BF"));
    const qsizetype end = text.indexOf(QStringLiteral("END^"), begin);
    ASSERT_TRUE(begin >= 0 && end > begin);
    QString previous = text.mid(begin, end + 3 - begin);
    previous.replace(QStringLiteral("GET_GTD_WITHOUT_BF"), QStringLiteral("GET_GTD_WITHOUT_BF_BEFORE"));
    {
        orv::fb::Transaction tx = db.begin();
        db.executeImmediate(tx, previous);
        tx.commit();
    }
    db.exec(QStringLiteral(
        "INSERT INTO KURS (ID_VAL, DATE_KURS, KURS, EDINIC) VALUES ('840', '2024-01-01', 905.1234, 10)"));
    db.exec(QStringLiteral(
        "INSERT INTO KURS (ID_VAL, DATE_KURS, KURS, EDINIC) VALUES ('840', '2024-01-03', 91.77, 1)"));
    db.exec(
        QStringLiteral("INSERT INTO KURS (ID_VAL, DATE_KURS, KURS, EDINIC) VALUES ('978', '2023-12-01', 99, "
                       "1)"));
    for (const auto& [id, gtd, who, sum] : {std::tuple{701, kG1, 0, "3.33"}, std::tuple{702, kG2, 1, "50"},
                                            std::tuple{703, kG4, 0, "0.01"}, std::tuple{704, kG4, 0, "12.5"}})
        db.exec(
            QStringLiteral("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (:I, :G, :W, "
                           ":S)"),
            {{"I", id}, {"G", gtd}, {"W", who}, {"S", QString::fromLatin1(sum)}});
    const QString all = QStringLiteral("SELECT * FROM %1");
    const QStringList now = rows(all.arg(QStringLiteral("GET_GTD_WITHOUT_BF")));
    EXPECT_EQ(now, rows(all.arg(QStringLiteral("GET_GTD_WITHOUT_BF_BEFORE"))));
    EXPECT_EQ(now.size(), 3);
    // Before any dollar rate the sum is unknown.
    db.exec(QStringLiteral("DELETE FROM KURS WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-01'"));
    EXPECT_EQ(rows(all.arg(QStringLiteral("GET_GTD_WITHOUT_BF"))),
              rows(all.arg(QStringLiteral("GET_GTD_WITHOUT_BF_BEFORE"))));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT SUM_GTD_BR FROM GET_GTD_WITHOUT_BF WHERE ID_GTD = :G"), {{"G", kG1}}),
        QStringList{"-"});
}

TEST_F(SearchProcedures, CompletenessCheckNamesEachGapOfThePeriod) {
    EXPECT_EQ(rows(QStringLiteral(
                       "SELECT ID_GTD, ERROR_MESSAGE, ID_ORGANIZ, ID_DOG, ID_UCHCARD FROM CHECK_GTD(:B, :E)"),
                   {{"B", QDate(2024, 1, 1)}, {"E", QDate(2024, 1, 3)}}),
              (QStringList{kG2 + "|Не введены товары|2|20|K20-1", kG3 + "|Не введены товары|1|10|K10-2",
                           kG3 + "|Не введены платежи|1|10|K10-2", kG3 + "|Не указан тип ГТД|1|10|K10-2",
                           kG4 + "|Не введены товары|1|11|K11-2", kG4 + "|Не введены платежи|1|11|K11-2"}));
    // Both ends belong to the period; a receipt order needs no type.
    f->database.attachment().exec(
        QStringLiteral("UPDATE GTD SET TPO = '1' WHERE ID_GTD = '10001010/020124/0000003'"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_GTD, ERROR_MESSAGE FROM CHECK_GTD(:B, :E)"),
                   {{"B", QDate(2024, 1, 2)}, {"E", QDate(2024, 1, 2)}}),
              (QStringList{kG3 + "|Не введены товары", kG3 + "|Не введены платежи"}));
    // An empty period has no rows.
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM CHECK_GTD(NULL, NULL)")).isEmpty());
}

} // namespace
