// Pages leaving the engine: the page archive and the PDF file.
#include "ReportFixture.h"

#include "platform/report/PageArchive.h"
#include "platform/report/PageFonts.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PdfPageWriter.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::report;
using namespace orv::report::test;

namespace {
// The data source and report are static because the report keeps a pointer into ds. The fixed
// print time makes every call give the same pages.
GeneratedReport officePages() {
    static auto ds = twoOffices();
    static auto r = officeReport(ds.get());
    return ReportEngine::generate(*r, QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
}

// Runs pdftotext with layout kept and reads its standard output. It returns an empty string when
// the process does not finish within 60 s or exits non-zero, so callers test for emptiness.
// pdftotext ends each page with a form feed, which later tests count and split on.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// The office pages get an image, a filled coloured rectangle and a wrapped two-line text added, so
// every item kind passes through save and load.
TEST(PageArchive, RoundTripGivesTheSamePages) {
    ReportPages pages = officePages().pages;
    // Every kind of item, including a picture and a coloured, filled frame.
    PageItem pic;
    pic.kind = PageItem::Kind::Image;
    pic.rect = QRectF(10, 10, 20, 10);
    pic.image = QImage(4, 2, QImage::Format_ARGB32);
    pic.image.fill(QColor(10, 200, 30));
    pages[0].items.push_back(pic);
    PageItem frame;
    frame.kind = PageItem::Kind::Rect;
    frame.rect = QRectF(1.5, 2.25, 3, 4);
    frame.fill = QColor(Qt::yellow);
    frame.penWidth = 0.35;
    pages[0].items.push_back(frame);
    PageItem text;
    text.text = "Текст\nв две строки";
    // A fractional point size and all three flags set check that non-integer sizes and every flag
    // survive the archive.
    text.font = {"Liberation Serif", 12.5, true, true, true};
    text.alignment = Qt::AlignRight | Qt::AlignBottom;
    text.wrap = PageItem::Wrap::Anywhere;
    pages[1].items.push_back(text);

    const QByteArray bytes = PageArchive::save(pages);
    const ReportPages back = PageArchive::load(bytes);
    ASSERT_EQ(back.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(back[i].size, pages[i].size);
        ASSERT_EQ(back[i].items.size(), pages[i].items.size());
        for (size_t k = 0; k < pages[i].items.size(); ++k)
            EXPECT_TRUE(back[i].items[k] == pages[i].items[k]) << i << "/" << k;
    }
    EXPECT_TRUE(back == pages);
    // Saving the loaded pages again must give the same bytes, so the encoding is deterministic.
    EXPECT_EQ(PageArchive::save(back), bytes);
    // An empty page list saves to an archive that loads back as empty.
    EXPECT_TRUE(PageArchive::load(PageArchive::save({})).empty());
}

TEST(PageArchive, RefusesDamagedForeignAndNewerArchives) {
    const QByteArray good = PageArchive::save(officePages().pages);
    QByteArray foreign = good;
    foreign[0] = 'X';
    QByteArray newer = good;
    // The version sits right after the 4-byte mark. Writing Version + 1 into byte 5 makes the
    // archive claim a version newer than this reader supports.
    newer[5] = char(PageArchive::Version + 1); // version follows the 4-byte mark, big-endian
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"foreign mark", foreign},
        {"newer version", newer},
        {"cut short", good.left(good.size() / 2)},
        {"trailing bytes", good + QByteArray("xx")},
    };
    for (const Case& c : cases)
        EXPECT_THROW(PageArchive::load(c.bytes), PageArchiveError) << c.what;
}

// Writes the office pages to a PDF and checks that headings, rows and totals appear in its
// extracted text.
TEST(PagePainter, PdfHoldsHeadsRowsAndTotals) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    const GeneratedReport g = officePages();
    ASSERT_TRUE(PagePainter::writePdf(g.pages, path, "Отчет"));
    const QString text = pdfText(path);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";
    for (const char* expected :
         {"Учет операций", "Шапка страницы", "10005000", "ООО Ромашка", "ИП Сидоров", "10216000", "АО Север",
          "600,60", "3000,50", "Итого с сборами: 3030,50", "2 000,50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected).replace(QChar(0xA0), ' ')) ||
                    text.contains(QString::fromUtf8(expected)))
            << expected;
    // The office report makes two pages, counted by the form feeds pdftotext emits.
    EXPECT_EQ(text.count('\f'), 2) << "two pages";
    // writePdf reports failure by returning false when the target folder does not exist.
    EXPECT_FALSE(PagePainter::writePdf(g.pages, dir.filePath("no/such/folder/r.pdf")));
}

// The file name a print to a file offers: the report's title as a file can be named.
TEST(PagePainter, FileTitleIsTheReportTitleAsAFileName) {
    // Quotes, colons and slashes are dropped from the title. A title left with nothing after
    // trimming, or an empty one, gives the default name "Отчет".
    const struct {
        const char* title;
        const char* file;
    } cases[] = {
        {"\"Выпуск УК\"", "Выпуск УК"},
        {"Выпущенные УК за период: 01.12.2026 - 31.12.2026",
         "Выпущенные УК за период 01.12.2026 - 31.12.2026"},
        {"П/П и З/П", "ПП и ЗП"},
        {"  \"\"  ", "Отчет"},
        {"", "Отчет"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PagePainter::fileTitle(QString::fromUtf8(c.title)), QString::fromUtf8(c.file)) << c.title;
}

// 150 detail rows of 5 mm each guarantee more than two pages. Each footer carries the page number
// and the page count, which the text hooks prefix with words.
TEST(PagePainter, ReportWrittenPageByPageShowsEveryPageOfTheCount) {
    using K = ReportComponent::Kind;
    MemoryDataSource ds({"N"});
    for (int i = 1; i <= 150; ++i)
        ds.addRow({QString("Строка %1").arg(i)});
    Report r;
    r.dataSource = &ds;
    r.detail().height = 5;
    r.detail().add(K::Field, "f", {0, 0, 60, 5}).field = "N";
    r.pageFooter().height = 6;
    auto& pn = r.pageFooter().add(K::SystemVar, "pn", {0, 0, 80, 5});
    pn.systemVar = ReportComponent::SystemVarKind::PageNumber;
    pn.textHook = [](const QString& t, const PrintContext&) { return "Лист " + t; };
    auto& pc = r.pageFooter().add(K::SystemVar, "pc", {90, 0, 40, 5});
    pc.systemVar = ReportComponent::SystemVarKind::PageCount;
    pc.textHook = [](const QString& t, const PrintContext&) { return "всего " + t; };
    // The page count comes from a full generate. PdfPageWriter must then print that same total on
    // every sheet, including the first.
    const int pages = int(ReportEngine::generate(r).pages.size());
    ASSERT_GT(pages, 2);

    QTemporaryDir dir;
    const QString path = dir.filePath("pages.pdf");
    ASSERT_TRUE(PdfPageWriter::write(r, path, "Строки"));
    // Splitting on form feeds skips empty parts, because the form feed after the last page leaves
    // one.
    const QStringList sheets = pdfText(path).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(sheets.size(), pages);
    for (int p = 0; p < pages; ++p) {
        EXPECT_TRUE(sheets[p].contains(QString("Лист %1").arg(p + 1))) << p + 1;
        EXPECT_TRUE(sheets[p].contains(QString("всего %1").arg(pages))) << p + 1;
    }
    // Requiring a newline or space after "Строка 1" keeps "Строка 10" or "Строка 100" from
    // satisfying the check.
    EXPECT_TRUE(sheets.front().contains("Строка 1\n") || sheets.front().contains("Строка 1 "));
    EXPECT_TRUE(sheets.back().contains("Строка 150"));
    EXPECT_FALSE(PdfPageWriter::write(r, dir.filePath("no/such/folder/r.pdf")));
}

// At 10 px per mm, the 50×20 mm page becomes 500×200 px. The 1 mm rule at y = 10 mm darkens row
// 100, while row 130 stays white. The letter must ink somewhere in the top-left 100×80 px.
TEST(PagePainter, DrawsTextAndRulesWhereTheItemsSay) {
    ReportPage page;
    page.size = QSizeF(50, 20);
    PageItem line;
    line.kind = PageItem::Kind::Line;
    line.rect = QRectF(QPointF(0, 10), QPointF(50, 10));
    line.penWidth = 1;
    page.items.push_back(line);
    PageItem t;
    t.rect = QRectF(0, 0, 50, 8);
    t.text = "Ж";
    t.font.pointSize = 20;
    t.alignment = Qt::AlignLeft | Qt::AlignTop;
    page.items.push_back(t);
    QImage img(500, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        PagePainter::paint(p, page, 10); // 10 px per mm
    }
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(250, 100)) << "the rule at 10 mm";
    EXPECT_FALSE(dark(250, 130));
    bool ink = false;
    for (int y = 0; y < 80 && !ink; ++y)
        for (int x = 0; x < 100 && !ink; ++x)
            ink = dark(x, y);
    EXPECT_TRUE(ink) << "the letter in the top left box";
    bool stray = false;
    // Nothing may be drawn from row 120 down, since no item reaches below 10 mm.
    for (int y = 120; y < 200; ++y)
        for (int x = 0; x < 500; ++x)
            stray = stray || dark(x, y);
    EXPECT_FALSE(stray);
}

// Each case is drawn through PagePainter and again through plain QPainter::drawText. The two
// images must match pixel for pixel in that case's band.
TEST(PagePainter, TextsLookAsQPainterWouldDrawThemInTheirBoxes) {
    // Each text in its box, once through the page painter and once straight through
    // QPainter::drawText: the two pictures are the same, short and long, wrapped, clipped or not.
    struct Case {
        const char* text;
        int alignment;
        PageItem::Wrap wrap;
        double width;
        PageFont font;
    };
    const PageFont plain;
    const PageFont bold{"Liberation Serif", 12, true, false, false};
    const PageFont underlined{"Liberation Sans", 9, false, true, true};
    using W = PageItem::Wrap;
    const Case cases[] = {
        {"10130010/050324/0001234", Qt::AlignLeft | Qt::AlignTop, W::None, 45, plain},
        {"12 345,67", Qt::AlignRight | Qt::AlignTop, W::None, 30, plain},
        {"Итого", Qt::AlignHCenter | Qt::AlignVCenter, W::None, 30, bold},
        {"№ ГТД", Qt::AlignRight | Qt::AlignBottom, W::Words, 30, plain},
        {"Выпуск разрешён, товар помещён на склад", Qt::AlignLeft | Qt::AlignTop, W::Anywhere, 30, plain},
        {"Таможенная стоимость", Qt::AlignHCenter | Qt::AlignTop, W::Words, 25, plain},
        {"Слишком длинный текст для своей рамки", Qt::AlignLeft | Qt::AlignTop, W::None, 20, plain},
        {"с пробелом в конце ", Qt::AlignRight | Qt::AlignTop, W::None, 45, plain},
        {"две\nстроки", Qt::AlignLeft | Qt::AlignTop, W::Words, 45, plain},
        {"подчёркнутый", Qt::AlignLeft | Qt::AlignVCenter, W::None, 45, underlined},
        {"Ёлка ёж", Qt::AlignHCenter | Qt::AlignBottom, W::None, 45, bold},
        {"ООО Торговый дом Северо-Запад", Qt::AlignRight | Qt::AlignVCenter, W::Words, 22, plain},
        {"ООО Торговый дом Северо-Запад", Qt::AlignHCenter | Qt::AlignBottom, W::Anywhere, 18, plain},
        {"Очень длинное наименование товара в три строки и больше", Qt::AlignLeft | Qt::AlignTop, W::Words,
         20, plain},
        {"Таможенная стоимость", Qt::AlignLeft | Qt::AlignTop, W::Words, 25, plain},
        {"Таможенная стоимость", Qt::AlignRight | Qt::AlignBottom, W::Words, 25, plain},
        {"Таможенная,стоимость", Qt::AlignHCenter | Qt::AlignTop, W::Anywhere, 25, plain},
        {"05.03.2024", Qt::AlignHCenter | Qt::AlignVCenter, W::None, 25, plain},
        {"-1 234 567,89", Qt::AlignRight | Qt::AlignBottom, W::Words, 40, bold},
        {"10216000/120324/0000042", Qt::AlignLeft | Qt::AlignTop, W::None, 20, plain},
        {"1/2 14:07", Qt::AlignRight | Qt::AlignTop, W::Anywhere, 8, plain},
    };
    ReportPage page;
    // Each case gets a 12 mm band, with its 9 mm box starting 1 mm below the band top. With 21
    // cases the page is 252 mm tall.
    page.size = QSizeF(60, 12.0 * std::size(cases));
    double y = 0;
    for (const Case& c : cases) {
        PageItem t;
        t.text = QString::fromUtf8(c.text);
        t.rect = QRectF(5, y + 1, c.width, 9);
        t.alignment = c.alignment;
        t.wrap = c.wrap;
        t.font = c.font;
        // Only the first text is dark blue, so the item's colour is checked too.
        t.color = y == 0 ? QColor(Qt::darkBlue) : QColor(Qt::black);
        page.items.push_back(t);
        y += 12;
    }
    // Twice, so that the second copy of each text comes from the shaped texts kept.
    const double pxPerMm = 12;
    // At 12 px per mm the image is 720 px wide and 3024 px tall.
    const QSize size(int(60 * pxPerMm), int(page.size.height() * pxPerMm));
    QImage ours(size, QImage::Format_ARGB32), straight(size, QImage::Format_ARGB32);
    ours.fill(Qt::white);
    straight.fill(Qt::white);
    // One text cache serves both passes, and the image is cleared before each. The compared
    // picture therefore comes from the second pass, which reuses the cached shaped texts.
    auto cache = PagePainter::newTextCache();
    for (int pass = 0; pass < 2; ++pass) {
        ours.fill(Qt::white);
        QPainter p(&ours);
        PagePainter::paint(p, page, pxPerMm, *cache);
    }
    {
        QPainter p(&straight);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        // The reference is drawn in PageFonts units. Scaling by pxPerMm / u and multiplying
        // millimetre coordinates by u puts each box on the same pixels PagePainter uses.
        const double u = PageFonts::UnitsPerMm;
        p.scale(pxPerMm / u, pxPerMm / u);
        for (const PageItem& it : page.items) {
            p.setFont(PageFonts::toQFont(it.font));
            p.setPen(it.color);
            p.drawText(QRectF(it.rect.x() * u, it.rect.y() * u, it.rect.width() * u, it.rect.height() * u),
                       PageFonts::textFlags(it.alignment, it.wrap), it.text);
        }
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Case i covers pixel rows i·144 up to (i+1)·144.
        const int top = int(i * 12 * pxPerMm), bottom = int((i + 1) * 12 * pxPerMm);
        int differ = 0, inked = 0;
        for (int yy = top; yy < bottom; ++yy)
            for (int x = 0; x < size.width(); ++x) {
                differ += ours.pixel(x, yy) != straight.pixel(x, yy);
                inked += qGray(straight.pixel(x, yy)) < 128;
            }
        // More than 20 dark pixels proves the reference actually drew the text, so zero
        // differences means something.
        EXPECT_GT(inked, 20) << cases[i].text;
        EXPECT_EQ(differ, 0) << cases[i].text;
    }
}

TEST(PagePainter, PrinterGetsTheChosenPagesInTheirOrientation) {
    QTemporaryDir dir;
    auto ds = twoOffices();
    auto r = officeReport(ds.get());
    // Landscape swaps the page to 297×210 mm, and the fixture data still yields two pages.
    r->orientation = Report::Orientation::Landscape;
    const GeneratedReport g = ReportEngine::generate(*r);
    ASSERT_EQ(g.pages.size(), 2u);
    EXPECT_EQ(g.pages[0].size, QSizeF(297, 210));

    // The printer path, with a PDF file as the printer; only page 2 is asked for.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    // The range 2..2 asks for the second page only. The output must hold the second office's
    // number, not the first office's, and exactly one page.
    printer.setFromTo(2, 2);
    ASSERT_TRUE(PagePainter::print(g.pages, printer));
    const QString text = pdfText(dir.filePath("printed.pdf"));
    EXPECT_TRUE(text.contains("10216000"));
    EXPECT_FALSE(text.contains("10005000"));
    EXPECT_EQ(text.count('\f'), 1);

    ASSERT_TRUE(PagePainter::writePdf(g.pages, dir.filePath("landscape.pdf")));
    QProcess info;
    info.start("pdfinfo", {dir.filePath("landscape.pdf")});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 297×210 mm is about 841.9×595.3 points (297 / 25.4 × 72 and 210 / 25.4 × 72). The pattern
    // allows 841 or 842 to absorb rounding.
    EXPECT_TRUE(out.contains(QRegularExpression("Page size:\\s+84[12][.0-9]* x 595[.0-9]* pts")))
        << out.toStdString();
}
