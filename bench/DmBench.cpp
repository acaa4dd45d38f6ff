// The central data module over the generated database: its creation (every shared dataset
// opened), moving through the browse cascade, a sorted reopen of the organisation list, and
// the declaration list procedures of a card and of a contract. The cascade's moves and jumps
// are set beside a bare client running the statements the module ran for the same moves (each
// prepared once, all in one read-only transaction, each fetching as many rows as the module
// fetched at its open).

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"
#include "bench/OpenRecorder.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/RowBuffer.h"
#include "platform/fb/Statement.h"
#include "platform/settings/SettingsIni.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace orv::bench {

namespace {

// The cascade's timers fire only when the benchmark says so: the time measured is the work of
// each level's refresh, not the interval the user waits for.
class ManualTimer : public orv::dm::CascadeTimer {
public:
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setInterval(int ms) override { m_interval = ms; }
    int interval() const override { return m_interval; }
    void fire() {
        if (!m_active) return;
        m_active = false;
        if (onTimeout) onTimeout();
    }

private:
    bool m_active = false;
    int m_interval = 0;
};

struct CountingProgress : orv::app::StartupProgress {
    int steps = 0;
    void SetProgressMax(int) override {}
    void StepProgress() override { ++steps; }
};

struct Module {
    explicit Module(const Context& ctx)
        : db(orv::fb::Attachment::openLocal(ctx.database)),
          settings(ctx.workFolder + QStringLiteral("/ORV.ini")) {}

    std::unique_ptr<orv::dm::TDM> make() {
        orv::dm::TDM::Context hooks;
        hooks.bindDataSources = [](orv::dm::TDM&) {};
        hooks.rateMissingForToday = [] {};
        hooks.repaintSplash = [] {};
        hooks.trace = [](const QString&) {};
        hooks.today = [] { return QDate::currentDate(); };
        hooks.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new ManualTimer); };
        return std::make_unique<orv::dm::TDM>(db, settings, std::move(hooks));
    }

    orv::fb::Attachment db;
    orv::SettingsIni settings;
};

void fire(orv::dm::CascadeTimer& t) {
    static_cast<ManualTimer&>(t).fire();
}

void create(const Context& ctx) {
    Module m(ctx);
    for (int i = 0; i < ctx.repeat + 1; ++i) {
        std::unique_ptr<orv::dm::TDM> dm;
        const Timing t = timed([&] {
            dm = m.make();
            CountingProgress progress;
            dm->DMCreate(progress);
        });
        printBenchLine(i == 0 ? QStringLiteral("dm_create") : QStringLiteral("dm_create_again"),
                       dm->qOrganiz->recordCount(), t.ms, -1, t.peakMib);
    }
}

// The bare client: an attachment of its own, every statement prepared once before it is timed,
// one read-only read-committed transaction.
class BareClient {
public:
    BareClient(const QString& database, const std::vector<const std::vector<Opened>*>& runs)
        : m_db(orv::fb::Attachment::openLocal(database)),
          m_tx(m_db.begin(orv::fb::TransactionOptions::readOnlyCommitted())) {
        for (const auto* run : runs)
            for (const Opened& o : *run)
                if (!m_statements.count(o.sql)) m_statements.emplace(o.sql, m_db.prepare(m_tx, o.sql));
    }
    // Runs the opens as the module ran them; returns the rows fetched.
    qint64 run(const std::vector<Opened>& opens) {
        qint64 fetched = 0;
        for (const Opened& o : opens) {
            orv::fb::Statement& st = m_statements.at(o.sql);
            st.bind(o.params);
            if (!st.isSelect()) {
                fetched += st.execute(m_tx).rowCount();
                continue;
            }
            orv::fb::RowBuffer rows(st.columns());
            st.openCursor(m_tx);
            // The module's last fetch of a list that ended found the end: one row more.
            fetched += st.fetchMore(m_tx, rows, o.rows + 1);
            st.closeCursor();
        }
        return fetched;
    }

private:
    orv::fb::Attachment m_db;
    orv::fb::Transaction m_tx;
    std::map<QString, orv::fb::Statement> m_statements;
};

// The program's and the bare client's rounds in turn, three each; the best of each side.
void printAlternating(const QString& name, qint64 rows, const std::function<void()>& program,
                      const std::function<void()>& baseline) {
    double best = -1, bestBase = -1, peak = 0;
    for (int round = 0; round < 3; ++round) {
        const Timing p = timed(program);
        const Timing b = timed(baseline);
        if (best < 0 || p.ms < best) best = p.ms;
        if (bestBase < 0 || b.ms < bestBase) bestBase = b.ms;
        peak = std::max(peak, p.peakMib);
    }
    printBenchLine(name, rows, best, bestBase, peak);
}

void cascade(const Context& ctx) {
    Module m(ctx);
    auto dm = m.make();
    CountingProgress progress;
    dm->DMCreate(progress);
    auto& c = dm->cascade();
    const int orgs = dm->qOrganiz->recordCount();
    const int moves = std::min(orgs, 100 * ctx.repeat);
    const auto moving = [&] {
        for (int i = 0; i < moves; ++i) {
            dm->qOrganiz->moveTo(int(qint64(i) * orgs / moves));
            fire(c.QTimerOrg());
            fire(c.QTimerDog());
            fire(c.QTimerUch());
        }
    };

    // The jump targets, looked up before anything is timed.
    const int jumps = 50 * ctx.repeat;
    std::vector<std::array<QVariant, 3>> targets;
    {
        orv::fb::Transaction tx = m.db.begin(orv::fb::TransactionOptions::readOnlyCommitted());
        orv::fb::Statement st =
            m.db.prepare(tx, QStringLiteral("SELECT FIRST 1 SKIP :N D.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD "
                                            "FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
                                            "WHERE U.ARCHIVED = 0 AND D.STATE = '02'"));
        for (int i = 0; i < jumps; ++i) {
            const orv::fb::ResultSet row = st.execute(tx, {{QStringLiteral("N"), i * 97}});
            if (row.rowCount() == 0) continue;
            targets.push_back({row.value(0, 0).toVariant(), row.value(0, 1).toVariant(),
                               QVariant(row.value(0, 2).toString())});
        }
        tx.commit();
    }
    int found = 0;
    const auto jumping = [&] {
        for (const auto& t : targets)
            found += c.Jump(t[0], t[1], t[2]);
    };

    // A first round of each records what the module runs (and prepares its statements, as the
    // bare client prepares its own before it is timed).
    std::vector<Opened> moveOpens, jumpOpens;
    {
        OpenRecorder recorder(*dm);
        moveOpens = recorder.record(moving);
        jumpOpens = recorder.record(jumping);
    }
    BareClient bare(ctx.database, {&moveOpens, &jumpOpens});
    qint64 bareRows = 0;
    printAlternating(QStringLiteral("dm_cascade"), moves, moving, [&] { bareRows += bare.run(moveOpens); });

    // Down one organisation's card list, as a user holding the arrow key then stopping.
    dm->qOrganiz->moveTo(orgs / 2);
    fire(c.QTimerOrg());
    fire(c.QTimerDog());
    fire(c.QTimerUch());
    const int cardRows = dm->qUchCard->recordCount();
    const Timing down = timed([&] {
        for (int r = 0; r < cardRows; ++r) {
            dm->qUchCard->moveTo(r);
            fire(c.QTimerUch());
        }
    });
    printBenchLine(QStringLiteral("dm_card_refresh"), cardRows, down.ms, -1, down.peakMib);

    printAlternating(QStringLiteral("dm_jump"), qint64(targets.size()), jumping,
                     [&] { bareRows += bare.run(jumpOpens); });
    (void)found;
    (void)bareRows;
}

void sortOrganiz(const Context& ctx) {
    Module m(ctx);
    auto dm = m.make();
    CountingProgress progress;
    dm->DMCreate(progress);
    orv::data::TableModel model(dm->qOrganiz);
    model.setSortMacro();
    dm->qOrganiz->allowSortFields(
        QStringLiteral("ORDERFIELD"),
        {QStringLiteral("NAME_ORGANIZ"), QStringLiteral("INN"), QStringLiteral("ID_ORGANIZ")});
    const struct {
        const char* field;
        Qt::SortOrder order;
    } sorts[] = {{"INN", Qt::DescendingOrder},
                 {"NAME_ORGANIZ", Qt::DescendingOrder},
                 {"NAME_ORGANIZ", Qt::AscendingOrder}};
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        for (const auto& s : sorts) {
            const int column = model.columnOf(QString::fromLatin1(s.field));
            const Timing t = timed([&] {
                model.sort(column, s.order);
                // The first screen of the grid is painted from the model.
                int chars = 0;
                for (int r = 0; r < std::min(40, model.rowCount()); ++r)
                    for (int col = 0; col < model.columnCount(); ++col)
                        chars += int(model.data(model.index(r, col)).toString().size());
                (void)chars;
            });
            printBenchLine(QStringLiteral("dm_sort_%1%2")
                               .arg(QString::fromLatin1(s.field).toLower(),
                                    s.order == Qt::DescendingOrder ? QStringLiteral("_desc") : QString()),
                           model.rowCount(), t.ms, -1, t.peakMib);
        }
    }
}

void declarationLists(const Context& ctx) {
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(ctx.database);
    const auto cards = db.query(QStringLiteral("SELECT FIRST 500 ID_UCHCARD FROM GTD ORDER BY ID_GTD DESC"));
    const auto contracts = db.query(QStringLiteral("SELECT FIRST 200 ID_DOG FROM DOGOVOR ORDER BY ID_DOG"));
    orv::fb::Transaction tx = db.begin(orv::fb::TransactionOptions::readOnlyCommitted());
    {
        orv::fb::Statement st = db.prepare(tx, QStringLiteral("SELECT * FROM Get_GTD(?)"));
        qint64 rows = 0;
        const Timing t = timed([&] {
            for (int r = 0; r < cards.rowCount(); ++r) {
                st.bindAt(0, cards.value(r, 0));
                rows += st.execute(tx).rowCount();
            }
        });
        printBenchLine(QStringLiteral("db_get_gtd"), rows, t.ms, -1, t.peakMib);
    }
    {
        orv::fb::Statement st = db.prepare(tx, QStringLiteral("SELECT * FROM Get_GTD_Dog(?)"));
        qint64 rows = 0;
        const Timing t = timed([&] {
            for (int r = 0; r < contracts.rowCount(); ++r) {
                st.bindAt(0, contracts.value(r, 0));
                rows += st.execute(tx).rowCount();
            }
        });
        printBenchLine(QStringLiteral("db_get_gtd_dog"), rows, t.ms, -1, t.peakMib);
    }
    tx.commit();
}

// Rouble payments written one by one on declarations of one organisation, as the payment
// dialog and the loaders do; the balance triggers run for each. Rolled back afterwards, on a copy
// of the database (the payments' key sequence moves on whatever the rollback undoes).
void paymentInserts(const Context& ctx) {
    orv::fb::Attachment db =
        orv::fb::Attachment::openLocal(databaseCopy(ctx, ctx.workFolder + QStringLiteral("/payments")));
    const auto gtds = db.query(
        QStringLiteral("SELECT FIRST 100 G.ID_GTD FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                       "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE D.ID_ORGANIZ = (SELECT MAX(ID_ORGANIZ) / "
                       "2 FROM ORGANIZ)"));
    orv::fb::Transaction tx = db.begin();
    orv::fb::Statement st =
        db.prepare(tx, QStringLiteral("INSERT INTO PAY_RUBLE (ID_GTD, R_WHOPAID, R_NDS) VALUES (?, 0, 10)"));
    const int n = 100 * ctx.repeat;
    const Timing t = timed([&] {
        for (int i = 0; i < n && gtds.rowCount() > 0; ++i) {
            st.bindAt(0, gtds.value(i % gtds.rowCount(), 0));
            st.execute(tx);
        }
    });
    printBenchLine(QStringLiteral("db_payment_insert"), n, t.ms, -1, t.peakMib);
    tx.rollback();
}

} // namespace

void addDataModuleBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("dm-create"), QStringLiteral("db"), create});
    out.push_back({QStringLiteral("dm-cascade"), QStringLiteral("db"), cascade});
    out.push_back({QStringLiteral("dm-sort"), QStringLiteral("db"), sortOrganiz});
    out.push_back({QStringLiteral("db-gtd-lists"), QStringLiteral("db"), declarationLists});
    out.push_back({QStringLiteral("db-payment-insert"), QStringLiteral("db"), paymentInserts});
}

} // namespace orv::bench
