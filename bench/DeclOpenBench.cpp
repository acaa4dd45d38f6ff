// Opening a declaration of 999 goods in the main window (decl_open_999): the data module stands
// on the declaration's card, and the declaration list moves to it from the card's other
// declaration; the declaration's header, payments and goods follow at once, the goods into the
// model of their grid. Beside it the bare client fetching the same goods (its statement prepared
// once). The declaration is written into a copy of the database for the measure and taken out
// afterwards.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "platform/core/Decimal.h"
#include "platform/data/GridColumns.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/RowBuffer.h"
#include "platform/fb/Statement.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::bench {

namespace {

const QString kBigGtd = QStringLiteral("10130010/010124/BENCH999");
constexpr int kGoods = 999;

class ManualTimer : public orv::dm::CascadeTimer {
public:
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setInterval(int ms) override { m_interval = ms; }
    int interval() const override { return m_interval; }

private:
    bool m_active = false;
    int m_interval = 0;
};

struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

// A card with a declaration of its own, the declaration of 999 goods added to it.
struct BigDeclaration {
    explicit BigDeclaration(orv::fb::Attachment& db) : m_db(db) {
        remove();
        const auto card = db.query(QStringLiteral(
            "SELECT FIRST 1 G.ID_UCHCARD, U.ID_DOG, D.ID_ORGANIZ, G.ID_GTD FROM GTD G "
            "JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
            "WHERE U.ARCHIVED = 0 ORDER BY G.ID_GTD DESC"));
        if (card.rowCount() == 0) throw std::runtime_error("no declaration on an open card");
        cardId = card.value(0, 0).toVariant();
        dogId = card.value(0, 1).toVariant();
        orgId = card.value(0, 2).toVariant();
        otherGtd = card.value(0, 3).toVariant();
        orv::fb::TransactionGuard tx(db);
        db.exec(tx,
                QStringLiteral(
                    "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE, DECL_FIO, GBSUM, G47SUM) "
                    "VALUES (:ID, :CARD, :D, 'ИМ40', 'Петров', 1000, 1000)"),
                {{QStringLiteral("ID"), kBigGtd},
                 {QStringLiteral("CARD"), cardId.toString()},
                 {QStringLiteral("D"), QDate(2024, 1, 1)}});
        orv::fb::Statement st = db.prepare(
            tx, QStringLiteral(
                    "INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV, T_TNVED, T_TRANSPORT, T_STATCOST, "
                    "T_CUSTCOST, T_NETTO, T_TAMPROC, T_IMPPOSHL, T_NDS, T_AKCIZ) VALUES (:T, :ID, :N, :TN, "
                    "'31', :C, :C, :NET, :TP, :IP, :NDS, 0)"));
        for (int t = 1; t <= kGoods; ++t) {
            st.execute(tx, {{QStringLiteral("T"), t},
                            {QStringLiteral("ID"), kBigGtd},
                            {QStringLiteral("N"),
                             QStringLiteral("Товар №%1: станки и оборудование для обработки металла").arg(t)},
                            {QStringLiteral("TN"), QStringLiteral("84581%1").arg(t, 5, 10, QLatin1Char('0'))},
                            {QStringLiteral("C"), Decimal(qint64(100000 + t * 37), 2)},
                            {QStringLiteral("NET"), Decimal(qint64(1000 + t) * 1000, 6)},
                            {QStringLiteral("TP"), Decimal(qint64(50000 + t), 2)},
                            {QStringLiteral("IP"), Decimal(qint64(70000 + t), 2)},
                            {QStringLiteral("NDS"), Decimal(qint64(90000 + t), 2)}});
        }
        tx.commit();
    }
    ~BigDeclaration() {
        try {
            remove();
        } catch (...) {
        }
    }
    void remove() {
        orv::fb::TransactionGuard tx(m_db);
        m_db.exec(tx, QStringLiteral("DELETE FROM GTD WHERE ID_GTD = :ID"),
                  {{QStringLiteral("ID"), kBigGtd}});
        tx.commit();
    }

    orv::fb::Attachment& m_db;
    QVariant cardId, dogId, orgId, otherGtd;
};

void openDeclaration(const Context& ctx) {
    // The declaration is written into a copy: the database the measure was given stays as it was.
    const QString database = databaseCopy(ctx, ctx.workFolder + QStringLiteral("/decl-open"));
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(database);
    BigDeclaration big(db);
    orv::SettingsIni settings(ctx.workFolder + QStringLiteral("/decl-bench.ini"));
    orv::dm::TDM::Context hooks;
    hooks.bindDataSources = [](orv::dm::TDM&) {};
    hooks.rateMissingForToday = [] {};
    hooks.repaintSplash = [] {};
    hooks.trace = [](const QString&) {};
    hooks.today = [] { return QDate::currentDate(); };
    hooks.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new ManualTimer); };
    orv::dm::TDM dm(db, settings, std::move(hooks));
    NoProgress progress;
    dm.DMCreate(progress);
    // The declaration page's grids as the main window binds them: goods, rouble and currency
    // payments, each a model over its list in a view that is shown.
    struct Grid {
        orv::data::TableModel model;
        QTableView view;
        explicit Grid(orv::data::Dataset* ds) : model(ds) {
            view.resize(1280, 300);
            view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
            view.verticalHeader()->setVisible(false);
            view.setModel(&model);
            model.attachView(&view);
            view.show();
        }
    };
    Grid goodsGrid(dm.qGTDTov), rubGrid(dm.qPayRub), valGrid(dm.qPayVal);
    if (!dm.cascade().Jump(big.orgId, big.dogId, big.cardId))
        throw std::runtime_error("the card was not reached");

    // The bare client prepares its statement once, as the module's were prepared at the first
    // opening, and reads in one read-only transaction, as the module does.
    orv::fb::Attachment bare = orv::fb::Attachment::openLocal(database);
    orv::fb::Transaction bareTx = bare.begin(orv::fb::TransactionOptions::readOnlyCommitted());
    orv::fb::Statement goods(bare, bareTx,
                             QStringLiteral("SELECT * FROM GTD_TOV WHERE ID_GTD = :ID_GTD ORDER BY ID_TOV"));
    // One opening takes about ten milliseconds, so a single one says little on a shared machine:
    // each line is the median of 21 openings, the bare client and the program in turn.
    constexpr int kOpenings = 21;
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (int rep = 0; rep <= ctx.repeat; ++rep) {
        std::vector<double> baseMs, programMs;
        double peak = 0;
        int shown = 0;
        for (int opening = 0; opening < kOpenings; ++opening) {
            if (!dm.qGetGTD->locate(QStringLiteral("ID_GTD"), big.otherGtd))
                throw std::runtime_error("no other declaration");
            qint64 fetched = 0;
            const Timing base = timed([&] {
                goods.bind(QStringLiteral("ID_GTD"), kBigGtd);
                fetched = goods.fetchInto(bareTx).rowCount();
            });
            const Timing program = timed([&] {
                if (!dm.qGetGTD->locate(QStringLiteral("ID_GTD"), kBigGtd))
                    throw std::runtime_error("the declaration was not found");
                shown = dm.qGTDTov->recordCount();
                // The grids laid out and painted, as the window's event loop does next.
                QApplication::processEvents();
            });
            if (fetched != kGoods || shown != kGoods || goodsGrid.model.rowCount() == 0)
                throw std::runtime_error(
                    qPrintable(QStringLiteral("goods: %1 fetched, %2 in the list, %3 in the grid")
                                   .arg(fetched)
                                   .arg(shown)
                                   .arg(goodsGrid.model.rowCount())));
            baseMs.push_back(base.ms);
            programMs.push_back(program.ms);
            peak = std::max(peak, program.peakMib);
            if (rep == 0) break; // the first opening prepares the statements
        }
        if (rep == 0) continue;
        printBenchLine(QStringLiteral("decl_open_999"), shown, median(programMs), median(baseMs), peak);
        std::fflush(stdout);
    }
}

} // namespace

void addDeclarationOpenBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("decl-open-999"), QStringLiteral("db"), openDeclaration});
}

} // namespace orv::bench
