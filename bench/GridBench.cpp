// The goods list of the whole database in a grid: the query opened and the first screen of the
// grid painted, against fetching the rows the grid fetched through the client layer into nothing. Two
// sizes (a quarter of the goods rows, then all of them) show whether time and memory grow
// linearly. grid_goods_1m_last goes on to the last row (every row fetched, as a count or a
// full scroll needs) within the same span.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <memory>

namespace orv::bench {

namespace {

QString goodsSql(qint64 rows) {
    return QStringLiteral("SELECT * FROM GTD_TOV ROWS %1").arg(rows);
}

double fetchIntoNothing(orv::fb::Attachment& db, const QString& sql, qint64& rows) {
    QElapsedTimer t;
    t.start();
    orv::fb::Transaction tx = db.begin(orv::fb::TransactionOptions::readOnlyCommitted());
    {
        orv::fb::Statement st = db.prepare(tx, sql);
        rows = st.fetchCount(tx);
    }
    tx.commit();
    return double(t.nsecsElapsed()) / 1e6;
}

// The query opened into a grid as the main window has it, and its first screen painted; the
// objects are taken down after the measured span. With `toLast` the grid then goes to the last
// row. Returns the rows the screen shows; `fetched` is set to the rows the query fetched.
int openGrid(orv::fb::Attachment& db, const QString& sql, bool toLast, Timing& timing, qint64& fetched) {
    std::unique_ptr<orv::data::Query> goods;
    std::unique_ptr<orv::data::TableModel> model;
    std::unique_ptr<QTableView> view;
    int shown = 0;
    timing = timed([&] {
        goods = std::make_unique<orv::data::Query>(&db, sql);
        goods->setKeyFields(QStringLiteral("ID_GTD;ID_TOV"));
        model = std::make_unique<orv::data::TableModel>(goods.get());
        view = std::make_unique<QTableView>();
        view->resize(1280, 800);
        // As the main window's grids: no row numbers, rows of the font's height.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->verticalHeader()->setVisible(false);
        model->attachView(view.get());
        goods->open();
        view->show();
        const QPixmap screen = view->viewport()->grab();
        (void)screen;
        shown = view->rowAt(view->viewport()->height() - 1) + 1;
        QApplication::processEvents();
        if (toLast) {
            goods->last();
            QApplication::processEvents();
            if (goods->recNo() + 1 != goods->fetchedRecordCount())
                throw std::runtime_error("the grid did not reach its last row");
        }
    });
    fetched = goods->fetchedRecordCount();
    view.reset();
    model.reset();
    goods.reset();
    return shown;
}

// Each side runs three times, in turn; the best time of each is compared (the machine is
// shared, so single runs wander). The peak is the largest of the program's runs.
void goodsGrid(const Context& ctx, bool toLast) {
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(ctx.database);
    const qint64 total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GTD_TOV")).toInt64();
    // The table's pages read once, so that neither side pays for the disk.
    qint64 warm = 0;
    fetchIntoNothing(db, goodsSql(total), warm);
    for (int rep = 0; rep < ctx.repeat; ++rep) {
        for (qint64 size : {total / 4, total}) {
            const QString sql = goodsSql(size);
            // The first screen fetches a first part of the rows: the baseline fetches those rows
            // and no more, learnt from a grid opened once untimed.
            QString bareSql = sql;
            if (!toLast) {
                Timing untimed;
                qint64 firstPart = 0;
                openGrid(db, sql, false, untimed, firstPart);
                bareSql = goodsSql(firstPart);
            }
            qint64 fetched = 0;
            double baseline = -1;
            Timing best;
            double peak = 0;
            // The two sides take turns at going first.
            for (int run = 0; run < 3; ++run) {
                auto bare = [&] {
                    const double b = fetchIntoNothing(db, bareSql, fetched);
                    baseline = baseline < 0 ? b : std::min(baseline, b);
                };
                if (run % 2 == 0) bare();
                Timing t;
                qint64 gridRows = 0;
                if (openGrid(db, sql, toLast, t, gridRows) <= 0)
                    throw std::runtime_error("the grid showed no rows");
                best.ms = run == 0 ? t.ms : std::min(best.ms, t.ms);
                peak = std::max(peak, t.peakMib);
                if (run % 2 == 1) bare();
            }
            printBenchLine(toLast ? QStringLiteral("grid_goods_1m_last") : QStringLiteral("grid_goods_1m"),
                           fetched, best.ms, baseline, peak);
        }
    }
}

} // namespace

void addGridBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("grid_goods_1m"), QStringLiteral("db"),
                   [](const Context& c) { goodsGrid(c, false); }});
    out.push_back({QStringLiteral("grid_goods_1m_last"), QStringLiteral("db"),
                   [](const Context& c) { goodsGrid(c, true); }});
}

} // namespace orv::bench
