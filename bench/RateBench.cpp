// A day's rates of every currency written as a downloaded rate file writes them (one
// transaction, an update of the day's row or a new row per currency, the rate with its units),
// with the database bringing the balances that price currency payments at the dollar rate up to
// date: rates_day_last for the last day with rates (its declarations and every later one
// repriced), rates_day_middle for a day in the middle of the history, rates_day_new for a day
// after the last. rows= is the number of organisations with currency payments on the days the
// dollar rate prices. Each run is rolled back, on a copy of the database.
//
// The virtual-account balances as the program reads them from V_ORGANIZ_VB (priced at the rates
// as they are read, from one committed state), against the same rows read from balances stored
// in a table of their own:
// balance_one reads one client's balance at a time, as the virtual-account page does, for every
// client (rows= the clients); balances_all is the report of all balances (rows= its rows).

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "platform/core/Decimal.h"
#include "platform/fb/Attachment.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace orv::bench {

namespace {

using S = QString;

void writeDay(orv::fb::Attachment& db, orv::fb::Transaction& tx, const QStringList& codes, const QDate& day) {
    for (const QString& code : codes) {
        const orv::fb::Params key{{S("D"), day}, {S("V"), code}};
        orv::fb::ResultSet old =
            db.query(tx, S("SELECT KURS, EDINIC FROM KURS WHERE DATE_KURS = :D AND ID_VAL = :V"), key);
        if (!old.isEmpty()) {
            // A new rate for the same units, a little above the stored one.
            const orv::Decimal kurs = old.value(0, 0).toDecimal() + orv::Decimal(1234, 4);
            db.exec(tx, S("UPDATE KURS SET KURS = :K, EDINIC = :E WHERE DATE_KURS = :D AND ID_VAL = :V"),
                    {{S("K"), kurs}, {S("E"), old.value(0, 1).toInt()}, key[0], key[1]});
        } else {
            db.exec(tx, S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, :K, 1)"),
                    {key[0], key[1], {S("K"), orv::Decimal(905000, 4)}});
        }
    }
}

// The organisations whose balance a changed dollar rate of `day` recomputes.
int repriced(orv::fb::Attachment& db, const QDate& day) {
    return db
        .scalar(S("SELECT COUNT(DISTINCT D.ID_ORGANIZ) FROM GTD G "
                  "JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD "
                  "JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
                  "WHERE G.GTD_DATE >= :F AND G.GTD_DATE < COALESCE((SELECT MIN(K.DATE_KURS) FROM KURS K "
                  "WHERE K.ID_VAL = '840' AND K.DATE_KURS > :F), DATE '9999-12-31') "
                  "AND COALESCE(P.V_WHOPAID, 0) = 0"),
                {{S("F"), day}})
        .toInt();
}

void dayDownload(const Context& ctx) {
    orv::fb::Attachment db =
        orv::fb::Attachment::openLocal(databaseCopy(ctx, ctx.workFolder + QStringLiteral("/rates")));
    QStringList codes;
    const orv::fb::ResultSet currencies =
        db.query(S("SELECT ID_VAL FROM VALUTA WHERE ID_VAL NOT IN ('643', '810')"));
    for (const auto& row : currencies.rows())
        codes << row[0].toString();
    // A daily file lists some thirty currencies; those the database lacks are added (and rolled back).
    for (int i = codes.size(); i < 34; ++i)
        codes << QString::number(900 + i);
    const QDate first = db.scalar(S("SELECT MIN(DATE_KURS) FROM KURS WHERE ID_VAL = '840'")).toDate();
    const QDate last = db.scalar(S("SELECT MAX(DATE_KURS) FROM KURS WHERE ID_VAL = '840'")).toDate();
    if (!first.isValid()) throw std::runtime_error("the database has no dollar rates");
    const struct {
        const char* name;
        QDate day;
    } days[] = {{"rates_day_last", last},
                {"rates_day_middle", first.addDays(first.daysTo(last) / 2)},
                {"rates_day_new", last.addDays(1)}};
    for (const auto& d : days) {
        const int orgs = repriced(db, d.day);
        for (int rep = 0; rep <= ctx.repeat; ++rep) {
            orv::fb::Transaction tx = db.begin();
            for (int i = int(codes.size()) - 1; i >= 0 && codes[i].toInt() >= 900; --i)
                db.exec(tx, S("UPDATE OR INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES (:V, :N, 0)"),
                        {{S("V"), codes[i]}, {S("N"), codes[i]}});
            const Timing t = timed([&] { writeDay(db, tx, codes, d.day); });
            tx.rollback();
            if (rep == 0) continue; // the first run prepares the statements
            printBenchLine(QString::fromLatin1(d.name), orgs, t.ms, -1, t.peakMib);
            std::fflush(stdout);
        }
    }
}

// The report of all balances, over the program's view or the stored copy.
QString allBalances(const char* view) {
    return S("SELECT NAME_ORGANIZ, VIRT_SUMMA FROM %1 ORDER BY NAME_ORGANIZ").arg(QLatin1String(view));
}

void balances(const Context& ctx) {
    orv::fb::Attachment db =
        orv::fb::Attachment::openLocal(databaseCopy(ctx, ctx.workFolder + QStringLiteral("/balances")));
    // The balances stored as the program kept them before it priced them when read: a row an
    // organisation, read through a view of the same shape.
    {
        orv::fb::Transaction tx = db.begin();
        db.executeImmediate(tx, S("CREATE TABLE BENCH_VB (ID_ORGANIZ INTEGER NOT NULL PRIMARY KEY, "
                                  "VIRT_SUMMA NUMERIC(18,2) DEFAULT 0 NOT NULL)"));
        tx.commit();
    }
    {
        orv::fb::Transaction tx = db.begin();
        db.executeImmediate(tx,
                            S("CREATE VIEW BENCH_V_VB (ID_ORGANIZ, NAME_ORGANIZ, VIRT_SUMMA) AS "
                              "SELECT O.ID_ORGANIZ, O.NAME_ORGANIZ, COALESCE(B.VIRT_SUMMA, 0) FROM ORGANIZ O "
                              "LEFT JOIN BENCH_VB B ON B.ID_ORGANIZ = O.ID_ORGANIZ"));
        db.exec(tx, S("INSERT INTO BENCH_VB (ID_ORGANIZ, VIRT_SUMMA) SELECT ID_ORGANIZ, VIRT_SUMMA FROM "
                      "V_ORGANIZ_VB"));
        tx.commit();
    }
    QList<int> orgs;
    const orv::fb::ResultSet ids = db.query(S("SELECT ID_ORGANIZ FROM ORGANIZ ORDER BY ID_ORGANIZ"));
    for (const auto& row : ids.rows())
        orgs << row[0].toInt();

    // The program reads a balance it prices from one committed state, a read-only snapshot
    // transaction; a stored balance is one row, which the shared read-committed transaction reads
    // whole. balance_one runs every client's statement in one such transaction: the transaction
    // the page begins for each open costs the same whatever the balance sums (on a database with
    // forced writes, the engine's write of its header page at the start), and is measured apart.
    const auto programs = [](const char* view) { return qstrcmp(view, "V_ORGANIZ_VB") == 0; };
    const auto isolation = [&](const char* view) {
        return programs(view) ? orv::fb::TransactionOptions::readOnlySnapshot()
                              : orv::fb::TransactionOptions();
    };
    const auto eachClient = [&](const char* view, QString& out) {
        orv::fb::Transaction tx = db.begin(isolation(view));
        orv::fb::Statement one =
            db.prepare(tx, S("SELECT * FROM %1 WHERE ID_ORGANIZ = :ID_ORGANIZ").arg(QLatin1String(view)));
        out.clear();
        for (const int org : orgs)
            out += rowsText(one.execute(tx, {{S("ID_ORGANIZ"), org}}));
        tx.commit();
    };
    const auto all = [&](const char* view, QString& out) {
        orv::fb::Transaction tx = db.begin(isolation(view));
        out = rowsText(db.query(tx, allBalances(view)));
        tx.commit();
    };
    const struct {
        const char* name;
        std::function<void(const char*, QString&)> read;
        qint64 rows;
    } measures[] = {{"balance_one", eachClient, orgs.size()}, {"balances_all", all, orgs.size()}};
    for (const auto& m : measures) {
        for (int rep = 0; rep <= ctx.repeat; ++rep) {
            QString program, baseline;
            const Timing p = timed([&] { m.read("V_ORGANIZ_VB", program); });
            const Timing b = timed([&] { m.read("BENCH_V_VB", baseline); });
            if (program != baseline) throw std::runtime_error("the balances read differ from those stored");
            if (rep == 0) continue; // the first run prepares the statements and fills the cache
            printBenchLine(QString::fromLatin1(m.name), m.rows, p.ms, b.ms, std::max(p.peakMib, b.peakMib));
            std::fflush(stdout);
        }
    }
}

} // namespace

void addRateBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("rates-day"), QStringLiteral("db"), dayDownload});
    out.push_back({QStringLiteral("balances"), QStringLiteral("db"), balances});
}

} // namespace orv::bench
