// The central data module over the generated database: its creation (every shared dataset
// opened), moving through the browse cascade, a sorted reopen of the organisation list, and
// the declaration list procedures of a card and of a contract.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsIni.h"

#include <QDate>

#include <memory>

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

void cascade(const Context& ctx) {
    Module m(ctx);
    auto dm = m.make();
    CountingProgress progress;
    dm->DMCreate(progress);
    auto& c = dm->cascade();
    const int orgs = dm->qOrganiz->recordCount();
    const int moves = std::min(orgs, 100 * ctx.repeat);
    qint64 contracts = 0, cards = 0, gtds = 0;
    const Timing moving = timed([&] {
        for (int i = 0; i < moves; ++i) {
            dm->qOrganiz->moveTo(int(qint64(i) * orgs / moves));
            fire(c.QTimerOrg());
            fire(c.QTimerDog());
            fire(c.QTimerUch());
            contracts += dm->qDogovor->recordCount();
            cards += dm->qUchCard->recordCount();
            gtds += dm->qGetGTD->isActive() ? dm->qGetGTD->recordCount() : 0;
        }
    });
    printBenchLine(QStringLiteral("dm_cascade"), moves, moving.ms, -1, moving.peakMib);
    (void)contracts;
    (void)cards;
    (void)gtds;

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

    const int jumps = 50 * ctx.repeat;
    int found = 0;
    const Timing jump = timed([&] {
        for (int i = 0; i < jumps; ++i) {
            const auto row =
                m.db.query(QStringLiteral("SELECT FIRST 1 SKIP %1 D.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD "
                                          "FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
                                          "WHERE U.ARCHIVED = 0 AND D.STATE = '02'")
                               .arg(i * 97));
            if (row.rowCount() == 0) continue;
            found += c.Jump(row.value(0, 0).toInt(), row.value(0, 1).toInt(), row.value(0, 2).toString());
        }
    });
    (void)found;
    printBenchLine(QStringLiteral("dm_jump"), jumps, jump.ms, -1, jump.peakMib);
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
// dialog and the loaders do; the balance triggers run for each. Rolled back afterwards.
void paymentInserts(const Context& ctx) {
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(ctx.database);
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
