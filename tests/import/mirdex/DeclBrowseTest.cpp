// The declaration browser on DECL.DB written by the test, on Qt's offscreen platform.

#include "MirdexFixture.h"

#include "app/KeyboardHabits.h"
#include "import/mirdex/DeclBrowseList.h"
#include "import/mirdex/TfDeclBrowse.h"
#include "support/KeyboardWalk.h"
#include "support/widgets/CutCells.h"
#include "ui_TfDeclBrowse.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mirdextest;
using orv::mirdex::AddSqlCondition;
using orv::mirdex::RewriteNsiPath;
using orv::mirdex::TfDeclBrowse;

namespace {

// Turns a UTF-8 literal into a QString, since most expected texts below are Cyrillic.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// The four statements pin the exact splice: the condition joins with " AND " when a WHERE exists
// and with " WHERE " when not. It goes just before ORDER BY, or at the end when there is none, so
// the space already before ORDER ends up ahead of the inserted text (hence the double space) and
// none follows "(C)". The lower-case case shows that "where" is found regardless of case.
TEST(DeclBrowseSql, ConditionGoesBeforeOrderOrAtTheEnd) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT * FROM DECL WHERE (A = 1) ORDER BY G07",
         "SELECT * FROM DECL WHERE (A = 1)  AND (C)ORDER BY G07"},
        {"SELECT * FROM DECL ORDER BY G07", "SELECT * FROM DECL  WHERE (C)ORDER BY G07"},
        {"select * from decl where a = 1", "select * from decl where a = 1 AND (C)"},
        {"SELECT * FROM DECL", "SELECT * FROM DECL WHERE (C)"},
    };
    // Streaming c.sql names the failing statement in the report.
    for (const auto& c : cases)
        EXPECT_EQ(AddSqlCondition(S(c.sql), S("(C)")), S(c.expected)) << c.sql;
}

// The relative "..\NSI\PTYPES.DB" reference becomes the given folder joined to PTYPES.DB with
// forward slashes; a statement without that reference comes back unchanged.
TEST(DeclBrowseSql, TheReferenceTableGetsItsAbsoluteName) {
    const QString sql = S("SELECT * FROM DECL D, \"..\\NSI\\PTYPES.DB\" P WHERE 1 = 1");
    EXPECT_EQ(RewriteNsiPath(sql, S("/opt/orv/NSI")),
              S("SELECT * FROM DECL D, \"/opt/orv/NSI/PTYPES.DB\" P WHERE 1 = 1"));
    EXPECT_EQ(RewriteNsiPath(S("SELECT 1"), S("/x")), S("SELECT 1"));
}

// Each test gets a fresh temporary directory holding an NSI folder with PTypes.db and a decl
// folder with DECL.DB, and the six declaration rows are picked so that each one is kept or dropped
// by a different rule.
class DeclBrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        // PTypes.db maps ИМ40 to IDCOND 0 and ДК to 7; the ДКД statement reaches it through its
        // PTYPES.DB reference.
        orv::ParadoxTable::write(
            QDir(nsi).filePath(QStringLiteral("PTypes.db")),
            {{S("TYPE"), orv::ParadoxFieldType::Alpha, 4}, {S("IDCOND"), orv::ParadoxFieldType::Short, 0}},
            {{S("ИМ40"), qint64(0)}, {S("ДК"), qint64(7)}});
        folder = dir.filePath(QStringLiteral("decl"));
        // Measured from the fixed date 2004-06-15: 0000009 (February) lies before the default
        // window, 0000004 is marked deleted, the row with a blank number is never listed, and
        // 0000002 is the only ДК row, with its declarant written in lower case for the
        // upper-casing filter.
        writeBrowseDecl(
            folder,
            {
                {S("10130010/010604/0000003"), S("ИМ"), QDate(2004, 6, 1), S("Петров")},
                {S("10130010/010404/0000001"), S("ЭК"), QDate(2004, 4, 1), S("Сидоров")},
                {S("10130010/010204/0000009"), S("ИМ"), QDate(2004, 2, 1), S("Петров")},
                {S("10130010/020604/0000004"), S("ИМ"), QDate(2004, 6, 2), S("Петров"), S("ИМ40"), true},
                {S("  "), S("ИМ"), QDate(2004, 6, 3), S("Петров")},
                {S("10130010/050504/0000002"), S("ИМ"), QDate(2004, 5, 5), S("сидоров"), S("ДК")},
            });
    }

    // DKDMode is set before FormShow because FormShow picks the data source and opens the list;
    // the fixed today makes the default dates predictable, and logProtocol collects each protocol
    // line into logged.
    std::unique_ptr<TfDeclBrowse> browser(bool dkd) {
        auto b = std::make_unique<TfDeclBrowse>(folder, nsi, nullptr, QDate(2004, 6, 15));
        b->DKDMode = dkd;
        b->logProtocol = [this](const QString& line) { logged << line; };
        b->FormShow();
        return b;
    }
    // Lists G07 in the browser's current row order, so expectations check both content and sort.
    static QStringList numbers(const TfDeclBrowse& b) {
        QStringList out;
        for (const auto& r : b.rows())
            out << r.g07;
        return out;
    }

    // dir is removed with the fixture, taking both folders with it.
    QTemporaryDir dir;
    QString nsi, folder;
    QStringList logged;
};

// 2004-06-15 minus 90 days is 2004-03-17 (15 days back to May 31, 31 to April 30, 30 to March 31,
// 14 more), so the 2004-02-01 row falls outside.
TEST_F(DeclBrowseTest, OpensOnTheLastNinetyDays) {
    auto b = browser(false);
    EXPECT_EQ(b->ui()->DateEdit1->date(), QDate(2004, 3, 17));
    EXPECT_EQ(b->ui()->DateEdit2->date(), QDate(2004, 6, 15));
    // Ordered by G07; deleted rows, blank numbers and older ones are left out.
    EXPECT_EQ(numbers(*b), (QStringList{S("10130010/010404/0000001"), S("10130010/010604/0000003"),
                                        S("10130010/050504/0000002")}));
    EXPECT_EQ(b->ui()->lbOverall->text(), S("Всего записей: 3"));
    EXPECT_EQ(b->ui()->lbSelected->text(), S("Выбрано для загрузки: 0"));
    // Column 3 shows G022 for the ЭК declaration and G082 for the ИМ one, which is why the fixture
    // fills those fields with "Отправитель" or "Получатель" followed by the number.
    EXPECT_EQ(b->ui()->grG07FromDecl->item(0, 3)->text(), S("Отправитель 10130010/010404/0000001"));
    EXPECT_EQ(b->ui()->grG07FromDecl->item(1, 3)->text(), S("Получатель 10130010/010604/0000003"));
    // The date column shows G542 as dd.MM.yyyy.
    EXPECT_EQ(b->ui()->grG07FromDecl->item(1, 2)->text(), S("01.06.2004"));
    // Outside ДКД mode nothing is logged.
    EXPECT_TRUE(logged.isEmpty());
    // A title click sorts by the declarant, a second one the other way.
    b->TitleClick(4);
    // Ascending by declarant puts Петров first.
    EXPECT_EQ(numbers(*b).first(), S("10130010/010604/0000003"));
    b->TitleClick(4);
    // Descending puts the lower-case "сидоров" first, so it sorts after "Сидоров" in ascending
    // order.
    EXPECT_EQ(numbers(*b).first(), S("10130010/050504/0000002"));
    EXPECT_TRUE(b->currentSql().endsWith(S("ORDER BY G541fio DESC")));
}

TEST_F(DeclBrowseTest, DeclarantFilterComparesUpperCasedNames) {
    auto b = browser(false);
    b->ui()->BitcbFilterDecl->setChecked(true);
    b->BitcbFilterDeclClick();
    EXPECT_FALSE(b->ui()->cbDeclName->isHidden());
    QStringList items;
    for (int i = 0; i < b->ui()->cbDeclName->count(); ++i)
        items << b->ui()->cbDeclName->itemText(i);
    // Each declarant appears once and upper-cased, so "Сидоров" and "сидоров" merge into СИДОРОВ.
    EXPECT_EQ(items, (QStringList{S("ПЕТРОВ"), S("СИДОРОВ")}));
    // Setting the edit text refilters at once, and upper(G541fio) matches both Сидоров rows.
    b->ui()->cbDeclName->setEditText(S("СИДОРОВ"));
    EXPECT_EQ(numbers(*b), (QStringList{S("10130010/010404/0000001"), S("10130010/050504/0000002")}));
    EXPECT_TRUE(b->currentSql().contains(S("AND (upper(G541fio) = :DECLNAME)ORDER BY G07")));
    // Typed in lower case it matches nothing.
    b->ui()->cbDeclName->setEditText(S("сидоров"));
    // The typed text is compared as it stands, so lower case matches no upper-cased name.
    EXPECT_TRUE(b->rows().isEmpty());
    b->ui()->BitcbFilterDecl->setChecked(false);
    b->BitcbFilterDeclClick();
    EXPECT_TRUE(b->ui()->cbDeclName->isHidden());
    // Turning the filter off brings the three rows back.
    EXPECT_EQ(b->rows().size(), 3);
}

TEST_F(DeclBrowseTest, DkdModeListsDkdAndLogsItsStatement) {
    auto b = browser(true);
    // Only the ДК row, 0000002, is listed.
    EXPECT_EQ(numbers(*b), QStringList{S("10130010/050504/0000002")});
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged.at(0), S("Перед TfDeclBrowse.FormShow :: grG07FromDecl.DataSource := dsDKDG07FromDecl"));
    EXPECT_TRUE(logged.at(1).startsWith(S("Перед DM.qDKDG07FromDecl.Open :: SQL.Text = ")));
    // The logged statement carries the absolute PTYPES.DB path inside the NSI folder, so the
    // reference was rewritten before the query opened.
    EXPECT_TRUE(logged.at(1).contains(QDir(nsi).filePath(S("PTYPES.DB"))));
    // The quarter buttons refresh the ДКД list.
    b->SpeedButton1Click(1);
    // Quarter 1 of today's year runs from January 1 to March 31 2004 and holds no ДК row.
    EXPECT_EQ(b->ui()->DateEdit1->date(), QDate(2004, 1, 1));
    EXPECT_EQ(b->ui()->DateEdit2->date(), QDate(2004, 3, 31));
    EXPECT_TRUE(b->rows().isEmpty());
    b->ui()->RxSpeedButton3->click();
    // Quarter 2 ends on June 30 and brings back the May 5 row.
    EXPECT_EQ(b->ui()->DateEdit2->date(), QDate(2004, 6, 30));
    EXPECT_EQ(numbers(*b), QStringList{S("10130010/050504/0000002")});
    // The two quarter refreshes add two lines to the two logged on opening.
    EXPECT_EQ(logged.size(), 4);
}

TEST_F(DeclBrowseTest, MarkedRowsComeBackInTheOrderMarked) {
    auto b = browser(false);
    auto* grid = b->ui()->grG07FromDecl;
    b->show();
    grid->setFocus();
    // NoUpdate moves the current cell without selecting it, so only the space bar marks here.
    grid->setCurrentCell(2, 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(grid, Qt::Key_Space);
    grid->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(grid, Qt::Key_Space);
    // Selecting a row through the selection model also marks it, and that mark comes last.
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(b->ui()->lbSelected->text(), S("Выбрано для загрузки: 3"));
    QStringList list;
    b->GetSelected(list);
    // Marks come back in marking order (row 2, row 0, then row 1), not in grid order.
    EXPECT_EQ(list, (QStringList{S("10130010/050504/0000002"), S("10130010/010404/0000001"),
                                 S("10130010/010604/0000003")}));
    // The space bar takes a mark off again.
    grid->setCurrentCell(2, 0, QItemSelectionModel::NoUpdate);
    // A second space on row 2 drops 0000002, and the other two keep their order.
    QTest::keyClick(grid, Qt::Key_Space);
    list.clear();
    b->GetSelected(list);
    EXPECT_EQ(list, (QStringList{S("10130010/010404/0000001"), S("10130010/010604/0000003")}));
    b->sbUnselectAllClick();
    EXPECT_EQ(b->ui()->lbSelected->text(), S("Выбрано для загрузки: 0"));
    b->sbSelectAllClick();
    EXPECT_EQ(b->selectedCount(), 3);
    // reject closes the shown window before the fixture is torn down.
    b->reject();
}

TEST_F(DeclBrowseTest, NumbersDatesAndTitlesShowWholeAndTheButtonsSpeakRussian) {
    auto b = browser(false);
    b->resize(500, 300); // narrower than the columns want: they scroll rather than cut
    b->show();
    // cutCells lists every cell whose text does not fit, so an empty list means everything shows
    // whole.
    EXPECT_EQ(orv::test::cutCells(*b->ui()->grG07FromDecl), QStringList());
    EXPECT_EQ(b->ui()->bCancel->text(), S("Отмена"));
    b->reject();
}

TEST_F(DeclBrowseTest, AMissingFolderRaisesOnOpening) {
    // The constructor accepts the missing folder; only FormShow, which opens DECL.DB, throws.
    TfDeclBrowse b(dir.filePath(QStringLiteral("nowhere")), nsi, nullptr, QDate(2004, 6, 15));
    EXPECT_THROW(b.FormShow(), orv::OutsideTableError);
}

// The chooser without a mouse: Tab goes round every box and button and leaves the list; Enter on
// the focused "Отметить все" or "Снять все" presses that button (the window stays open, nothing
// is loaded), Enter on OK takes the marks, Escape closes.
TEST_F(DeclBrowseTest, IsDrivenByTheKeyboardAlone) {
    // The habits are installed on the whole application before the window is built.
    orv::app::installKeyboardHabits(qApp);
    auto b = browser(false);
    b->show();
    QApplication::setActiveWindow(b.get());
    // Key clicks only reach the focus widget once the window is active, so the test stops here if
    // it never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.get()));
    b->ui()->grG07FromDecl->setFocus(Qt::TabFocusReason);
    // tabRound walks focus with Tab from the grid and records faults and every widget reached; the
    // second call walks the other way with Backtab.
    const orv::test::TabRound round = orv::test::tabRound(b.get());
    EXPECT_TRUE(round.faults.isEmpty()) << round.faults.join('\n').toStdString();
    EXPECT_TRUE(orv::test::tabRound(b.get(), Qt::Key_Backtab).faults.isEmpty());
    for (QWidget* button : {static_cast<QWidget*>(b->ui()->sbSelectAll), static_cast<QWidget*>(b->ui()->bOK)})
        EXPECT_TRUE(round.reached.contains(button)) << button->objectName().toStdString();

    const struct {
        QAbstractButton* button;
        int marked;
    } presses[] = {{b->ui()->sbSelectAll, 3}, {b->ui()->sbUnselectAll, 0}, {b->ui()->sbSelectAll, 3}};
    for (const auto& p : presses) {
        p.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p.button, Qt::Key_Return);
        EXPECT_EQ(b->selectedCount(), p.marked) << p.button->objectName().toStdString();
        EXPECT_TRUE(b->isVisible());
    }
    b->ui()->bOK->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b->ui()->bOK, Qt::Key_Return);
    EXPECT_FALSE(b->isVisible());
    // Enter on OK hides the window and accepts it.
    EXPECT_EQ(b->result(), QDialog::Accepted);

    b->show();
    QApplication::setActiveWindow(b.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.get()));
    // After it is shown again, Escape on whatever holds focus rejects the window, replacing the
    // Accepted result.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->result(), QDialog::Rejected);
}
