// Batches of 1 000 declarations from the Мирдекс database (newer layout, Paradox tables) and of
// 1 000 customs receipt orders (the ТПО-Т dBASE set), and of four times as many, loaded into a copy of the
// generated database through the program's loader environment (a created data module), against the same rows
// inserted into another copy with statements prepared once, in one transaction, the balances
// of the touched organisations recomputed once at its end. Each side runs three times in turn
// on a fresh copy and the best of each is printed; after each round the two copies must hold
// the same rows. The outside tables are written here, as the loaders' tests write them, by a
// child process, so that the peak is the load's alone.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "MirdexFixture.h"
#include "TpoFixture.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexNLoader.h"
#include "import/mirdex/MirdexProgramCommands.h"
#include "import/tpo/TpoLoader.h"
#include "import/tpo/TpoTables.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <tuple>

namespace orv::bench {

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The day the batches run on: their new cards carry it, and no card of the generated database
// does, which tells the batch's rows apart.
const QDate kToday(2031, 3, 3);

class NoTimer : public orv::dm::CascadeTimer {
public:
    void start() override {}
    void stop() override {}
    bool isActive() const override { return false; }
    void setInterval(int) override {}
    int interval() const override { return 0; }
};

struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

// Nobody at the keyboard: an existing declaration is not replaced, messages are kept.
class SilentUser : public orv::load::LoadQuestions,
                   public orv::load::MessageListSink,
                   public orv::load::LoadProgress {
public:
    Answer askReplace(const QString&) override { return Answer::No; }
    void inform(const QString& m) override { informed << m; }
    void showMessages(const QStringList& lines) override { messages << lines; }
    void SetCaption(const QString&) override {}
    void Start(int) override {}
    void StepLoaded() override {}
    void StepError() override {}
    void Stop() override {}
    int GetLoaded() const override { return 0; }
    int GetTotal() const override { return 0; }
    int GetErrors() const override { return 0; }
    qint64 GetElapsed() const override { return 0; }
    QStringList informed, messages, errors;
};

// What both kinds of batch share: the keys the generated database held before, so that the
// rows a batch added can be told apart.
struct Before {
    int organisation = 0;
    int contract = 0;
    int declarant = 0;
};

// The tables a batch writes, in the order they can be inserted again, and which rows of each
// are the batch's.
QList<QPair<QString, QString>> batchTables(const Before& b) {
    const QString cards =
        S("SELECT ID_UCHCARD FROM UCHCARD WHERE UCHCARD_DATE = '") + kToday.toString(Qt::ISODate) + S("'");
    const QString decls = S("SELECT ID_GTD FROM GTD WHERE ID_UCHCARD IN (") + cards + S(")");
    return {{S("ZZDECLARANTS"), S("ID > ") + QString::number(b.declarant)},
            {S("ORGANIZ"), S("ID_ORGANIZ > ") + QString::number(b.organisation)},
            {S("DOGOVOR"), S("ID_DOG > ") + QString::number(b.contract)},
            {S("UCHCARD"), S("ID_UCHCARD IN (") + cards + S(")")},
            {S("GTD"), S("ID_GTD IN (") + decls + S(")")},
            {S("GTD_TOV"), S("ID_GTD IN (") + decls + S(")")},
            {S("PAY_RUBLE"), S("ID_GTD IN (") + decls + S(")")},
            {S("PAY_VALUTE"), S("ID_GTD IN (") + decls + S(")")}};
}

struct TableRows {
    QString table;
    QStringList columns;
    orv::fb::ResultSet rows;
};

// Every stored (not computed) column of the batch's rows, in a fixed order.
QList<TableRows> rowsOfTheBatch(orv::fb::Attachment& db, const Before& before) {
    QList<TableRows> out;
    for (const auto& [table, where] : batchTables(before)) {
        const auto cols = db.query(S("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
                                     "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                     "WHERE RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL "
                                     "ORDER BY RF.RDB$FIELD_POSITION"),
                                   {{S("T"), table}});
        TableRows t{table, {}, {}};
        for (int i = 0; i < cols.rowCount(); ++i)
            t.columns << cols.value(i, 0).toString();
        QStringList order;
        for (int i = 1; i <= t.columns.size(); ++i)
            order << QString::number(i);
        t.rows = db.query(S("SELECT ") + t.columns.join(S(", ")) + S(" FROM ") + table + S(" WHERE ") +
                          where + S(" ORDER BY ") + order.join(S(", ")));
        out << t;
    }
    return out;
}

// The balances of the organisations a batch touched.
orv::fb::ResultSet balancesOf(orv::fb::Attachment& db, const QList<int>& organisations) {
    QStringList ids;
    for (int id : organisations)
        ids << QString::number(id);
    if (ids.isEmpty()) ids << S("-1");
    return db.query(S("SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ IN (") +
                    ids.join(S(", ")) + S(") ORDER BY 1"));
}

QList<int> touchedOrganisations(orv::fb::Attachment& db) {
    const auto touched =
        db.query(S("SELECT DISTINCT D.ID_ORGANIZ FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
                   "WHERE U.UCHCARD_DATE = :D ORDER BY 1"),
                 {{S("D"), kToday}});
    QList<int> out;
    for (int i = 0; i < touched.rowCount(); ++i)
        out << touched.value(i, 0).toInt();
    return out;
}

// The floor: the rows inserted with statements prepared once, in one transaction, the balances
// deferred while they go in and brought up to date once per organisation.
qint64 baselineRun(const Context& ctx, const QString& dir, const QList<TableRows>& rows,
                   const QList<int>& organisations, qint64& inserted) {
    const QString copy = databaseCopy(ctx, dir);
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(copy);
    QElapsedTimer timer;
    timer.start();
    orv::fb::Transaction tx = db.begin();
    db.scalar(tx, S("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'DEFER_VB', '1') FROM RDB$DATABASE"));
    inserted = 0;
    for (const TableRows& t : rows) {
        if (t.rows.rowCount() == 0) continue;
        QStringList markers;
        for (const QString& c : t.columns)
            markers << S(":") + c;
        orv::fb::Statement st =
            db.prepare(tx, S("INSERT INTO ") + t.table + S(" (") + t.columns.join(S(", ")) + S(") VALUES (") +
                               markers.join(S(", ")) + S(")"));
        for (int r = 0; r < t.rows.rowCount(); ++r) {
            for (int c = 0; c < t.columns.size(); ++c)
                st.bind(t.columns[c], t.rows.value(r, c));
            st.execute(tx);
            ++inserted;
        }
    }
    orv::fb::Statement balance = db.prepare(tx, S("EXECUTE PROCEDURE RECALCVB(:ID_ORG)"));
    for (int id : organisations)
        balance.execute(tx, {{S("ID_ORG"), id}});
    tx.commit();
    return std::max<qint64>(1, timer.elapsed());
}

// A batch loaded into a fresh copy: returns its time; `loaded` the declarations it loaded.
using BatchFunction = std::function<qint64(orv::fb::Attachment& db, orv::dm::TDM& dm,
                                           orv::SettingsIni& settings, const QString& dir, int& loaded)>;

// The outside files of a batch written into the measure's folder.
using WriteFunction = std::function<void(const QString& dir)>;

void batchAgainstBaseline(const Context& given, const QString& name, int count, const WriteFunction& write,
                          const BatchFunction& batch) {
    const QString dir = given.workFolder + QLatin1Char('/') + name;
    // The files are the same in every round: written once, first, by a child process, so that
    // the rounds' peaks are the loads' alone and no page of this process is shared with the
    // child while it loads.
    writeInChild([&] { write(dir); });
    // The sequences and rates below are set in a copy, which every round's copies are made from:
    // the database the measure was given stays as it was.
    Context ctx = given;
    ctx.database = databaseCopy(given, dir + QStringLiteral("/source"));
    Before before;
    {
        orv::fb::Attachment original = orv::fb::Attachment::openLocal(ctx.database);
        before.organisation = original.scalar(S("SELECT COALESCE(MAX(ID_ORGANIZ), 0) FROM ORGANIZ")).toInt();
        before.contract = original.scalar(S("SELECT COALESCE(MAX(ID_DOG), 0) FROM DOGOVOR")).toInt();
        before.declarant = original.scalar(S("SELECT COALESCE(MAX(ID), 0) FROM ZZDECLARANTS")).toInt();
        // The generator writes its keys itself: the key sequences are brought past them, so that
        // the loaders' new organisations, contracts and payments get keys of their own.
        for (const auto& [sequence, table, key] : {std::tuple{"GEN_ORGANIZATION", "ORGANIZ", "ID_ORGANIZ"},
                                                   std::tuple{"GEN_DOGOVOR", "DOGOVOR", "ID_DOG"},
                                                   std::tuple{"GEN_PAY_RUBLE", "PAY_RUBLE", "ID_RPAY"},
                                                   std::tuple{"GEN_PAY_VALUTE", "PAY_VALUTE", "ID_VPAY"},
                                                   std::tuple{"GEN_ZZDECLARANTS", "ZZDECLARANTS", "ID"}}) {
            const qint64 top =
                original.scalar(S("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(S(key), S(table))).toInt64();
            const qint64 now =
                original.scalar(S("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(S(sequence))).toInt64();
            if (now < top) original.exec(S("ALTER SEQUENCE %1 RESTART WITH %2").arg(S(sequence)).arg(top));
        }
        // The rates the declarations are converted at.
        for (const auto& [currency, rate] : {std::pair{"840", "30"}, std::pair{"978", "33"}})
            original.exec(S("UPDATE OR INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES "
                            "('2024-01-01', :V, :K, 1) "
                            "MATCHING (DATE_KURS, ID_VAL)"),
                          {{S("V"), S(currency)}, {S("K"), S(rate)}});
    }
    double best = -1, baseline = -1, peak = 0;
    int loaded = 0;
    qint64 inserted = 0;
    for (int round = 0; round < 3; ++round) {
        QList<TableRows> rows;
        QList<int> organisations;
        QString programRows, programBalances;
        {
            const QString copy = databaseCopy(ctx, dir + QStringLiteral("/program"));
            orv::fb::Attachment db = orv::fb::Attachment::openLocal(copy);
            orv::SettingsIni settings(dir + QStringLiteral("/ORV.ini"));
            settings.writeString(S("Settings"), S("License"), S("0123/00"));
            const QString nsi = dir + QStringLiteral("/NSI");
            QDir().mkpath(nsi);
            orv::load::nsi::writeNsiTables(nsi);
            orv::load::setNsiFolder(nsi);
            orv::dm::TDM::Context hooks;
            hooks.bindDataSources = [](orv::dm::TDM&) {};
            hooks.rateMissingForToday = [] {};
            hooks.repaintSplash = [] {};
            hooks.trace = [](const QString&) {};
            hooks.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new NoTimer); };
            orv::dm::TDM dm(db, settings, std::move(hooks));
            NoProgress progress;
            dm.DMCreate(progress);
            resetPeakMemory();
            const qint64 ms = batch(db, dm, settings, dir, loaded);
            peak = std::max(peak, peakMib());
            if (loaded != count)
                throw std::runtime_error(qPrintable(name + S(": %1 of %2 loaded").arg(loaded).arg(count)));
            best = best < 0 ? double(ms) : std::min(best, double(ms));
            rows = rowsOfTheBatch(db, before);
            organisations = touchedOrganisations(db);
            for (const TableRows& t : rows)
                programRows += t.table + S("\n") + rowsText(t.rows);
            programBalances = rowsText(balancesOf(db, organisations));
        }
        const qint64 b = baselineRun(ctx, dir + QStringLiteral("/baseline"), rows, organisations, inserted);
        baseline = baseline < 0 ? double(b) : std::min(baseline, double(b));
        orv::fb::Attachment copy = orv::fb::Attachment::openLocal(dir + QStringLiteral("/baseline/orv.fdb"));
        QString baselineRows;
        for (const TableRows& t : rowsOfTheBatch(copy, before))
            baselineRows += t.table + S("\n") + rowsText(t.rows);
        if (baselineRows != programRows || rowsText(balancesOf(copy, organisations)) != programBalances)
            throw std::runtime_error(qPrintable(name + S(": the two copies differ")));
    }
    printBenchLine(name, loaded, best, baseline, peak);
    std::printf("    %d declarations loaded; baseline inserted %lld rows; both copies hold the same rows\n",
                loaded, static_cast<long long>(inserted));
    std::fflush(stdout);
}

// ---------------------------------------------------------------- Мирдекс

QString mirdexNumber(int i) {
    return S("10130010/%1/%2")
        .arg(QDate(2024, 3, 1).addDays(i % 20).toString(QStringLiteral("ddMMyy")))
        .arg(i, 7, 10, QLatin1Char('0'));
}

QStringList mirdexNumbers(int count) {
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers << mirdexNumber(i);
    return numbers;
}

void writeMirdexSet(const QString& dir, int count) {
    mirdextest::MirdexFolder set(dir + QStringLiteral("/mirdex"));
    const QStringList numbers = mirdexNumbers(count);
    for (int i = 1; i <= count; ++i) {
        const QString& n = numbers.at(i - 1);
        // Twenty clients, three goods each, box B and box 47 in roubles and dollars.
        set.decl(n, {{S("G082"), S("ООО \"Клиент %1\"").arg(i % 20)},
                     {S("G084C"), S("77%1").arg(i % 20, 8, 10, QLatin1Char('0'))}})
            .goods(n, 1, S("8458110000"), 1000)
            .goods(n, 2, S("8458120000"), 2000)
            .goods(n, 3, S("8458130000"), 3000)
            .boxB(n, S("1010"), 100, S("643"))
            .boxB(n, S("2010"), 100, S("643"))
            .boxB(n, S("5010"), 10, S("840"))
            .box47(n, 1, S("1010"), S("*"), 0, 100, S("643"))
            .box47(n, 1, S("2010"), S(""), 10, 100, S("643"))
            .box47(n, 2, S("5010"), S("*"), 0, 10, S("840"));
    }
    set.write();
}

qint64 mirdexBatch(orv::fb::Attachment&, orv::dm::TDM& dm, orv::SettingsIni& settings, const QString& dir,
                   int count, int& loaded) {
    const QString folder = dir + QStringLiteral("/mirdex");
    const QStringList numbers = mirdexNumbers(count);
    // What earlier rounds of this process freed is given back to the kernel first.
    malloc_trim(0);
    resetPeakMemory();
    settings.writeString(S("Decl"), S("Path"), folder);
    SilentUser user;
    orv::mirdex::MirdexContext env = orv::mirdex::programEnvironment(dm, settings, user, user);
    env.today = [] { return kToday; };
    orv::mirdex::MirdexNLoader loader(env);
    QElapsedTimer timer;
    timer.start();
    const orv::mirdex::MirdexSummary summary = loader.LoadDeclNBatch(numbers, folder, false);
    const qint64 ms = timer.elapsed();
    loaded = summary.loaded;
    if (loaded != count && !summary.messages.isEmpty())
        std::printf("    first message: %s\n", qPrintable(summary.messages.first()));
    return ms;
}

// ---------------------------------------------------------------- ТПО

void writeTpoSet(const QString& dir, int count) {
    using orv::tpo::test::TpoSet;
    const QString folder = dir + QStringLiteral("/tpot");
    TpoSet set;
    for (int i = 1; i <= 20; ++i)
        set.organisation(S("ORG%1").arg(i, 5, 10, QLatin1Char('0')), S("ООО \"Плательщик %1\"").arg(i),
                         S("78%1").arg(i, 8, 10, QLatin1Char('0')));
    for (int i = 1; i <= count; ++i) {
        const QString number = QString::number(100000 + i);
        const QString payer = S("ORG%1-A").arg(i % 20 + 1, 5, 10, QLatin1Char('0'));
        set.order(number, QDate(2024, 3, 1).addDays(i % 20), "им", "", payer)
            .goods(number, 1, S("8471300000"), "1000.00")
            .goods(number, 2, S("8471300001"), "2000.00")
            .goods(number, 3, S("8471300002"), "3000.00")
            .duty(
                number, 1,
                {{S("SUMPOSHL"), orv::tpo::test::dec("50.00")}, {S("SUMNDS"), orv::tpo::test::dec("10.00")}})
            .payment(number, "4410", "500.00")
            .payment(number, "2010", "70.00")
            .document(number, S("Договор № Д-%1 от 01.02.2024").arg(i % 20 + 1));
    }
    set.writeTpoT(folder);
}

qint64 tpoBatch(orv::fb::Attachment&, orv::dm::TDM& dm, orv::SettingsIni& settings, const QString& dir,
                int count, int& loaded) {
    const QString folder = dir + QStringLiteral("/tpot");
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers << QString::number(100000 + i);
    malloc_trim(0);
    resetPeakMemory();
    SilentUser user;
    orv::tpo::TpoTables tables(settings);
    orv::tpo::TpoContext env{orv::load::mainDataOf(dm),
                             &tables,
                             &settings,
                             &user,
                             &user,
                             [&user](const QString& m) { user.errors << m; },
                             &user,
                             [] { return kToday; }};
    orv::tpo::TpoLoader loader(env);
    QElapsedTimer timer;
    timer.start();
    // As the chooser leaves them: the set's tables open.
    tables.OpenTpoTTables(folder);
    loaded = loader.LoadTpoBatch(numbers, true, folder);
    const qint64 ms = timer.elapsed();
    if (loaded != count && !user.errors.isEmpty())
        std::printf("    first error: %s\n", qPrintable(user.errors.first()));
    return ms;
}

int batchSize() {
    return quickRun() ? 200 : 1000;
}

} // namespace

void addLoaderBatchBenchmarks(std::vector<Benchmark>& out) {
    // Each batch also at four times its size: a load that grows linearly takes the same time per
    // declaration on both lines.
    for (const int times : {1, 4}) {
        const QString suffix = times == 1 ? QStringLiteral("_1000") : QStringLiteral("_4000");
        out.push_back({QStringLiteral("mirdex_batch") + suffix, QStringLiteral("db"), [=](const Context& c) {
                           for (int rep = 0; rep < c.repeat; ++rep)
                               batchAgainstBaseline(
                                   c, QStringLiteral("mirdex_batch") + suffix, times * batchSize(),
                                   [=](const QString& dir) { writeMirdexSet(dir, times * batchSize()); },
                                   [=](orv::fb::Attachment& db, orv::dm::TDM& dm, orv::SettingsIni& s,
                                       const QString& dir, int& loaded) {
                                       return mirdexBatch(db, dm, s, dir, times * batchSize(), loaded);
                                   });
                       }});
        out.push_back({QStringLiteral("tpo_batch") + suffix, QStringLiteral("db"), [=](const Context& c) {
                           for (int rep = 0; rep < c.repeat; ++rep)
                               batchAgainstBaseline(
                                   c, QStringLiteral("tpo_batch") + suffix, times * batchSize(),
                                   [=](const QString& dir) { writeTpoSet(dir, times * batchSize()); },
                                   [=](orv::fb::Attachment& db, orv::dm::TDM& dm, orv::SettingsIni& s,
                                       const QString& dir, int& loaded) {
                                       return tpoBatch(db, dm, s, dir, times * batchSize(), loaded);
                                   });
                       }});
    }
}

} // namespace orv::bench
