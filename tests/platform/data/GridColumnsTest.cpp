// Column widths of a grid on Qt's offscreen platform: a grid that opens empty or with short
// values still shows a whole date, declaration number, ИНН and amount, its titles whole in bold,
// and no empty band beside its last column.
#include "platform/data/GridColumns.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/TableModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orv::data;

namespace {

struct Column {
    const char* name;
    FieldType type;
    int size;
    const char* title;
    const char* widest; // the longest value a clerk sees in it
};

const Column kColumns[] = {
    {"GTD_DATE", FieldType::Date, 0, "Дата", "28.12.2026"},
    {"ID_GTD", FieldType::Text, 23, "№ ГТД", "10130010/121226/0012345"},
    {"INN", FieldType::Text, 12, "ИНН", "770123456789"},
    {"POST", FieldType::Text, 8, "Номер поста", "10130010"},
    {"SUMMA", FieldType::Decimal, 0, "Сумма", "1 234 567,89"},
    {"TS_COUNT", FieldType::Integer, 0, "Кол-во ТС", "12345"},
    {"NOTE", FieldType::Text, 80, "Примечание", ""},
};

class FittedGrid : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (const Column& c : kColumns)
            ds.addField(QString::fromLatin1(c.name), c.type, c.size)
                .setDisplayLabel(QString::fromUtf8(c.title));
        ds.open();
        if (GetParam()) {
            // One short row: the columns still fit their widest form, not only what is shown.
            ds.append();
            ds.fieldByName(QStringLiteral("ID_GTD")).setValue(QStringLiteral("1"));
            ds.fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("77"));
            ds.post();
        }
        model = new TableModel(&ds, &grid);
        grid.setModel(model);
        grid.resize(1400, 300);
        grid.show();
        fitColumns(&grid);
    }

    MemoryDataset ds;
    QTableView grid;
    TableModel* model = nullptr;
};

TEST_P(FittedGrid, ColumnsShowTheirWidestValueAndWholeBoldTitle) {
    const QHeaderView* h = grid.horizontalHeader();
    QFont bold = h->font();
    bold.setBold(true);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        const Column& col = kColumns[c];
        SCOPED_TRACE(col.name);
        EXPECT_GT(h->sectionSize(c), grid.fontMetrics().horizontalAdvance(QString::fromUtf8(col.widest)));
        EXPECT_GT(h->sectionSize(c), QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(col.title)));
        if (c + 1 < int(std::size(kColumns))) {
            EXPECT_LE(h->sectionSize(c), 320); // the last one fills the grid
        }
    }
}

TEST_P(FittedGrid, TheLastColumnFillsTheGridAndFollowsItsWidth) {
    const QHeaderView* h = grid.horizontalHeader();
    EXPECT_EQ(h->length(), grid.viewport()->width());
    grid.resize(1800, 300);
    EXPECT_EQ(h->length(), grid.viewport()->width());
}

INSTANTIATE_TEST_SUITE_P(EmptyAndWithARow, FittedGrid, ::testing::Bool());

// A chooser that opens narrower than its columns widens so that they all show whole, as far as
// the screen allows, and stays on the screen.
TEST(WidenedWindow, ShowsEveryColumnWithinTheScreen) {
    const struct {
        int columns; // the first of kColumns
        bool fits;   // within the screen
    } cases[] = {{3, true}, {int(std::size(kColumns)), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        MemoryDataset ds;
        for (int i = 0; i < c.columns; ++i)
            ds.addField(QString::fromLatin1(kColumns[i].name), kColumns[i].type, kColumns[i].size)
                .setDisplayLabel(QString::fromUtf8(kColumns[i].title));
        ds.open();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new QTableView(&window);
        layout->addWidget(grid);
        grid->setModel(new TableModel(&ds, grid));
        window.resize(200, 300);
        window.move(window.screen()->availableGeometry().right() - 250, 0);
        window.show();
        fitColumns(grid);
        const int needed = grid->horizontalHeader()->length();
        widenToColumns(grid);
        QApplication::processEvents();
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window.frameGeometry())) << "the window left the screen";
        if (c.fits) {
            EXPECT_GE(grid->viewport()->width(), needed);
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << "a column is cut";
        } else {
            EXPECT_EQ(window.frameGeometry().width(), screen.width());
        }
    }
}

} // namespace
