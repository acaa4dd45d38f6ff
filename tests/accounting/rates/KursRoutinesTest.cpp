// The rate routines against the database: last dates, exact rates, storing, names, new
// currencies, file names.

#include "accounting/rates/KursRoutines.h"
#include "RatesFixture.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>

using namespace orv::rates;
using orv::Decimal;

namespace orv::rates::test {

namespace {
const QDate jan10(2004, 1, 10), jan12(2004, 1, 12), jan15(2004, 1, 15);
}

TEST_F(RatesDb, GetLastKursDateFindsTheLatestRateUpToTheDate) {
    addRate("840", jan10, "29.5");
    addRate("840", jan12, "29.6");
    addRate("978", jan15, "36.1");
    const struct {
        const char* code;
        QDate asked;
        bool found;
        QDate last;
    } cases[] = {
        {"840", jan12, true, jan12},                          // a rate on the day itself
        {"840", jan15, true, jan12},                          // the latest one before
        {"840", QDate(2004, 1, 9), false, QDate(2004, 1, 9)}, // only later rates
        {"978", jan12, false, jan12},                         // only a rate after the date
        {"392", jan15, false, jan15},                         // no rate at all
    };
    for (const auto& c : cases) {
        QDate last(1999, 1, 1);
        EXPECT_EQ(getLastKursDate(att(), QString::fromLatin1(c.code), last, c.asked), c.found)
            << c.code << " " << c.asked.toString().toStdString();
        EXPECT_EQ(last, c.last) << c.code;
    }
}

TEST_F(RatesDb, GetKursReadsOnlyTheExactDate) {
    addRate("392", jan10, "27.1234", 100);
    Decimal kurs;
    int units = -1;
    EXPECT_TRUE(getKurs(att(), QStringLiteral("392"), kurs, units, jan10));
    EXPECT_EQ(kurs, Decimal::parse(QStringLiteral("27.1234")));
    EXPECT_EQ(units, 100);
    EXPECT_FALSE(getKurs(att(), QStringLiteral("392"), kurs, units, jan12));
    EXPECT_TRUE(kurs.isZero());
    EXPECT_EQ(units, 0);
}

TEST_F(RatesDb, SetKursInsertsThenChangesTheRateWithItsUnits) {
    setKurs(att(), QStringLiteral("392"), 100, Decimal::parse(QStringLiteral("27.12345")), jan10);
    EXPECT_EQ(rateOf("392", jan10), "27.1235/100");
    // A second rate for the same day is stored for its own units, not the first one's: 0,28 per
    // unit never becomes 0,28 per 100.
    setKurs(att(), QStringLiteral("392"), 1, Decimal::parse(QStringLiteral("0.28")), jan10);
    EXPECT_EQ(rateOf("392", jan10), "0.2800/1");
    EXPECT_EQ(rateCount(), 1);
}

TEST_F(RatesDb, RoutinesTakePartInTheCallersTransaction) {
    {
        orv::fb::TransactionGuard tx(att());
        setKurs(att(), QStringLiteral("840"), 1, Decimal::parse(QStringLiteral("30")), jan10,
                &tx.transaction());
        Decimal kurs;
        int units = 0;
        EXPECT_TRUE(getKurs(att(), QStringLiteral("840"), kurs, units, jan10, &tx.transaction()));
        // Not committed: rolled back when the guard goes.
    }
    EXPECT_EQ(rateCount(), 0);
}

// Another workstation has written the dollar rate of the same day and not committed it when this
// clerk's insert comes (her look found none). Whenever it commits, also after her insert's first
// wait has run out, she is asked about its rate and her answer stands; a rate rolled back leaves
// hers stored unasked, and one still held after her second wait is told as a lock, nothing of
// hers written. Never a duplicate-key error.
TEST_F(RatesDb, ARateAnotherWorkstationCommitsMeanwhileIsAskedAboutWheneverItCommits) {
    enum class Other { CommitsAsTheInsertComes, CommitsAfterTheFirstWait, RollsBack, HoldsPastBothWaits };
    const struct {
        const char* what;
        Other other;
        bool replace;
        bool asked;
        const char* stored;
    } cases[] = {
        {"committed as her insert comes, replaced", Other::CommitsAsTheInsertComes, true, true, "93.1000/1"},
        {"committed as her insert comes, kept", Other::CommitsAsTheInsertComes, false, true, "92.5000/1"},
        {"committed after her insert's first wait ran out", Other::CommitsAfterTheFirstWait, true, true,
         "93.1000/1"},
        {"rolled back", Other::RollsBack, true, false, "93.1000/1"},
        {"held past both waits, committed after", Other::HoldsPastBothWaits, true, false, "92.5000/1"},
    };
    countRateInserts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM KURS"));
        exec(QStringLiteral("DELETE FROM KURS_INSERTS"));
        std::atomic<bool> written{false}, herWriteEnded{false};
        QString otherFailed;
        std::thread other([&] {
            try {
                orv::fb::Attachment a(db.connectParams());
                orv::fb::TransactionGuard tx(a);
                a.exec(tx,
                       QStringLiteral(
                           "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, '840', 92.5, 1)"),
                       {{QStringLiteral("D"), jan15}});
                written = true;
                // The other's insert is the first counted, her first try the second, her try
                // after the first wait ran out the third.
                const int until = c.other == Other::CommitsAfterTheFirstWait ? 3
                                  : c.other == Other::HoldsPastBothWaits     ? std::numeric_limits<int>::max()
                                                                             : 2;
                const QDeadlineTimer deadline(60000);
                while (!herWriteEnded && !deadline.hasExpired() && rateInserts(a) < until)
                    QThread::msleep(5);
                if (c.other == Other::RollsBack)
                    tx.rollback();
                else
                    tx.commit();
            } catch (const std::exception& e) {
                otherFailed = QString::fromUtf8(e.what());
            }
        });
        while (!written && otherFailed.isEmpty())
            QThread::msleep(5);

        QStringList asked;
        std::optional<orv::fb::ErrorCategory> refused;
        bool result = false;
        try {
            // Her transaction waits a second for a row another holds.
            orv::fb::TransactionGuard tx(att(), orv::fb::TransactionOptions().withTimeout(1));
            result = setKurs(att(), QStringLiteral("840"), 1, Decimal::parse(QStringLiteral("93.1")), jan15,
                             &tx.transaction(), [&](const Decimal& stored, int units) {
                                 asked << QStringLiteral("%1/%2").arg(stored.toString()).arg(units);
                                 return c.replace;
                             });
            tx.commit();
        } catch (const orv::fb::Error& e) {
            refused = e.category();
        }
        herWriteEnded = true;
        other.join();

        EXPECT_TRUE(otherFailed.isEmpty()) << otherFailed.toStdString();
        EXPECT_EQ(asked.join(QLatin1Char(' ')).toStdString(), c.asked ? "92.5000/1" : "");
        if (c.other == Other::HoldsPastBothWaits) {
            EXPECT_EQ(refused, orv::fb::ErrorCategory::LockConflict);
        } else {
            EXPECT_FALSE(refused.has_value());
            EXPECT_EQ(result, c.replace);
        }
        EXPECT_EQ(rateOf("840", jan15).toStdString(), c.stored);
    }
}

TEST_F(RatesDb, CurrencyNamesAndNewCurrencies) {
    EXPECT_EQ(getValName(att(), QStringLiteral("840")),
              scalar(QStringLiteral("SELECT NAME_VAL FROM VALUTA WHERE ID_VAL = '840'")).toString());
    EXPECT_EQ(getValName(att(), QStringLiteral("999")), QStringLiteral("ВАЛЮТА С КОДОМ 999"));

    const QString longName = QStringLiteral("Специальные права заимствования МВФ");
    EnsureValuta(att(), QStringLiteral("960"), longName);
    EXPECT_EQ(getValName(att(), QStringLiteral("960")), longName.left(30));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MARKED FROM VALUTA WHERE ID_VAL = '960'")).toInt(), 0);
    // A known currency keeps its name and mark.
    exec(QStringLiteral("UPDATE VALUTA SET MARKED = 1 WHERE ID_VAL = '960'"));
    EnsureValuta(att(), QStringLiteral("960"), QStringLiteral("СДР"));
    EXPECT_EQ(getValName(att(), QStringLiteral("960")), longName.left(30));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MARKED FROM VALUTA WHERE ID_VAL = '960'")).toInt(), 1);
}

TEST(GetCursFileName, NamesTheFileOfTheDateOrOfToday) {
    QDate used;
    QString name;
    GetCursFileName(QDate(2004, 1, 5), used, name);
    EXPECT_EQ(name, "vl040105.dbf");
    EXPECT_EQ(used, QDate(2004, 1, 5));
    GetCursFileName(QDate(), used, name);
    EXPECT_EQ(used, QDate::currentDate());
    EXPECT_EQ(name, QStringLiteral("vl") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) +
                        QStringLiteral(".dbf"));
}

} // namespace orv::rates::test
