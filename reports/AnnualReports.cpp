/*
 * Builds two report layouts: the annual settlement summary and the payment list for reconciliation
 * with the customs office. Each report fills the session's query, calls officeLookup, builds a
 * layout with the shared page header and a signature block, then hands the layout to the session
 * with bind. Both read PrilChopCust; its 1 or 0 goes to the stored procedures as :N and also
 * decides how rows are grouped or ordered by office. The reconciliation also loads the query into
 * the in-memory copy mdSverka and numbers temporary-import payments there before the layout is
 * built.
 */
#include "reports/AnnualReports.h"

#include "app/helpers/StringHelpers.h"
#include "reports/LayoutKit.h"
#include "reports/Order392Layout.h"
#include "reports/ReportSession.h"

#include "app/ProgramPaths.h"
#include "platform/dbf/FileLookup.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>

namespace orv::reports {

using layout::Column;
using orv::report::PrintContext;
using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;
using orv::report::ReportGroup;
using namespace order392;

namespace {

// The money format, shared by the amount columns of both reports.
const QString kAmount = QString::fromLatin1(layout::AmountFormat);

// Turns the flag into the integer 1 or 0 that both stored procedures take as :N. readBool reads
// any nonzero integer text as true and falls back to the catalogue default.
int chopCust(ReportSession& s) {
    return s.settings().readBool(orv::cfg::Reports::PrilChopCust) ? 1 : 0;
}

// A Paradox table of the NSI folder, its name looked up without regard to case.
orv::OutsideTable nsiTable(const QString& folder, const QString& name) {
    // When no case-insensitive match exists, the name as given is joined to the folder, so
    // ParadoxTable::read still gets a path to try.
    QString path = findFileNoCase(folder, name);
    if (path.isEmpty()) path = QDir(folder).filePath(name);
    return orv::ParadoxTable::read(path);
}

// The page header both reports share: the title lines, the print time and the office line.
void header(ReportSession& s, Report& r, const QStringList& titles, const QString& dtName,
            const QString& officeLabel, bool officeVisible, const QString& officePrefix) {
    const Options o = Options::read(s.settings());
    ReportBand& h = r.pageHeader();
    double y = 0;
    // Each title goes one RowHeight below the previous one and is named <report>Title1, Title2 and
    // so on. After the loop y is the row under the last title, where the office line goes; with
    // two titles the office sits at 2*RowHeight.
    for (int i = 0; i < titles.size(); ++i, y += layout::RowHeight)
        centredLine(r, h, r.name + QStringLiteral("Title%1").arg(i + 1), titles[i], y, true);
    printDateTime(r, h, dtName, o.printTime);
    // The office line is built with empty text; the hook below supplies it at print time for each
    // group.
    ReportComponent& office = centredLine(r, h, officeLabel, QString(), y, false);
    office.visible = officeVisible;
    // The session is captured by reference, so it must outlive printing. The prefix is added only
    // to a non-blank name, so a missing office prints nothing rather than a lone prefix.
    office.textHook = [&s, officePrefix](const QString&, const PrintContext& ctx) {
        const QString name = officeName(s, ctx);
        return name.trimmed().isEmpty() ? name : officePrefix + name;
    };
    // The band covers the titles and the office row, plus 2 units of slack; with two titles that
    // is 3*RowHeight + 2.
    h.height = y + layout::RowHeight + 2;
}

} // namespace

void PrepareSZTUYear(ReportSession& s) {
    const ReportPeriod p = s.period();
    const int split = chopCust(s);
    // params[0] and params[1] are reused by every branch; the stored-procedure branch adds N.
    const QList<QPair<QString, QVariant>> params{{QStringLiteral("Beg_Dat"), p.beginParam()},
                                                 {QStringLiteral("End_Dat"), p.endParam()}};
    // There are three sources. With SZTUYear, REP_YEAR_PLAT does the sums and the split.
    // Otherwise, when split, the sums are grouped by the office GTD_OFFICE gives. Otherwise one
    // total row is returned with NULL office columns, so the group field still exists and every
    // row falls in one group.
    if (s.settings().readBool(orv::cfg::Reports::SZTUYear)) {
        ReportSession::fill(
            s.qReport(),
            {QStringLiteral("SELECT *"), QStringLiteral("FROM REP_YEAR_PLAT (:Beg_Dat , :End_Dat, :N)")},
            {params[0], params[1], {QStringLiteral("N"), split}});
    } else if (split != 0) {
        ReportSession::fill(
            s.qReport(),
            // The office of a declaration as every report reckons it (GTD_OFFICE).
            {QStringLiteral(
                 "SELECT COUNT(*) AS GTD_COUNT, SUM(GBSum) AS GTD_UPLACH, Sum(G47Sum) AS GTD_NACHSL, "
                 "X.CC AS R_CUSTOMS_CODE, ZZTAM.NAME AS CUSTOMS_NAME"),
             QStringLiteral("FROM (SELECT GTD_OFFICE(CUSTOMS_CODE, ID_GTD) AS CC, GBSum, G47Sum FROM GTD"),
             QStringLiteral("WHERE GTD_DATE BETWEEN :Beg_Dat AND :End_Dat) X"),
             QStringLiteral("LEFT OUTER JOIN ZZTAM ON ZZTAM.KOD = X.CC"),
             QStringLiteral("GROUP BY X.CC, ZZTAM.NAME")},
            params);
    } else {
        ReportSession::fill(
            s.qReport(),
            {QStringLiteral(
                 "SELECT COUNT(*) AS GTD_COUNT, SUM(GBSum) AS GTD_UPLACH, Sum(G47Sum) AS GTD_NACHSL, "
                 "NULL AS R_CUSTOMS_CODE, NULL AS CUSTOMS_NAME FROM GTD"),
             QStringLiteral("WHERE GTD_DATE BETWEEN :Beg_Dat AND :End_Dat")},
            params);
    }
    officeLookup(s);

    const Options o = Options::read(s.settings());
    auto r =
        layout::newLayout(QStringLiteral("ppSZTUYear"), S("Приложение 6"), Report::Orientation::Portrait);
    r->dataSource = &s.pipeReport();
    header(s, *r, {S("Годовой отчет таможенного брокера"), S("об осуществлении расчетов")},
           QStringLiteral("ppSZTUYearDT"), QStringLiteral("ppSZTUYearTamLabel"), split != 0,
           S("с таможней "));
    // Grouping on R_CUSTOMS_CODE gives each office its own header and footer; the unsplit query
    // yields a single NULL group.
    ReportGroup& group = r->addGroup(QStringLiteral("R_CUSTOMS_CODE"), true);
    ReportBand& gh = *group.header;
    // The band is one unit tall when addColumns places the heads. Afterwards the loop below
    // stretches the components starting at 1 or lower to 24 units for the long head texts, and the
    // band grows to match.
    gh.height = 1;
    const QList<Column> columns{
        {S("Количество ГТД, оформленных таможенным брокером"), QStringLiteral("GTD_COUNT"), 45, QString(),
         true},
        {S("Сумма таможенных платежей, подлежащих уплате в соответствии с заявленным таможенным режимом, "
           "пени за "
           "просрочку их уплаты, а также процентов за использованную отсрочку (рассрочку) (в рублях)"),
         QStringLiteral("GTD_NACHSL"), 90, kAmount, true},
        {S("Фактически уплаченные суммы (в рублях)"), QStringLiteral("GTD_UPLACH"), 55, kAmount, true}};
    layout::addColumns(gh, r->detail(), columns);
    // The long head needs room for its lines.
    for (const auto& c : gh.components())
        if (c->rect.top() >= 1) c->rect.setHeight(24);
    gh.height = 1 + 24;
    // The signatures go in the group footer, so each office's block ends with them.
    signatureBlock(*r, *group.footer, QStringLiteral("ppSZTUYearChiefLabel"),
                   QStringLiteral("ppSZTUYearAccounterLabel"), o, 6);
    // Ownership of the layout passes to the session.
    s.bind(std::move(r));
}

QStringList temporaryImportTypes(const QString& folder) {
    const orv::OutsideTable types = nsiTable(folder, QStringLiteral("Types.db"));
    const orv::OutsideTable ptypes = nsiTable(folder, QStringLiteral("PTypes.db"));
    QStringList out;
    // Only PTypes rows with IDCOND 3 count; a missing IDCOND reads as 0 and is skipped. Types is
    // searched linearly and the first exact, case-sensitive Type match supplies ABBR. A type with
    // no match adds nothing, and a type listed twice in PTypes is added twice.
    for (int i = 0; i < ptypes.rowCount(); ++i) {
        const orv::OutsideRow row = ptypes.row(i);
        if (row.integer(QStringLiteral("IDCOND")).value_or(0) != 3) continue;
        const QString type = row.text(QStringLiteral("TYPE"));
        for (int j = 0; j < types.rowCount(); ++j) {
            const orv::OutsideRow t = types.row(j);
            if (t.text(QStringLiteral("Type")) == type) {
                out << t.text(QStringLiteral("ABBR"));
                break;
            }
        }
    }
    return out;
}

void numberPayments(orv::data::Dataset& rows, bool on, const QStringList& types) {
    // An inactive or empty dataset is left untouched, as is one lacking any of the three fields.
    if (!rows.isActive() || rows.isEmpty()) return;
    const int nd = rows.fieldIndex(QStringLiteral("ND"));
    const int declType = rows.fieldIndex(QStringLiteral("Decl_Type"));
    const int order = rows.fieldIndex(QStringLiteral("ORDER_PLAT"));
    if (nd < 0 || declType < 0 || order < 0) return;
    // Paired with enableControls after the loop.
    rows.disableControls();
    // The counter restarts only when a numbered row's ND differs from the last numbered ND. Rows
    // must therefore arrive grouped by ND, which the query's ORDER BY ND gives. Example: A/type,
    // A/type, A/other, B/type gives "01", "02", "", "01". Rows that are not numbered do not
    // advance k.
    QVariant current = rows.value(0, nd);
    int k = 1;
    for (int r = 0; r < rows.recordCount(); ++r) {
        rows.moveTo(r);
        // Stays a null QVariant for rows that are not numbered, and for every row when `on` is
        // false, so ORDER_PLAT is overwritten with empty.
        QVariant number;
        if (on && types.contains(rows.value(r, declType).toString(), Qt::CaseInsensitive)) {
            if (rows.value(r, nd) != current) {
                current = rows.value(r, nd);
                k = 1;
            }
            // Pads below ten: k=3 gives "03", k=12 gives "12", and k=100 gives three digits.
            number = (k < 10 ? QStringLiteral("0") : QString()) + QString::number(k);
            ++k;
        }
        rows.edit();
        rows.setFieldValue(order, number);
        rows.post();
    }
    // Leaves the cursor on the first row for the layout.
    rows.first();
    rows.enableControls();
}

void PrepareSverka(ReportSession& s) {
    const bool numbered = s.settings().readBool(orv::cfg::Reports::PrilVremVVNum);
    // Passed as :R; the setting chooses between the two currency codes.
    const QString rubCode = s.settings().readBool(orv::cfg::Reports::PrilRubCode810) ? QStringLiteral("810")
                                                                                     : QStringLiteral("643");
    const ReportPeriod p = s.period();
    const int split = chopCust(s);
    ReportSession::fill(s.qReport(),
                        {QStringLiteral("SELECT *"), QStringLiteral(" FROM REP_SVERKA (:D1 , :D2, :N, :R)"),
                         split != 0 ? QStringLiteral(" ORDER BY R_CUSTOMS_CODE, ND, PAY_ORDER")
                                    : QStringLiteral("ORDER BY ND, PAY_ORDER")},
                        {{QStringLiteral("D1"), p.beginParam()},
                         {QStringLiteral("D2"), p.endParam()},
                         {QStringLiteral("N"), split},
                         {QStringLiteral("R"), rubCode}});
    // The session's NSI folder when it is set, else NSI under the program's resources.
    const QString nsi = s.nsiFolder.isEmpty()
                            ? QDir(orv::app::ProgramPaths::resourcesDir()).filePath(QStringLiteral("NSI"))
                            : s.nsiFolder;
    const QStringList types = temporaryImportTypes(nsi);
    // Numbering edits mdSverka, not the query, so the copy must be loaded first.
    s.loadSverka(s.qReport());
    numberPayments(s.mdSverka(), numbered, types);
    // The layout reads the numbered copy.
    s.pointReportAtSverka();
    officeLookup(s);

    const Options o = Options::read(s.settings());
    auto r = layout::newLayout(QStringLiteral("ppSverka"), S("Приложение 6"), Report::Orientation::Portrait);
    r->dataSource = &s.pipeReport();
    // Here the office line follows Options' chopCust, while the annual report uses its own split
    // value.
    header(s, *r, {S("Отчет по платежам для сверки с таможней")}, QStringLiteral("ppSverkaDT"),
           QStringLiteral("ppTamLabel"), o.chopCust, QString());
    ReportGroup& group = r->addGroup(QStringLiteral("R_CUSTOMS_CODE"), true);
    ReportBand& gh = *group.header;
    const QList<Column> columns{{S("Номер ГТД"), QStringLiteral("ND"), 48},
                                {S("Код валюты"), QStringLiteral("KVAL"), 18},
                                {S("Общая сумма взысканных платежей по указанному коду валюты"),
                                 QStringLiteral("SUMMA"), 45, kAmount, true},
                                {S("ИНН"), QStringLiteral("INN"), 32, QString(), false, false, false,
                                 QStringLiteral("ppSverkaDBText1")},
                                {S("Тип документа"), QStringLiteral("NOTE"), 24},
                                {S("Поряд ковый номер платежа"), QStringLiteral("ORDER_PLAT"), 20}};
    layout::addColumns(gh, r->detail(), columns);
    // Every head component is given a height of 14 to match the band.
    for (const auto& c : gh.components())
        if (c->rect.top() >= 0) c->rect.setHeight(14);
    gh.height = 14;
    // When INN is hidden, any of the three names the layout lacks is simply skipped.
    if (!s.settings().readBool(orv::cfg::Reports::PrilINNVisible))
        for (const char* name : {"frINN", "lbINN", "ppSverkaDBText1"})
            if (ReportComponent* c = r->component(QString::fromLatin1(name))) c->visible = false;
    signatureBlock(*r, *group.footer, QStringLiteral("ppSverkaChiefLabel"),
                   QStringLiteral("ppSverkaAccounterLabel"), o, 6);
    s.bind(std::move(r));
}

} // namespace orv::reports
