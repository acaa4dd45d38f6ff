// The width a grid's rows need, measured from the cells' texts, against Qt's own measure of every
// cell through its delegate: the program's table model over a query of an embedded database,
// with texts, numbers, dates, logical values, empty and null cells, bold rows, long texts, texts
// of several lines and texts ending in spaces, in grids with and without their lines, with a
// row hidden and with a column drawn by a delegate of its own.
#include "platform/data/GridColumns.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/ScriptRunner.h"
#include "support/db/TestDatabase.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

using namespace orv::data;
using orv::test::TestDatabase;

namespace {

const char* const kSchema = R"sql(
CREATE TABLE FIT_CELLS (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(400),
  QTY INTEGER,
  AMOUNT NUMERIC(15, 2),
  DAY_ DATE,
  STAMP TIMESTAMP,
  FLAG BOOLEAN,
  NOTE VARCHAR(60)
);
COMMIT;
)sql";

// One row each; the rows after them repeat short values, so that the widest of a column lies
// below what the grid shows.
struct Row {
    const char* name;
    orv::fb::Value qty;
    const char* amount;
    const char* day;
    const char* stamp;
    orv::fb::Value flag;
    const char* note;
};

const Row kRows[] = {
    {"ООО «Ромашка»", 1, "0.00", "2026-01-01", "2026-01-01 00:00:00", true, ""},
    {"", 0, "-1234567.89", "2026-12-28", "2026-12-28 23:59:59", false, "ИНН 770123456789"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Закрытое акционерное общество «Межрегиональная транспортно-экспедиционная компания "
     "Северо-Запад», филиал в Санкт-Петербурге, склад временного хранения № 2",
     2147483647, "9999999999999.99", "1999-02-03", "1999-02-03 04:05:06", true, "Wide WWW"},
    {"Две строки\nвторая длиннее первой строки", -42, "12.5", "2000-01-01", nullptr, false,
     "пробелы                              "},
    {"Табуляция\tвнутри", 7, "1000000", "2026-06-15", "2026-06-15 12:00:00", true, "iiiiiiii"},
};

constexpr int kFiller = 60;

// A delegate that shows more than the model's text.
class QuotedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return QStringLiteral("«%1»").arg(QStyledItemDelegate::displayText(value, locale));
    }
};

struct Grid {
    const char* what;
    bool lines;
    bool wrap;
    int hiddenRow;   // -1: none
    int ownDelegate; // the column with a delegate of its own, -1: none
};

void PrintTo(const Grid& g, std::ostream* os) {
    *os << g.what;
}

class RowsWidth : public ::testing::TestWithParam<Grid> {
protected:
    static void SetUpTestSuite() {
        db = new TestDatabase;
        orv::fb::Attachment& att = db->attachment();
        orv::fb::runScript(att, QString::fromUtf8(kSchema), QStringLiteral("schema"));
        orv::fb::TransactionGuard tx(att);
        orv::fb::Statement ins = att.prepare(
            tx, QStringLiteral("INSERT INTO FIT_CELLS (ID, NAME, QTY, AMOUNT, DAY_, STAMP, FLAG, NOTE) "
                               "VALUES (:ID, :NAME, :QTY, :AMOUNT, :DAY_, :STAMP, :FLAG, :NOTE)"));
        const auto text = [](const char* s) { return orv::fb::Value(s); };
        const auto amount = [](const char* s) {
            return s ? orv::fb::Value(orv::Decimal::parse(QString::fromLatin1(s))) : orv::fb::Value();
        };
        const auto day = [](const char* s) {
            return s ? orv::fb::Value(QDate::fromString(QString::fromLatin1(s), Qt::ISODate))
                     : orv::fb::Value();
        };
        const auto stamp = [](const char* s) {
            return s ? orv::fb::Value(QDateTime::fromString(
                           QString::fromLatin1(s).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate))
                     : orv::fb::Value();
        };
        int id = 0;
        for (int i = 0; i < kFiller; ++i) {
            const Row& r = kRows[i % 3 == 2 ? 0 : 1];
            ins.execute(tx, {{QStringLiteral("ID"), ++id},
                             {QStringLiteral("NAME"), QStringLiteral("Строка %1").arg(i)},
                             {QStringLiteral("QTY"), i},
                             {QStringLiteral("AMOUNT"), amount(r.amount)},
                             {QStringLiteral("DAY_"), day(r.day)},
                             {QStringLiteral("STAMP"), stamp(r.stamp)},
                             {QStringLiteral("FLAG"), r.flag},
                             {QStringLiteral("NOTE"), text(r.note)}});
        }
        for (const Row& r : kRows)
            ins.execute(tx, {{QStringLiteral("ID"), ++id},
                             {QStringLiteral("NAME"), text(r.name)},
                             {QStringLiteral("QTY"), r.qty},
                             {QStringLiteral("AMOUNT"), amount(r.amount)},
                             {QStringLiteral("DAY_"), day(r.day)},
                             {QStringLiteral("STAMP"), stamp(r.stamp)},
                             {QStringLiteral("FLAG"), r.flag},
                             {QStringLiteral("NOTE"), text(r.note)}});
        tx.commit();
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }

    void SetUp() override {
        query =
            std::make_unique<Query>(&db->attachment(), QStringLiteral("SELECT * FROM FIT_CELLS ORDER BY ID"));
        query->open();
        model = new TableModel(query.get(), &grid);
        // Logical true rows bold, as the grids' colour rules make some rows.
        model->setStyleRule([](const Record& row, const Field&, CellStyle& st) {
            st.bold = row.value(QStringLiteral("FLAG")).toBool();
        });
        grid.setModel(model);
        grid.resize(900, 300);
    }

    static TestDatabase* db;
    std::unique_ptr<Query> query;
    QTableView grid;
    TableModel* model = nullptr;
};

TestDatabase* RowsWidth::db = nullptr;

TEST_P(RowsWidth, EqualsTheDelegatesMeasureOfEveryCell) {
    const Grid& g = GetParam();
    grid.setShowGrid(g.lines);
    grid.setWordWrap(g.wrap);
    if (g.ownDelegate >= 0) grid.setItemDelegateForColumn(g.ownDelegate, new QuotedDelegate(&grid));
    if (g.hiddenRow >= 0) grid.setRowHidden(g.hiddenRow, true);
    for (bool shown : {false, true}) {
        if (shown) grid.show();
        ASSERT_EQ(model->rowCount(), kFiller + int(std::size(kRows)));
        for (int c = 0; c < model->columnCount(); ++c) {
            SCOPED_TRACE(testing::Message() << model->fieldAt(c)->name().toStdString() << " shown " << shown);
            EXPECT_EQ(rowsWidth(&grid, c), static_cast<const QAbstractItemView&>(grid).sizeHintForColumn(c));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, RowsWidth,
                         ::testing::Values(Grid{"plain", true, true, -1, -1},
                                           Grid{"without lines", false, false, -1, -1},
                                           Grid{"longest row hidden", true, true, kFiller + 3, -1},
                                           Grid{"note by its own delegate", true, true, -1, 7}),
                         [](const testing::TestParamInfo<Grid>& info) {
                             QString name = QString::fromLatin1(info.param.what);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

// A long text's column stops at its widest; the grid's last column fills the rest.
TEST_F(RowsWidth, LongTextsAreClampedToTheWidestColumn) {
    grid.show();
    fitColumns(&grid);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(model->columnOf(QStringLiteral("NAME"))), 320);
}

} // namespace
