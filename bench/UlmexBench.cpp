// Loading batches of newer-layout ULMEX declarations into a copy of the generated database,
// through the program's own loader environment (a created data module, card payment orders
// from the module, the organisation list reopened at the end). The table set is written here.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "UlmexFixture.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/ulmex/UlmexNLoader.h"
#include "import/ulmex/UlmexProgram.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orv::bench {

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Nobody at the keyboard: an existing declaration is not replaced, messages are counted.
class SilentUser : public orv::load::LoadQuestions, public orv::load::MessageListSink {
public:
    Answer askReplace(const QString&) override { return Answer::No; }
    void inform(const QString&) override {}
    void showMessages(const QStringList& lines) override { shown += int(lines.size()); }
    int shown = 0;
};

struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

class NoTimer : public orv::dm::CascadeTimer {
public:
    void start() override {}
    void stop() override {}
    bool isActive() const override { return false; }
    void setInterval(int) override {}
    int interval() const override { return 0; }
};

// The twenty existing clients the declarations are of.
orv::fb::ResultSet clientsOf(orv::fb::Attachment& db) {
    return db.query(
        S("SELECT FIRST 20 O.INN, O.NAME_ORGANIZ, D.NUM_DOG, D.DOG_DATE FROM ORGANIZ O "
          "JOIN DOGOVOR D ON D.ID_ORGANIZ = O.ID_ORGANIZ WHERE O.ID_ORGANIZ > 0 ORDER BY O.ID_ORGANIZ"));
}

// `count` declarations of the clients given, three goods each, box B with a customs-card payment,
// box 47 lines in roubles and dollars, written by a child process (see writeInChild).
void writeTableSet(const QString& folder, const orv::fb::ResultSet& clients, int count) {
    const QDate day = QDate::currentDate().addDays(-20);
    writeInChild([&] {
        orv::test::UlmexFolder set(folder);
        for (int i = 1; i <= count; ++i) {
            const orv::test::UlmexDecl d{.g071 = QStringLiteral("10130020"),
                                         .g072 = day.addDays(i % 15),
                                         .g073 = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'))};
            const int c = clients.rowCount() > 0 ? (i - 1) % clients.rowCount() : -1;
            orv::DbfValues head;
            if (c >= 0)
                head = {{S("G081"), clients.value(c, 0).toString()},
                        {S("G082"), clients.value(c, 1).toString()},
                        {S("G5411"), clients.value(c, 2).toString()},
                        {S("G5411D"), clients.value(c, 3).toDate()}};
            set.head(d, head)
                .goods(d, 1, S("8458110000"), "1000.00")
                .goods(d, 2, S("8458120000"), "2000.00")
                .goods(d, 3, S("8458130000"), "3000.00");
            set.box47(d, 1, S("1010"), S("*"), "0", "100.00", S("643"))
                .box47(d, 1, S("2010"), S(""), "10", "100.00", S("643"))
                .box47(d, 2, S("5010"), S("*"), "0", "10.00", S("840"))
                .box47(d, 3, S("5010"), S("*"), "0", "50.00", S("643"));
            set.boxB(d, S("1010"), "100.00", S("643"))
                .boxB(d, S("2010"), "100.00", S("643"))
                .boxB(d, S("5010"), "10.00", S("840"))
                .boxB(d, S("5010"), "50.00", S("643"), {{S("IRET"), qint64(2)}});
            set.transport(d, S("21"), S("31"));
        }
        set.write();
    });
}

struct BatchRun {
    qint64 ms = 0;
    long peakKb = 0;
    long startKb = 0; // resident at the load's start (the table set written, the module open)
    orv::ulmex::UlmexSummary summary;
};

// Loads a batch of `count` declarations into a copy of the database in `dir` through the
// program's loader environment; `measured` prints the table rows of the steps.
// `setWritten`: the table set is in the folder already.
BatchRun runBatch(const Context& ctx, int count, const QString& dir, bool measured, bool setWritten = false) {
    const QString copy = databaseCopy(ctx, dir);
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

    const QString set = dir + QStringLiteral("/set");
    if (measured) {
        Measure m(QStringLiteral("ulmex: write table set %1").arg(count));
        writeTableSet(set, clientsOf(db), count);
        m.finish();
    } else if (!setWritten) {
        writeTableSet(set, clientsOf(db), count);
    }

    orv::ulmex::UlmexDialogs unused;
    orv::ulmex::UlmexContext env = orv::ulmex::programEnvironment(dm, settings, unused);
    SilentUser user;
    env.questions = &user;
    env.messageList = &user;
    env.debugLog = [](const QString&) {};
    orv::ulmex::UlmexNLoader loader(env);
    BatchRun run;
    std::optional<Measure> m;
    if (measured) m.emplace(QStringLiteral("ulmex: load batch of %1").arg(count));
    // What earlier runs of this process freed is given back to the kernel first.
    malloc_trim(0);
    resetPeakMemory();
    run.startKb = currentMemoryKb();
    QElapsedTimer timer;
    timer.start();
    run.summary = loader.LoadUlmexNBatch(set, true);
    run.ms = timer.elapsed();
    run.peakKb = peakMemoryKb();
    if (m)
        m->finish(QStringLiteral("%1 of %2 loaded, %3 message lines")
                      .arg(run.summary.loaded)
                      .arg(run.summary.total)
                      .arg(run.summary.messages.size()));
    if (run.summary.loaded != count && !run.summary.messages.isEmpty())
        std::printf("    first message: %s\n", qPrintable(run.summary.messages.first()));
    return run;
}

void loadBatch(const Context& ctx, int count) {
    const BatchRun run = runBatch(ctx, count, ctx.workFolder + QStringLiteral("/ulmex-%1").arg(count), true);
    printBenchLine(QStringLiteral("ulmex_load_%1").arg(count), run.summary.loaded, double(run.ms), -1,
                   double(run.peakKb) / 1024.0);
}

// The rows a batch wrote, table by table in the order they can be inserted again: every stored
// (not computed) column of the declarants it added and of the cards, headers, goods and
// payments of the batch's declarations; `ordered` sorts each table's rows by all their columns
// (for comparing two copies), otherwise they come as the table holds them.
struct TableRows {
    QString table;
    QStringList columns;
    orv::fb::ResultSet rows;
};

QList<TableRows> rowsOfTheBatch(orv::fb::Attachment& db, int lastDeclarant, bool ordered = false) {
    const QString ofBatch = S("ID_GTD STARTING WITH '10130020/'");
    const QList<QPair<QString, QString>> tables{
        {S("ZZDECLARANTS"), S("ID > ") + QString::number(lastDeclarant)},
        {S("UCHCARD"), S("ID_UCHCARD IN (SELECT ID_UCHCARD FROM GTD WHERE ") + ofBatch + S(")")},
        {S("GTD"), ofBatch},
        {S("GTD_TOV"), ofBatch},
        {S("PAY_RUBLE"), ofBatch},
        {S("PAY_VALUTE"), ofBatch}};
    QList<TableRows> out;
    for (const auto& [table, where] : tables) {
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
                          where + (ordered ? S(" ORDER BY ") + order.join(S(", ")) : QString()));
        out << t;
    }
    return out;
}

// What a copy holds at the end: the batch's rows and the balances of the organisations it touched.
QString endState(orv::fb::Attachment& db, int lastDeclarant, const QList<int>& organisations) {
    QString out;
    for (const TableRows& t : rowsOfTheBatch(db, lastDeclarant, true))
        out += t.table + S("\n") + rowsText(t.rows);
    QStringList ids{S("-1")};
    for (int id : organisations)
        ids << QString::number(id);
    return out +
           rowsText(db.query(S("SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ IN (") +
                             ids.join(S(", ")) + S(") ORDER BY 1")));
}

// The batch against its floor: the same rows inserted into another copy of the database with
// statements prepared once, in one transaction, the balances left alone while the rows go in
// (as the batch leaves them) and brought up to date once per organisation at the end (as the
// batch does), so that both copies end the same. Each side runs three times in turn on a fresh
// copy of the generated database and the best of each is printed: the line of the comparison
// table of all measures.
qint64 baselineRun(const Context& ctx, const QString& dir, const QList<TableRows>& rows,
                   const QList<int>& organisations, qint64& inserted) {
    const QString copy = databaseCopy(ctx, dir + QStringLiteral("/baseline"));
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

void batchAgainstBaseline(const Context& given, int count) {
    const QString dir = given.workFolder + QStringLiteral("/ulmex-batch-%1").arg(count);
    // Attaching writes to a database file (its header's counters): the database the measure was
    // given is only copied, and the last declarant is read from a first copy, which every round's
    // copies are made from.
    Context ctx = given;
    ctx.database = databaseCopy(given, dir + QStringLiteral("/source"));
    int lastDeclarant = 0;
    orv::fb::ResultSet clients;
    {
        orv::fb::Attachment original = orv::fb::Attachment::openLocal(ctx.database);
        lastDeclarant = original.scalar(S("SELECT COALESCE(MAX(ID), 0) FROM ZZDECLARANTS")).toInt();
        clients = clientsOf(original);
    }
    // The table set is the same in every round: written once, first, so that no page of this
    // process is shared with the writing child while the rounds load.
    writeTableSet(dir + QStringLiteral("/set"), clients, count);
    BatchRun best;
    qint64 baseline = 0;
    qint64 inserted = 0;
    qsizetype balances = 0;
    for (int round = 0; round < 3; ++round) {
        const BatchRun run = runBatch(ctx, count, dir, false, true);
        if (round == 0 || run.ms < best.ms) best = run;
        QList<TableRows> rows;
        QList<int> organisations;
        QString programEnd;
        {
            orv::fb::Attachment loaded = orv::fb::Attachment::openLocal(dir + QStringLiteral("/orv.fdb"));
            rows = rowsOfTheBatch(loaded, lastDeclarant);
            const auto touched =
                loaded.query(S("SELECT DISTINCT D.ID_ORGANIZ FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = "
                               "G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE G.ID_GTD "
                               "STARTING WITH '10130020/' ORDER BY 1"));
            for (int i = 0; i < touched.rowCount(); ++i)
                organisations << touched.value(i, 0).toInt();
            programEnd = endState(loaded, lastDeclarant, organisations);
        }
        balances = organisations.size();
        const qint64 ms = baselineRun(ctx, dir, rows, organisations, inserted);
        if (round == 0 || ms < baseline) baseline = ms;
        // Both sides end the same: the batch's rows and the touched balances.
        orv::fb::Attachment copy = orv::fb::Attachment::openLocal(dir + QStringLiteral("/baseline/orv.fdb"));
        if (endState(copy, lastDeclarant, organisations) != programEnd)
            throw std::runtime_error("ulmex_batch: the two copies differ");
    }
    printBenchLine(QStringLiteral("ulmex_batch_%1").arg(count), best.summary.loaded, double(best.ms),
                   double(baseline), double(best.peakKb) / 1024.0);
    std::printf(
        "    %d of %d declarations loaded; baseline inserted %lld rows, balances of %lld organisations; both "
        "copies hold the same rows and balances; the program's run held %.1f MiB at its start\n",
        best.summary.loaded, best.summary.total, static_cast<long long>(inserted),
        static_cast<long long>(balances), double(best.startKb) / 1024.0);
    std::fflush(stdout);
}

} // namespace

void addUlmexBenchmarks(std::vector<Benchmark>& out) {
    out.push_back(
        {QStringLiteral("ulmex-200"), QStringLiteral("db"), [](const Context& c) { loadBatch(c, 200); }});
    out.push_back(
        {QStringLiteral("ulmex-1000"), QStringLiteral("db"), [](const Context& c) { loadBatch(c, 1000); }});
    out.push_back({QStringLiteral("ulmex_batch_1000"), QStringLiteral("db"),
                   [](const Context& c) { batchAgainstBaseline(c, 1000); }});
    // Four times the batch: a load that grows linearly takes the same time per declaration.
    out.push_back({QStringLiteral("ulmex_batch_4000"), QStringLiteral("db"),
                   [](const Context& c) { batchAgainstBaseline(c, 4000); }});
}

} // namespace orv::bench
