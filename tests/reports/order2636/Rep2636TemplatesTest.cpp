// The shipped templates "TEMPLATE/2636_TAMPREDST_CUSTOM.xlt" and "DOTS/TamPredst.dot", found
// where the running program looks for them, put through the window's real exports on a headless
// LibreOffice: the Excel export lays the template round the rows, the Word / Writer export fills
// the template's bookmarks and its table 2. A headless office cannot show the result, so the
// exports save it in the user's documents folder (a temporary one here) and say where: the
// results are read back from there.

#include "Order2636Fixture.h"

#include "app/ProgramPaths.h"
#include "app/excel/ExcelFunc.h"
#include "platform/core/Decimal.h"
#include "platform/data/MemoryDataset.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"
#include "platform/office/TextTable.h"
#include "platform/office/UnseenDocuments.h"
#include "platform/settings/SettingsIni.h"
#include "reports/documents/MSwOpenOffice.h"
#include "reports/order2636/Rep2636Document.h"
#include "reports/order2636/Rep2636Excel.h"
#include "reports/order2636/TfmRep_2636.h"
#include "support/ChildProcesses.h"
#include "support/DocumentsFolder.h"
#include "ui_TfmRep_2636.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

using namespace orv::order2636;
using namespace orv::order2636::test;
using orv::Decimal;
using orv::office::HorizontalAlignment;
using orv::office::TextDocument;
using orv::office::TextTable;
using orv::office::Worksheet;

namespace {

const QString kGtd1 = QStringLiteral("10702030/150124/0000001");
const QString kGtd2 = QStringLiteral("10702030/160124/0000002");

// The program's document layer, as the window makes it, that also keeps a handle on the
// filled document when it lets go of it, so the test can read it back. `before` is told the
// step about to run ("NewDocument" or the bookmark's name).
class KeptLayerDocument : public Rep2636Document, private orv::documents::FillTableProgress {
public:
    KeptLayerDocument(DocumentMode mode, TextDocument& kept, std::function<void(const QString&)> before = {})
        : m_kept(kept), m_before(std::move(before)) {
        m_layer.UseWord = mode == DocumentMode::Word;
        m_layer.UseWriter = mode == DocumentMode::Writer;
    }
    void NewDocument(const QString& path, bool hidden) override {
        if (m_before) m_before(QStringLiteral("NewDocument"));
        m_layer.NewDocument(path, hidden);
    }
    bool AttachDocument() override { return m_layer.AttachDocument(); }
    bool SetBookmark(const QString& name, const QString& value) override {
        if (m_before) m_before(name);
        return m_layer.SetBookmark(name, value);
    }
    void FillTable(int table, const QStringList& lines, const std::function<void(int)>& step) override {
        m_step = step;
        m_layer.ProgressWnd = this;
        m_layer.FillTable(table, lines);
        m_layer.ProgressWnd = nullptr;
    }
    void SetVisible(bool visible) override { m_layer.SetVisible(visible); }
    bool CanShow() override { return m_layer.CanShowWindows(); }
    void SaveAs(const QString& path) override {
        if (rowsAddedBeforeSave > 0) m_layer.CurrentDocument().table(2).insertRows(2, rowsAddedBeforeSave);
        if (m_before) m_before(QStringLiteral("SaveAs"));
        m_layer.SaveAs(path);
    }
    // Empty rows added to the filled table before it is saved: a large table's save takes the
    // office seconds.
    int rowsAddedBeforeSave = 0;
    void Release() override {
        m_kept = m_layer.CurrentDocument();
        m_layer.Release();
    }
    void Discard() override { m_layer.Discard(); }
    void RequestStop() override { m_layer.StopFilling = true; }

private:
    void fillTableStep(int units) override {
        if (m_step) m_step(units);
    }
    orv::documents::TMSwOpenOffice m_layer;
    std::function<void(int)> m_step;
    TextDocument& m_kept;
    std::function<void(const QString&)> m_before;
};

using orv::test::childProcesses;

class Rep2636Templates : public Order2636Db {
protected:
    void SetUp() override {
        qputenv("ORV_CONFIG_DIR", config.path().toLocal8Bit());
        settings = std::make_unique<orv::SettingsIni>(config.filePath(QStringLiteral("ORV.ini")));
        settings->writeString(QStringLiteral("Settings"), QStringLiteral("License"),
                              QStringLiteral("0123/00"));

        const int org = addOrganiz(S("ООО Альфа"), QStringLiteral("2540000001"));
        const int dog = addDogovor(org, S("Д-1"), QDate(2023, 12, 1));
        addGtd(kGtd1, QDate(2024, 1, 15), dog);
        setGtd(kGtd1, "DECL_FIO", S("Иванов"));
        addGoods(kGtd1, 1, S("Станок токарный"),
                 {{"T_TNVED", QStringLiteral("8458110000")},
                  {"T_CUSTCOST", Decimal::parse("1000.50")},
                  {"T_NETTO", Decimal::parse("12.125")},
                  {"T_NDS", Decimal::parse("180.09")}});
        addGoods(kGtd1, 2, S("Фреза"));
        addGtd(kGtd2, QDate(2024, 1, 16), dog);
        addGoods(kGtd2, 1, S("Бумага"));

        // Where the running program looks for NSI, TEMPLATE and DOTS.
        programDir = orv::app::ProgramPaths::resourcesDir();
        window = std::make_unique<TfmRep_2636>(att(), *settings, programDir);
        window->setWarningSink([this](const QString& text) { warnings << text; });
        window->PrepareShow();
        window->form()->eBegDate->setNullableDate(QDate(2024, 1, 1));
        window->form()->eEndDate->setNullableDate(QDate(2024, 1, 31));
        window->bbRepPredstClick();
    }
    void TearDown() override {
        window.reset();
        qunsetenv("ORV_CONFIG_DIR");
    }

    // The file an export saved, once the user was told of it; empty (and no message) otherwise.
    QString savedFile(const QString& suffix) {
        const QString path = documents.filePath(S("Отчет таможенного представителя") + suffix);
        if (!QFileInfo::exists(path)) return {};
        EXPECT_EQ(documents.files(), QStringList{QFileInfo(path).fileName()});
        EXPECT_EQ(warnings, QStringList{orv::office::savedUnseenMessage(path)});
        return path;
    }

    orv::test::TemporaryDocumentsFolder documents;
    QTemporaryDir config;
    std::unique_ptr<orv::SettingsIni> settings;
    QString programDir;
    std::unique_ptr<TfmRep_2636> window;
    QStringList warnings;
};

TEST_F(Rep2636Templates, ProgramFindsBothShippedTemplates) {
    EXPECT_TRUE(QFileInfo::exists(templatePath(programDir, QStringLiteral("2636_TAMPREDST_CUSTOM"))));
    EXPECT_TRUE(QFileInfo::exists(documentTemplatePath(programDir)));
    EXPECT_FALSE(window->form()->cbUseTemplate->isHidden());
    EXPECT_TRUE(window->form()->cbUseTemplate->isChecked());
    ASSERT_EQ(window->mdTamPredst()->recordCount(), 3);
}

TEST_F(Rep2636Templates, ExcelExportLaysTheShippedTemplateRoundTheRows) {
    window->ExportGridToExcel();
    EXPECT_TRUE(orv::ExcelActiveWorkbook().isNull()) << "nothing is left hidden in the office";
    const QString path = savedFile(QStringLiteral(".xls"));
    ASSERT_FALSE(path.isEmpty());
    auto wb = orv::office::Workbook::open(orv::ExcelOffice(), path);
    Worksheet d = wb.sheet(1);

    // Heading: title, broker lines, column titles, column numbers (rows 1 to 9).
    EXPECT_EQ(d.text(1, 1), S("ОТЧЕТ ТАМОЖЕННОГО ПРЕДСТАВИТЕЛЯ"));
    EXPECT_TRUE(d.isMerged(1, 1));
    EXPECT_EQ(d.text(4, 1), S("Наименование таможенного представителя:"));
    EXPECT_EQ(d.text(8, 1), S("№ п/п"));
    EXPECT_EQ(d.text(8, 3), S("№ таможенной декларации"));
    EXPECT_EQ(d.text(8, 17), S("Примечание"));
    EXPECT_TRUE(d.font(8, 1).bold.value_or(false));
    EXPECT_GT(d.rowHeight(8), 60) << "the column titles keep their tall row";
    EXPECT_EQ(d.text(9, 1), QStringLiteral("1"));
    EXPECT_EQ(d.text(9, 17), QStringLiteral("17"));
    EXPECT_GT(d.columnWidth(8), d.columnWidth(1)) << "the template's column widths are taken over";

    // The rows start in the marker's row 10, with the marker row's fonts and alignment.
    EXPECT_EQ(d.value(10, 1).toDouble(), 1.0);
    EXPECT_EQ(d.text(10, 3), kGtd1);
    EXPECT_EQ(d.text(10, 8), S("Станок токарный"));
    EXPECT_EQ(d.value(10, 10).toDouble(), 1000.5);
    EXPECT_EQ(d.value(10, 12).toDouble(), 180.09);
    EXPECT_EQ(d.text(11, 8), S("Фреза"));
    EXPECT_EQ(d.value(12, 1).toDouble(), 3.0);
    EXPECT_EQ(d.text(12, 3), kGtd2);
    for (int row : {10, 12}) {
        SCOPED_TRACE(row);
        EXPECT_DOUBLE_EQ(d.font(row, 3).size.value_or(0), 8.0);
        EXPECT_DOUBLE_EQ(d.font(row, 17).size.value_or(0), 8.0) << "formats reach the last column";
        EXPECT_EQ(d.horizontalAlignment(row, 1), HorizontalAlignment::Center);
        EXPECT_EQ(d.horizontalAlignment(row, 8), HorizontalAlignment::Left);
        EXPECT_EQ(d.horizontalAlignment(row, 10), HorizontalAlignment::Right);
        EXPECT_TRUE(d.wrap(row, 8));
    }
    const auto inner = d.borders(11, 5);
    EXPECT_TRUE(inner.top && inner.bottom && inner.left && inner.right);

    // Tail below the last row; the markers and the field names of the marker row are not copied.
    EXPECT_TRUE(d.text(13, 1).isEmpty());
    EXPECT_EQ(d.text(14, 1), S("Руководитель таможенного представителя"));
    EXPECT_EQ(d.text(15, 1), S("М.П."));
    EXPECT_TRUE(d.text(16, 1).startsWith(S("Дата составления отчета")));
    EXPECT_EQ(d.text(17, 1), S("Исполнитель"));
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 17; ++column) {
            const QString text = d.text(row, column);
            EXPECT_FALSE(text.contains(QLatin1Char('%')) || text == QLatin1String("CustName"))
                << row << ":" << column << " " << text.toStdString();
        }
    wb.close();
    orv::ExcelQuit();
}

class Rep2636DocumentTemplate : public Rep2636Templates,
                                public ::testing::WithParamInterface<DocumentMode> {};

TEST_P(Rep2636DocumentTemplate, ExportFillsTheBookmarksAndTable2) {
    const DocumentMode mode = GetParam();
    // Holding the office keeps the document readable after the export has let go of it.
    const auto office = orv::office::OfficeInstance::acquire(orv::office::OfficeInstance::Mode::ForUser);
    const int open = office->documentCount();
    TextDocument kept;
    window->setDocumentFactory([&](DocumentMode m) { return std::make_unique<KeptLayerDocument>(m, kept); });
    window->setOfficeProbe([mode](const QString& name) {
        return name == QLatin1String(mode == DocumentMode::Word ? "MSWord" : "OpenOffice");
    });
    const QString broker = window->form()->mBrokerName->toPlainText();
    ASSERT_FALSE(broker.isEmpty());

    window->bbUnloadWordClick();
    EXPECT_TRUE(kept.isNull()) << "not let go of as a shown document";
    EXPECT_EQ(office->documentCount(), open) << "nothing is left hidden in the office";
    const QString path = savedFile(QStringLiteral(".doc"));
    ASSERT_FALSE(path.isEmpty());
    TextDocument doc = TextDocument::open(office, path);

    // The bookmarks are points in table 1; their values are written in at those points.
    for (const char* name : {"TamPredstName", "TamPredstLicNum", "DateBeg", "DateEnd"})
        EXPECT_TRUE(doc.hasBookmark(QString::fromLatin1(name))) << name;
    ASSERT_EQ(doc.tableCount(), 2);
    const TextTable head = doc.table(1);
    EXPECT_EQ(head.cellText(0, 0), S("Наименование таможенного представителя:"));
    EXPECT_EQ(head.cellText(0, 1), broker);
    EXPECT_EQ(head.cellText(1, 1), QStringLiteral("0123/00"));
    EXPECT_EQ(head.cellText(2, 1), S("с 01.01.2024 по 31.01.2024"));

    const TextTable t = doc.table(2);
    ASSERT_EQ(t.columnCount(), 17);
    ASSERT_EQ(t.rowCount(), 2 + 3) << "two header rows, one row per goods line";
    EXPECT_EQ(t.headerRows(), 2);
    EXPECT_EQ(t.cellText(0, 0), S("№ п/п"));
    EXPECT_EQ(t.cellText(0, 7), S("Наименование товара"));
    EXPECT_EQ(t.cellText(0, 16), S("Примечание"));
    EXPECT_EQ(t.cellText(1, 16), QStringLiteral("17"));

    EXPECT_EQ(t.cellText(2, 0), QStringLiteral("1"));
    EXPECT_TRUE(t.cellText(2, 1).startsWith(QStringLiteral("10702030")));
    EXPECT_EQ(t.cellText(2, 2), kGtd1);
    EXPECT_EQ(t.cellText(2, 4), S("ООО Альфа,2540000001"));
    EXPECT_EQ(t.cellText(2, 5), S("Д-1 от 01.12.2023"));
    EXPECT_EQ(t.cellText(2, 7), S("Станок токарный"));
    EXPECT_EQ(t.cellText(2, 8), QStringLiteral("8458110000"));
    EXPECT_EQ(t.cellText(2, 9), QStringLiteral("1000,5"));
    EXPECT_EQ(t.cellText(2, 10), QStringLiteral("12,125"));
    EXPECT_EQ(t.cellText(2, 11), QStringLiteral("180,09"));
    EXPECT_TRUE(t.cellText(2, 13).startsWith(S("Иванов")));
    EXPECT_EQ(t.cellText(2, 16), QStringLiteral(" ")) << "an empty value is one blank";
    EXPECT_EQ(t.cellText(3, 7), S("Фреза"));
    EXPECT_EQ(t.cellText(4, 0), QStringLiteral("3"));
    EXPECT_EQ(t.cellText(4, 2), kGtd2);
    EXPECT_EQ(t.cellText(4, 7), S("Бумага"));

    EXPECT_TRUE(doc.text().contains(S("Руководитель таможенного представителя")))
        << "the tail stays below the table";
    doc.close();
}

// "Прервать" at each stage of the document export. Before the fill the export stops: the hidden
// document is closed unsaved, an office started for the export ends, and the user is told. A
// break while the lines are collected keeps the lines so far; one during the fill ends the fill
// (Writer after the line in hand, whose next row is already appended; Word takes over no more
// column widths) and the document is shown. The window is back to normal in every case.
TEST_F(Rep2636Templates, BreakStopsTheDocumentExportBeforeTheFillAndEndsTheFill) {
    using orv::office::OfficeInstance;
    struct Case {
        DocumentMode mode;
        const char* at; // a step of the layer, or "row N": the N-th call of the row hook
        bool holdOffice;
        int tableRows; // 0: stopped
    };
    const Case cases[] = {
        {DocumentMode::Word, "NewDocument", false, 0}, // the office is starting
        {DocumentMode::Writer, "NewDocument", false, 0},
        {DocumentMode::Word, "DateBeg", true, 0}, // the template is loaded
        {DocumentMode::Writer, "DateBeg", true, 0},
        {DocumentMode::Writer, "TamPredstLicNum", false, 0},
        {DocumentMode::Word, "row 1", true, 2 + 1},   // collecting the lines
        {DocumentMode::Writer, "row 4", true, 2 + 2}, // the fill's first notice
        {DocumentMode::Word, "row 4", true, 2 + 3},
    };
    for (const Case& c : cases) {
        const QString at = QString::fromLatin1(c.at);
        SCOPED_TRACE((c.mode == DocumentMode::Word ? "Word " : "Writer ") + at.toStdString());
        warnings.clear();
        const QStringList before = childProcesses();
        std::shared_ptr<OfficeInstance> office;
        if (c.holdOffice) office = OfficeInstance::acquire(OfficeInstance::Mode::ForUser);
        const int open = office ? office->documentCount() : 0;
        TextDocument doc;
        int hookCalls = 0;
        window->setRowHook([&] {
            if (at == QStringLiteral("row %1").arg(++hookCalls)) window->bbBreakClick();
        });
        window->setDocumentFactory([&](DocumentMode m) {
            return std::make_unique<KeptLayerDocument>(m, doc, [&](const QString& step) {
                if (step == at) window->bbBreakClick();
            });
        });
        window->setOfficeProbe([&c](const QString& name) {
            return name == QLatin1String(c.mode == DocumentMode::Word ? "MSWord" : "OpenOffice");
        });

        window->bbUnloadWordClick();
        EXPECT_TRUE(window->form()->bbUnloadWord->isEnabled());
        EXPECT_TRUE(window->form()->bbRepPredst->isEnabled());
        EXPECT_TRUE(window->form()->bbBreak->isHidden());
        EXPECT_TRUE(window->form()->pbTamPredst->isHidden());
        EXPECT_TRUE(window->form()->stMain->currentMessage().isEmpty());
        EXPECT_FALSE(window->mdTamPredst()->controlsDisabled());
        if (c.tableRows == 0) {
            EXPECT_EQ(warnings, QStringList{S("Операция была прервана по требованию пользователя!")});
            EXPECT_TRUE(doc.isNull()) << "nothing is shown";
            if (office) {
                EXPECT_EQ(office->documentCount(), open) << "the hidden document is closed";
            }
            EXPECT_TRUE(documents.files().isEmpty());
        } else {
            const QString path = savedFile(QStringLiteral(".doc"));
            ASSERT_FALSE(path.isEmpty());
            TextDocument saved = TextDocument::open(office, path);
            EXPECT_EQ(saved.table(2).rowCount(), c.tableRows);
            EXPECT_EQ(saved.table(2).cellText(2, 7), S("Станок токарный"));
            saved.close();
            QFile::remove(path);
        }
        office.reset();
        const QStringList after = childProcesses();
        for (const QString& pid : after)
            EXPECT_TRUE(before.contains(pid)) << "an office is left running: " << pid.toStdString();
    }
    window->setRowHook({});
}

// A document the office cannot show is saved after the fill; the save of a large one takes the
// office a while. "Прервать" is there during the save, also after it ended the fill, and ends
// the save: the office goes with the document, no file is left, and the user is told that the
// document was not saved.
TEST_F(Rep2636Templates, BreakEndsTheSaveOfADocumentTheOfficeCannotShow) {
    for (const bool breakDuringFill : {false, true}) {
        SCOPED_TRACE(breakDuringFill ? "after a break that ended the fill" : "one break");
        warnings.clear();
        const QStringList before = childProcesses();
        TextDocument doc;
        bool shownDuringSave = false;
        QString statusDuringSave;
        int hookCalls = 0;
        window->setRowHook([&] {
            if (breakDuringFill && ++hookCalls == 4) window->bbBreakClick(); // the fill's first notice
        });
        window->setDocumentFactory([&](DocumentMode m) {
            auto d = std::make_unique<KeptLayerDocument>(m, doc, [&](const QString& step) {
                if (step != QLatin1String("SaveAs")) return;
                shownDuringSave = !window->form()->bbBreak->isHidden();
                statusDuringSave = window->form()->stMain->currentMessage();
                // Taken in while the office writes.
                QTimer::singleShot(100, window.get(), [&] { window->bbBreakClick(); });
            });
            d->rowsAddedBeforeSave = 1500;
            return d;
        });
        window->setOfficeProbe([](const QString& name) { return name == QLatin1String("MSWord"); });

        window->bbUnloadWordClick();
        EXPECT_TRUE(shownDuringSave);
        EXPECT_TRUE(statusDuringSave.startsWith(S("Производится сохранение документа в файл ")))
            << statusDuringSave.toStdString();
        EXPECT_EQ(warnings, QStringList{S("Операция была прервана по требованию пользователя!\r\n"
                                          "Сохранение прервано: документ не сохранён.")});
        EXPECT_TRUE(doc.isNull()) << "nothing is shown";
        EXPECT_TRUE(documents.files().isEmpty());
        EXPECT_TRUE(window->form()->bbUnloadWord->isEnabled());
        EXPECT_TRUE(window->form()->bbBreak->isHidden());
        EXPECT_TRUE(window->form()->stMain->currentMessage().isEmpty());
        EXPECT_FALSE(window->mdTamPredst()->controlsDisabled());
        EXPECT_EQ(childProcesses(), before) << "no office is left running";
    }
    window->setRowHook({});
}

// "Прервать" at each stage of the Excel export. While the office starts or is at hand, and
// while the cells are written, the export stops: the workbook it added is closed unsaved, an
// office started for it ends, and the user is told. A break while the records are gathered
// ends them: the records so far are exported with the template laid round them.
TEST_F(Rep2636Templates, BreakStopsTheExcelExportOrEndsItsRecords) {
    using orv::office::OfficeInstance;
    struct Case {
        const char* at; // "start": the first time the window may paint; "row N": the N-th row hook
        bool later;     // the break comes with the next events after that point
        bool holdOffice;
        bool stopped;
    };
    const Case cases[] = {
        {"start", true, false, true}, // the office is starting
        {"start", true, true, true},  // the office is at hand, no workbook yet
        {"row 1", false, true, false},
        {"row 3", true, true, true}, // the records are gathered, the cells are being written
    };
    orv::ExcelQuit();
    for (const Case& c : cases) {
        const QString at = QString::fromLatin1(c.at);
        SCOPED_TRACE(at.toStdString() + (c.holdOffice ? " office held" : ""));
        warnings.clear();
        const QStringList before = childProcesses();
        std::shared_ptr<OfficeInstance> office;
        if (c.holdOffice) office = OfficeInstance::acquire(OfficeInstance::Mode::ForUser);
        const int open = office ? office->documentCount() : 0;
        auto breakNow = [&] {
            if (c.later)
                QTimer::singleShot(0, window.get(), [&] { window->bbBreakClick(); });
            else
                window->bbBreakClick();
        };
        int hookCalls = 0;
        window->setRowHook([&] {
            if (at == QStringLiteral("row %1").arg(++hookCalls)) breakNow();
        });
        if (at == QLatin1String("start")) breakNow();

        window->ExportGridToExcel();
        EXPECT_TRUE(window->form()->bbUnloadExcel->isEnabled());
        EXPECT_TRUE(window->form()->bbBreak->isHidden());
        EXPECT_TRUE(window->form()->pbTamPredst->isHidden());
        EXPECT_TRUE(window->form()->stMain->currentMessage().isEmpty());
        EXPECT_FALSE(window->mdTamPredst()->controlsDisabled());
        EXPECT_FALSE(window->BreakRequested);
        if (c.stopped) {
            EXPECT_EQ(warnings, QStringList{S("Операция была прервана по требованию пользователя!")});
            EXPECT_TRUE(orv::ExcelActiveWorkbook().isNull()) << "no workbook is left";
            if (office) {
                EXPECT_EQ(office->documentCount(), open) << "the workbook is closed";
            }
            EXPECT_TRUE(documents.files().isEmpty());
        } else {
            const QString path = savedFile(QStringLiteral(".xls"));
            ASSERT_FALSE(path.isEmpty());
            auto wb = orv::office::Workbook::open(orv::ExcelOffice(), path);
            Worksheet d = wb.sheet(1);
            EXPECT_EQ(d.text(10, 3), kGtd1);
            EXPECT_TRUE(d.text(11, 3).isEmpty()) << "one record exported";
            EXPECT_EQ(d.text(12, 1), S("Руководитель таможенного представителя")) << "the tail follows";
            wb.close();
            QFile::remove(path);
        }
        orv::ExcelQuit();
        office.reset();
        const QStringList after = childProcesses();
        for (const QString& pid : after)
            EXPECT_TRUE(before.contains(pid)) << "an office is left running: " << pid.toStdString();
    }
    window->setRowHook({});
}

INSTANTIATE_TEST_SUITE_P(Modes, Rep2636DocumentTemplate,
                         ::testing::Values(DocumentMode::Word, DocumentMode::Writer), [](const auto& info) {
                             return std::string(info.param == DocumentMode::Word ? "Word" : "Writer");
                         });

} // namespace
