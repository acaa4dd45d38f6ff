/*
 * Builds the in-memory datasets and report layouts the Excel export tests run against, and runs
 * one export per test. pril8Rows and pril6Rows declare the columns from pril8Columns and
 * pril6Columns, typing the names in kAmounts8 as decimals, and fill writes one record per Line;
 * pril6Rows then stamps each record with an office prefix, a declaration number and a regime.
 * pril8Layout and pril6Layout share frame, which adds the title, a page header, one group on
 * R_CUSTOMS_CODE and the detail band, and then put Sum components and a payments label with a text
 * hook into that group's footer. ExportTest::use must come before runExport, which generates the
 * report and picks the export by the layout's name.
 */
#include "ExcelExportFixture.h"

#include "reports/excel/Pril6Export.h"
#include "reports/excel/Pril8Export.h"
#include "reports/excel/RegisterExports.h"
#include "reports/excel/Thousands.h"

#include "app/LogProtocol.h"
#include "platform/data/Field.h"

#include <QDir>

namespace orv::excelexport::test {

using orv::data::FieldType;
using orv::report::ReportBand;
using orv::report::ReportComponent;

namespace {

// The fifteen Приложение 8 amount columns in result order; both row builders also use this list to
// decide which columns become Decimal, so a Приложение 6 amount name not listed here would be
// declared as text.
const QStringList kAmounts8 = {"R_STATCOST",  "R_TAMPROC",    "R_IMPPOSHL", "R_AKCIZ", "R_NDS",
                               "R_SPECPOSHL", "R_DOP3",       "R_OTSR",     "R_PENI",  "R_DOPLATA",
                               "R_U_TAMPROC", "R_U_IMPPOSHL", "R_U_AKCIZ",  "R_U_NDS", "R_STATCOST_RUB"};

// Variant 1 gives R_REZIM, 2 gives R_TNVED and any other value (3 in the tests) gives R_TRANSPORT;
// this is the column a Line's `first` fills and the second column of pril8Columns.
QString firstColumn(int variant) {
    return variant == 1   ? QStringLiteral("R_REZIM")
           : variant == 2 ? QStringLiteral("R_TNVED")
                          : QStringLiteral("R_TRANSPORT");
}

// Writes one record per Line from an opened, empty dataset and leaves the cursor on the first
// record, so an export starts at the top; amount columns missing from a Line's map are never
// written.
void fill(orv::data::MemoryDataset& ds, const QList<Line>& lines, const QString& firstName) {
    ds.open();
    for (const Line& l : lines) {
        ds.append();
        ds.fieldByName(QStringLiteral("R_CUSTOMS_CODE")).setValue(l.office);
        ds.fieldByName(firstName).setValue(l.first);
        // R_COUNT is looked up with findField because pril6Rows declares no such column, so a
        // Приложение 6 dataset drops Line::count.
        if (orv::data::Field* count = ds.findField(QStringLiteral("R_COUNT"))) count->setValue(l.count);
        // Amounts come as Latin-1 text and are parsed into orv::Decimal, so "1500.5" keeps its
        // exact decimal value rather than passing through a double.
        for (const auto& [name, amount] : l.amounts)
            ds.fieldByName(name).setValue(
                QVariant::fromValue(orv::Decimal::parse(QString::fromLatin1(amount))));
        ds.post();
    }
    ds.first();
}

// Adds a Label with a fixed 100×5 rectangle; the default empty text suits labels whose text is set
// later by a beforePrint event or a text hook.
ReportComponent& label(ReportBand& band, const QString& name, const QString& text = {}) {
    ReportComponent& c = band.add(ReportComponent::Kind::Label, name, QRectF(0, 0, 100, 5));
    c.text = text;
    return c;
}

// The total of the rouble statistical cost, printed as the report prints it: thousands cut, or
// roubles unchanged.
void rubStatCostText(ReportComponent& c, bool inThousands) {
    // Without a hook the total prints as the engine formats it, i.e. roubles unchanged; with one,
    // StatCostRubText turns the printed text into thousands.
    if (inThousands)
        c.textHook = [](const QString& t, const orv::report::PrintContext&) {
            return orv::reports::StatCostRubText(t, true);
        };
}

// Every total resets with group 0 and prints with "0.00" except R_COUNT, which gets no display
// format so counts print as whole numbers; with `thousands` the printed text goes through
// RubToThousands, e.g. 2470 roubles print as 2,47.
ReportComponent& total(ReportBand& band, const QString& name, const QString& field, bool thousands,
                       int tag = 1) {
    ReportComponent& c = band.add(ReportComponent::Kind::Sum, name, QRectF(0, 0, 20, 5));
    c.field = field;
    c.displayFormat = field == QLatin1String("R_COUNT") ? QString() : QStringLiteral("0.00");
    c.resetGroup = 0;
    c.tag = tag;
    if (thousands)
        c.textHook = [](const QString& t, const orv::report::PrintContext&) { return RubToThousands(t); };
    return c;
}

// Title, page header with the office's name, group header with the brokerage, detail, and the
// footer's lines shared by the Order 392 layouts.
void frame(orv::report::Report& r, const QString& caption, const QString& tam, const QString& docs,
           const QString& tb) {
    r.title().height = 15;
    label(r.title(), caption, S("за период: 01.01.2024 - 31.03.2024"));
    label(r.title(), docs, S("ГТД, ТПО, ДКД"));
    r.pageHeader().height = 5;
    ReportComponent& office = label(r.pageHeader(), tam);
    // Before each page header prints, the office label takes officeName of the current
    // R_CUSTOMS_CODE, so every group's block names its own office; an unknown code leaves the text
    // empty.
    r.pageHeader().beforePrint = [&office](ReportBand&, const orv::report::PrintContext& ctx) {
        office.text = officeName(ctx.value(QStringLiteral("R_CUSTOMS_CODE")).plainText());
    };
    // The suffix " таможня" goes only onto non-blank text, so an office officeName does not know
    // prints blank rather than as the bare suffix.
    office.textHook = [](const QString& t, const orv::report::PrintContext&) {
        return t.trimmed().isEmpty() ? t : t + S(" таможня");
    };
    // The layouts reach this group's footer as groups()[0], so it has to stay the first group
    // added.
    orv::report::ReportGroup& g = r.addGroup(QStringLiteral("R_CUSTOMS_CODE"), true);
    g.header->height = 10;
    label(*g.header, tb, S("ООО \"Брокер\""));
    r.detail().height = 5;
    r.detail().add(ReportComponent::Kind::Field, QStringLiteral("detailCode"), QRectF(0, 0, 20, 5)).field =
        QStringLiteral("R_CUSTOMS_CODE");
    // The footer starts empty; pril8Layout and pril6Layout add the totals, payments and signature
    // labels to it.
    g.footer->height = 17;
}

} // namespace

// Only the two office codes the test rows use have names; any other code gives an empty string.
QString officeName(const QString& code) {
    if (code == QLatin1String("10130000")) return S("Владимирская");
    if (code == QLatin1String("10216000")) return S("Балтийская");
    return {};
}

// Office code, the variant's first column and R_COUNT, then the fifteen amounts; variant 1 adds
// R_TPO at the end, so it has 19 columns and the others 18.
QStringList pril8Columns(int variant) {
    QStringList c = {QStringLiteral("R_CUSTOMS_CODE"), firstColumn(variant), QStringLiteral("R_COUNT")};
    c << kAmounts8;
    if (variant == 1) c << QStringLiteral("R_TPO");
    return c;
}

QStringList pril6Columns() {
    return {"R_DATESTRING", "R_TAMORG",  "R_NAME",         "R_IDGTD",       "R_REZIM",
            "R_STATCOST",   "R_TAMPROC", "R_IMPPOSHL",     "R_AKCIZ",       "R_NDS",
            "R_OTSR",       "R_PENI",    "R_DOPLATA",      "R_U_TAMPROC",   "R_U_IMPPOSHL",
            "R_U_AKCIZ",    "R_U_NDS",   "R_CUSTOMS_CODE", "R_STATCOST_RUB"};
}

// Amounts become Decimal fields, R_COUNT and R_TPO integers, and every other column text of size
// 20.
std::unique_ptr<orv::data::MemoryDataset> pril8Rows(int variant, const QList<Line>& lines) {
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    for (const QString& name : pril8Columns(variant)) {
        if (kAmounts8.contains(name))
            ds->addField(name, FieldType::Decimal, 0, 2);
        else if (name == QLatin1String("R_COUNT") || name == QLatin1String("R_TPO"))
            ds->addField(name, FieldType::Integer);
        else
            ds->addField(name, FieldType::Text, 20);
    }
    fill(*ds, lines, firstColumn(variant));
    return ds;
}

// R_NAME gets text of size 200 and the other non-amount columns 30; R_DATESTRING is declared but
// never written.
std::unique_ptr<orv::data::MemoryDataset> pril6Rows(const QList<Line>& lines) {
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    for (const QString& name : pril6Columns()) {
        if (kAmounts8.contains(name))
            ds->addField(name, FieldType::Decimal, 0, 2);
        else
            ds->addField(name, FieldType::Text, name == QLatin1String("R_NAME") ? 200 : 30);
    }
    // The Line's `first` fills R_NAME, and the loop below fills the columns that fill knows
    // nothing of.
    fill(*ds, lines, QStringLiteral("R_NAME"));
    // Every operation gets its declaration number and office short name.
    for (ds->first(); !ds->eof(); ds->next()) {
        ds->edit();
        ds->fieldByName(QStringLiteral("R_TAMORG"))
            .setValue(ds->fieldByName(QStringLiteral("R_CUSTOMS_CODE")).text().left(5));
        // recNo() of the first record is 0, so the declaration numbers end in 0001, 0002, … in
        // record order across all offices.
        ds->fieldByName(QStringLiteral("R_IDGTD"))
            .setValue(QStringLiteral("10130010/010224/000%1").arg(ds->recNo() + 1));
        // Every record gets regime ИМ40 whatever its Line says.
        ds->fieldByName(QStringLiteral("R_REZIM")).setValue(QStringLiteral("ИМ40"));
        ds->post();
    }
    // Rewinds after the edit loop left the cursor at eof.
    ds->first();
    return ds;
}

std::unique_ptr<orv::report::Report> pril8Layout(int variant, const orv::report::ReportDataSource* rows,
                                                 bool statCostRub, bool rubInThousands) {
    auto r = std::make_unique<orv::report::Report>();
    // Every component name starts with ppPril8 plus the variant digit, e.g. ppPril83; runExport
    // also reads the variant back from the last character of this name.
    const QString p = QStringLiteral("ppPril8%1").arg(variant);
    r->name = p;
    r->dataSource = rows;
    frame(*r, p + "CaptionLabel", p + "TamLabel", QStringLiteral("ppLDocsTypePril%1").arg(variant),
          p + "TBLabel");
    ReportBand& f = *r->groups()[0].footer;
    // Pairs of the DBCalc number used in the component's name and the summed field; every one of
    // these totals prints in thousands.
    const std::pair<int, const char*> money[] = {
        {4, "R_TAMPROC"},    {2, "R_IMPPOSHL"},    {5, "R_AKCIZ"},    {6, "R_NDS"},
        {9, "R_SPECPOSHL"},  {10, "R_OTSR"},       {8, "R_PENI"},     {13, "R_DOPLATA"},
        {14, "R_U_TAMPROC"}, {11, "R_U_IMPPOSHL"}, {15, "R_U_AKCIZ"}, {12, "R_U_NDS"}};
    for (const auto& [n, field] : money)
        total(f, p + QStringLiteral("DBCalc%1").arg(n), QString::fromLatin1(field), true);
    total(f, p + "DBCalc1", QStringLiteral("R_STATCOST"), false);
    // Variant 2 gets no count total, so its footer leaves the count column empty.
    if (variant != 2) total(f, p + "DBCalc3", QStringLiteral("R_COUNT"), false);
    ReportComponent& rub =
        total(f, QStringLiteral("ppRubStatCostSum8%1").arg(variant), QStringLiteral("R_STATCOST_RUB"), false);
    // The rouble statistical cost total exists in every layout but prints only when statCostRub is
    // set.
    rub.visible = statCostRub;
    rubStatCostText(rub, rubInThousands);
    ReportComponent& payments = label(f, variant == 1 ? QStringLiteral("ppPril81Label37") : p + "Label3");
    // The hook outlives this function, so it captures its own copy of the name prefix.
    const QString prefix = p;
    payments.textHook = [prefix](const QString&, const orv::report::PrintContext& ctx) {
        // The totals as they print, in thousands.
        const auto printed = [&](int n) {
            const orv::Decimal rub =
                ctx.sum(prefix + QStringLiteral("DBCalc%1").arg(n)).value_or(orv::Decimal());
            return amountOf(RubToThousands(rub.toString())).value_or(orv::Decimal());
        };
        orv::Decimal sum;
        // The charged totals are added and the conditional (R_U_) ones subtracted; a block with
        // only R_U_AKCIZ 7000 prints "-7".
        for (int n : {4, 2, 5, 6, 9, 10, 8, 13})
            sum += printed(n);
        for (int n : {14, 11, 15, 12})
            sum -= printed(n);
        return S("Итого платежей: ") + amountText(sum) + S(" тыс.руб.");
    };
    label(f, p + "ChiefLabel", S("Директор: Иванов И.И."));
    label(f, p + "AccounterLabel", S("Бухгалтер: Петрова А.А."));
    return r;
}

std::unique_ptr<orv::report::Report> pril6Layout(const orv::report::ReportDataSource* rows, bool statCostRub,
                                                 bool rubInThousands) {
    auto r = std::make_unique<orv::report::Report>();
    r->name = QStringLiteral("ppPril6");
    r->dataSource = rows;
    frame(*r, QStringLiteral("ppPril6CaptionLabel"), QStringLiteral("ppPril6TamLabel"),
          QStringLiteral("ppPril6DocTypeLabel"), QStringLiteral("ppPril6TBLabel"));
    ReportBand& f = *r->groups()[0].footer;
    // Same pairs as Приложение 8 with other numbers and without R_SPECPOSHL; Приложение 6 has no
    // count total either.
    const std::pair<int, const char*> money[] = {{2, "R_TAMPROC"},  {3, "R_IMPPOSHL"},   {4, "R_AKCIZ"},
                                                 {5, "R_NDS"},      {8, "R_OTSR"},       {9, "R_PENI"},
                                                 {10, "R_DOPLATA"}, {11, "R_U_TAMPROC"}, {12, "R_U_IMPPOSHL"},
                                                 {13, "R_U_AKCIZ"}, {14, "R_U_NDS"}};
    for (const auto& [n, field] : money)
        total(f, QStringLiteral("ppPril6DBCalc%1").arg(n), QString::fromLatin1(field), true);
    total(f, QStringLiteral("ppPril6DBCalc1"), QStringLiteral("R_STATCOST"), false);
    ReportComponent& rub =
        total(f, QStringLiteral("ppRubStatCostSum6"), QStringLiteral("R_STATCOST_RUB"), false);
    rub.visible = statCostRub;
    rubStatCostText(rub, rubInThousands);
    ReportComponent& payments = label(f, QStringLiteral("ppPril6Label43"));
    // Unlike Приложение 8, the raw rouble sums are added and subtracted first and cut only once:
    // 2470 + 23000 = 25470 roubles, truncated to whole roubles, divided by 1000 to two places half
    // up, print as 25,47.
    payments.textHook = [](const QString&, const orv::report::PrintContext& ctx) {
        // The money of the totals, cut to roubles, in thousands.
        orv::Decimal sum;
        for (int n : {2, 3, 4, 5, 8, 9, 10})
            sum += ctx.sum(QStringLiteral("ppPril6DBCalc%1").arg(n)).value_or(orv::Decimal());
        for (int n : {11, 12, 13, 14})
            sum -= ctx.sum(QStringLiteral("ppPril6DBCalc%1").arg(n)).value_or(orv::Decimal());
        const orv::Decimal thousands = orv::Decimal::fromInt(sum.truncated())
                                           .divided(orv::Decimal(1000, 0), 2, orv::Decimal::Rounding::HalfUp);
        return S("Итого платежей по ГТД: ") + amountText(thousands) + S(" тыс.руб.");
    };
    label(f, QStringLiteral("ppPril6ChiefLabel"), S("Директор: Иванов И.И."));
    label(f, QStringLiteral("ppPril6AccounterLabel"), S("Бухгалтер: Петрова А.А."));
    return r;
}

void ExportTest::SetUp() {
    // Each test gets its own temporary folder with an export subfolder and an ini file whose
    // Reports/ExportDBF points at it.
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("export"));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("ExportDBF"), folder());
    // The debug log of the exports goes to the test's folder.
    previousLogFolder = orv::app::logFolder();
    orv::app::setLogFolder(dir.path());
}

void ExportTest::TearDown() {
    orv::app::setLogFolder(previousLogFolder);
}

// The dataset is kept first because the QueryRows wrapper is built on its pointer; the layout's
// data source is then replaced with that wrapper, whatever the layout was built with.
void ExportTest::use(std::unique_ptr<orv::data::MemoryDataset> r, std::unique_ptr<orv::report::Report> l) {
    rows = std::move(r);
    pipe = std::make_unique<orv::reports::QueryRows>(rows.get());
    layout = std::move(l);
    layout->dataSource = pipe.get();
}

QString ExportTest::runExport() {
    // The report is generated anew on each call, so a test may change settings or call use again
    // and export a second time.
    generated = orv::report::ReportEngine::generate(*layout);
    ReportTexts texts(layout.get(), generated);
    // The workbook factory fills `book` only when an export asks for a workbook, so `book` stays
    // empty if the export stops before starting one.
    ExportContext context{*rows, *settings, texts, ui, memoryBookFactory(&book), QString()};
    const QString name = layout->name;
    // The variant is the last character of the name, e.g. ppPril81 gives 1; names matching none of
    // the cases go to the reconciliation export, which returns no path here.
    if (name.startsWith(QLatin1String("ppPril8"))) return Pril8Export(context, name.right(1).toInt()).run();
    if (name == QLatin1String("ppPril6")) return Pril6Export(context).run();
    if (name == QLatin1String("ppYear")) return ExportYearToExcel(context);
    if (name == QLatin1String("ppPril7")) return ExportPril7ToExcel(context, 0);
    if (name == QLatin1String("ppPril7Dop")) return ExportPril7ToExcel(context, 1);
    ExportSverkaToExcel(context);
    return {};
}

} // namespace orv::excelexport::test
