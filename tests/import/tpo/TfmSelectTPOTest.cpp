// The order chooser on the offscreen platform over order tables written by the test, and the
// main window's two ТПО commands with their windows replaced.

#include "TpoFixture.h"

#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "import/tpo/TfmSelectTPO.h"
#include "import/tpo/TpoCommands.h"
#include "platform/data/MemoryDataset.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "ui_TfmSelectTPO.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::tpo;
using orv::tpo::test::S;

namespace {

const QDate kToday(2024, 8, 20);

class ChooserTest : public ::testing::Test {
protected:
    ChooserTest() : settings(dir.filePath(S("ORV.ini"))), tables(settings), chooser(tables) {
        chooser.setToday([] { return kToday; });
        set.order(S("A1"), QDate(2024, 8, 10), "ИМ", "", S("ORG1"))
            .organisation(S("ORG1"), S("ООО Ромашка"), S("7701"))
            .order(S("A2"), kToday.addDays(-90), "ИМ", "", S("ORG1"))
            .order(S("A3"), kToday.addDays(-91), "ИМ", "", S("ORG1"))
            .order(S("A4"), QDate(2024, 1, 1), "ИМ", "", S("NOBODY"))
            .orderDate(S("A4"), 31, 2, 2024)
            .order(S("A5"), QDate(2024, 7, 1), "ЭК", "ф", S("1234567890"))
            .person(S("1234567890"), S("Иванов"), S("Иван"), S("Иванович"), S("4501"))
            .order(S("A6"), QDate(2024, 9, 30), "ИМ", "", S("ORG1"))
            .order(S("A7"), QDate(2024, 3, 1), "ИМ", "", S("ORG1"));
        folder = dir.filePath(S("tpot"));
        set.writeTpoT(folder);
    }
    QStringList selected() {
        QStringList list;
        chooser.GetSelected(list);
        return list;
    }
    QString header(int column) const {
        return chooser.ui()->grG07FromTPO->model()->headerData(column, Qt::Horizontal).toString();
    }

    QTemporaryDir dir;
    SettingsIni settings;
    TpoTables tables;
    TfmSelectTPO chooser;
    orv::tpo::test::TpoSet set;
    QString folder;
};

} // namespace

TEST_F(ChooserTest, ListsTheOrdersOfTheLastNinetyDays) {
    chooser.FillTpoList(true, folder);
    EXPECT_TRUE(tables.isOpen(TpoForm::TpoT)); // left open for the batch load
    auto& list = chooser.TPO_LIST();
    EXPECT_EQ(list.recordCount(), 7);
    // An order without a date is listed undated, its cell empty.
    EXPECT_TRUE(list.lookup(S("TPO_NUMBER"), S("A4"), S("TPO_DATE")).isNull());
    EXPECT_EQ(list.lookup(S("TPO_NUMBER"), S("A1"), S("PAYER")).toString(), S("ООО Ромашка"));
    EXPECT_EQ(list.lookup(S("TPO_NUMBER"), S("A5"), S("PAYER")).toString(), S("Иванов Иван Иванович"));
    EXPECT_EQ(list.lookup(S("TPO_NUMBER"), S("A4"), S("PAYER")).toString(), QString());
    // The dBASE set has no full order number: the grid starts with the internal number.
    EXPECT_EQ(chooser.ui()->grG07FromTPO->model()->columnCount(), 7);
    EXPECT_EQ(header(0), QChar(0x00A0) + S("Внутренний № ТПО:"));
    EXPECT_EQ(header(6), QChar(0x00A0) + S("Сумма платежей:"));

    chooser.show();
    EXPECT_EQ(chooser.ui()->DateEdit1->date(), kToday.addDays(-90));
    EXPECT_EQ(chooser.ui()->DateEdit2->date(), kToday);
    EXPECT_EQ(chooser.ui()->lbOverall->text(), S("3")); // A1, A2 and A5
    EXPECT_EQ(chooser.ui()->lbSelected->text(), S("0"));
    // OK with nothing marked hands on an empty list.
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(ChooserTest, ParadoxListShowsTheFullNumber) {
    const QString px = dir.filePath(S("px"));
    orv::tpo::test::TpoSet p;
    p.order(S("B1"), QDate(2024, 8, 1), "ИМ", "", QString(), "30", S("10216100/010824/B1"))
        .organisation(S("B1"), S("Лютик"), S("7702"));
    p.writeParadox(px);
    settings.writeString(S("Decl"), S("TPO"), px);
    chooser.FillTpoList(false, QString());
    EXPECT_EQ(header(0), QChar(0x00A0) + S("Номер ТПО:"));
    EXPECT_EQ(chooser.TPO_LIST().lookup(S("TPO_NUMBER"), S("B1"), S("NUMBER_TPO")).toString(),
              S("10216100/010824/B1"));
    EXPECT_EQ(chooser.TPO_LIST().lookup(S("TPO_NUMBER"), S("B1"), S("PAYER")).toString(), S("Лютик"));

    // A folder without the order tables: the opening error reaches the caller.
    settings.writeString(S("Decl"), S("TPO"), dir.filePath(S("none")));
    EXPECT_THROW(chooser.FillTpoList(false, QString()), load::LoadError);
}

// When the window opens, no column cuts its title (bold, as the header shows the current row's
// columns) or a value of its rows: full order numbers, dates, amounts.
TEST_F(ChooserTest, ColumnsShowTheirTitlesAndValuesWhole) {
    const QString px = dir.filePath(S("px"));
    orv::tpo::test::TpoSet p;
    p.order(S("B1"), QDate(2024, 8, 1), "ИМ", "", QString(), "30", S("10216100/010824/0012345"))
        .organisation(S("B1"), S("ООО \"Лютик\""), S("7702"))
        .order(S("B22"), QDate(2024, 8, 12), "ЭК", "", QString(), "30", S("10216100/120824/0012346"))
        .organisation(S("B22"), S("Лютик"), S("7703"));
    p.writeParadox(px);
    settings.writeString(S("Decl"), S("TPO"), px);
    chooser.FillTpoList(false, QString());
    chooser.show();
    QApplication::processEvents();
    QTableView* grid = chooser.ui()->grG07FromTPO;
    QHeaderView* h = grid->horizontalHeader();
    const QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->columnCount(), 8);
    ASSERT_EQ(model->rowCount(), 2);
    QFont bold = h->font();
    bold.setBold(true);
    const int headerMargin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int cellMargin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = header(c);
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(h->sectionSize(c), QFontMetrics(bold).horizontalAdvance(title) + headerMargin);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString value = model->index(r, c).data().toString();
            EXPECT_GE(h->sectionSize(c), grid->fontMetrics().horizontalAdvance(value) + cellMargin)
                << value.toStdString();
        }
    }
    // The goods' value and the payments show as money: two places after the comma.
    const QRegularExpression money(S("^[0-9][0-9 \u00a0]*,[0-9]{2}$"));
    for (int c : {6, 7})
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString value = model->index(r, c).data().toString();
            EXPECT_TRUE(money.match(value).hasMatch())
                << header(c).toStdString() << ": " << value.toStdString();
        }
}

TEST_F(ChooserTest, QuartersMarksAndTheListHandedOn) {
    chooser.FillTpoList(true, folder);
    chooser.show();
    auto* ui = chooser.ui();
    ui->RxSpeedButton4->click(); // the third quarter
    EXPECT_EQ(ui->DateEdit1->date(), QDate(2024, 7, 1));
    EXPECT_EQ(ui->DateEdit2->date(), QDate(2024, 9, 30));
    EXPECT_EQ(ui->lbOverall->text(), S("3")); // A1, A5, A6
    ui->sbSelectAll->click();
    EXPECT_EQ(ui->lbSelected->text(), S("3"));
    EXPECT_EQ(selected(), (QStringList{S("A1"), S("A5"), S("A6")}));

    // Another period: the marks of the hidden rows do not count, "Отметить все" marks the
    // rows of the new period only.
    ui->RxSpeedButton2->click();
    EXPECT_EQ(ui->lbOverall->text(), S("1")); // A7
    EXPECT_EQ(ui->lbSelected->text(), S("0"));
    EXPECT_TRUE(selected().isEmpty());
    ui->sbSelectAll->click();
    EXPECT_EQ(selected(), QStringList{S("A7")});
    ui->sbUnselectAll->click();
    EXPECT_EQ(ui->lbSelected->text(), S("0"));

    // The space key toggles the current row; a click with Ctrl toggles the row clicked.
    ui->DateEdit1->setDate(QDate(2024, 1, 1));
    ui->DateEdit2->setDate(QDate(2024, 12, 31));
    ui->RxSpeedButton1->click();
    EXPECT_EQ(ui->lbOverall->text(), S("6"));
    QTableView* grid = ui->grG07FromTPO;
    chooser.TPO_LIST().moveTo(1);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(selected(), QStringList{S("A2")});
    const QModelIndex a5 = grid->model()->index(3, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, grid->visualRect(a5).center());
    EXPECT_EQ(selected(), (QStringList{S("A2"), S("A5")}));
    EXPECT_EQ(ui->lbSelected->text(), S("2"));
    QTest::keyClick(grid, Qt::Key_Space); // the click made A5 current
    EXPECT_EQ(selected(), QStringList{S("A2")});
    // A plain click marks the row clicked alone.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(0, 1)).center());
    EXPECT_EQ(selected(), QStringList{S("A1")});
}

// An order without a date shows an empty cell, not a made-up day; the period typed empty is no
// bound, so every order is listed, the undated one too.
TEST_F(ChooserTest, AnUndatedOrderIsShownEmptyAndAnEmptyPeriodListsEveryOrder) {
    chooser.FillTpoList(true, folder);
    chooser.show();
    QApplication::setActiveWindow(&chooser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    auto* ui = chooser.ui();
    for (QLineEdit* edit : {static_cast<QLineEdit*>(ui->DateEdit1), static_cast<QLineEdit*>(ui->DateEdit2)}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    ui->RxSpeedButton1->click();
    EXPECT_EQ(ui->lbOverall->text(), S("7"));
    QAbstractItemModel* model = ui->grG07FromTPO->model();
    int dateColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (header(c).contains(S("Дата"))) dateColumn = c;
    ASSERT_GE(dateColumn, 0);
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == S("A4"))
            shown << model->index(r, dateColumn).data().toString();
    EXPECT_EQ(shown, QStringList{QString()});
    // One bound typed: the orders up to it, the undated one not among them.
    ui->DateEdit2->setFocus();
    QTest::keyClicks(ui->DateEdit2, S("31.03.2024"));
    QTest::keyClick(ui->DateEdit2, Qt::Key_Tab);
    ui->RxSpeedButton1->click();
    EXPECT_EQ(ui->lbOverall->text(), S("1")); // A7
}

// ---- the commands ----

class TpoCommandsTest : public ChooserTest {
protected:
    TpoCommandsTest() : dm(db.attachment(), settings) {
        db.attachment().exec(
            S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-01', '840', 30, 1)"));
        set.goods(S("A1"), 1, S("8471300000"), "300.00").document(S("A1"), S("Договор № 1"));
        set.goods(S("A5"), 1, S("8471300000"), "300.00").document(S("A5"), S("Договор № 5"));
        set.writeTpoT(folder);
    }
    std::unique_ptr<TpoCommands> commands(TpoCommandContext hooks) {
        return std::make_unique<TpoCommands>(TpoContext{load::mainDataOf(dm), nullptr, &settings, &ui, &ui,
                                                        [this](const QString& m) { errors << m; }, nullptr,
                                                        [] { return kToday; }},
                                             std::move(hooks));
    }
    struct Ui : load::LoadProgress, load::LoadQuestions {
        QStringList informed;
        void SetCaption(const QString&) override {}
        void Start(int) override {}
        void StepLoaded() override {}
        void StepError() override {}
        void Stop() override {}
        int GetLoaded() const override { return 0; }
        int GetTotal() const override { return 0; }
        int GetErrors() const override { return 0; }
        qint64 GetElapsed() const override { return 0; }
        Answer askReplace(const QString&) override { return Answer::No; }
        void inform(const QString& m) override { informed << m; }
    } ui;
    QStringList errors;
    orv::test::TestDatabase db;
    dm::TDM dm;
};

TEST_F(TpoCommandsTest, BatchOfTheTpoTItemLoadsTheMarkedOrders) {
    QStringList asked;
    TpoCommandContext hooks;
    hooks.chooseTpoTFolder = [&]() -> std::optional<QString> {
        asked << S("folder");
        return folder;
    };
    hooks.execChooser = [](TfmSelectTPO& c) {
        c.setMarked(0, true); // A1
        c.setMarked(4, true); // A5
        return true;
    };
    auto c = commands(hooks);
    const auto handlers = tpoHandlers(*c);
    ASSERT_EQ(handlers.size(), 3u);
    EXPECT_EQ(handlers[0].first, S("N31Click"));
    EXPECT_EQ(handlers[1].first, S("N23Click"));
    EXPECT_EQ(handlers[2].first, S("N32Click"));
    handlers[2].second();
    EXPECT_EQ(asked, QStringList{S("folder")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(S("; ")).toStdString();
    EXPECT_EQ(ui.informed, QStringList{S("Успешно загружено 2 ТПО из 2.\nЗатрачено 0 секунд.")});
    EXPECT_EQ(db.attachment().scalar(S("SELECT COUNT(*) FROM GTD WHERE TPO = '1'")).toInt(), 2);
    EXPECT_FALSE(c->tables().isOpen(TpoForm::TpoT));

    // Cancelling the folder ends the command; so does cancelling the chooser.
    ui.informed.clear();
    hooks.chooseTpoTFolder = [] { return std::optional<QString>(); };
    commands(hooks)->N23Click(TpoForm::TpoT);
    hooks.chooseTpoTFolder = [&] { return std::optional<QString>(folder); };
    hooks.execChooser = [](TfmSelectTPO&) { return false; };
    auto cancelled = commands(hooks);
    cancelled->N23Click(TpoForm::TpoT);
    EXPECT_TRUE(ui.informed.isEmpty());
    EXPECT_FALSE(cancelled->tables().isOpen(TpoForm::TpoT));
}

TEST_F(TpoCommandsTest, TheOtherItemReadsTheParadoxTablesAndTheSingleLoadNeedsTheChoice) {
    TpoCommandContext hooks;
    bool folderAsked = false;
    hooks.chooseTpoTFolder = [&] {
        folderAsked = true;
        return std::optional<QString>(folder);
    };
    hooks.execChooser = [](TfmSelectTPO&) { return true; };
    // Decl\TPO names no Paradox database: the chooser's error ends the command.
    try {
        tpoHandlers(*commands(hooks))[1].second();
        ADD_FAILURE() << "no error";
    } catch (const load::LoadError& e) {
        EXPECT_EQ(e.message(), S("Не найдена база ТПО. Проверьте правильность пути в настройках программы!"));
    }
    EXPECT_FALSE(folderAsked);

    // "Считать из ТПО" does nothing when the write-off choice is cancelled.
    bool current = false;
    hooks.writeOffChoice = [] { return std::optional<load::WriteOffChoice>(); };
    hooks.currentGtd = [&] {
        current = true;
        return S("10216100/100824/A1");
    };
    commands(hooks)->N31Click();
    EXPECT_FALSE(current);
    // With the choice made it loads the current declaration (here missing from the tables).
    hooks.writeOffChoice = [] { return std::optional<load::WriteOffChoice>(load::WriteOffChoice{}); };
    EXPECT_THROW(commands(hooks)->N31Click(), load::LoadError);
    EXPECT_TRUE(current);
}
