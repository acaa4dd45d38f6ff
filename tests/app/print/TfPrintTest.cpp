/*
 * Tests the print form built from a table view: its preview toolbar and page navigation, column
 * heads repeated on each page, and the dbf export of the view's model. The Grid fixture gives each
 * column two header values, a visible title and, under the data source's field-name role, a
 * database field name that the export uses for the dbf column. Each test calls BuildGridReport
 * before spbExportDbfClick and builds the report again after the model changes. The export folder
 * comes from PrintOptions or, when that is empty, from the form's ExportFolderQuestion.
 */
#include "app/print/TfPrint.h"

#include "app/print/ExportFolderQuestion.h"
#include "app/print/GridDbfExport.h"
#include "platform/dbf/DbfReader.h"
#include "platform/report/ModelDataSource.h"
#include "platform/report/ReportPreview.h"
#include "support/OtherAccount.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orv;
using namespace orv::print;

namespace {

// Returns the preset answer and counts the calls, so a test can check that the form asked once per
// export; an empty answer stands for the user declining.
class FakeQuestion : public ExportFolderQuestion {
public:
    QString answer;
    int asked = 0;
    QString askFolder() override {
        ++asked;
        return answer;
    }
};

// A grid of organisations: id, name, sum, date, as a dataset would show it.
struct Grid {
    // Starts with no rows and four columns; the constructor appends the rows.
    QStandardItemModel model{0, 4};
    QTableView view;
    explicit Grid(int rows) {
        const QStringList fields{"ID_ORGANIZ", "NAME_ORGANIZ", "SALDO", "DATE_REG"};
        const QStringList titles{"Код", "Наименование", "Сальдо", "Дата"};
        for (int c = 0; c < 4; ++c) {
            model.setHeaderData(c, Qt::Horizontal, titles[c]);
            // The second header value is the database field name; the export takes the dbf field
            // names from it, cut to ten characters.
            model.setHeaderData(c, Qt::Horizontal, fields[c], report::ModelDataSource::FieldNameRole);
        }
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem*> items;
            auto item = [](const QVariant& v) {
                auto* it = new QStandardItem;
                it->setData(v, Qt::EditRole);
                return it;
            };
            // Row index r holds id r+1, sum 100.25*(r+1) and date 2024-01-01 plus r days; index 2
            // gives id 3, sum 300.75 and 2024-01-03, which the export test checks.
            items << item(r + 1) << item(QString("Организация № %1").arg(r + 1)) << item(100.25 * (r + 1))
                  << item(QDate(2024, 1, 1).addDays(r));
            model.appendRow(items);
        }
        view.setModel(&model);
        // The name column is set to 300 wide; the first test expects the resulting column layout
        // not to be scaled.
        view.setColumnWidth(1, 300);
    }
};

} // namespace

TEST(TfPrint, PreviewOfAGridWithItsToolBar) {
    Grid g(80);
    // Default options: export enabled, no export folder set.
    TfPrint form(nullptr, {});
    form.BuildGridReport(&g.view, "Список организаций-контрагентов");
    form.show();
    auto button = [&](const char* name) { return form.findChild<QToolButton*>(name); };
    auto edit = [&](const char* name) { return form.findChild<QLineEdit*>(name); };
    EXPECT_EQ(form.windowTitle(), "Печать отчета");
    EXPECT_EQ(button("spbPreviewWhole")->toolTip(), "Вся страница");
    EXPECT_EQ(edit("mskPreviewPage")->toolTip(), "Текущая страница");
    EXPECT_EQ(button("spbExportDbf")->toolTip(), "Экспорт в dbf");
    EXPECT_TRUE(button("spbExportDbf")->isEnabled());
    EXPECT_TRUE(button("spbPreviewWhole")->isChecked());
    // Eighty rows need more than one page, and the preview opens on page 1, counted from one.
    ASSERT_GT(form.preview()->pageCount(), 1);
    EXPECT_EQ(form.preview()->currentPage(), 1);

    // The model's kinds: id and sum and date keep their widths; the name fits, so no memo.
    EXPECT_FALSE(form.columnLayout().scaled);
    // Next moves to page 2 and the page edit follows it; typing 1 and pressing Return jumps back.
    button("spbPreviewNext")->click();
    EXPECT_EQ(edit("mskPreviewPage")->text(), "2");
    edit("mskPreviewPage")->setText("1");
    QTest::keyClick(edit("mskPreviewPage"), Qt::Key_Return);
    EXPECT_EQ(form.preview()->currentPage(), 1);
    // Fit-to-width and whole-page act as exclusive choices, so choosing one unchecks the other.
    button("spbPreviewWidth")->click();
    EXPECT_EQ(form.preview()->zoomMode(), report::ReportPreview::ZoomMode::PageWidth);
    EXPECT_FALSE(button("spbPreviewWhole")->isChecked());

    // Column heads on every page.
    for (int p = 0; p < form.preview()->pageCount(); ++p) {
        // pages() is indexed from zero, while currentPage counts from one.
        const auto page = form.preview()->pages().page(p);
        int heads = 0;
        for (const auto& it : page.items)
            heads += it.text == "Наименование";
        EXPECT_EQ(heads, 1);
    }
}

TEST(TfPrint, ExportWritesTheWholeDatasetAndReplacesAnEarlierFile) {
    QTemporaryDir dir;
    Grid g(3);
    PrintOptions opt;
    opt.exportDbfFolder = dir.path();
    TfPrint form(nullptr, opt);
    form.BuildGridReport(&g.view, "T");
    form.spbExportDbfClick();
    const QString path = QDir(dir.path()).filePath("LineRepo.dbf");
    ASSERT_TRUE(QFile::exists(path));
    OutsideTable t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), 3);
    ASSERT_EQ(t.fieldCount(), 4);
    EXPECT_EQ(t.fields()[0].name, "ID_ORGANIZ");
    // dBASE field names hold at most ten characters, so NAME_ORGANIZ is cut to NAME_ORGAN.
    EXPECT_EQ(t.fields()[1].name, "NAME_ORGAN") << "dBASE names keep ten characters";
    EXPECT_EQ(t.fields()[3].name, "DATE_REG");
    EXPECT_EQ(t.fields()[3].nativeType, 'D');
    EXPECT_EQ(t.row(1).text("NAME_ORGAN"), "Организация № 2");
    EXPECT_EQ(*t.row(2).decimal("SALDO"), Decimal::parse("300.75"));
    EXPECT_EQ(*t.row(0).integer("ID_ORGANIZ"), 1);
    EXPECT_EQ(*t.row(2).date("DATE_REG"), QDate(2024, 1, 3));

    // A second export after the rows changed replaces the file.
    g.model.removeRows(0, 2);
    form.BuildGridReport(&g.view, "T");
    form.spbExportDbfClick();
    t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.row(0).text("NAME_ORGAN"), "Организация № 3");
}

// Two clerks export into the export folder they share (a group folder): the second reads the
// first one's table and his own export of the same report replaces it, readable by the office
// as his mask says.
TEST(TfPrint, AColleaguesExportIsReadAndReplacedInASharedFolder) {
    if (!orv::test::canSwitchAccounts()) GTEST_SKIP() << "only the system's administrator switches accounts";
    // Ids of the two accounts and of the group they share.
    const uid_t first = 64111, second = 64112;
    const gid_t office = 64110;
    QTemporaryDir dir;
    // Lets the other accounts pass through the temporary directory into the shared folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath("ExportDBF");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, office), 0);
    // The setgid bit makes files created here take the office group, and group write lets either
    // clerk create or replace them.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
    const QString path = QDir(shared).filePath("LineRepo.dbf");
    // Builds the work to run under another account, calling GridDbfExport directly without a form;
    // it returns the exception text, or an empty string on success.
    const auto exportRows = [&](int rows) {
        // rows is copied because the inner lambda is called after exportRows has returned.
        return [&, rows] {
            try {
                Grid g(rows);
                report::ModelDataSource source(&g.model);
                GridDbfExport::exportRows(source, GridDbfExport::structureFor(source), shared, "LineRepo",
                                          nullptr);
                return QString();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        };
    };
    // A umask of 002 keeps group write and clears write for others.
    EXPECT_EQ(orv::test::runAs(first, office, 002, exportRows(3)), QString());
    EXPECT_EQ(orv::test::runAs(second, office, 002,
                               [&] {
                                   // The second clerk must be able to read the first one's file
                                   // before replacing it.
                                   if (DbfReader::read(path).rowCount() != 3)
                                       return QStringLiteral("the colleague's export was not read");
                                   return exportRows(2)();
                               }),
              QString());
    const QFileInfo saved(path);
    // Rewriting the file in place would keep the first clerk as owner, so an owner of second shows
    // the file was created anew.
    EXPECT_EQ(saved.ownerId(), second);
    // The user bits depend on the account running the test and are masked off; what remains must
    // be rw-rw-r--, as umask 002 gives.
    EXPECT_EQ(saved.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                  QFileDevice::WriteGroup | QFileDevice::ReadOther);
    EXPECT_EQ(DbfReader::read(path).rowCount(), 2);
}

TEST(TfPrint, CardCodesExportKeepsTheTableStructureAlsoWhenEmpty) {
    QTemporaryDir dir;
    QStandardItemModel model(0, 1);
    model.setHeaderData(0, Qt::Horizontal, "ID_UCHCARD", report::ModelDataSource::FieldNameRole);
    QTableView view;
    view.setModel(&model);
    PrintOptions opt;
    opt.exportDbfFolder = dir.path();
    opt.cardCodes = true;
    // The card-code export takes its field definitions from this structure and not from the model;
    // the width of 10 is checked below.
    opt.cardCodesStructure = {{"ID_UCHCARD", {"ID_UCHCARD", 'N', 10, 0}}};
    TfPrint form(nullptr, opt);
    form.BuildGridReport(&view, "Коды");
    // With no rows the file is still written, holding the one field.
    form.spbExportDbfClick();
    const QString path = QDir(dir.path()).filePath("UCHCardsCodes.dbf");
    OutsideTable t = DbfReader::read(path);
    EXPECT_EQ(t.rowCount(), 0);
    ASSERT_EQ(t.fieldCount(), 1);
    EXPECT_EQ(t.fields()[0].width, 10);

    // The text items are read back as integers because the field is typed N.
    model.appendRow(new QStandardItem("12345"));
    model.appendRow(new QStandardItem("777"));
    form.BuildGridReport(&view, "Коды");
    form.spbExportDbfClick();
    t = DbfReader::read(path);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(*t.row(0).integer("ID_UCHCARD"), 12345);
    EXPECT_EQ(*t.row(1).integer("ID_UCHCARD"), 777);
}

TEST(TfPrint, EmptyExportFolderIsAskedForNotTheCurrentFolder) {
    QTemporaryDir cwd, chosen;
    const QString before = QDir::currentPath();
    // An empty current folder shows that nothing is written there; the test restores the folder at
    // its end.
    QDir::setCurrent(cwd.path());
    Grid g(2);
    FakeQuestion q;
    TfPrint form(nullptr, {});
    form.setFolderQuestion(&q);
    form.BuildGridReport(&g.view, "T");

    q.answer.clear(); // the user declines: nothing is written anywhere
    form.spbExportDbfClick();
    EXPECT_EQ(q.asked, 1);
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files).isEmpty());

    q.answer = chosen.path();
    form.spbExportDbfClick();
    EXPECT_EQ(q.asked, 2);
    EXPECT_TRUE(QFile::exists(QDir(chosen.path()).filePath("LineRepo.dbf")));
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files).isEmpty());
    QDir::setCurrent(before);
}

TEST(TfPrint, ExportErrorsGoToTheHandlerAndThePreviewStays) {
    QTemporaryDir dir;
    Grid g(2);
    PrintOptions opt;
    // A folder that does not exist, so writing fails.
    opt.exportDbfFolder = QDir(dir.path()).filePath("missing/folder");
    TfPrint form(nullptr, opt);
    QStringList errors;
    // The handler takes the exception in place of letting it escape the slot; the test expects it
    // to be called once.
    form.errorHandler = [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    form.BuildGridReport(&g.view, "T");
    form.spbExportDbfClick();
    ASSERT_EQ(errors.size(), 1);
    // The failed export leaves the two-row preview on its single page.
    EXPECT_EQ(form.preview()->pageCount(), 1);

    // Export not offered (not a dataset of the database): the command does nothing.
    PrintOptions off;
    off.exportDbfFolder = dir.path();
    // With export disabled the button is greyed out, and calling the slot directly writes nothing
    // either.
    off.exportEnabled = false;
    TfPrint other(nullptr, off);
    other.BuildGridReport(&g.view, "T");
    EXPECT_FALSE(other.findChild<QToolButton*>("spbExportDbf")->isEnabled());
    other.spbExportDbfClick();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("LineRepo.dbf")));
}
