/*
 * Tests the report preview widget, its toolbar controller and printing from a page store.
 * ReportPreview is checked for zoom modes against the viewport size and for 1-based page moves
 * that clamp to the page range. The Bar fixture wires a set of tool buttons and line edits to a
 * PreviewBarController and drives them with clicks and Return keys. The last test lays out a long
 * numbered report both into memory and into a PageStore. It then compares page items, screen grabs
 * and printed PDF text between the two, reading the PDFs with the pdftotext tool.
 */
#include "ReportFixture.h"

#include "platform/report/PagePainter.h"
#include "platform/report/PageStore.h"
#include "platform/report/PreviewBarController.h"
#include "platform/report/ReportPreview.h"

#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::report;

namespace {
ReportPages blankPages(int n, QSizeF size = QSizeF(210, 297)) {
    ReportPages pages;
    // Pages with no items and only a size in mm, A4 portrait by default.
    pages.resize(size_t(n));
    for (auto& p : pages)
        p.size = size;
    return pages;
}

// Numbered rows with a frame and a line each, "Страница N из M" in the page footer: a report of
// `rows` rows over many pages.
std::unique_ptr<Report> numberedRows(const MemoryDataSource* ds, int* details) {
    using K = ReportComponent::Kind;
    auto r = std::make_unique<Report>();
    r->dataSource = ds;
    r->pageHeader().height = 8;
    r->pageHeader().add(K::Label, "lHead", {0, 0, 100, 6}).text = "Перечень строк";
    r->detail().height = 5;
    r->detail().add(K::Field, "f", {0, 0, 50, 5}).field = "N";
    r->detail().add(K::Frame, "fr", {60, 0, 40, 5});
    r->detail().add(K::Line, "ln", {0, 5, 100, 0});
    // Counts detail prints through the caller's counter, so a test can tell how many layout passes
    // ran.
    r->detail().beforePrint = [details](ReportBand&, const PrintContext&) { ++*details; };
    r->pageFooter().height = 6;
    auto& pn = r->pageFooter().add(K::SystemVar, "pn", {0, 0, 30, 5});
    pn.systemVar = ReportComponent::SystemVarKind::PageNumber;
    pn.textHook = [](const QString& t, const PrintContext&) { return "Страница " + t; };
    auto& pc = r->pageFooter().add(K::SystemVar, "pc", {30, 0, 30, 5});
    pc.systemVar = ReportComponent::SystemVarKind::PageCount;
    pc.textHook = [](const QString& t, const PrintContext&) { return "из " + t; };
    return r;
}

QString pdfText(const QString& path) {
    QProcess p;
    // Runs the external pdftotext with -layout and writes to stdout; its output puts a form feed
    // after each page.
    p.start("pdftotext", {"-layout", path, "-"});
    // Waits up to 30 s, then reads whatever output there is.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Bar {
    QWidget window;
    // Members are created in declaration order, so bar exists before the buttons and edits
    // parented to it; every widget hangs under window.
    QWidget* bar = new QWidget(&window);
    ReportPreview* preview = new ReportPreview(&window);
    QToolButton *print = new QToolButton(bar), *whole = new QToolButton(bar), *width = new QToolButton(bar),
                *p100 = new QToolButton(bar), *first = new QToolButton(bar), *prior = new QToolButton(bar),
                *next = new QToolButton(bar), *last = new QToolButton(bar);
    QLineEdit *percent = new QLineEdit(bar), *page = new QLineEdit(bar);
    int prints = 0;
    std::unique_ptr<PreviewBarController> ctl;

    Bar() {
        auto* lay = new QVBoxLayout(&window);
        lay->addWidget(bar);
        lay->addWidget(preview);
        window.resize(800, 600);
        // The five blank pages are set before the controller is built, so the controller starts on
        // page 1 of 5.
        preview->setPages(blankPages(5));
        window.show();
        ctl = std::make_unique<PreviewBarController>(
            PreviewBarControls{bar, print, whole, width, p100, first, prior, next, last, percent, page},
            preview);
        // The print action only counts clicks, so no printer dialog opens.
        ctl->onPrint = [this] { ++prints; };
    }
    // Reads the percent field back as a number, ignoring a % sign and spaces.
    int percentShown() const { return percent->text().remove('%').trimmed().toInt(); }
};
} // namespace

TEST(ReportPreview, ZoomModes) {
    ReportPreview preview;
    preview.resize(600, 900);
    preview.setPages(blankPages(1));
    preview.show();
    // Pixels per mm at 100 %: the logical DPI divided by 25.4 mm per inch.
    const double real = preview.logicalDpiX() / 25.4;
    const QSize view = preview.viewport()->size();

    preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
    EXPECT_LE(297 * preview.pixelsPerMm(), view.height());
    EXPECT_LE(210 * preview.pixelsPerMm(), view.width());
    const int whole = preview.zoomPercent();

    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    EXPECT_LE(210 * preview.pixelsPerMm(), view.width());
    // Page width fills the viewport to within 40 px and is never smaller than the whole-page zoom.
    EXPECT_GT(210 * preview.pixelsPerMm(), view.width() - 40);
    EXPECT_GE(preview.zoomPercent(), whole);

    preview.setZoomPercent(100);
    EXPECT_EQ(preview.zoomPercent(), 100);
    EXPECT_NEAR(preview.pixelsPerMm(), real, 1e-9);
    EXPECT_EQ(preview.zoomMode(), ReportPreview::ZoomMode::Percentage);
    preview.setZoomPercent(150);
    EXPECT_EQ(preview.zoomPercent(), 150);
    preview.setZoomPercent(0);
    // Zero is raised to the 10 % minimum.
    EXPECT_EQ(preview.zoomPercent(), 10);

    // A fitting mode follows the window's size; a percentage does not.
    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const int before = preview.zoomPercent();
    preview.resize(300, 900);
    EXPECT_LT(preview.zoomPercent(), before);
    preview.setZoomPercent(80);
    preview.resize(700, 900);
    EXPECT_EQ(preview.zoomPercent(), 80);
}

TEST(ReportPreview, PageMoves) {
    ReportPreview preview;
    QSignalSpy spy(&preview, &ReportPreview::pageChanged);
    EXPECT_EQ(preview.currentPage(), 0);
    // With no pages the current page stays 0; once there are pages it is 1-based.
    preview.nextPage(); // no pages: nothing happens
    EXPECT_EQ(preview.currentPage(), 0);
    preview.setPages(blankPages(4));
    struct Step {
        std::function<void()> move;
        int expected;
    };
    // Moves past either end clamp to the first or last page; a move that changes nothing emits no
    // pageChanged.
    const Step steps[] = {
        {[&] { preview.nextPage(); }, 2},   {[&] { preview.lastPage(); }, 4},
        {[&] { preview.nextPage(); }, 4},   {[&] { preview.priorPage(); }, 3},
        {[&] { preview.firstPage(); }, 1},  {[&] { preview.priorPage(); }, 1},
        {[&] { preview.gotoPage(3); }, 3},  {[&] { preview.gotoPage(99); }, 4},
        {[&] { preview.gotoPage(-2); }, 1},
    };
    for (const Step& s : steps) {
        s.move();
        EXPECT_EQ(preview.currentPage(), s.expected);
    }
    // setPages, 2, 4, 3, 1, 3, 4, 1: one signal per real change.
    EXPECT_EQ(spy.count(), 8);
}

TEST(PreviewBar, ZoomButtonsFormOneGroupAndFieldsFollowTheViewer) {
    Bar b;
    // The controller starts with whole-page zoom checked and the page field showing 1.
    EXPECT_TRUE(b.whole->isChecked());
    EXPECT_EQ(b.page->text(), "1");

    b.width->click();
    EXPECT_TRUE(b.width->isChecked());
    EXPECT_FALSE(b.whole->isChecked());
    EXPECT_EQ(b.preview->zoomMode(), ReportPreview::ZoomMode::PageWidth);
    // The percent field follows the zoom chosen by a button.
    EXPECT_EQ(b.percentShown(), b.preview->zoomPercent());

    b.p100->click();
    EXPECT_TRUE(b.p100->isChecked());
    EXPECT_FALSE(b.width->isChecked());
    EXPECT_EQ(b.percentShown(), 100);

    // Typing a zoom and Enter: the zoom applies and every zoom button is released.
    b.percent->setFocus();
    b.percent->setText("150");
    QTest::keyClick(b.percent, Qt::Key_Return);
    EXPECT_EQ(b.preview->zoomPercent(), 150);
    EXPECT_EQ(b.percentShown(), 150);
    EXPECT_FALSE(b.whole->isChecked() || b.width->isChecked() || b.p100->isChecked());

    // No number: 100 %.
    b.percent->clear();
    QTest::keyClick(b.percent, Qt::Key_Return);
    EXPECT_EQ(b.preview->zoomPercent(), 100);

    b.whole->click();
    EXPECT_TRUE(b.whole->isChecked());
    EXPECT_EQ(b.preview->zoomMode(), ReportPreview::ZoomMode::WholePage);
}

TEST(PreviewBar, PageButtonsAndPageField) {
    Bar b;
    b.last->click();
    EXPECT_EQ(b.preview->currentPage(), 5);
    EXPECT_EQ(b.page->text(), "5");
    b.next->click();
    // Next on the last page stays there.
    EXPECT_EQ(b.preview->currentPage(), 5);
    b.prior->click();
    EXPECT_EQ(b.page->text(), "4");
    b.first->click();
    EXPECT_EQ(b.page->text(), "1");

    b.page->setText("3");
    QTest::keyClick(b.page, Qt::Key_Return);
    EXPECT_EQ(b.preview->currentPage(), 3);
    // A page field without a number is ignored; the viewer stays where it was.
    b.page->clear();
    QTest::keyClick(b.page, Qt::Key_Return);
    EXPECT_EQ(b.preview->currentPage(), 3);
    EXPECT_EQ(b.page->text(), "3");
    // applyPage with an empty field also leaves the page alone.
    b.ctl->applyPage();
    EXPECT_EQ(b.preview->currentPage(), 3);

    b.print->click();
    // The print button calls onPrint once.
    EXPECT_EQ(b.prints, 1);
}

// A long report laid out into a page store shows, page for page, what the same report shows
// from pages held in memory: the same items, the page count filled in from one layout pass,
// the same pictures on screen, and the same pages printed.
TEST(ReportPreview, PagesFromAStoreShowAsPagesInMemory) {
    MemoryDataSource ds({"N"});
    for (int i = 1; i <= 700; ++i)
        ds.addRow({i});
    int details = 0;
    auto r = numberedRows(&ds, &details);
    const QDateTime printTime(QDate(2024, 3, 5), QTime(14, 7, 30));
    const GeneratedReport whole = ReportEngine::generate(*r, printTime);
    const int pages = int(whole.pages.size());
    ASSERT_GT(pages, 10);

    details = 0;
    auto store = std::make_shared<PageStore>();
    ReportEngine::generate(*r, *store, printTime);
    // The store run lays out each row once, even though every page shows the final page count.
    EXPECT_EQ(details, 700) << "laid out once, though the pages show their count";
    ASSERT_EQ(store->pageCount(), pages);

    ReportPreview inMemory, stored;
    for (ReportPreview* v : {&inMemory, &stored})
        v->resize(500, 700);
    inMemory.setPages(whole.pages);
    QSignalSpy spy(&stored, &ReportPreview::pageChanged);
    stored.setPages(store);
    // Setting the store emits one pageChanged and moves to page 1.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(stored.pageCount(), pages);
    EXPECT_EQ(stored.currentPage(), 1);
    inMemory.show();
    stored.show();
    // Visits the first, second, middle and last pages, then the first again, comparing each stored
    // page with the in-memory one.
    for (const int p : {1, 2, pages / 2, pages, 1}) {
        inMemory.gotoPage(p);
        stored.gotoPage(p);
        ASSERT_EQ(stored.currentPage(), p);
        const ReportPage page = stored.pages().page(p - 1);
        EXPECT_EQ(page, whole.pages[size_t(p - 1)]) << "page " << p;
        const QStringList texts = orv::report::test::textsOf(page);
        EXPECT_TRUE(texts.contains(QString("Страница %1").arg(p))) << p;
        EXPECT_TRUE(texts.contains(QString("из %1").arg(pages))) << texts.join('|').toStdString();
        // Both views, at the same size and on the same page, must render identical pixels.
        EXPECT_EQ(stored.grab().toImage(), inMemory.grab().toImage()) << "page " << p;
    }
    stored.lastPage();
    EXPECT_EQ(stored.currentPage(), pages);

    // Printing from the store: the chosen pages, as from memory.
    QTemporaryDir dir;
    QString printed[2];
    for (int side = 0; side < 2; ++side) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QString("printed%1.pdf").arg(side)));
        // setFromTo takes 1-based page numbers, so this prints the last two pages.
        printer.setFromTo(pages - 1, pages);
        ASSERT_TRUE(side == 0 ? PagePainter::print(whole.pages, printer)
                              : PagePainter::print(stored.pages(), printer));
        printed[side] = pdfText(printer.outputFileName());
    }
    EXPECT_EQ(printed[1], printed[0]);
    // Two form feeds in the pdftotext output mean two printed pages.
    EXPECT_EQ(printed[1].count('\f'), 2);
    EXPECT_TRUE(printed[1].contains(QString("Страница %1").arg(pages)));
    // The trailing space stops a match on the start of a longer number; page pages-2 must not be
    // printed.
    EXPECT_FALSE(printed[1].contains(QString("Страница %1 ").arg(pages - 2)));
}
