/*
 * Builds the printable invoice as a report definition, using one of two blank layouts fed by an
 * in-memory copy of the query's line rows. InvoiceLinesSource copies the eleven line fields from
 * the dataset. BuildInvoiceReport chooses the blank and orientation and has Builder fill the
 * title, page header, detail and summary bands. Builder computes the column positions once, so the
 * header frames, detail separators and totals cells line up. Total labels read the named Sum
 * components back at print time through PrintContext. TotalsOf and InvoiceTotals compute sums over
 * the same fields outside printing.
 */
#include "accounting/invoices/InvoiceReport.h"

#include "app/helpers/Amounts.h"
#include "platform/data/Dataset.h"
#include "platform/report/DisplayFormat.h"

namespace orv::accounting::invoices {

using orv::report::PrintContext;
using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;
using K = orv::report::ReportComponent::Kind;

namespace {

// The money format is shared by the detail cells, the Sum components and InvoiceTotals. That lets
// the zero checks in the Sum8 hook and in vatText compare against text formatted the same way.
const QString kMoney = QStringLiteral("#,0.00;-#,0.00");
// This order sets the MemoryDataSource columns. Each row built in InvoiceLinesSource follows it,
// so the two must stay in step.
const QStringList kLineFields{
    QStringLiteral("NAME_TOV"),  QStringLiteral("OKDPKOD"),     QStringLiteral("ED_IZM"),
    QStringLiteral("COL"),       QStringLiteral("TARIF"),       QStringLiteral("TARIF_AKCIZ"),
    QStringLiteral("SUMMA"),     QStringLiteral("SUMMA_AKCIZ"), QStringLiteral("NDS_STAV"),
    QStringLiteral("SUMMA_NDS"), QStringLiteral("ITOGO")};

// A value that toDecimal cannot convert counts as a default Decimal, so a null SUMMA does not
// break TotalsOf.
Decimal decimalOf(const orv::report::ReportValue& v) {
    return v.toDecimal().value_or(Decimal());
}

// One printed column of the line table: its header text and its share of the printable width.
struct Column {
    QString title;
    double width; // share of the printable width
};

// The eleven columns of both blanks.
const QList<Column> kColumns{
    {QStringLiteral("Наименование товара (описание выполненных работ, оказанных услуг)"), 0.22},
    {QStringLiteral("Единица измерения"), 0.06},
    {QStringLiteral("Коли-\nчество"), 0.06},
    {QStringLiteral("Цена (тариф) за единицу измерения"), 0.08},
    {QStringLiteral("Стоимость товаров (работ, услуг), всего без налога"), 0.10},
    {QStringLiteral("В том числе акциз"), 0.07},
    {QStringLiteral("Налоговая ставка"), 0.07},
    {QStringLiteral("Сумма налога"), 0.09},
    {QStringLiteral("Стоимость товаров (работ, услуг), всего с учетом налога"), 0.10},
    {QStringLiteral("Страна происхождения"), 0.07},
    {QStringLiteral("Номер грузовой таможенной декларации"), 0.08},
};

// Lays out one invoice blank on a Report. It keeps the report, the data and the column geometry so
// every band-building method shares them. Call one of blank0 or blank1, which in turn fills the
// title, page header, detail and summary bands.
class Builder {
public:
    // m_x collects running left edges and m_cw the widths. The kColumns shares add up to 1.00, so
    // the last column ends exactly at m_w. Example: at width 200, column 0 spans 0–44, column 1
    // starts at 44 with width 12, and column 10 starts at 184 with width 16.
    Builder(Report& r, const InvoiceReportData& d) : m_r(r), m_d(d), m_w(r.printableWidth()) {
        double x = 0;
        for (const Column& c : kColumns) {
            m_x << x;
            m_cw << c.width * m_w;
            x += c.width * m_w;
        }
    }

    // Every label wraps at words. The component is returned so callers can attach hooks or
    // visibility.
    ReportComponent& label(ReportBand& b, const QString& name, const QString& text, QRectF rect,
                           double pt = 8, bool bold = false, int align = Qt::AlignLeft | Qt::AlignVCenter) {
        ReportComponent& c = b.add(K::Label, name, rect);
        c.text = text;
        c.font.pointSize = pt;
        c.font.bold = bold;
        c.alignment = align;
        c.wrap = orv::report::PageItem::Wrap::Words;
        return c;
    }
    // A memo stretches, so long text grows its band. signature turns stretching off for its title
    // memo.
    ReportComponent& memo(ReportBand& b, const QString& name, const QString& text, QRectF rect,
                          double pt = 8) {
        ReportComponent& c = b.add(K::Memo, name, rect);
        c.text = text;
        c.font.pointSize = pt;
        c.wrap = orv::report::PageItem::Wrap::Words;
        c.stretch = true;
        return c;
    }
    // A horizontal rule is a Line component of zero height.
    void hline(ReportBand& b, const QString& name, double x, double y, double w) {
        b.add(K::Line, name, QRectF(x, y, w, 0));
    }

    // "caption value" on one line of the header.
    double pair(ReportBand& b, const QString& name, const QString& caption, const QString& value, double y,
                double captionWidth = 60) {
        // The caption component is named "l" plus the value's name. The value takes the rest of
        // the printable width. Each pair uses 5 units, and the returned y is the next row.
        label(b, QStringLiteral("l") + name, caption, QRectF(0, y, captionWidth, 5));
        label(b, name, value, QRectF(captionWidth, y, m_w - captionWidth, 5));
        return y + 5;
    }

    // Each column gets a 16-high framed title cell above a 4-high framed number row. With top 0
    // the band height becomes 20.
    void columnHeads(ReportBand& b, double top) {
        const double headH = 16;
        for (int i = 0; i < kColumns.size(); ++i) {
            label(b, QStringLiteral("Head%1").arg(i + 1), kColumns[i].title,
                  QRectF(m_x[i], top, m_cw[i], headH), 6.5, false, Qt::AlignCenter);
            b.add(K::Frame, QStringLiteral("HeadFrame%1").arg(i + 1), QRectF(m_x[i], top, m_cw[i], headH));
            label(b, QStringLiteral("HeadNo%1").arg(i + 1), QString::number(i + 1),
                  QRectF(m_x[i], top + headH, m_cw[i], 4), 6.5, false, Qt::AlignCenter);
            b.add(K::Frame, QStringLiteral("HeadNoFrame%1").arg(i + 1),
                  QRectF(m_x[i], top + headH, m_cw[i], 4));
        }
        b.height = top + headH + 4;
    }

    // A 5-high detail row. blank1 switches the excise and country placeholders between the two
    // layouts.
    void detail(bool blank1) {
        ReportBand& b = m_r.detail();
        b.height = 5;
        auto cell = [&](int col, const QString& name, const QString& field, const QString& format,
                        int align = Qt::AlignRight | Qt::AlignTop) -> ReportComponent& {
            // Each cell is inset 0.8 on both sides and 0.5 from the top, so text clears the
            // separator lines drawn at the column edges.
            const QRectF box(m_x[col] + 0.8, 0.5, m_cw[col] - 1.6, 4);
            // Only column 0 is a memo that wraps and stretches. The other columns are single-line
            // fields.
            ReportComponent& c = b.add(col == 0 ? K::Memo : K::Field, name, box);
            c.field = field;
            c.displayFormat = format;
            c.font.pointSize = 7.5;
            c.alignment = align;
            if (col == 0) {
                c.wrap = orv::report::PageItem::Wrap::Words;
                c.stretch = true;
            }
            return c;
        };
        cell(0, QStringLiteral("NAME_TOV"), QStringLiteral("NAME_TOV"), {}, Qt::AlignLeft | Qt::AlignTop);
        cell(1, QStringLiteral("ED_IZM"), QStringLiteral("ED_IZM"), {}, Qt::AlignCenter);
        cell(2, QStringLiteral("COL"), QStringLiteral("COL"), {});
        cell(3, QStringLiteral("TARIF"), QStringLiteral("TARIF"), QStringLiteral("0.00"));
        cell(4, QStringLiteral("SUMMA"), QStringLiteral("SUMMA"), kMoney);
        ReportComponent& akciz =
            cell(5, QStringLiteral("SUMMA_AKCIZ"), QStringLiteral("SUMMA_AKCIZ"), kMoney);
        // On blank1 an empty excise shows "----", centred. On blank0 it stays empty and
        // right-aligned.
        if (blank1) {
            akciz.textHook = [](const QString& t, const PrintContext&) {
                return t.isEmpty() ? QStringLiteral("----") : t;
            };
            akciz.alignment = Qt::AlignHCenter | Qt::AlignTop;
        }
        // A rate gets '%' only when it has text. An empty rate stays empty.
        cell(6, QStringLiteral("NDS_STAV"), QStringLiteral("NDS_STAV"), {}).textHook =
            [](const QString& t, const PrintContext&) { return t.isEmpty() ? t : t + QLatin1Char('%'); };
        // An empty VAT sum prints "Без НДС" in its place.
        cell(7, QStringLiteral("SUMMA_NDS"), QStringLiteral("SUMMA_NDS"), kMoney).textHook =
            [](const QString& t, const PrintContext&) { return t.isEmpty() ? QStringLiteral("Без НДС") : t; };
        cell(8, QStringLiteral("ITOGO"), QStringLiteral("ITOGO"), kMoney);
        // Column 9 is fixed text rather than a field: "----" on blank1, empty on blank0. Column 10
        // shows "----" on both blanks.
        ReportComponent& country =
            label(b, QStringLiteral("Country"), blank1 ? QStringLiteral("----") : QString(),
                  QRectF(m_x[9], 0.5, m_cw[9], 4), 7.5, false, Qt::AlignHCenter | Qt::AlignTop);
        (void)country;
        label(b, QStringLiteral("GTDNum"), QStringLiteral("----"), QRectF(m_x[10], 0.5, m_cw[10], 4), 7.5,
              false, Qt::AlignHCenter | Qt::AlignTop);
        // There is a separator at each left edge plus SepEnd at m_w. stretchWithBand lets them
        // follow a row that a wrapped NAME_TOV has grown. The bottom rule is anchored to the
        // band's bottom edge.
        for (int i = 0; i < kColumns.size(); ++i) {
            ReportComponent& v =
                b.add(K::Line, QStringLiteral("Sep%1").arg(i), QRectF(m_x[i], 0, 0, b.height));
            v.vertical = true;
            v.stretchWithBand = true;
        }
        ReportComponent& right = b.add(K::Line, QStringLiteral("SepEnd"), QRectF(m_w, 0, 0, b.height));
        right.vertical = true;
        right.stretchWithBand = true;
        ReportComponent& bottom = b.add(K::Line, QStringLiteral("RowLine"), QRectF(0, b.height, m_w, 0));
        bottom.anchorBottom = true;
    }

    // The totals row: "ВСЕГО К ОПЛАТЕ:", sums of columns 5 and 8 and the total in column 9.
    double totals(ReportBand& b, double y, const QString& totalName) {
        // The caption spans columns 1 to 4, from x 1 up to the left edge of column 5.
        label(b, QStringLiteral("AllToPay"), QStringLiteral("ВСЕГО К ОПЛАТЕ:"), QRectF(1, y, m_x[4] - 1, 5),
              8, true);
        // Sum5 totals SUMMA under column 5. Its visibility follows printSum5, and totalOf reads it
        // by name.
        ReportComponent& s5 = b.add(K::Sum, QStringLiteral("Sum5"), QRectF(m_x[4], y, m_cw[4] - 0.8, 5));
        s5.field = QStringLiteral("SUMMA");
        s5.displayFormat = kMoney;
        s5.alignment = Qt::AlignRight | Qt::AlignVCenter;
        s5.font.pointSize = 7.5;
        s5.visible = m_d.printSum5;
        ReportComponent& s8 = b.add(K::Sum, QStringLiteral("Sum8"), QRectF(m_x[7], y, m_cw[7] - 0.8, 5));
        s8.field = QStringLiteral("SUMMA_NDS");
        s8.displayFormat = kMoney;
        s8.alignment = Qt::AlignRight | Qt::AlignVCenter;
        s8.font.pointSize = 7.5;
        // Blanks a zero VAT sum whichever decimal separator formatting produced, matching vatText.
        s8.textHook = [](const QString& t, const PrintContext&) {
            return (t == QStringLiteral("0,00") || t == QStringLiteral("0.00")) ? QString() : t;
        };
        ReportComponent& itogo = b.add(K::Sum, QStringLiteral("SumItogo"), QRectF(m_x[8], y, m_cw[8], 5));
        itogo.field = QStringLiteral("ITOGO");
        // SumItogo stays hidden. On blank0 its value feeds the amount in words and the sales-tax
        // line through c.sum.
        itogo.visible = false;
        ReportComponent& total = label(b, totalName, QString(), QRectF(m_x[8], y, m_cw[8] - 0.8, 5), 7.5,
                                       true, Qt::AlignRight | Qt::AlignVCenter);
        // The printed total is Sum5 plus Sum8, not the ITOGO sum. Example: Sum5 1000.00 and Sum8
        // 180.00 give 1180.00, formatted with kMoney.
        total.textHook = [](const QString&, const PrintContext& c) { return totalOf(c); };
        b.add(K::Frame, QStringLiteral("TotalsFrame"), QRectF(0, y, m_w, 5));
        return y + 5;
    }

    // A sum the context does not have counts as a default Decimal before InvoiceTotals adds and
    // formats it.
    static QString totalOf(const PrintContext& c) {
        InvoiceTotals t;
        t.sum5 = c.sum(QStringLiteral("Sum5")).value_or(Decimal());
        t.sum8 = c.sum(QStringLiteral("Sum8")).value_or(Decimal());
        return t.totalText();
    }

    // The title takes 40% of w and does not stretch. The sign line runs from 42% to 62%, and the
    // name starts at 64%. Each signature advances y by 9.
    double signature(ReportBand& b, const QString& name, const QString& title, const QString& person,
                     double x, double y, double w) {
        ReportComponent& t = memo(b, QStringLiteral("ppTitle") + name, title, QRectF(x, y, w * 0.4, 8));
        t.stretch = false;
        hline(b, QStringLiteral("SignLine") + name, x + w * 0.42, y + 5, w * 0.2);
        label(b, QStringLiteral("ppFamily") + name, person, QRectF(x + w * 0.64, y, w * 0.36, 5));
        return y + 9;
    }

    // The portrait layout. The heading row is 7 high; seller, consignee, payment-document and
    // buyer rows of 5 follow from y 10.
    void blank0() {
        ReportBand& t = m_r.title();
        double y = 0;
        label(t, QStringLiteral("ppHeading"), m_d.heading, QRectF(0, y, 60, 7), 12, true,
              Qt::AlignRight | Qt::AlignVCenter);
        label(t, QStringLiteral("ppBFNum"), m_d.number, QRectF(62, y, 35, 7), 12, true);
        label(t, QStringLiteral("lFrom"), QStringLiteral("от"), QRectF(98, y, 8, 7), 12, true);
        label(t, QStringLiteral("ppBFDate"), m_d.dateText, QRectF(106, y, 70, 7), 12, true);
        y += 10;
        const OrganizFields& s = m_d.seller;
        y = pair(t, QStringLiteral("SellerName"), QStringLiteral("Поставщик"),
                 s.value(QStringLiteral("NAME_ORGANIZ")), y);
        y = pair(t, QStringLiteral("SellerAdr"), QStringLiteral("Адрес"),
                 s.value(QStringLiteral("ADR_ORGANIZ")), y);
        y = pair(t, QStringLiteral("SellerPhone"), QStringLiteral("Телефон"),
                 s.value(QStringLiteral("PHONE_ORGANIZ")), y);
        y = bank(t, QStringLiteral("Seller"), s, y);
        y = pair(t, QStringLiteral("SellerInn"), QStringLiteral("ИНН поставщика"),
                 s.value(QStringLiteral("INN")) + QStringLiteral("   КПП ") + s.value(QStringLiteral("KPP")),
                 y);
        y = pair(t, QStringLiteral("Shipper"), QStringLiteral("Грузоотправитель и его адрес:"), m_d.shipper,
                 y);
        y = pair(t, QStringLiteral("Consignee"), QStringLiteral("Грузополучатель и его адрес:"),
                 m_d.consignee, y);
        y = pair(t, QStringLiteral("PayDoc"), QStringLiteral("К платежно-расчетному документу №"),
                 m_d.paymentDocument, y);
        const OrganizFields& c = m_d.buyer;
        y = pair(t, QStringLiteral("BuyerName"), QStringLiteral("Покупатель"),
                 c.value(QStringLiteral("NAME_ORGANIZ")), y);
        y = pair(t, QStringLiteral("BuyerAdr"), QStringLiteral("Адрес"),
                 c.value(QStringLiteral("ADR_ORGANIZ")), y);
        y = pair(t, QStringLiteral("BuyerPhone"), QStringLiteral("Телефон"),
                 c.value(QStringLiteral("PHONE_ORGANIZ")), y);
        y = bank(t, QStringLiteral("Buyer"), c, y);
        y = pair(t, QStringLiteral("BuyerInn"), QStringLiteral("ИНН покупателя"),
                 c.value(QStringLiteral("INN")) + QStringLiteral("   КПП ") + c.value(QStringLiteral("KPP")),
                 y);
        label(t, QStringLiteral("lAddition"), QStringLiteral("Дополнение"), QRectF(0, y, 60, 5), 8, false,
              Qt::AlignLeft | Qt::AlignTop);
        memo(t, QStringLiteral("ppBFAddition"), m_d.addition, QRectF(60, y, m_w - 60, 5));
        y += 7;
        t.height = y;
        // Column heads go in the page header band, separate from the title.
        columnHeads(m_r.pageHeader(), 0);
        detail(false);

        ReportBand& sum = m_r.summary();
        double sy = totals(sum, 0, QStringLiteral("SumLabel1"));
        // The lines framing the sum of column 5 follow it.
        ReportComponent& f1 = sum.add(K::Line, QStringLiteral("Sum5LineTop"), QRectF(m_x[4], 0, m_cw[4], 0));
        f1.visible = m_d.printSum5;
        ReportComponent& f2 =
            sum.add(K::Line, QStringLiteral("Sum5LineBottom"), QRectF(m_x[4], 5, m_cw[4], 0));
        f2.visible = m_d.printSum5;
        sy += 2;
        label(sum, QStringLiteral("lToPay"), QStringLiteral("Итого к оплате:"), QRectF(0, sy, 40, 5), 8,
              true);
        ReportComponent& second =
            label(sum, QStringLiteral("SumLabel2"), QString(), QRectF(40, sy, 40, 5), 8, true);
        // The second total repeats the Sum5 plus Sum8 figure of the totals row.
        second.textHook = [](const QString&, const PrintContext& c) { return totalOf(c); };
        sy += 5;
        ReportComponent& words = memo(sum, QStringLiteral("SumInWords"), QString(), QRectF(0, sy, m_w, 5));
        // The amount in words comes from SumItogo, the ITOGO column sum, rather than from Sum5
        // plus Sum8.
        words.textHook = [](const QString&, const PrintContext& c) {
            return orv::SumInWords(c.sum(QStringLiteral("SumItogo")).value_or(Decimal()));
        };
        sy += 6;
        ReportComponent& tax1 =
            label(sum, QStringLiteral("SalesTax1"),
                  QStringLiteral("С 01.01.1999 при оплате за наличный расчет сумма увеличивается на 5% "
                                 "(налог с продаж),"),
                  QRectF(0, sy, m_w, 5));
        tax1.visible = m_d.localNalog;
        ReportComponent& tax2 = label(sum, QStringLiteral("SalesTax2"), QString(), QRectF(0, sy + 5, m_w, 5));
        tax2.visible = m_d.localNalog;
        // Scales the SumItogo total by Decimal(105, 2) and formats it with two decimals.
        tax2.textHook = [](const QString&, const PrintContext& c) {
            const Decimal itogo = c.sum(QStringLiteral("SumItogo")).value_or(Decimal());
            return QStringLiteral("что составляет в сумме ") +
                   orv::report::DisplayFormat::formatNumber(itogo * Decimal(105, 2), QStringLiteral("0.00")) +
                   QStringLiteral("р.");
        };
        // 12 makes room for the two 5-high sales-tax lines plus a gap. Without them only a 2-unit
        // gap remains.
        sy += m_d.localNalog ? 12 : 2;
        sy = signature(sum, QStringLiteral("Chief"), m_d.directorTitle, m_d.chief, 0, sy, m_w);
        sy = signature(sum, QStringLiteral("Accounter"), m_d.accounterTitle, m_d.accounter, 0, sy, m_w);
        ReportComponent& got =
            label(sum, QStringLiteral("lGot"), QStringLiteral("Получил"), QRectF(0, sy, 30, 5));
        // getGive shows or hides the received and issued captions, the rule and the cashier name
        // together.
        got.visible = m_d.getGive;
        ReportComponent& gotLine = sum.add(K::Line, QStringLiteral("GotLine"), QRectF(30, sy + 5, 50, 0));
        gotLine.visible = m_d.getGive;
        ReportComponent& gave =
            label(sum, QStringLiteral("lGave"), QStringLiteral("Выдал"), QRectF(m_w / 2, sy, 25, 5));
        gave.visible = m_d.getGive;
        ReportComponent& vydal =
            label(sum, QStringLiteral("ppFamilyVydal"), m_d.cashier, QRectF(m_w / 2 + 25, sy, 60, 5));
        vydal.visible = m_d.getGive;
        sum.height = sy + 6;
    }

    // Three pair rows per organisation. Prefixing with who keeps seller and buyer component names
    // distinct, for example "SellerRs" with caption "lSellerRs".
    double bank(ReportBand& t, const QString& who, const OrganizFields& o, double y) {
        y = pair(t, who + QStringLiteral("Rs"), QStringLiteral("Расчетный счет №"),
                 o.value(QStringLiteral("BANK_RS")) + QStringLiteral(" в ") + o.value(QStringLiteral("BANK")),
                 y);
        y = pair(t, who + QStringLiteral("City"), QStringLiteral("Город"),
                 o.value(QStringLiteral("BANK_CITY")), y);
        y = pair(t, who + QStringLiteral("Ks"), QStringLiteral("к/с №"),
                 o.value(QStringLiteral("BANK_KS")) + QStringLiteral("   БИК ") +
                     o.value(QStringLiteral("BANK_BIK")),
                 y);
        return y;
    }

    // The landscape layout. It has numbered header rows, contract and declaration numbers, and
    // signature blocks with captions.
    void blank1() {
        ReportBand& t = m_r.title();
        const QStringList appendix{
            QStringLiteral("Приложение №1"),
            QStringLiteral("к Правилам ведения журналов учета"),
            QStringLiteral("полученных и выставленных счетов фактур,"),
            QStringLiteral("книг покупок и книг продаж при расчетах"),
            QStringLiteral("по налогу на добавленную стоимость,"),
            QStringLiteral("утвержденным Постановлением Правительства РФ"),
            QStringLiteral("от 02.12.2000 № 914"),
            QStringLiteral("(в ред.Постановлений Правительства РФ от 15.03.2001 № 189"),
            QStringLiteral("от 27.07.2002 № 575, от 16.02.2004 № 84, от 11.05.2006 № 283)"),
        };
        double y = 0;
        // Nine right-aligned lines of 3.5 end at 31.5. After the 2-unit gap the heading row starts
        // at 33.5.
        for (int i = 0; i < appendix.size(); ++i) {
            label(t, QStringLiteral("Appendix%1").arg(i + 1), appendix[i], QRectF(m_w - 95, y, 95, 3.5), 6.5,
                  false, Qt::AlignRight | Qt::AlignVCenter);
            y += 3.5;
        }
        y += 2;
        label(t, QStringLiteral("No1"), QStringLiteral("(1)"), QRectF(0, y, 8, 7), 8);
        label(t, QStringLiteral("ppHeadingNew"), m_d.heading, QRectF(10, y, 55, 7), 12, true,
              Qt::AlignRight | Qt::AlignVCenter);
        label(t, QStringLiteral("ppBFNumNew"), m_d.number, QRectF(67, y, 40, 7), 12, true);
        label(t, QStringLiteral("lFromNew"), QStringLiteral("от"), QRectF(108, y, 8, 7), 12, true);
        label(t, QStringLiteral("ppBFDateNew"), m_d.dateText, QRectF(116, y, 80, 7), 12, true);
        y += 9;
        const OrganizFields& s = m_d.seller;
        const OrganizFields& c = m_d.buyer;
        // The row number sits in the first 8 units. The caption is 70 wide and is padded with
        // spaces to clear the number. y advances inside the lambda after each row.
        auto line = [&](const QString& no, const QString& name, const QString& caption,
                        const QString& value) {
            label(t, QStringLiteral("No") + name, no, QRectF(0, y, 8, 5), 8);
            pair(t, name, caption, value, y, 70);
            y += 5;
        };
        // The caption column starts after the line numbers.
        line(QStringLiteral("(2)"), QStringLiteral("Seller"), QStringLiteral("        Продавец"),
             s.value(QStringLiteral("NAME_ORGANIZ")));
        line(QStringLiteral("(2a)"), QStringLiteral("SellerAdr"), QStringLiteral("        Адрес"),
             s.value(QStringLiteral("ADR_ORGANIZ")));
        line(QStringLiteral("(2б)"), QStringLiteral("SellerInn"), QStringLiteral("        ИНН/КПП продавца"),
             s.value(QStringLiteral("INN")) + QStringLiteral(" / ") + s.value(QStringLiteral("KPP")));
        line(QStringLiteral("(3)"), QStringLiteral("Shipper"),
             QStringLiteral("        Грузоотправитель и его адрес:"), m_d.shipper);
        line(QStringLiteral("(4)"), QStringLiteral("Consignee"),
             QStringLiteral("        Грузополучатель и его адрес:"), m_d.consignee);
        line(QStringLiteral("(5)"), QStringLiteral("PayDoc"),
             QStringLiteral("        К платежно-расчетному документу №"), m_d.paymentDocument);
        line(QStringLiteral("(6)"), QStringLiteral("Buyer"), QStringLiteral("        Покупатель"),
             c.value(QStringLiteral("NAME_ORGANIZ")));
        line(QStringLiteral("(6a)"), QStringLiteral("BuyerAdr"), QStringLiteral("        Адрес"),
             c.value(QStringLiteral("ADR_ORGANIZ")));
        line(QStringLiteral("(6б)"), QStringLiteral("BuyerInn"), QStringLiteral("        ИНН/КПП покупателя"),
             c.value(QStringLiteral("INN")) + QStringLiteral(" / ") + c.value(QStringLiteral("KPP")));
        label(t, QStringLiteral("lDogNum"), QStringLiteral("Договор №"), QRectF(0, y, 30, 5), 8, false,
              Qt::AlignLeft | Qt::AlignTop);
        memo(t, QStringLiteral("ppBFDogNum"), m_d.dogNum, QRectF(30, y, m_w - 30, 5));
        y += 6;
        label(t, QStringLiteral("lGTDNums"), QStringLiteral("№ ГТД"), QRectF(0, y, 30, 5), 8, false,
              Qt::AlignLeft | Qt::AlignTop);
        memo(t, QStringLiteral("ppBFGTDNums"), m_d.gtdNums, QRectF(30, y, m_w - 30, 5));
        y += 7;
        t.height = y;
        columnHeads(m_r.pageHeader(), 0);
        detail(true);

        ReportBand& sum = m_r.summary();
        double sy = totals(sum, 0, QStringLiteral("SumLabel1New"));
        sy += 6;
        const double half = m_w / 2;
        label(sum, QStringLiteral("lChiefNew"), QStringLiteral("Руководитель организации"),
              QRectF(0, sy, 45, 5));
        hline(sum, QStringLiteral("ChiefSign"), 46, sy + 5, 30);
        label(sum, QStringLiteral("ppFamilyChiefNew"), m_d.chief, QRectF(78, sy, half - 80, 5));
        label(sum, QStringLiteral("lAccounterNew"), QStringLiteral("Главный бухгалтер"),
              QRectF(half, sy, 40, 5));
        hline(sum, QStringLiteral("AccounterSign"), half + 41, sy + 5, 30);
        label(sum, QStringLiteral("ppFamilyAccounterNew"), m_d.accounter,
              QRectF(half + 73, sy, half - 73, 5));
        sy += 5;
        // Captions go under both signature rules. Names come from the truncated x, so at width 200
        // they are lSign46 and lSign141.
        for (double x : {46.0, half + 41}) {
            label(sum, QStringLiteral("lSign%1").arg(int(x)), QStringLiteral("(Подпись)"),
                  QRectF(x, sy, 30, 3.5), 6, false, Qt::AlignCenter);
            label(sum, QStringLiteral("lFio%1").arg(int(x)), QStringLiteral("(ф.и.о.)"),
                  QRectF(x + 32, sy, 30, 3.5), 6, false, Qt::AlignCenter);
        }
        sy += 6;
        label(sum, QStringLiteral("lIP"), QStringLiteral("Индивидуальный предприниматель"),
              QRectF(0, sy, 55, 5));
        hline(sum, QStringLiteral("IPSign"), 56, sy + 5, 30);
        hline(sum, QStringLiteral("IPName"), 90, sy + 5, 40);
        // The registration rule spans the whole right half, from half to m_w.
        hline(sum, QStringLiteral("IPReg"), half, sy + 5, half);
        sy += 5;
        label(sum, QStringLiteral("lSignIP"), QStringLiteral("(Подпись)"), QRectF(56, sy, 30, 3.5), 6, false,
              Qt::AlignCenter);
        label(sum, QStringLiteral("lFioIP"), QStringLiteral("(ф.и.о.)"), QRectF(90, sy, 40, 3.5), 6, false,
              Qt::AlignCenter);
        label(sum, QStringLiteral("lRegIP"),
              QStringLiteral(
                  "(реквизиты свидетельства о государственной регистрации\nиндивидуального предпринимателя)"),
              QRectF(half, sy, half, 7), 6, false, Qt::AlignCenter);
        // The band height leaves 8 units below the last row of captions, which holds the 7-high
        // registration caption.
        sum.height = sy + 8;
    }

private:
    Report& m_r;
    const InvoiceReportData& m_d;
    double m_w;
    QList<double> m_x, m_cw;
};

} // namespace

// Adds the two sums and formats them as money. ITOGO is not used here.
QString InvoiceTotals::totalText() const {
    return orv::report::DisplayFormat::formatNumber(sum5 + sum8, kMoney);
}

// Zero VAT formats to an empty string in either decimal style, so callers print nothing rather
// than 0.00.
QString InvoiceTotals::vatText() const {
    const QString t = orv::report::DisplayFormat::formatNumber(sum8, kMoney);
    return (t == QStringLiteral("0,00") || t == QStringLiteral("0.00")) ? QString() : t;
}

// An inactive dataset gives an empty source that still carries the field list. Any field the
// dataset lacks becomes null in every row.
std::unique_ptr<orv::report::MemoryDataSource> InvoiceLinesSource(const orv::data::Dataset& qDoBF) {
    auto src = std::make_unique<orv::report::MemoryDataSource>(kLineFields);
    if (!qDoBF.isActive()) return src;
    for (int r = 0; r < qDoBF.recordCount(); ++r) {
        const orv::data::Record rec = qDoBF.record(r);
        std::vector<orv::report::ReportValue> row;
        for (const QString& f : kLineFields) {
            const QVariant v = qDoBF.findField(f) ? rec.value(f) : QVariant();
            // Decimal values are unwrapped into ReportValue so that Sum components and decimalOf
            // can read them as decimals.
            if (v.metaType() == QMetaType::fromType<orv::Decimal>())
                row.emplace_back(v.value<orv::Decimal>());
            else
                row.emplace_back(v);
        }
        src->addRow(row);
    }
    return src;
}

// Sums SUMMA, SUMMA_NDS and ITOGO over every row. Values that do not convert add a default
// Decimal.
InvoiceTotals TotalsOf(const orv::report::ReportDataSource& lines) {
    InvoiceTotals t;
    for (int r = 0; r < lines.rowCount(); ++r) {
        t.sum5 += decimalOf(lines.value(r, QStringLiteral("SUMMA")));
        t.sum8 += decimalOf(lines.value(r, QStringLiteral("SUMMA_NDS")));
        t.itogo += decimalOf(lines.value(r, QStringLiteral("ITOGO")));
    }
    return t;
}

// blank 1 selects the landscape layout. Any other value selects the portrait blank0. The report
// keeps only the lines pointer, so the caller keeps ownership of lines.
std::unique_ptr<Report> BuildInvoiceReport(const InvoiceReportData& data,
                                           const orv::report::ReportDataSource* lines) {
    auto r = std::make_unique<Report>();
    r->name = data.blank == 1 ? QStringLiteral("ppReportNew") : QStringLiteral("ppReport1");
    r->documentName = QStringLiteral("Счет-фактура");
    r->orientation = data.blank == 1 ? Report::Orientation::Landscape : Report::Orientation::Portrait;
    // Margins are applied only when given. Otherwise the Report's own defaults stay.
    if (data.margins) r->margins = *data.margins;
    r->dataSource = lines;
    Builder b(*r, data);
    if (data.blank == 1)
        b.blank1();
    else
        b.blank0();
    return r;
}

} // namespace orv::accounting::invoices
