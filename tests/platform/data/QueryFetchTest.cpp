// A query whose rows come in steps: opened with the first rows fetched and the cursor left open,
// further rows fetched as navigation, Locate, filters, lookups, counts, edits and a grid need them;
// the cursor closes when the last row has come, when the query closes and when a later fetch
// fails, while the connection's reading transaction stays.
#include "platform/data/DatasetRoutines.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"
#include "support/db/TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace orv::data;
using orv::test::TestDatabase;

#define EXPECT_CURSORS(n)                                                                                    \
    do {                                                                                                     \
        if (cursorsShow()) {                                                                                 \
            EXPECT_EQ(openCursors(), n);                                                                     \
        }                                                                                                    \
    } while (0)

namespace {

constexpr int kRows = 300;
constexpr int kStep = 10;

const char* const kSchema = R"sql(
CREATE TABLE STEP_ROWS (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(40),
  GRP INTEGER
);

CREATE EXCEPTION E_ROW_BROKEN 'Строка повреждена';

SET TERM ^ ;

CREATE PROCEDURE ROWS_UNTIL_BROKEN (BROKEN_AT INTEGER)
RETURNS (ID INTEGER, NAME VARCHAR(40))
AS
BEGIN
  FOR SELECT ID, NAME FROM STEP_ROWS ORDER BY ID INTO :ID, :NAME DO
  BEGIN
    IF (ID = BROKEN_AT) THEN EXCEPTION E_ROW_BROKEN;
    SUSPEND;
  END
END^

SET TERM ; ^

COMMIT;
)sql";

QString nameOf(int id) {
    return QStringLiteral("Строка %1").arg(id, 3, 10, QLatin1Char('0'));
}

class QueryFetch : public ::testing::Test {
protected:
    void SetUp() override {
        orv::fb::runScript(att(), QString::fromUtf8(kSchema), QStringLiteral("schema"));
        orv::fb::TransactionGuard tx(att());
        orv::fb::Statement ins = att().prepare(
            tx, QStringLiteral("INSERT INTO STEP_ROWS (ID, NAME, GRP) VALUES (:ID, :NAME, :GRP)"));
        for (int id = 1; id <= kRows; ++id)
            ins.execute(tx, {{QStringLiteral("ID"), id},
                             {QStringLiteral("NAME"), nameOf(id)},
                             {QStringLiteral("GRP"), id % 7}});
        tx.commit();
    }

    orv::fb::Attachment& att() { return db.attachment(); }

    // What the engine holds for this connection, seen from a transaction of its own (the
    // monitoring tables keep one picture per transaction): cursors left open between fetches,
    // and transactions other than the one that asks.
    int monitor(const QString& sql) {
        orv::fb::Transaction look(att(), orv::fb::TransactionOptions::readOnlyCommitted());
        return int(att().scalar(look, sql).toInt64());
    }
    // A cursor left open between fetches shows as a stalled statement when the engine runs in
    // this process; through a server the client reads ahead, and the server's cursor may have
    // reached its end long before the dataset asks (checked here only without a server).
    static bool cursorsShow() { return TestDatabase::server().isEmpty(); }
    int openCursors() {
        return monitor(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS "
                                      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$STATE = 2"));
    }
    int openTransactions() {
        return monitor(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = "
                                      "CURRENT_CONNECTION AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION"));
    }

    std::unique_ptr<Query> rows(const QString& where = {}) {
        auto q = std::make_unique<Query>(
            &att(), QStringLiteral("SELECT ID, NAME, GRP FROM STEP_ROWS %1 ORDER BY %ORDERFIELD").arg(where));
        q->registerMacro(QStringLiteral("ORDERFIELD"), {}, QStringLiteral("ID"));
        q->allowSortFields(QStringLiteral("ORDERFIELD"), {QStringLiteral("ID"), QStringLiteral("NAME")});
        q->setKeyFields(QStringLiteral("ID"));
        q->setUpdateTable(QStringLiteral("STEP_ROWS"));
        q->setFetchStep(kStep);
        return q;
    }

    static QList<int> ids(Dataset& q) {
        QList<int> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.record(r).value(QStringLiteral("ID")).toInt();
        return out;
    }

    static QList<int> range(int from, int to, int by = 1) {
        QList<int> out;
        for (int i = from; by > 0 ? i <= to : i >= to; i += by)
            out << i;
        return out;
    }

    TestDatabase db{TestDatabase::Kind::Empty};
};

TEST_F(QueryFetch, OpensWithTheFirstStepAndFetchesAsNavigationNeeds) {
    auto q = rows();
    q->open();
    EXPECT_EQ(q->fetchedRecordCount(), kStep);
    EXPECT_TRUE(q->canFetchMore());
    EXPECT_CURSORS(1); // left open for the rest
    EXPECT_FALSE(q->isEmpty());
    EXPECT_EQ(q->recNo(), 0);

    // next() past the last fetched row fetches the following ones.
    for (int i = 1; i < kStep + 3; ++i)
        q->next();
    EXPECT_EQ(q->recNo(), kStep + 2);
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("ID")).toInt(), kStep + 3);
    EXPECT_LT(q->fetchedRecordCount(), kRows);

    // Rows by position fetch as far as the position.
    EXPECT_TRUE(q->moveTo(150));
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("NAME")).toString(), nameOf(151));
    EXPECT_EQ(q->record(200).value(QStringLiteral("ID")).toInt(), 201);
    EXPECT_FALSE(q->moveTo(kRows));
    EXPECT_EQ(q->recNo(), 150);

    // The count takes every row, each once, and the cursor closes with the last one.
    EXPECT_EQ(ids(*q), range(1, kRows));
    EXPECT_FALSE(q->canFetchMore());
    EXPECT_CURSORS(0);
    q->last();
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("ID")).toInt(), kRows);

    // A result no larger than the step closes its cursor at open; 0 fetches everything at open.
    auto small = rows(QStringLiteral("WHERE ID < 10"));
    small->open();
    EXPECT_EQ(small->fetchedRecordCount(), 9);
    EXPECT_FALSE(small->canFetchMore());
    auto whole = rows();
    whole->setFetchStep(0);
    whole->open();
    EXPECT_EQ(whole->fetchedRecordCount(), kRows);
    EXPECT_FALSE(whole->canFetchMore());
    EXPECT_CURSORS(0);

    // A loop to eof() reads every row.
    auto loop = rows();
    loop->open();
    int seen = 0;
    for (loop->first(); !loop->eof(); loop->next())
        ++seen;
    EXPECT_EQ(seen, kRows);
}

TEST_F(QueryFetch, LocateBookmarksSortAndLookupReachRowsNotFetchedYet) {
    auto q = rows();
    q->open();
    ASSERT_TRUE(q->canFetchMore());
    EXPECT_TRUE(q->locate(QStringLiteral("NAME"), nameOf(187)));
    EXPECT_EQ(q->recNo(), 186);
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("ID")).toInt(), 187);
    EXPECT_TRUE(q->canFetchMore()); // it stopped at the row found
    const Bookmark bm = q->bookmark();
    EXPECT_FALSE(q->locate(QStringLiteral("ID"), 100000));
    EXPECT_FALSE(q->canFetchMore()); // an unknown key read everything
    EXPECT_EQ(q->recNo(), 186);

    // The lookup of another dataset, a reopen in another order and a bookmark found again.
    auto other = rows();
    other->open();
    EXPECT_EQ(other->lookup(QStringLiteral("ID"), 250, QStringLiteral("NAME")).toString(), nameOf(250));
    EXPECT_TRUE(other->lookup(QStringLiteral("ID"), 0, QStringLiteral("NAME")).isNull());

    SetMacroValue(*q, QStringLiteral("ORDERFIELD"), QStringLiteral("ID DESC"));
    EXPECT_EQ(q->fetchedRecordCount(), kStep);
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("ID")).toInt(), kRows);
    ASSERT_TRUE(q->gotoBookmark(bm));
    EXPECT_EQ(q->recNo(), kRows - 187);
    EXPECT_TRUE(q->reopenAndLocate(QStringLiteral("ID"), 12));
    EXPECT_EQ(q->recNo(), kRows - 12);
    q->reopenKeepBookmark();
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("ID")).toInt(), 12);
}

TEST_F(QueryFetch, FilterAppliesToRowsFetchedLater) {
    auto q = rows();
    // The rows of group 3 past 100: none in the first steps.
    q->setFilter([](const Record& r) {
        return r.value(QStringLiteral("GRP")).toInt() == 3 && r.value(QStringLiteral("ID")).toInt() > 100;
    });
    q->setFiltered(true);
    q->open();
    EXPECT_EQ(q->recNo(), 0);
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("ID")).toInt(), 101);
    EXPECT_EQ(ids(*q), range(101, kRows, 7));

    // Set on a partly fetched dataset: the first step has no row of a group past it.
    auto late = rows(QStringLiteral("WHERE ID > 0"));
    late->open();
    late->setFilter([](const Record& r) { return r.value(QStringLiteral("ID")).toInt() > 290; });
    late->setFiltered(true);
    EXPECT_EQ(late->recNo(), 0);
    EXPECT_EQ(late->currentRecord().value(QStringLiteral("ID")).toInt(), 291);
    EXPECT_EQ(ids(*late), range(291, kRows));
    late->setFiltered(false);
    EXPECT_EQ(late->recordCount(), kRows);
}

// Calculated fields do not make the query read its rows to the end: each row gets its values
// (the calculation once) as it comes, and a filter on a calculated field reaches later rows.
TEST_F(QueryFetch, CalculatedFieldsAreComputedAsRowsCome) {
    auto q = rows();
    QList<int> computed;
    q->addCalculatedField(QStringLiteral("TWICE"), FieldType::Integer,
                          [&computed](const Record& r) -> QVariant {
                              const int id = r.value(QStringLiteral("ID")).toInt();
                              computed << id;
                              return id * 2;
                          });
    q->open();
    EXPECT_EQ(q->fetchedRecordCount(), kStep);
    EXPECT_TRUE(q->canFetchMore());
    EXPECT_CURSORS(1);
    EXPECT_EQ(computed, range(1, kStep));
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("TWICE")).toInt(), 2);

    EXPECT_EQ(q->record(150).value(QStringLiteral("TWICE")).toInt(), 302);
    EXPECT_TRUE(q->canFetchMore());
    EXPECT_EQ(q->record(kRows - 1).value(QStringLiteral("TWICE")).toInt(), 2 * kRows);
    EXPECT_EQ(q->recordCount(), kRows);
    EXPECT_FALSE(q->canFetchMore());
    EXPECT_CURSORS(0);
    EXPECT_EQ(computed, range(1, kRows)); // once a row, in order

    // A calculated field added to the open, partly fetched query: the rows there and those to come.
    auto late = rows();
    late->setFilter([](const Record& r) { return r.value(QStringLiteral("HALF")).toInt() > 140; });
    late->open();
    late->addCalculatedField(QStringLiteral("HALF"), FieldType::Integer, [](const Record& r) -> QVariant {
        return r.value(QStringLiteral("ID")).toInt() / 2;
    });
    EXPECT_TRUE(late->canFetchMore());
    late->setFiltered(true);
    EXPECT_EQ(late->currentRecord().value(QStringLiteral("ID")).toInt(), 282);
    EXPECT_EQ(ids(*late), range(282, kRows));
    late->setFiltered(false);
    EXPECT_EQ(late->record(5).value(QStringLiteral("HALF")).toInt(), 3);
    EXPECT_EQ(late->record(kRows - 1).value(QStringLiteral("HALF")).toInt(), kRows / 2);
}

TEST_F(QueryFetch, DetailsFollowAPartlyFetchedMaster) {
    auto master = rows();
    auto detail = std::make_unique<Query>(
        &att(), QStringLiteral("SELECT ID, NAME FROM STEP_ROWS WHERE GRP = :GRP ORDER BY ID"));
    detail->setFetchStep(3);
    detail->setMaster(master.get());
    master->open();
    detail->open();
    EXPECT_EQ(detail->currentRecord().value(QStringLiteral("ID")).toInt(), 1); // group 1
    EXPECT_EQ(detail->fetchedRecordCount(), 3);
    EXPECT_CURSORS(2);

    // The master moves beyond its first step: the detail reopens on the new group, each reopen
    // closing the cursor of the one before.
    for (int row : {25, 120, 40}) {
        ASSERT_TRUE(master->moveTo(row));
        const int grp = (row + 1) % 7;
        EXPECT_EQ(detail->currentRecord().value(QStringLiteral("ID")).toInt(), grp == 0 ? 7 : grp);
        EXPECT_CURSORS(2);
    }
    EXPECT_EQ(detail->recordCount(), 43); // IDs 6, 13, ... 300 of group 6
    EXPECT_CURSORS(1);
    master.reset();
    EXPECT_CURSORS(0);
}

TEST_F(QueryFetch, EditsOfAPartlyFetchedQueryKeepEveryRowOnce) {
    auto q = rows();
    q->setKeyFields(QStringLiteral("ID"));
    q->open();
    ASSERT_TRUE(q->moveTo(4));
    q->edit();
    q->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Изменена"));
    q->post();
    // Posting read the rest first: the row changed while the cursor was open comes once.
    EXPECT_FALSE(q->canFetchMore());
    EXPECT_CURSORS(0);
    EXPECT_EQ(ids(*q), range(1, kRows));
    EXPECT_EQ(q->recNo(), 4);
    EXPECT_EQ(att().scalar(QStringLiteral("SELECT NAME FROM STEP_ROWS WHERE ID = 5")).toString(),
              QStringLiteral("Изменена"));

    // Ordered by name, a new row placed before the others and a deleted row.
    SetMacroValue(*q, QStringLiteral("ORDERFIELD"), QStringLiteral("NAME"));
    ASSERT_TRUE(q->canFetchMore());
    q->append();
    EXPECT_FALSE(q->canFetchMore());
    EXPECT_EQ(q->recNo(), kRows); // after every row of the source
    q->fieldByName(QStringLiteral("ID")).setValue(kRows + 1);
    q->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("А первая"));
    q->post();
    EXPECT_EQ(q->recordCount(), kRows + 1);

    q->reopen();
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("NAME")).toString(), QStringLiteral("А первая"));
    ASSERT_TRUE(q->canFetchMore());
    q->deleteRecord();
    EXPECT_EQ(q->currentRecord().value(QStringLiteral("NAME")).toString(), QStringLiteral("Изменена"));
    EXPECT_TRUE(q->canFetchMore()); // a delete needs no more rows
    EXPECT_EQ(q->recordCount(), kRows);
    EXPECT_EQ(att().scalar(QStringLiteral("SELECT COUNT(*) FROM STEP_ROWS")).toInt64(), kRows);
}

TEST_F(QueryFetch, ClosingWithRowsPendingClosesTheCursorAndKeepsTheReadingTransaction) {
    {
        auto q = rows();
        q->open();
        EXPECT_CURSORS(1);
        EXPECT_EQ(openTransactions(), 1); // the connection's reading transaction
        q->close();
        EXPECT_CURSORS(0);
        EXPECT_EQ(openTransactions(), 1); // kept for the next read
        EXPECT_FALSE(q->canFetchMore());
        EXPECT_EQ(q->fetchedRecordCount(), 0);
        q->open();
        q->reopen();
        EXPECT_CURSORS(1);
        EXPECT_EQ(q->fetchedRecordCount(), kStep);
        q->last(); // the last row came
        EXPECT_CURSORS(0);
        q->reopen();
        EXPECT_CURSORS(1);
        q->setSql(QStringLiteral("SELECT ID FROM STEP_ROWS"));
        EXPECT_CURSORS(0);
        q->open();
        EXPECT_CURSORS(1);
    }
    EXPECT_CURSORS(0); // the query went with its cursor
    EXPECT_EQ(openTransactions(), 1);

    // The attachment goes while rows are pending: what came stays, more is an error.
    orv::fb::Attachment second = db.attach();
    Query q(&second, QStringLiteral("SELECT ID FROM STEP_ROWS ORDER BY ID"));
    q.setFetchStep(kStep);
    q.open();
    second.detach();
    EXPECT_EQ(q.record(kStep - 1).value(QStringLiteral("ID")).toInt(), kStep);
    EXPECT_THROW(q.moveTo(kStep + 5), orv::fb::Error);
    EXPECT_FALSE(q.canFetchMore());
    q.close();
    EXPECT_FALSE(q.isActive());
}

TEST_F(QueryFetch, AFailedLaterFetchIsReportedEachTimeMoreRowsAreNeeded) {
    Query q(&att(), QStringLiteral("SELECT ID, NAME FROM ROWS_UNTIL_BROKEN(:BROKEN_AT)"));
    q.setFetchStep(kStep);
    q.setParam(QStringLiteral("BROKEN_AT"), 120);
    q.open();
    EXPECT_EQ(q.fetchedRecordCount(), kStep);
    try {
        q.moveTo(200);
        FAIL() << "the fetch past the broken row succeeded";
    } catch (const orv::fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Строка повреждена")) ||
                    QString::fromUtf8(e.what()).contains(QStringLiteral("Строка повреждена")))
            << e.what();
    }
    // The rows before the failure stay; the cursor is gone; every need for more rows fails.
    EXPECT_EQ(q.fetchedRecordCount(), 119);
    EXPECT_EQ(q.record(118).value(QStringLiteral("ID")).toInt(), 119);
    EXPECT_FALSE(q.canFetchMore());
    EXPECT_CURSORS(0);
    EXPECT_THROW(q.recordCount(), orv::fb::Error);
    EXPECT_THROW(q.last(), orv::fb::Error);
    EXPECT_THROW(q.locate(QStringLiteral("ID"), 250), orv::fb::Error);
    EXPECT_TRUE(q.moveTo(50)); // rows already fetched are still there

    // A grid over it reports the failure once through its handler and stops asking.
    q.setParam(QStringLiteral("BROKEN_AT"), 30);
    q.reopen();
    TableModel model(&q);
    QStringList errors;
    model.setErrorHandler([&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(model.rowCount(), 29);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));

    // Reopened on a good range: rows again.
    q.setParam(QStringLiteral("BROKEN_AT"), kRows + 1);
    q.reopen();
    EXPECT_EQ(q.recordCount(), kRows);
}

TEST_F(QueryFetch, GridShowsFetchedRowsAndAsksForMoreAsItScrolls) {
    auto q = rows();
    q->setFetchStep(50);
    TableModel model(q.get());
    QTableView view;
    view.resize(400, 300);
    view.verticalHeader()->setDefaultSectionSize(20);
    model.attachView(&view);
    q->open();
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.data(model.index(49, 0)).toString(), QStringLiteral("50"));
    EXPECT_FALSE(model.data(model.index(50, 0)).isValid());

    // A move of the dataset past the rows shown brings the grid along.
    ASSERT_TRUE(q->locate(QStringLiteral("ID"), 280));
    EXPECT_GE(model.rowCount(), 280);
    EXPECT_EQ(view.currentIndex().row(), 279);
    EXPECT_EQ(model.data(model.index(279, 1)).toString(), nameOf(280));

    // Sorting by a title reopens with the first step only.
    model.setSortMacro();
    model.toggleSort(1);
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), nameOf(1));

    // Scrolled to the end, the view asks for more rows.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(model.rowCount(), 50);
    EXPECT_EQ(model.data(model.index(50, 1)).toString(), nameOf(51));
    q->last();
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
}

} // namespace
