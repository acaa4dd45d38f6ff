/*
 * Tests of the printed invoice: each test fills an in-memory table of invoice lines and an
 * InvoiceReportData, builds the report with BuildInvoiceReport, runs ReportEngine::generate, and
 * checks the text items collected from every page. The checks test only which texts appear and how
 * often, not where they sit on the page. The last test calls TotalsOf directly on the same lines
 * to check the sums and their display texts.
 */
#include "accounting/invoices/InvoiceReport.h"
#include "accounting/invoices/InvoiceTexts.h"

#include "platform/report/ReportEngine.h"

#include <gtest/gtest.h>

using namespace orv::accounting::invoices;
using orv::Decimal;
using orv::report::ReportValue;

namespace {

// Totals use a non-breaking space between thousands, so expected amounts are built as "1" + nbsp +
// "354,00".
const QString nbsp(QChar(0x00A0));

// Two lines: a commission line with 20 % VAT and customs payments without VAT.
std::unique_ptr<orv::report::MemoryDataSource> lines(bool withVat = true) {
    // The values of each addRow call follow this column order, so an added column shifts every row
    // below.
    auto src = std::make_unique<orv::report::MemoryDataSource>(
        QStringList{"NAME_TOV", "OKDPKOD", "ED_IZM", "COL", "TARIF", "TARIF_AKCIZ", "SUMMA", "SUMMA_AKCIZ",
                    "NDS_STAV", "SUMMA_NDS", "ITOGO"});
    // Customs line: only the name, SUMMA and ITOGO are set, each Decimal(123400, 2), that is
    // 1234.00, with no VAT rate.
    src->addRow({QStringLiteral("Таможенные платежи по ГТД 1"),
                 {},
                 {},
                 {},
                 {},
                 {},
                 Decimal(123400, 2),
                 {},
                 {},
                 {},
                 Decimal(123400, 2)});
    // Without the VAT line the tax total is zero, which the blank-one test and the empty vatText
    // check rely on.
    if (withVat)
        src->addRow({QStringLiteral("Оформление, УК № K1"),
                     {},
                     QStringLiteral("шт"),
                     QStringLiteral("2"),
                     Decimal(5000, 2),
                     {},
                     Decimal(10000, 2),
                     {},
                     20,
                     Decimal(2000, 2),
                     Decimal(12000, 2)});
    return src;
}

// Walks the pages in order and keeps only text items, so repeated texts are counted across all
// pages.
QStringList pageTexts(const orv::report::ReportPages& pages) {
    QStringList out;
    for (const auto& p : pages)
        for (const auto& i : p.items)
            if (i.kind == orv::report::PageItem::Kind::Text) out << i.text;
    return out;
}

InvoiceReportData sample(int blank) {
    InvoiceReportData d;
    d.blank = blank;
    d.heading = InvoiceHeading(-1);
    d.number = QStringLiteral("A1");
    d.dateText = QStringLiteral("10 марта 2026 г.");
    d.seller = {{"NAME_ORGANIZ", "Брокер ООО"}, {"INN", "7700000000"}, {"KPP", "770001001"}};
    d.buyer = {{"NAME_ORGANIZ", "Альфа ЗАО"}, {"INN", "6900000000"}, {"KPP", "690001001"}};
    d.shipper = QStringLiteral("Брокер ООО, Москва");
    d.paymentDocument = QStringLiteral("п/п 15");
    d.chief = QStringLiteral("Иванов");
    d.cashier = QStringLiteral("Сидорова");
    d.directorTitle = QStringLiteral("Директор");
    return d;
}

// Builds the report over the given source and returns every text of the generated pages.
QStringList generate(const InvoiceReportData& d, const orv::report::ReportDataSource& src) {
    auto r = BuildInvoiceReport(d, &src);
    return pageTexts(orv::report::ReportEngine::generate(*r).pages);
}

} // namespace

TEST(InvoiceReport, BlankZeroPrintsTheLinesTotalsWordsAndTheSalesTaxNote) {
    auto src = lines();
    const QStringList t = generate(sample(0), *src);
    EXPECT_TRUE(t.contains(QStringLiteral("СЧЕТ-ФАКТУРА №")));
    EXPECT_TRUE(t.contains(QStringLiteral("A1")));
    EXPECT_TRUE(t.contains(QStringLiteral("Без НДС"))); // the customs line has no VAT
    EXPECT_TRUE(t.contains(QStringLiteral("20%")));
    EXPECT_TRUE(t.contains(QStringLiteral("20,00")));
    // Total: the sums of columns 5 and 8 (1234 + 100 + 20), in the total and the second total.
    EXPECT_EQ(t.count(QStringLiteral("1") + nbsp + QStringLiteral("354,00")), 2);
    // On failure the streamed message prints all page texts joined by '|', which shows what was
    // printed instead.
    EXPECT_TRUE(t.contains(QStringLiteral("(Одна тысяча триста пятьдесят четыре рубля 00 копеек)")))
        << t.join('|').toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("что составляет в сумме 1421,70р.")));
    EXPECT_TRUE(t.contains(QStringLiteral("Получил")));
    EXPECT_TRUE(t.contains(QStringLiteral("Сидорова")));
    // Column 5's sum only with BF\printSum5.
    EXPECT_FALSE(t.contains(QStringLiteral("1") + nbsp + QStringLiteral("334,00")));
    // Turning printSum5 on and localNalog and getGive off in one run shows that each flag
    // independently adds or removes its line.
    InvoiceReportData d = sample(0);
    d.printSum5 = true;
    d.localNalog = false;
    d.getGive = false;
    const QStringList t5 = generate(d, *src);
    EXPECT_TRUE(t5.contains(QStringLiteral("1") + nbsp + QStringLiteral("334,00")));
    EXPECT_FALSE(t5.contains(QStringLiteral("что составляет в сумме 1421,70р.")));
    EXPECT_FALSE(t5.contains(QStringLiteral("Получил")));
}

TEST(InvoiceReport, BlankOneIsLandscapeWithTheAppendixLinesAndDashesInTheEmptyColumns) {
    auto src = lines(false);
    InvoiceReportData d = sample(1);
    d.heading = InvoiceHeading(1);
    d.dogNum = QStringLiteral(" D10");
    auto r = BuildInvoiceReport(d, src.get());
    EXPECT_EQ(r->orientation, orv::report::Report::Orientation::Landscape);
    const auto pages = orv::report::ReportEngine::generate(*r).pages;
    ASSERT_FALSE(pages.empty());
    // Checks that the generator applies the landscape orientation to the page size, not just that
    // the flag is set.
    EXPECT_GT(pages.front().size.width(), pages.front().size.height());
    const QStringList t = pageTexts(pages);
    EXPECT_TRUE(t.contains(QStringLiteral("Счет №")));
    EXPECT_TRUE(t.contains(QStringLiteral("от 02.12.2000 № 914")));
    EXPECT_TRUE(t.contains(QStringLiteral("7700000000 / 770001001")));
    // Excise, country and declaration number of the line: "----".
    EXPECT_GE(t.count(QStringLiteral("----")), 3);
    // A zero tax total prints empty; the total is column 5 alone.
    EXPECT_TRUE(t.contains(QStringLiteral("1") + nbsp + QStringLiteral("234,00")));
    // With no VAT line, no "0,00" text appears anywhere, so the zero tax total is printed empty.
    EXPECT_FALSE(t.contains(QStringLiteral("0,00")));
}

TEST(InvoiceReport, TotalsOfTheLines) {
    auto src = lines();
    // sum5 is 1234 + 100 = 1334, sum8 is the one VAT amount of 20, and itogo adds ITOGO 1234 + 120
    // = 1354.
    const InvoiceTotals t = TotalsOf(*src);
    EXPECT_EQ(t.sum5, Decimal(133400, 2));
    EXPECT_EQ(t.sum8, Decimal(2000, 2));
    EXPECT_EQ(t.itogo, Decimal(135400, 2));
    EXPECT_EQ(t.totalText(), QStringLiteral("1") + nbsp + QStringLiteral("354,00"));
    EXPECT_EQ(t.vatText(), QStringLiteral("20,00"));
    // A zero VAT total gives an empty text rather than "0,00".
    EXPECT_EQ(TotalsOf(*lines(false)).vatText(), QString());
}
