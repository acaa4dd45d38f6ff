// The customs-number editor of a converted set: numbers typed into a header row reach every row
// of that declaration in the other tables when the row is saved, and nothing else changes.

#include "XmlTestSupport.h"

#include "app/AppException.h"
#include "import/ulmex/UlmexTables.h"
#include "import/xml/DbfDataset.h"
#include "import/xml/TfmGTDDBF.h"
#include "platform/data/TableModel.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/settings/SettingsIni.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xmltest;
using orv::DbfValues;
using orv::DbfWriter;

namespace {

// Fixture for the numbering window: a temporary folder holding the table set and the ini file, and
// an application exception handler that collects each reported message into errors, so tests can
// check what the window told the user without showing a dialog.
class TfmGTDDBFTest : public ::testing::Test {
protected:
    TfmGTDDBFTest() : settings(dir.filePath(S("ORV.ini"))) {
        // The handler is installed before any window exists, so errors raised while the window
        // reads or saves land in this fixture's list.
        previous = orv::app::setApplicationExceptionHandler(
            [this](const orv::app::ErrorSender&, std::exception_ptr e) {
                errors << orv::app::rawMessage(e);
            });
    }
    // The lambda captures this, so the earlier handler must be put back before the fixture is
    // gone; otherwise a later report would append to a destroyed list.
    ~TfmGTDDBFTest() override { orv::app::setApplicationExceptionHandler(previous); }

    QString set() const { return dir.filePath(S("set")); }
    QString file(const char* name) const { return QDir(set()).filePath(S(name)); }
    // Each call appends one row at the end of the table, so the order of calls here is the row
    // order that numbers() reports.
    void add(const char* tableFile, const DbfValues& values) { DbfWriter(file(tableFile)).append(values); }

    // Two declarations: A (export, three goods) without numbers, B (import, one goods) numbered.
    void twoDeclarations() {
        // The folder is made first so that the empty tables of the set are created inside it.
        QDir().mkpath(set());
        orv::ulmex::CreateUlmexNTables(set());
        add("DBRHEAD.DBF", {{S("GUID"), S("A")},
                            {S("G011"), S("ЭК")},
                            {S("G022"), S("ООО Ромашка")},
                            {S("G082"), S("ACME GmbH")}});
        // B already carries its numbers 10216100 / 10.01.2024 / 0000001; tests check that editing
        // A leaves them as they are.
        add("DBRHEAD.DBF", {{S("GUID"), S("B")},
                            {S("G011"), S("ИМ")},
                            {S("G071"), S("10216100")},
                            {S("G072"), QDate(2024, 1, 10)},
                            {S("G073"), S("0000001")}});
        // Three goods rows for A give the label count "ЭКСПОРТ  ТОВАРОВ: 3".
        for (int g = 1; g <= 3; ++g)
            add("DBRTOVAR.DBF", {{S("GUID"), S("A")}, {S("G32"), qint64(g)}, {S("G33"), S("8458110000")}});
        add("DBRTOVAR.DBF", {{S("GUID"), S("B")},
                             {S("G32"), qint64(1)},
                             {S("G071"), S("10216100")},
                             {S("G072"), QDate(2024, 1, 10)},
                             {S("G073"), S("0000001")}});
        add("DBRPLATR.DBF", {{S("GUID"), S("A")}, {S("G32"), qint64(1)}, {S("G471"), S("1010")}});
        add("DBRPLATR.DBF", {{S("GUID"), S("B")},
                             {S("G32"), qint64(1)},
                             {S("G471"), S("1010")},
                             {S("G071"), S("10216100")},
                             {S("G072"), QDate(2024, 1, 10)},
                             {S("G073"), S("0000001")}});
        // A KBRHEAD row with only a GUID shows that the numbers reach every table of the set that
        // holds rows of the declaration, not only DBRHEAD and DBRTOVAR.
        add("KBRHEAD.DBF", {{S("GUID"), S("A")}});
        // A table of another program in the folder: no GUID.
        DbfWriter::create(file("notes.dbf"), {{S("G071"), 'C', 8, 0}, {S("TEXT"), 'C', 20, 0}});
        // notes.dbf has a G071 field but no GUID; its bytes are compared before and after a save
        // to show it is never written.
        add("notes.dbf", {{S("TEXT"), S("чужая таблица")}});
    }
    std::unique_ptr<TfmGTDDBF> window() {
        auto w = std::make_unique<TfmGTDDBF>(settings);
        // DBFPath is set before show() because the folder is read when the window is shown; an
        // empty path falls back to the setting (see EmptyFolderTakesTheSetting).
        w->DBFPath = set();
        w->show();
        return w;
    }
    // Types into the header grid as the user does: the cell of `field` in `row`.
    void type(TfmGTDDBF& w, int row, const char* field, const QString& text) {
        auto& m = w.gtdModel();
        // Goes through the model's setData as a grid editor would; ASSERT stops the test if the
        // value is refused.
        ASSERT_TRUE(m.setData(m.index(row, m.columnOf(S(field))), text, Qt::EditRole));
    }
    QStringList numbers(const char* tableFile) {
        const auto t = table(set(), S(tableFile));
        QStringList rows;
        for (int r = 0; r < t.rowCount(); ++r)
            rows << t.row(r).text(S("GUID")) + S(":") + t.row(r).text(S("G071")) + S("/") +
                        t.row(r).text(S("G072")) + S("/") + t.row(r).text(S("G073"));
        return rows;
    }

    QTemporaryDir dir;
    orv::SettingsIni settings;
    orv::app::ExceptionHandler previous;
    QStringList errors;
};

} // namespace

TEST_F(TfmGTDDBFTest, ShowsTheDeclarationAndItsGoods) {
    twoDeclarations();
    auto w = window();
    EXPECT_EQ(w->windowTitle(), S("Заполнение таможенного номера ГТД"));
    EXPECT_EQ(w->CurrentGUID, S("A"));
    // The label text has two spaces before ТОВАРОВ; the count 3 is the number of goods rows with
    // GUID A.
    EXPECT_EQ(w->LG011(), S("ЭКСПОРТ  ТОВАРОВ: 3"));
    EXPECT_EQ(w->LG022(), S("Отправитель : ООО Ромашка"));
    EXPECT_EQ(w->LG082(), S("Получатель   : ACME GmbH"));
    EXPECT_EQ(w->tGoods().recordCount(), 3);
    // The columns: the number first, GUID last; the goods without the header's numbers.
    auto& head = w->gtdModel();
    QStringList titles;
    // The first six columns: the three number fields first, then the header's own fields in the
    // order they were written.
    for (int c = 0; c < 6; ++c)
        titles << head.fieldAt(c)->name();
    EXPECT_EQ(titles, (QStringList{S("G071"), S("G072"), S("G073"), S("G011"), S("G022"), S("G082")}));
    EXPECT_EQ(head.fieldAt(head.columnCount() - 1)->name(), S("GUID"));
    EXPECT_EQ(head.columnOf(orv::xmlimport::DbfDataset::recordField()), -1);
    auto& goods = w->goodsModel();
    EXPECT_EQ(goods.fieldAt(0)->name(), S("G32"));
    EXPECT_EQ(goods.fieldAt(1)->name(), S("G33"));
    EXPECT_EQ(goods.fieldAt(2)->name(), S("G31_1"));
    EXPECT_EQ(goods.columnOf(S("G071")), -1);
    EXPECT_EQ(goods.fieldAt(goods.columnCount() - 1)->name(), S("GUID"));

    // Moving the header cursor to B changes CurrentGUID and the labels along with it.
    w->tGTD().next();
    EXPECT_EQ(w->CurrentGUID, S("B"));
    EXPECT_EQ(w->LG011(), S("ИМПОРТ  ТОВАРОВ: 1"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TfmGTDDBFTest, NumbersTypedReachEveryRowOfTheDeclaration) {
    twoDeclarations();
    // The bytes of the foreign table are taken before any window opens, so the later comparison
    // covers the whole save.
    const QByteArray notesBefore = [this] {
        QFile f(file("notes.dbf"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    {
        auto w = window();
        type(*w, 0, "G071", S("10130010"));
        type(*w, 0, "G072", S("15.03.2024"));
        type(*w, 0, "G073", S("0000123"));
        // Modified stays true from the first typed cell until the row is saved.
        EXPECT_TRUE(w->Modified);
        // Moving to the next row saves the edited one.
        w->tGTD().next();
        EXPECT_FALSE(w->Modified);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(S("; ")).toStdString();
    }
    const QString a = S("A:10130010/15.03.2024/0000123");
    const QString b = S("B:10216100/10.01.2024/0000001");
    EXPECT_EQ(numbers("DBRHEAD.DBF"), (QStringList{a, b}));
    // All three goods rows of A take A's numbers, and B's row keeps its own.
    EXPECT_EQ(numbers("DBRTOVAR.DBF"), (QStringList{a, a, a, b}));
    EXPECT_EQ(numbers("DBRPLATR.DBF"), (QStringList{a, b}));
    EXPECT_EQ(numbers("KBRHEAD.DBF"), QStringList{a});
    QFile notes(file("notes.dbf"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), notesBefore);
}

TEST_F(TfmGTDDBFTest, OtherFieldChangeStillCopiesAndChangesNoNumber) {
    twoDeclarations();
    {
        auto w = window();
        // Row 1 is B, the numbered declaration; only its G082 is edited.
        w->tGTD().next(); // B, numbered
        type(*w, 1, "G082", S("ООО Лютик"));
        w->tGTD().prior();
        EXPECT_FALSE(w->Modified);
    }
    EXPECT_EQ(table(set(), S("DBRHEAD.DBF")).row(1).text(S("G082")), S("ООО Лютик"));
    EXPECT_EQ(numbers("DBRTOVAR.DBF").last(), S("B:10216100/10.01.2024/0000001"));
    // A's goods stay blank, so saving B copied nothing into another declaration's rows.
    EXPECT_EQ(numbers("DBRTOVAR.DBF").first(), S("A://"));
}

TEST_F(TfmGTDDBFTest, ContinueSavesTheRowBeingEdited) {
    twoDeclarations();
    auto w = window();
    type(*w, 0, "G071", S("10130010"));
    type(*w, 0, "G073", S("0000777"));
    // Clicking Продолжить saves the row being edited and accepts the dialog.
    w->findChild<QPushButton*>(S("bbGo"))->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    // G072 was never typed, so the date part stays empty.
    EXPECT_EQ(numbers("DBRTOVAR.DBF").first(), S("A:10130010//0000777"));
    EXPECT_EQ(numbers("DBRHEAD.DBF").first(), S("A:10130010//0000777"));
}

TEST_F(TfmGTDDBFTest, BadDateIsReportedAndTheRowStaysInEdit) {
    twoDeclarations();
    auto w = window();
    type(*w, 0, "G071", S("10130010"));
    auto& m = w->gtdModel();
    // 31 February is not a date: setData refuses it and the handler receives exactly one message.
    EXPECT_FALSE(m.setData(m.index(0, m.columnOf(S("G072"))), S("31.02.2024"), Qt::EditRole));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(w->tGTD().isEditing());
    // Cancelling drops the G071 typed before, so the header row is written with no numbers.
    w->tGTD().cancel();
    EXPECT_EQ(numbers("DBRHEAD.DBF").first(), S("A://"));
}

TEST_F(TfmGTDDBFTest, FolderWithoutHeaderShowsEmptyGrids) {
    QDir().mkpath(set());
    auto w = window();
    EXPECT_FALSE(w->tGTD().isActive());
    EXPECT_EQ(w->gtdModel().rowCount(), 0);
    EXPECT_EQ(w->goodsModel().rowCount(), 0);
    w->accept();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty());
    // A window opened on an empty folder creates no tables of its own.
    EXPECT_TRUE(QDir(set()).entryList(QDir::Files).isEmpty());
}

TEST_F(TfmGTDDBFTest, EmptyFolderTakesTheSetting) {
    twoDeclarations();
    settings.writeString(S("XML"), S("DBFPath"), set());
    TfmGTDDBF w(settings);
    w.show();
    // With no DBFPath assigned, the window takes the folder from key DBFPath of section XML.
    EXPECT_EQ(w.DBFPath, set());
    EXPECT_EQ(w.tGTD().recordCount(), 2);
}

TEST_F(TfmGTDDBFTest, ContinueTakesTheTextOfAnOpenCellEditor) {
    twoDeclarations();
    auto w = window();
    auto* grid = w->findChild<QTableView*>(S("grGTD"));
    ASSERT_NE(grid, nullptr);
    const QModelIndex cell = w->gtdModel().index(0, w->gtdModel().columnOf(S("G073")));
    grid->setCurrentIndex(cell);
    // The editor is opened and its text changed but never committed, as when the user presses the
    // button without leaving the cell.
    grid->edit(cell);
    // The user typed into the cell and pressed Продолжить without leaving it.
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setText(S("0000555"));
    w->findChild<QPushButton*>(S("bbGo"))->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(numbers("DBRTOVAR.DBF").first(), S("A://0000555"));
}

// The set's folder may be written by others: a header table put in place of the one shown, or
// a link in place of another table of the set, receives nothing; the clerk is told which file.
TEST_F(TfmGTDDBFTest, NumbersReachOnlyTheTablesRead) {
    struct Case {
        const char* what;
        const char* swapped; // the table put in place after the window read it
        const char* said;
    };
    const Case cases[] = {
        {"the header table replaced", "DBRHEAD.DBF", "заменён другим"},
        {"a goods table that is a link elsewhere", "DBRTOVAR.DBF", "является ссылкой"},
    };
    // Each case starts from a freshly written folder and an empty error list, so nothing carries
    // over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(set()).removeRecursively();
        errors.clear();
        twoDeclarations();
        QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath(S("table.dbf"));
        auto w = window();
        // The table read moves away (another account renames it in a folder open to it) and
        // another takes its name.
        ASSERT_TRUE(QFile::rename(file(c.swapped), other));
        if (QByteArray(c.swapped) == "DBRHEAD.DBF")
            ASSERT_TRUE(QFile::copy(other, file(c.swapped)));
        else
            ASSERT_TRUE(QFile::link(other, file(c.swapped)));
        const QByteArray before = [&] {
            QFile f(other);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        type(*w, 0, "G071", S("10130010"));
        // The header's own save fails on the move; the copy into the other tables reaches the
        // window's error handler.
        try {
            // The header's own save may throw straight out of next(), so its message is added to
            // errors here; the copy into the other tables is reported through the handler.
            w->tGTD().next();
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.join(S("; ")).contains(file(c.swapped)) &&
                    errors.join(S("; ")).contains(S(c.said)))
            << errors.join(S("; ")).toStdString();
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The moved file, which a link would point to, has not received a single byte.
        EXPECT_EQ(f.readAll(), before);
        // The table now under the name still shows no numbers for A.
        EXPECT_EQ(numbers(c.swapped).first(), S("A://"));
    }
}
