/*
 * Builds the Order 392 layouts (Приложение 6, the three Приложение 8 reports and the annual
 * report) together with the text converters their amounts go through. Each Prepare function fills
 * the session's query from a stored procedure, runs the office lookup and builds a layout over the
 * session's pipe. That layout has title lines, an office page header and a group per
 * R_CUSTOMS_CODE whose header holds the broker line and column heads and whose footer holds
 * totals, a total label and signatures. The function then hands the layout to the session with
 * bind. Components are later found by the names earlier steps gave them, so the order of steps and
 * the names must stay as they are.
 */
#include "reports/Order392Reports.h"

#include "app/helpers/StringHelpers.h"
#include "reports/LayoutKit.h"
#include "reports/Order392Layout.h"
#include "reports/ReportSession.h"

#include "app/helpers/Amounts.h"
#include "platform/report/DisplayFormat.h"
#include "platform/settings/SettingsIni.h"

namespace orv::reports {

using layout::Column;
using orv::report::PrintContext;
using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;
using orv::report::ReportGroup;
using namespace order392;

namespace {

// The amount display format, given to every money column built in this file.
const QString kAmount = QString::fromLatin1(layout::AmountFormat);

// A number as the layouts print it: digits, an optional sign, a decimal comma or point;
// thousand separators and blanks are ignored.
std::optional<orv::Decimal> readNumber(const QString& text) {
    // Only non-breaking and ordinary spaces are removed and a comma becomes a point, so "1 234,50"
    // is parsed as 1234.50. Text that still fails to parse yields no value, and callers then keep
    // the original text.
    QString t = text;
    t.remove(QChar(0x00A0));
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return orv::Decimal::tryParse(t);
}

// Prints with the display format's decimal separator. When that separator is a comma or a point,
// readNumber can parse the result again, which printedThousands relies on.
QString plainText(const orv::Decimal& d) {
    return d.toPlainString(orv::report::DisplayFormat::DecimalSeparator);
}

// The factor for each scaling step in the converters below.
const orv::Decimal kTen(10, 0);

} // namespace

// The amount is multiplied by 10, then divided by 10 twice with RoundByTenths before each division
// and once more after. That nets amount/10, and the final division by 100 gives amount/1000 to two
// decimals, e.g. "2 500 000,00" becomes 2500 with two decimals. Blank text prints "0" rather than
// nothing; unreadable text comes back unchanged.
QString RubToThousands(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("0");
    const std::optional<orv::Decimal> read = readNumber(text);
    if (!read) return text;
    orv::Decimal x = (*read * kTen);            // tens of kopecks in units
    x = orv::RoundByTenths(x).divided(kTen, 1); // roubles
    x = orv::RoundByTenths(x).divided(kTen, 1); // tens of roubles
    x = orv::RoundByTenths(x);
    return plainText(x.divided(orv::Decimal(100, 0), 2));
}

// Without div1000, or for empty text, the text passes through. Otherwise the amount is divided by
// 10 with Down rounding and truncated to an integer, then divided by 100, so thousands are cut
// rather than rounded to hundredths: 1234567 → 123456 → 1234.56.
QString StatCostRubText(const QString& text, bool div1000) {
    if (!div1000 || text.isEmpty()) return text;
    const std::optional<orv::Decimal> read = readNumber(text);
    if (!read) return text;
    const orv::Decimal tens =
        orv::Decimal::fromInt(read->divided(kTen, 6, orv::Decimal::Rounding::Down).truncated());
    return plainText(tens.divided(orv::Decimal(100, 0), 2));
}

// Variant 0 covers all three kinds and 1 to 6 pick one or two of them; a value outside 0..6 gives
// an empty string.
QString docsTypeText(int variant) {
    static const char* const texts[] = {"ГТД, ТПО, ДКД", "ГТД",      "ТПО",     "ДКД",
                                        "ГТД, ТПО",      "ГТД, ДКД", "ТПО, ДКД"};
    return variant >= 0 && variant <= 6 ? S(texts[variant]) : QString();
}

// Uses the same variant numbering as docsTypeText; outside 0..6 it falls back to REP_, the prefix
// of variant 0.
QString procedurePrefix(int variant) {
    static const char* const prefixes[] = {"REP_",     "GTD_",     "TPO_",    "DKD_",
                                           "GTD_TPO_", "GTD_DKD_", "DKD_TPO_"};
    return QString::fromLatin1(variant >= 0 && variant <= 6 ? prefixes[variant] : prefixes[0]);
}

// The M parameter of the procedures: 1 when splitting by office, plus 2 when the rouble
// statistical cost is shown, so 0..3; with both settings on, M is 3.
int reportMode(const orv::SettingsIni& s) {
    return (s.readBool(orv::cfg::Reports::PrilChopCust) ? 1 : 0) +
           (s.readBool(orv::cfg::Reports::StatCostRub) ? 2 : 0);
}

namespace {

// The period and the mode as the procedures take them.
QList<QPair<QString, QVariant>> procedureParams(const ReportPeriod& p, int mode) {
    // The keys match the :D1, :D2 and :M placeholders in the SELECT texts built below.
    return {{QStringLiteral("D1"), p.beginParam()},
            {QStringLiteral("D2"), p.endParam()},
            {QStringLiteral("M"), mode}};
}

// The amount columns of Приложение 6 and 8 and the names of their group totals.
struct AmountColumn {
    // The detail component of this field is named "db" + field; the Prepare functions look it up
    // by that name to switch it to thousands.
    const char* field;
    const char* caption;
};

// A group total of an amount column in roubles: the money of its lines.
orv::Decimal totalRoubles(const PrintContext& ctx, const QString& total) {
    // A missing sum counts as zero, so a total name that matches no footer component adds nothing
    // without any error.
    return ctx.sum(total).value_or(orv::Decimal());
}

// A group total of an amount column as the footer prints it: its money in thousands
// (RubToThousands), read back as a number.
orv::Decimal printedThousands(const PrintContext& ctx, const QString& total) {
    // The money is formatted, converted to thousands and parsed again, so each total is rounded
    // exactly as the footer shows it before anything is summed. An unreadable result counts as
    // zero.
    const QString shown = RubToThousands(orv::report::DisplayFormat::formatNumber(
        totalRoubles(ctx, total), QString::fromLatin1(layout::AmountFormat)));
    return readNumber(shown).value_or(orv::Decimal());
}

// The total label of Приложение 6: the payments less their conditional parts, from the money of
// the group totals, cut to whole roubles and shown in thousands.
QString pril6Total(const PrintContext& ctx) {
    // The numbers are the DBCalc names PreparePril6 gives its totals: 2–5 and 8–10 are the seven
    // charged amounts, 11–14 the four conditional ones. Renaming a total there makes it count as
    // zero here.
    auto v = [&ctx](int calc) { return totalRoubles(ctx, QStringLiteral("ppPril6DBCalc%1").arg(calc)); };
    const orv::Decimal total =
        v(2) + v(3) + v(4) + v(5) + v(8) + v(9) + v(10) - v(11) - v(12) - v(13) - v(14);
    // Unlike Приложение 8, the sum is taken in roubles and cut to whole roubles before dividing: 1
    // 500 000,75 → 1500000 → 1500.000, printed with two decimals.
    const orv::Decimal thousands = orv::Decimal::fromInt(total.truncated()).divided(orv::Decimal(1000, 0), 3);
    return S("Итого платежей по ГТД: ") +
           orv::report::DisplayFormat::formatNumber(thousands, QStringLiteral("#,0.00")) + S(" тыс.руб.");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Приложение 6

void PreparePril6(ReportSession& s, int variant) {
    const ReportPeriod p = s.period();
    const int mode = reportMode(s.settings());
    // The procedure name comes from the variant prefix, e.g. variant 1 runs GTD_PRIL_6; rows are
    // sorted by R_DATESTRING.
    ReportSession::fill(s.qReport(),
                        {QStringLiteral("SELECT * FROM ") + procedurePrefix(variant) +
                             QStringLiteral("PRIL_6 (:D1, :D2, :M)"),
                         QStringLiteral("ORDER BY R_DATESTRING")},
                        procedureParams(p, mode));
    // Must follow the fill, since it resolves the office names for qReport's rows.
    officeLookup(s);

    const Options o = Options::read(s.settings());
    auto r = layout::newLayout(QStringLiteral("ppPril6"), S("Приложение 6"), Report::Orientation::Landscape);
    r->dataSource = &s.pipeReport();

    // Title, printed once; hidden when the report is split by office.
    ReportBand& title = r->title();
    // The title lines sit 5.5 mm apart, at 0, 5.5, 11 and 16.5.
    centredLine(*r, title, QStringLiteral("ppPril6Label1"), S("Форма"), 0, true);
    centredLine(*r, title, QStringLiteral("ppPril6Label2"), S("учета операций по таможенному оформлению"),
                5.5, true);
    centredLine(*r, title, QStringLiteral("ppPril6CaptionLabel"), periodText(p), 11, false);
    // Left empty here; setDocsTypeLabel fills it at the end, finding it by this name.
    centredLine(*r, title, QStringLiteral("ppPril6DocTypeLabel"), QString(), 16.5, false);
    printDateTime(*r, title, QStringLiteral("ppPril6DT"), o.printTime);
    // The title and the page header are mutually exclusive: the title shows only when the report
    // is not split by office, the header (below) only when it is.
    title.visible = !o.chopCust;

    // Header on every page: the heading and the office; shown only when split.
    ReportBand& header = r->pageHeader();
    layout::addLabel(header, QStringLiteral("ppPril6HeaderLabel"),
                     S("Форма учета операций по таможенному оформлению за период: ") + p.d1 +
                         QStringLiteral(" - ") + p.d2,
                     0, 0, r->printableWidth(), true);
    addOfficeLabel(s, header, QStringLiteral("ppPril6TamLabel"), 0, 5.5, r->printableWidth());
    header.visible = o.chopCust;

    // Each customs office gets its own group header (broker line and heads) and footer (totals and
    // signatures).
    ReportGroup& group = r->addGroup(QStringLiteral("R_CUSTOMS_CODE"), true);
    ReportBand& gh = *group.header;
    brokerLine(s, *r, gh, QStringLiteral("ppPril6TBLabel"));

    // The order matters: entry i becomes column 6 + i and its total takes the name calcOf[i].
    static const AmountColumn amounts[] = {{"R_TAMPROC", "Там. сборы"},
                                           {"R_IMPPOSHL", "Там. пошлины"},
                                           {"R_AKCIZ", "Акцизы"},
                                           {"R_NDS", "НДС"},
                                           {"R_OTSR", "За  отсро чку"},
                                           {"R_PENI", "Пени за про срочку"},
                                           {"R_DOPLATA", "Штраф за НТП"},
                                           {"R_U_TAMPROC", "Там. сборы"},
                                           {"R_U_IMPPOSHL", "Там. пошлины"},
                                           {"R_U_AKCIZ", "Акцизы"},
                                           {"R_U_NDS", "НДС"}};
    // Column indices used below: 0 is the row number (a calculated component without a field), 1–4
    // text, 5 the statistical cost, 6–16 the eleven amounts.
    QList<Column> columns{
        {S("№ п/п"), QString(), 7, {}, true, false, false, QStringLiteral("ppPril6Calc1"), true, 0},
        {S("Тамож енный орган"), QStringLiteral("R_TAMORG"), 14},
        {S("Наименование отправителя (получателя) и номер договора с таможенным брокером"),
         QStringLiteral("R_NAME"),
         42,
         {},
         false,
         true},
        {S("Номер ГТД"), QStringLiteral("R_IDGTD"), 38},
        {S("Тип ГТД"), QStringLiteral("R_REZIM"), 11},
        {statCostCaption(S("Статист ическая стоимость"), o), QStringLiteral("R_STATCOST"), 20, kAmount,
         true}};
    for (const AmountColumn& a : amounts)
        columns.append({S(a.caption), QString::fromLatin1(a.field), 13.5, kAmount, true});

    // Heads over the amounts, then the column heads, then their numbers.
    const double headTop = gh.height;
    // Spans columns 6 to 12, the seven charged amounts; the next head spans 13 to 16, the four
    // conditional ones.
    layout::addLabel(gh, QStringLiteral("ppPril6Label40"), S("Начислено, тыс. руб."),
                     layout::columnLeft(columns, 6), headTop,
                     layout::columnLeft(columns, 13) - layout::columnLeft(columns, 6), true)
        .alignment = Qt::AlignCenter;
    layout::addLabel(gh, QStringLiteral("ppPril6Label41"), S("В том числе условно"),
                     layout::columnLeft(columns, 13), headTop,
                     layout::columnLeft(columns, 17) - layout::columnLeft(columns, 13), true)
        .alignment = Qt::AlignCenter;
    ReportBand& detail = r->detail();
    // Two rows high so that the rouble statistical cost fits under the other one.
    if (o.statCostRub) detail.height = 2 * layout::RowHeight;
    // The band height just before addColumns, i.e. the top of the column heads, which
    // setHeadHeight needs.
    const double columnTop = gh.height;
    layout::addColumns(gh, detail, columns);
    setHeadHeight(gh, columnTop, 20);
    columnNumbers(gh, columns);
    // Placed under column 5, with that column's left edge and width.
    rubStatCostField(*r, detail, QStringLiteral("ppRubStatCost6"), layout::columnLeft(columns, 5),
                     columns[5].width, o);
    // Must come after addColumns, because only then do the "db" + field components exist; the
    // lookup result is dereferenced unchecked.
    for (const AmountColumn& a : amounts)
        inThousands(*r->component(QStringLiteral("db") + QString::fromLatin1(a.field)));

    // Group footer: totals (shown with Reports\Pril6Sum), the total label and the signatures.
    ReportBand& gf = *group.footer;
    static const int calcOf[] = {2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14};
    // The statistical cost total is not converted to thousands.
    addTotal(gf, QStringLiteral("ppPril6DBCalc1"), QStringLiteral("R_STATCOST"), columns, 5, o, false);
    addRubStatCostTotal(gf, QStringLiteral("ppRubStatCostSum6"), columns, 5, o);
    // Column 6 + i gets the total ppPril6DBCalc<calcOf[i]>, the names pril6Total reads.
    for (int i = 0; i < 11; ++i)
        addTotal(gf, QStringLiteral("ppPril6DBCalc%1").arg(calcOf[i]), columns[6 + i].field, columns, 6 + i,
                 o, true);
    ReportComponent& total =
        layout::addLabel(gf, QStringLiteral("ppPril6Label43"), QString(), layout::columnLeft(columns, 8),
                         layout::RowHeight + 0.5, 140, true);
    // Tag 1 and visibility follow the same rule as the group totals: shown only with
    // Reports\Pril6Sum.
    total.tag = 1;
    total.visible = o.pril6Sum;
    // Ignores the label's own text and recomputes the sum from the group totals each time it
    // prints.
    total.textHook = [](const QString&, const PrintContext& ctx) { return pril6Total(ctx); };
    signatureLines(s, *r, gf, QStringLiteral("ppPril6ChiefLabel"), QStringLiteral("ppPril6AccounterLabel"),
                   o);

    // Done last, when every component exists; the title label is filled from the variant.
    setDocsTypeLabel(variant, *r->component(QStringLiteral("ppPril6DocTypeLabel")));
    // The session takes ownership of the layout; r is empty after the move.
    s.bind(std::move(r));
}

// ---------------------------------------------------------------------------------------------
// Приложение 8

namespace {

// The family's first column, its name in the procedure and the layout's names.
struct Pril8Kind {
    const char* layout;   // "ppPril81"
    const char* family;   // "PRIL_8_1"
    const char* keyField; // "R_REZIM"
    const char* keyCaption;
    const char* docsLabel;  // "ppLDocsTypePril1"
    const char* totalLabel; // "ppPril81Label37"
    // Whether the footer totals R_COUNT; only Приложение 8-2 leaves it out.
    bool countTotal;
    const char* rubStat;    // "ppRubStatCost81"
    const char* rubStatSum; // "ppRubStatCostSum81"
    const char* job;        // "Приложение 8-1"
};

const Pril8Kind kPril81{
    "ppPril81",           "PRIL_8_1",        "R_REZIM", "Код таможенного режима   (тип ГТД)",
    "ppLDocsTypePril1",   "ppPril81Label37", true,      "ppRubStatCost81",
    "ppRubStatCostSum81", "Приложение 8-1"};
const Pril8Kind kPril82{
    "ppPril82",           "PRIL_8_2",       "R_TNVED", "Группа товаров в соответствии с ТН ВЭД",
    "ppLDocsTypePril2",   "ppPril82Label3", false,     "ppRubStatCost82",
    "ppRubStatCostSum82", "Приложение 8-2"};
const Pril8Kind kPril83{"ppPril83",           "PRIL_8_3",       "R_TRANSPORT", "Вид транспорта",
                        "ppLDocsTypePril3",   "ppPril83Label3", true,          "ppRubStatCost83",
                        "ppRubStatCostSum83", "Приложение 8-3"};

// The columns of the family in the order of the procedure.
QStringList pril8Columns(const Pril8Kind& k, int variant) {
    QStringList c{
        QStringLiteral("R_CUSTOMS_CODE"), QString::fromLatin1(k.keyField), QStringLiteral("R_COUNT"),
        QStringLiteral("R_STATCOST"),     QStringLiteral("R_TAMPROC"),     QStringLiteral("R_IMPPOSHL"),
        QStringLiteral("R_AKCIZ"),        QStringLiteral("R_NDS"),         QStringLiteral("R_SPECPOSHL"),
        QStringLiteral("R_DOP3"),         QStringLiteral("R_OTSR"),        QStringLiteral("R_PENI"),
        QStringLiteral("R_DOPLATA"),      QStringLiteral("R_U_TAMPROC"),   QStringLiteral("R_U_IMPPOSHL"),
        QStringLiteral("R_U_AKCIZ"),      QStringLiteral("R_U_NDS"),       QStringLiteral("R_STATCOST_RUB")};
    // Matches by address, so only the kPril81 constant itself adds R_TPO (for variants 1 to 6),
    // not a copy of it.
    if (&k == &kPril81 && variant >= 1 && variant <= 6) c << QStringLiteral("R_TPO");
    return c;
}

// The total label of Приложение 8: the group totals as printed (already in thousands) read
// back and summed.
QString pril8Total(const QString& layoutName, const PrintContext& ctx) {
    // Each total is read as printed in thousands and the results are summed, unlike Приложение 6,
    // which sums roubles first.
    auto v = [&](int calc) {
        return printedThousands(ctx, layoutName + QStringLiteral("DBCalc%1").arg(calc));
    };
    // DBCalc2 R_IMPPOSHL, 4 R_TAMPROC, 5 R_AKCIZ, 6 R_NDS, 8 R_PENI, 9 R_SPECPOSHL, 10 R_OTSR,
    // 13 R_DOPLATA; 11 R_U_IMPPOSHL, 12 R_U_NDS, 14 R_U_TAMPROC, 15 R_U_AKCIZ.
    const orv::Decimal total =
        v(2) + v(4) + v(5) + v(6) + v(8) + v(9) + v(10) + v(13) - v(11) - v(12) - v(14) - v(15);
    return S("Итого платежей: ") + orv::report::DisplayFormat::formatNumber(total, QStringLiteral("#,0.00")) +
           S(" тыс.руб.");
}

void preparePril8(ReportSession& s, int variant, const Pril8Kind& k) {
    const ReportPeriod p = s.period();
    const int mode = reportMode(s.settings());
    const QString name = QString::fromLatin1(k.layout);
    // Selects the columns by name in pril8Columns' order and, unlike Приложение 6, with no ORDER
    // BY.
    ReportSession::fill(s.qReport(),
                        {QStringLiteral("SELECT ") + pril8Columns(k, variant).join(QLatin1Char(',')) +
                         QStringLiteral(" FROM ") + procedurePrefix(variant) + QString::fromLatin1(k.family) +
                         QStringLiteral(" (:D1, :D2, :M)")},
                        procedureParams(p, mode));
    officeLookup(s);

    const Options o = Options::read(s.settings());
    auto r = layout::newLayout(name, S(k.job), Report::Orientation::Landscape);
    r->dataSource = &s.pipeReport();

    ReportBand& title = r->title();
    centredLine(*r, title, name + QStringLiteral("Label1"), S("Отчет"), 0, true);
    centredLine(*r, title, name + QStringLiteral("Label2"),
                S("Об операциях по таможенному оформлению товаров и транспортных средств"), 5.5, true);
    centredLine(*r, title, name + QStringLiteral("CaptionLabel"), periodText(p), 11, false);
    // Left empty here; it is filled from the variant at the end of this function.
    centredLine(*r, title, QString::fromLatin1(k.docsLabel), QString(), 16.5, false);
    printDateTime(*r, title, name + QStringLiteral("DT"), o.printTime);

    ReportBand& header = r->pageHeader();
    // The page header holds only the office name and shows only when splitting by office.
    addOfficeLabel(s, header, name + QStringLiteral("TamLabel"), 0, 0, r->printableWidth());
    header.visible = o.chopCust;

    ReportGroup& group = r->addGroup(QStringLiteral("R_CUSTOMS_CODE"), true);
    ReportBand& gh = *group.header;
    brokerLine(s, *r, gh, name + QStringLiteral("TBLabel"));

    static const AmountColumn amounts[] = {{"R_TAMPROC", "Там. сборы"},
                                           {"R_IMPPOSHL", "Там. пошлины"},
                                           {"R_AKCIZ", "Акцизы"},
                                           {"R_NDS", "НДС"},
                                           {"R_SPECPOSHL", "Спец. имп. пошлина"},
                                           {"R_OTSR", "За отсрочку"},
                                           {"R_PENI", "Пени за просрочку"},
                                           {"R_DOPLATA", "Штраф за НТП"},
                                           {"R_U_TAMPROC", "Там. сборы"},
                                           {"R_U_IMPPOSHL", "Там. пошлины"},
                                           {"R_U_AKCIZ", "Акцизы"},
                                           {"R_U_NDS", "НДС"}};
    // Column indices used below: 0 the family's key, 1 the count, 2 the statistical cost, 3–14 the
    // twelve amounts.
    QList<Column> columns{{S(k.keyCaption), QString::fromLatin1(k.keyField), 34},
                          {S("Кол-во ГТД"), QStringLiteral("R_COUNT"), 14, {}, true},
                          {statCostCaption(S("Статисти- ческая стоимость"), o), QStringLiteral("R_STATCOST"),
                           24, kAmount, true}};
    for (const AmountColumn& a : amounts)
        columns.append({S(a.caption), QString::fromLatin1(a.field), 17.5, kAmount, true});

    const double headTop = gh.height;
    // Spans columns 3 to 10, the eight charged amounts; the next head spans 11 to 14, the
    // conditional ones.
    layout::addLabel(gh, name + QStringLiteral("Label40"), S("Начислено, тыс. руб."),
                     layout::columnLeft(columns, 3), headTop,
                     layout::columnLeft(columns, 11) - layout::columnLeft(columns, 3), true)
        .alignment = Qt::AlignCenter;
    layout::addLabel(gh, name + QStringLiteral("Label41"), S("В том числе условно"),
                     layout::columnLeft(columns, 11), headTop,
                     layout::columnLeft(columns, 15) - layout::columnLeft(columns, 11), true)
        .alignment = Qt::AlignCenter;
    ReportBand& detail = r->detail();
    if (o.statCostRub) detail.height = 2 * layout::RowHeight;
    const double columnTop = gh.height;
    layout::addColumns(gh, detail, columns);
    setHeadHeight(gh, columnTop, 20);
    columnNumbers(gh, columns);
    rubStatCostField(*r, detail, QString::fromLatin1(k.rubStat), layout::columnLeft(columns, 2),
                     columns[2].width, o);
    for (const AmountColumn& a : amounts)
        inThousands(*r->component(QStringLiteral("db") + QString::fromLatin1(a.field)));

    // Group footer. The totals carry the layout's names: DBCalc1 R_STATCOST, 2 R_IMPPOSHL,
    // 3 R_COUNT, 4 R_TAMPROC, 5 R_AKCIZ, 6 R_NDS, 8 R_PENI, 9 R_SPECPOSHL, 10 R_OTSR,
    // 11 R_U_IMPPOSHL, 12 R_U_NDS, 13 R_DOPLATA, 14 R_U_TAMPROC, 15 R_U_AKCIZ.
    ReportBand& gf = *group.footer;
    // A template: .arg supplies the number, giving e.g. ppPril82DBCalc4.
    const QString calc = name + QStringLiteral("DBCalc%1");
    addTotal(gf, calc.arg(1), QStringLiteral("R_STATCOST"), columns, 2, o, false);
    addRubStatCostTotal(gf, QString::fromLatin1(k.rubStatSum), columns, 2, o);
    // Clearing displayFormat leaves the count without the money format.
    if (k.countTotal)
        addTotal(gf, calc.arg(3), QStringLiteral("R_COUNT"), columns, 1, o, false).displayFormat.clear();
    // Entry i names the total of column 3 + i, following the mapping in the comment above.
    static const int calcOf[] = {4, 2, 5, 6, 9, 10, 8, 13, 14, 11, 15, 12};
    for (int i = 0; i < 12; ++i)
        addTotal(gf, calc.arg(calcOf[i]), columns[3 + i].field, columns, 3 + i, o, true);
    ReportComponent& total =
        layout::addLabel(gf, QString::fromLatin1(k.totalLabel), QString(), layout::columnLeft(columns, 5),
                         layout::RowHeight + 0.5, 140, true);
    total.tag = 1;
    total.visible = o.pril6Sum;
    // Captures name by copy, because the hook runs at print time after this function has returned.
    total.textHook = [name](const QString&, const PrintContext& ctx) { return pril8Total(name, ctx); };
    signatureLines(s, *r, gf, name + QStringLiteral("ChiefLabel"), name + QStringLiteral("AccounterLabel"),
                   o);

    setDocsTypeLabel(variant, *r->component(QString::fromLatin1(k.docsLabel)));
    s.bind(std::move(r));
}

} // namespace

// Each entry point only passes its family constant; pril8Columns relies on that constant's
// address.
void PreparePril81(ReportSession& s, int variant) {
    preparePril8(s, variant, kPril81);
}
void PreparePril82(ReportSession& s, int variant) {
    preparePril8(s, variant, kPril82);
}
void PreparePril83(ReportSession& s, int variant) {
    preparePril8(s, variant, kPril83);
}

// ---------------------------------------------------------------------------------------------
// The annual report

void PrepareYear(ReportSession& s) {
    const ReportPeriod p = s.period();
    // A fixed procedure with M = 0; the variant and the mode settings do not apply to the annual
    // report.
    ReportSession::fill(s.qReport(), {QStringLiteral("SELECT * FROM REP_Year (:D1, :D2, 0)")},
                        {{QStringLiteral("D1"), p.beginParam()}, {QStringLiteral("D2"), p.endParam()}});
    officeLookup(s);

    const Options o = Options::read(s.settings());
    auto r = layout::newLayout(QStringLiteral("ppYear"), S("Приложение 8-1"), Report::Orientation::Portrait);
    r->dataSource = &s.pipeReport();
    ReportBand& title = r->title();
    centredLine(*r, title, QStringLiteral("ppYearLabel1"), S("Годовой отчет"), 0, true);
    centredLine(*r, title, QStringLiteral("ppYearCaptionLabel"), periodText(p), 5.5, false);
    printDateTime(*r, title, QStringLiteral("ppYearDT1"), o.printTime);
    layout::addLabel(r->pageHeader(), QStringLiteral("ppYearHeaderLabel"), S("Годовой отчет за период:"), 0,
                     0, 100);
    // The page header is built but kept hidden.
    r->pageHeader().visible = false;

    ReportGroup& group = r->addGroup(QStringLiteral("R_CUSTOMS_CODE"), true);
    ReportBand& gh = *group.header;
    brokerLine(s, *r, gh, QStringLiteral("ppYearTBLabel"));
    // Column indices used below: 2 the statistical cost, 4 and 5 the two hand-filled columns
    // without a field.
    QList<Column> columns{
        {S("Код таможенного режима   (тип ГТД)"), QStringLiteral("R_REZIM"), 30},
        {S("Кол-во ГТД"), QStringLiteral("R_COUNT"), 18, {}, true},
        {S("Статистическая стоимость"), QStringLiteral("R_STATCOST"), 36, kAmount, true},
        {S("Сумма уплаченных ТП, Акциза, НДС"), QStringLiteral("R_OTSR"), 38, kAmount, true},
        // The two columns on cases of customs offences are filled in by hand.
        {S("Количество"), QString(), 22, {}, false, false, false, QStringLiteral("ppYearNtpCount")},
        {S("Статья"), QString(), 22, {}, false, false, false, QStringLiteral("ppYearNtpArticle")},
        {S("Сумма штрафных санкций тыс. руб."), QStringLiteral("R_DOPLATA"), 31, kAmount, true}};
    const double headTop = gh.height;
    // Spans the two hand-filled columns, 4 and 5, using the sum of their widths.
    layout::addLabel(gh, QStringLiteral("ppYearLabel30"), S("Сведения о делах о НТП"),
                     layout::columnLeft(columns, 4), headTop, columns[4].width + columns[5].width, true)
        .alignment = Qt::AlignCenter;
    ReportBand& detail = r->detail();
    if (o.statCostRub) detail.height = 2 * layout::RowHeight;
    const double columnTop = gh.height;
    layout::addColumns(gh, detail, columns);
    setHeadHeight(gh, columnTop, 20);
    columnNumbers(gh, columns);
    // Replaced only if addColumns created a caption under this name; otherwise the caption is left
    // as it is.
    if (ReportComponent* cap = r->component(QStringLiteral("lbR_STATCOST")))
        cap->text =
            S("Статистическая стоимость") + (o.statCostRub ? QStringLiteral(" (USD/RUB)") : QString());
    ReportComponent* rub = &rubStatCostField(*r, detail, QStringLiteral("ppRubStatCostYear"),
                                             layout::columnLeft(columns, 2), columns[2].width, o);
    // Removing the hook leaves the detail text without the conversion rubStatCostField attached.
    rub->textHook = nullptr; // the annual report prints the roubles as they come

    ReportBand& gf = *group.footer;
    layout::addLabel(gf, QStringLiteral("ppYearLabel40"), S("Итого"), 0, 0.5, columns[0].width, true);
    // Clearing displayFormat leaves the count without the money format.
    addTotal(gf, QStringLiteral("ppYearDBCalc3"), QStringLiteral("R_COUNT"), columns, 1, o, false)
        .displayFormat.clear();
    addTotal(gf, QStringLiteral("ppYearDBCalc1"), QStringLiteral("R_STATCOST"), columns, 2, o, false);
    ReportComponent& rubSum = addRubStatCostTotal(gf, QStringLiteral("ppRubStatCostSumYear"), columns, 2, o);
    // Same as the detail field: the rouble sum prints without the converting hook.
    rubSum.textHook = nullptr;
    // R_OTSR and R_DOPLATA totals stay unconverted, since thousands is false.
    addTotal(gf, QStringLiteral("ppYearDBCalc5"), QStringLiteral("R_OTSR"), columns, 3, o, false);
    addTotal(gf, QStringLiteral("ppYearDBCalc13"), QStringLiteral("R_DOPLATA"), columns, 6, o, false);
    signatureLines(s, *r, gf, QStringLiteral("ppYearChiefLabel"), QStringLiteral("ppYearAccounterLabel"), o);
    s.bind(std::move(r));
}

} // namespace orv::reports
