/*
 * Builds the money reports. Each builder fills a query into the session's qReport, then builds a
 * layout over pipeReport with a title, columns and, where asked, group and total bands, and hands
 * it to the session with bind. The payment-order reports can split by customs office. That split
 * adds a second query in qReport1 for the office names, and a page-header label whose text hook
 * looks each name up in the session's officeNames while printing. The builders that cover a period
 * take it from the session and pass its bounds as the D1 and D2 parameters.
 */
#include "reports/PaymentReports.h"

#include "app/helpers/StringHelpers.h"
#include "reports/LayoutKit.h"
#include "reports/ReportSession.h"

#include "app/LogProtocol.h"
#include "platform/settings/SettingsIni.h"

namespace orv::reports {

using layout::Column;
using orv::report::PrintContext;
using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;

namespace {

// The layout kit's display formats as QStrings, shared by every amount and date column here.
const QString kAmount = QString::fromLatin1(layout::AmountFormat);
const QString kDate = QString::fromLatin1(layout::DateFormat);

using Params = QList<QPair<QString, QVariant>>;

// The period bounds as the D1 and D2 parameters that the queries name. The values are the period's
// own beginParam and endParam, not the d1 and d2 texts used in captions.
Params periodParams(const ReportPeriod& p) {
    return {{QStringLiteral("D1"), p.beginParam()}, {QStringLiteral("D2"), p.endParam()}};
}

// Every money layout starts here. Its data source is the session's pipeReport. Its title carries
// the caption and a print-time label named name + "DT", shown as the session's printTimeVisible
// says.
std::unique_ptr<Report> moneyLayout(ReportSession& s, const QString& name, const QString& job,
                                    Report::Orientation o, const QString& caption) {
    auto r = layout::newLayout(name, job, o);
    r->dataSource = &s.pipeReport();
    layout::addTitle(*r, name + QStringLiteral("CaptionLabel"), caption, name + QStringLiteral("DT"),
                     s.printTimeVisible());
    return r;
}

// The caption is the head, then d1, " - " and d2 exactly as the period holds those texts.
QString periodCaption(const char* head, const ReportPeriod& p) {
    return S(head) + p.d1 + QStringLiteral(" - ") + p.d2;
}

// Only the payment-order reports consult this; transfer applications never split by office.
bool splitByOffice(ReportSession& s) {
    return s.settings().readBool(orv::cfg::Reports::PrilChopCust);
}

// The heading "Таможня: " with the name of the office of the row the page starts with (the
// first row on the first page).
void addOfficeHeading(ReportSession& s, Report& r, const QString& codeField) {
    ReportBand& head = r.pageHeader();
    const QString name = r.name;
    // The fixed "Таможня: " label takes the left 20 units, and the office name sits beside it from
    // x 20, 150 wide.
    layout::addLabel(head, name + QStringLiteral("TamLabel"), S("Таможня: "), 0, 0, 20, true);
    ReportComponent& office =
        layout::addLabel(head, name + QStringLiteral("TamName"), QString(), 20, 0, 150, true);
    // The hook captures the session by reference and runs at print time, so it reads officeNames
    // as filled by then. It ignores the component's own text and returns the name for the code of
    // the row the context points at.
    office.textHook = [&s, codeField](const QString&, const PrintContext& ctx) {
        // A negative row falls back to row 0, so the heading then shows the first row's office.
        const int row = ctx.row() < 0 ? 0 : ctx.row();
        const orv::report::ReportValue code = s.pipeReport().value(row, codeField);
        // A null code is looked up under an empty key. A code missing from officeNames gives the
        // container's default value.
        return s.officeNames.value(code.isNull() ? QString() : code.variant().toString());
    };
    // The page header grows by one unit for the heading line.
    head.height += 1;
}

// The office names for the heading: qReport1 over the codes of qReport's rows.
void officeQuery(ReportSession& s, const QString& codeField, const QString& param) {
    // qReport1 is closed first so that the new SQL replaces whatever it held. The lookup is one
    // NAME per office code, bound through the parameter named `param`. fillOfficeNames then gets
    // the code field of qReport's rows and that parameter name.
    s.qReport1().close();
    s.qReport1().setSql(QStringList{QStringLiteral("SELECT ZZ.NAME"), QStringLiteral("FROM ZZTAM ZZ"),
                                    QStringLiteral("WHERE (ZZ.KOD = :") + param + QLatin1Char(')')}
                            .join(QLatin1Char('\n')));
    s.fillOfficeNames(codeField, param);
}

} // namespace

// Example: "1, '04', \"01\"". The "1" gives "1" and "01", "'04'" loses its quotes to "04", and
// "\"01\"" gives "01" again. After removeDuplicates the list is "1", "01", "04". An empty or
// all-blank setting gives an empty list.
QStringList realizContractTypes(const QString& setting) {
    QStringList out;
    for (QString item : setting.split(QLatin1Char(','))) {
        item = item.trimmed();
        // Only a matching pair of the same quote is stripped, so "'04\"" keeps both marks.
        if (item.size() >= 2 && (item.front() == u'\'' || item.front() == u'"') &&
            item.back() == item.front())
            item = item.mid(1, item.size() - 2).trimmed();
        if (item.isEmpty()) continue;
        out << item;
        // Only a single digit gets the leading zero: "4" adds "04", while "12" or "A" stay as
        // given.
        if (item.size() == 1 && item[0].isDigit()) out << QLatin1Char('0') + item;
    }
    // removeDuplicates keeps the first occurrence, so the list follows the order of the setting.
    out.removeDuplicates();
    return out;
}

// Any mode other than 1 or 2 adds no WHERE clause and lists every organisation, as mode 0 does. A
// balance of exactly 0 appears only then.
void PrepareVBSums(ReportSession& s, int mode) {
    QStringList lines{QStringLiteral("SELECT NAME_ORGANIZ, VIRT_SUMMA"), QStringLiteral("FROM V_ORGANIZ_VB")};
    if (mode == 1)
        lines << QStringLiteral("WHERE VIRT_SUMMA < 0");
    else if (mode == 2)
        lines << QStringLiteral("WHERE VIRT_SUMMA > 0");
    lines << QStringLiteral("ORDER BY NAME_ORGANIZ");
    // Each balance sums rows that a recompute replaces: all are read from one committed state.
    ReportSession::fill(s.qReport(), lines, {}, true);
    // The layout is portrait with two columns, name and balance, and no totals band.
    auto r = moneyLayout(s, QStringLiteral("ppVBSums"), S("Состояние виртуальных счетов"),
                         Report::Orientation::Portrait, S("Состояние виртуальных счетов организаций"));
    layout::addColumns(
        r->pageHeader(), r->detail(),
        {{S("Название организации"), QStringLiteral("NAME_ORGANIZ"), 120, QString(), false, true},
         {S("Сумма на виртуальном счете"), QStringLiteral("VIRT_SUMMA"), 45, kAmount, true}});
    s.bind(std::move(r));
}

// There are three queries. Transfer applications come from REP_ZP_USE. Payment orders come from
// REP_PP_USE, with SPLIT bound when they split by office, or with a literal 0 otherwise.
void PreparePPZPUse(ReportSession& s, bool isPP) {
    const ReportPeriod p = s.period();
    const bool split = isPP && splitByOffice(s);
    Params params = periodParams(p);
    QStringList lines{QStringLiteral("SELECT *")};
    if (!isPP) {
        lines << QStringLiteral("FROM REP_ZP_USE (:D1, :D2)");
    } else if (split) {
        // Ordering by CUSTOMS_CODE first keeps each office's rows together for the group on
        // CUSTOMS_CODE added below. Within an office the rows run by date, number and declaration.
        lines << QStringLiteral("FROM REP_PP_USE (:D1, :D2, :SPLIT)")
              << QStringLiteral("ORDER BY CUSTOMS_CODE, DAT, NUM, ID_GTD");
        // This reads the same setting that made split true, so the bound value is 1 on this
        // branch.
        params << qMakePair(QStringLiteral("SPLIT"),
                            QVariant(s.settings().readBool(orv::cfg::Reports::PrilChopCust) ? 1 : 0));
    } else {
        // With no split there is no ORDER BY, so the rows keep the order the procedure returns
        // them in.
        lines << QStringLiteral("FROM REP_PP_USE (:D1, :D2, 0)");
    }
    ReportSession::fill(s.qReport(), lines, params);

    auto r = moneyLayout(
        s, QStringLiteral("ppPPZPUse"), S("Использование П/П и З/П"), Report::Orientation::Landscape,
        periodCaption(isPP ? "Использование П/П за период: " : "Использование З/П за период: ", p));
    // CUSTOMS_CODE serves both as the field of qReport's rows and as the name query's parameter.
    // The heading then shows the office of the row at the top of each page.
    if (split) {
        officeQuery(s, QStringLiteral("CUSTOMS_CODE"), QStringLiteral("CUSTOMS_CODE"));
        addOfficeHeading(s, *r, QStringLiteral("CUSTOMS_CODE"));
        r->addGroup(QStringLiteral("CUSTOMS_CODE"), true);
    }
    // The widths add up to 25+25+30+30+80+60+34 = 284 for the landscape page.
    layout::addColumns(r->pageHeader(), r->detail(),
                       {{S("Номер"), QStringLiteral("NUM"), 25},
                        {S("Дата"), QStringLiteral("DAT"), 25, kDate},
                        {S("Сумма"), QStringLiteral("SUMMA"), 30, kAmount, true},
                        {S("Текущий остаток"), QStringLiteral("OSTATOK"), 30, kAmount, true},
                        {S("Организация"), QStringLiteral("NAME_ORGANIZ"), 80, QString(), false, true},
                        {S("№ ГТД"), QStringLiteral("ID_GTD"), 60},
                        {S("Использование средств"), QStringLiteral("SUM_GTD_BR"), 34, kAmount, true}},
                       2);
    s.bind(std::move(r));
}

// Transfer applications read the currency payments (PAY_VALUTE) through VAL_PO_ZP. Payment orders
// read the rouble payments (PAY_RUBLE) through RUB_PO_PP and PP. Both keep only rows with WHOPAID
// 0 and a declaration dated within the period, and reach the client through card, contract and
// organisation.
void PreparePPZPUseDetail(ReportSession& s, bool isPP) {
    const ReportPeriod p = s.period();
    const bool split = isPP && splitByOffice(s);
    QStringList lines;
    if (!isPP) {
        lines << QStringLiteral("SELECT PV.ID_GTD, NAME_ORGANIZ, VZP.ZP_NUMBER AS NUM, VZP.ZP_DATE AS DAT, ")
              << QStringLiteral(
                     "V_TAMPROC AS TAMPROC, V_IMPPOSHL AS IMPPOSHL, V_AKCIZ AS AKCIZ, V_NDS AS NDS,")
              << QStringLiteral(
                     "V_SPECPOSHL AS SPECPOSHL, V_DOP3 AS DOP3, V_PENI AS PENI, V_DOPLATA AS DOPLATA,")
              // An empty amount prints blank and counts 0, in the row's sum as in the totals.
              << QStringLiteral("RoundNum(COALESCE(V_TAMPROC,0)+COALESCE(V_IMPPOSHL,0)+COALESCE(V_AKCIZ,0)+"
                                "COALESCE(V_NDS,0)+COALESCE(V_SPECPOSHL,0)+COALESCE(V_DOP3,0)+"
                                "COALESCE(V_PENI,0)+COALESCE(V_DOPLATA,0)) AS GTD_SUMMA")
              << QStringLiteral("FROM PAY_VALUTE PV, GTD G, ORGANIZ O, DOGOVOR D, UCHCARD U, VAL_PO_ZP VZP")
              << QStringLiteral(
                     "WHERE (V_WHOPAID=0) AND (PV.ID_GTD=G.ID_GTD) AND (G.GTD_DATE BETWEEN :D1 AND :D2)")
              << QStringLiteral("AND (G.ID_UCHCARD=U.ID_UCHCARD) AND (U.ID_DOG=D.ID_DOG) AND "
                                "(D.ID_ORGANIZ=O.ID_ORGANIZ) AND (PV.ID_VPAY=VZP.ID_VPAY)")
              << QStringLiteral("ORDER BY PV.ID_GTD, PV.ID_VPAY");
    } else {
        // The office a write-off is filed under, as in the summary (ORDER_OFFICE): the order's
        // when the office list knows it, else the declaration's.
        lines << (split
                      ? QStringLiteral("SELECT ORDER_OFFICE(P.KOD_TAM, G.CUSTOMS_CODE, PR.ID_GTD) AS COD, "
                                       "PR.ID_GTD, NAME_ORGANIZ, RPP.PP_NUMBER AS NUM, RPP.PP_DATE AS DAT, ")
                      : QStringLiteral(
                            "SELECT PR.ID_GTD, NAME_ORGANIZ, RPP.PP_NUMBER AS NUM, RPP.PP_DATE AS DAT, "))
              << QStringLiteral(
                     "R_TAMPROC AS TAMPROC, R_IMPPOSHL AS IMPPOSHL, R_AKCIZ AS AKCIZ, R_NDS AS NDS,")
              << QStringLiteral("R_SPECPOSHL AS SPECPOSHL, R_DOP3 AS DOP3, R_PENI AS PENI, R_DOPLATA AS "
                                "DOPLATA, R_KTS AS KTS,")
              // The sum of a payment is all that it takes off its order's remainder: the eight
              // kinds and the КТС surcharge, each printed in a column of its own; an empty
              // amount prints blank and counts 0.
              << QStringLiteral("RoundNum(COALESCE(R_TAMPROC,0)+COALESCE(R_IMPPOSHL,0)+COALESCE(R_AKCIZ,0)+"
                                "COALESCE(R_NDS,0)+COALESCE(R_SPECPOSHL,0)+COALESCE(R_DOP3,0)+"
                                "COALESCE(R_PENI,0)+COALESCE(R_DOPLATA,0)+COALESCE(R_KTS,0)) AS GTD_SUMMA")
              << QStringLiteral(
                     "FROM PAY_RUBLE PR, GTD G, ORGANIZ O, DOGOVOR D, UCHCARD U, RUB_PO_PP RPP, PP P")
              << QStringLiteral(
                     "WHERE (R_WHOPAID=0) AND (PR.ID_GTD=G.ID_GTD) AND (G.GTD_DATE BETWEEN :D1 AND :D2)")
              << QStringLiteral("AND (G.ID_UCHCARD=U.ID_UCHCARD) AND (U.ID_DOG=D.ID_DOG) AND "
                                "(D.ID_ORGANIZ=O.ID_ORGANIZ) AND (PR.ID_RPAY=RPP.ID_RPAY)")
              << QStringLiteral("AND (P.PP_NUMBER=RPP.PP_NUMBER) AND (P.PP_DATE=RPP.PP_DATE)")
              << (split ? QStringLiteral("ORDER BY 1, PR.ID_GTD, PR.ID_RPAY")
                        : QStringLiteral("ORDER BY PR.ID_GTD, PR.ID_RPAY"));
    }
    // With split, the office COD is the first select column, so ORDER BY 1 brings each office's
    // payments together for the group on COD, then orders by declaration and payment. PP is
    // matched to RUB_PO_PP on both number and date.
    ReportSession::fill(s.qReport(), lines, periodParams(p));

    auto r = moneyLayout(
        s, QStringLiteral("ppPPZPUseDetail"), S("Детализация использования П/П и З/П"),
        Report::Orientation::Landscape,
        periodCaption(isPP ? "Использование П/П за период: " : "Использование З/П за период: ", p));
    // Without split, totals go to the summary with group index -1. With split they go to the
    // office group's footer with group 0, so each office gets its own totals and the summary gets
    // none.
    int group = -1;
    ReportBand* totals = &r->summary();
    if (split) {
        officeQuery(s, QStringLiteral("COD"), QStringLiteral("cod"));
        addOfficeHeading(s, *r, QStringLiteral("COD"));
        r->addGroup(QStringLiteral("COD"), true);
        group = 0;
        // front() is the group just added, the only group of this layout.
        totals = r->groups().front().footer.get();
    }
    // The rouble payments' КТС surcharge is a kind of its own; the columns narrow to keep the
    // nine kinds on the page.
    static const char* const kinds[][2] = {{"Там. проц.", "TAMPROC"},
                                           {"Имп. пошл", "IMPPOSHL"},
                                           {"Акциз", "AKCIZ"},
                                           {"НДС", "NDS"},
                                           {"Сп. пошл", "SPECPOSHL"},
                                           {"Доп. 3%", "DOP3"},
                                           {"Пени", "PENI"},
                                           {"Штраф", "DOPLATA"},
                                           {"КТС", "KTS"}};
    // Transfer applications have no КТС amount, so only the first eight kinds are laid out. КТС
    // stays last in the table for that reason.
    const int kindCount = isPP ? 9 : 8;
    const double kindWidth = isPP ? 18 : 19;
    // For payment orders the widths are 44+36+22+9·18+20 = 284. For transfer applications they are
    // 46+44+22+8·19+19 = 283. Both variants fill about the same landscape width.
    QList<Column> columns{
        {S("№ ГТД"), QStringLiteral("ID_GTD"), isPP ? 44.0 : 46.0},
        {S("Организация"), QStringLiteral("NAME_ORGANIZ"), isPP ? 36.0 : 44.0, QString(), false, true},
        {S("Номер/Дата"), QStringLiteral("NUM"), 22}};
    for (int k = 0; k < kindCount; ++k)
        columns.append(
            {S(kinds[k][0]), QString::fromLatin1(kinds[k][1]), kindWidth, kAmount, true, false, true});
    columns.append({S("Сумма по ГТД"), QStringLiteral("GTD_SUMMA"), isPP ? 20.0 : 19.0, kAmount, true});
    // Each payment takes two rows: the columns fill the first, and the date sits under the number
    // column in the second.
    r->detail().height = 2 * layout::RowHeight;
    layout::addColumns(r->pageHeader(), r->detail(), columns);
    // The date under the number.
    ReportComponent& dat = r->detail().add(
        ReportComponent::Kind::Field, QStringLiteral("dbDAT"),
        QRectF(layout::columnLeft(columns, 2) + 0.5, layout::RowHeight, 21, layout::RowHeight - 0.6));
    dat.field = QStringLiteral("DAT");
    dat.displayFormat = kDate;
    dat.font.pointSize = 8;
    // The sums of the kinds and of the declarations' totals.
    layout::addLabel(*totals, QStringLiteral("lbTotal"), S("Итого:"), 0, 0.5, 40, true);
    // Sums start at index 3, covering the kinds and GTD_SUMMA; the declaration, organisation and
    // number columns get none. `group` matches the band chosen above: 0 in the office footer, -1
    // in the summary.
    for (int i = 3; i < columns.size(); ++i)
        layout::addSum(*totals, QStringLiteral("sum") + columns[i].field, columns[i].field,
                       layout::columnLeft(columns, i), columns[i].width, kAmount, group);
    s.bind(std::move(r));
}

// The receipts are the OPER_IN rows dated within the period, joined to their organisation.
void PrepareDebit(ReportSession& s) {
    const ReportPeriod p = s.period();
    ReportSession::fill(
        s.qReport(),
        // An empty sum or reversal counts 0, as in the virtual account's balance.
        {QStringLiteral(
             "SELECT NAME_ORGANIZ, DOC_OPER, DATE_PP_PKO, (COALESCE(SUMMA_PP_PKO, 0)-COALESCE(STORNO, "
             "0)) AS SUMMA"),
         QStringLiteral("FROM ORGANIZ O, OPER_IN OI"),
         QStringLiteral("WHERE (O.ID_ORGANIZ=OI.ID_ORGANIZ) AND "),
         QStringLiteral(" (OI.DATE_PP_PKO BETWEEN :D1 AND :D2)"),
         QStringLiteral("ORDER BY NAME_ORGANIZ, OI.DATE_PP_PKO, OI.DOC_OPER")},
        periodParams(p));
    auto r = moneyLayout(s, QStringLiteral("ppDebit"), S("Дебит"), Report::Orientation::Portrait,
                         periodCaption("Дебит за период: ", p));
    // The SUMMA column, index 3, is where both totals below line up.
    const QList<Column> columns{
        {S("Название организации"), QStringLiteral("NAME_ORGANIZ"), 80, QString(), false, true},
        {S("№ документа"), QStringLiteral("DOC_OPER"), 35},
        {S("Дата"), QStringLiteral("DATE_PP_PKO"), 25, kDate},
        {S("Дебет"), QStringLiteral("SUMMA"), 35, kAmount, true}};
    layout::addColumns(r->pageHeader(), r->detail(), columns);
    // The group on NAME_ORGANIZ follows the first ORDER BY key, so each footer closes one
    // organisation's receipts. Its label starts at the document column, and its sum sits under
    // Дебет with group index 0.
    ReportBand& footer = *r->addGroup(QStringLiteral("NAME_ORGANIZ")).footer;
    layout::addLabel(footer, QStringLiteral("lbOrgTotal"), S("Итого:"), layout::columnLeft(columns, 1), 0.5,
                     60, true);
    layout::addSum(footer, QStringLiteral("sumOrg"), QStringLiteral("SUMMA"), layout::columnLeft(columns, 3),
                   35, kAmount, 0);
    // The summary repeats the sum with group index -1, over every row of the report.
    layout::addLabel(r->summary(), QStringLiteral("lbAllTotal"), S("Итого по всем организациям:"), 0, 0.5,
                     100, true);
    layout::addSum(r->summary(), QStringLiteral("sumAll"), QStringLiteral("SUMMA"),
                   layout::columnLeft(columns, 3), 35, kAmount, -1);
    s.bind(std::move(r));
}

// Takes no period. The caption shows the session's current date in the short date format, and the
// rows run by invoice date first.
void PrepareUnpayedBF(ReportSession& s) {
    ReportSession::fill(
        s.qReport(),
        {QStringLiteral("SELECT NAME_ORGANIZ, NUM_BF, DATE_BF, SUM_FACT, DATE_CLIENT"),
         QStringLiteral("FROM ORGANIZ O, DOGOVOR D, BF"),
         QStringLiteral("WHERE (BF.CLOSED=1) AND (BF.ID_DOG=D.ID_DOG) AND (D.ID_ORGANIZ=O.ID_ORGANIZ)"),
         QStringLiteral("ORDER BY DATE_BF, NAME_ORGANIZ, NUM_BF")});
    auto r = moneyLayout(
        s, QStringLiteral("ppUnpayedBF"), S("Неоплаченные счета-фактуры"), Report::Orientation::Landscape,
        S("Неоплаченные счета-фактуры на ") + s.currentDate().toString(orv::app::shortDateFormat()));
    layout::addColumns(
        r->pageHeader(), r->detail(),
        {{S("Название организации"), QStringLiteral("NAME_ORGANIZ"), 110, QString(), false, true},
         {S("№ счета-фактуры"), QStringLiteral("NUM_BF"), 40},
         {S("Дата счета-фактуры"), QStringLiteral("DATE_BF"), 40, kDate},
         {S("Сумма счета-фактуры"), QStringLiteral("SUM_FACT"), 45, kAmount, true},
         {S("Дата получения клиентом"), QStringLiteral("DATE_CLIENT"), 45, kDate}});
    s.bind(std::move(r));
}

// Sales are the SUM_RUB of the lines of invoices dated in the period with CLOSED at least 1,
// summed per organisation.
void PrepareOrgRealiz(ReportSession& s) {
    const QStringList types = realizContractTypes(s.settings().readString(orv::cfg::Reports::IncludeRealiz));
    const ReportPeriod p = s.period();
    Params params = periodParams(p);
    QStringList lines{QStringLiteral("SELECT SUM(BFS.SUM_RUB) AS REALIZ, O.NAME_ORGANIZ"),
                      QStringLiteral("FROM BF_SOSTAV BFS, BF, DOGOVOR D, ORGANIZ O"),
                      QStringLiteral("WHERE BF.DATE_BF BETWEEN :D1 AND :D2 AND BF.CLOSED >=1"),
                      QStringLiteral(" AND BFS.NUM_BF=BF.NUM_BF AND BFS.DATE_BF=BF.DATE_BF AND "
                                     "BF.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ")};
    // With no types set, only STATUS 3 and 100 count. With types, rows with STATUS 1 or 4 also
    // count when the contract's DOG_TYPE is one of them.
    if (types.isEmpty()) {
        lines << QStringLiteral("  AND STATUS IN (3, 100)");
    } else {
        // The contract types travel as parameters, one per type.
        QStringList marks;
        // Example: the types "1", "01", "04" give the marks ":T0, :T1, :T2" and the parameters T0
        // = "1", T1 = "01", T2 = "04".
        for (int i = 0; i < types.size(); ++i) {
            marks << QStringLiteral(":T%1").arg(i);
            params << qMakePair(QStringLiteral("T%1").arg(i), QVariant(types[i]));
        }
        lines << QStringLiteral("  AND (STATUS IN (3, 100) OR (D.DOG_TYPE IN (") +
                     marks.join(QStringLiteral(", ")) + QStringLiteral(") AND STATUS IN (1, 4)))");
    }
    // Grouping on the organisation id as well as the name keeps two organisations of the same name
    // on separate rows. The name is grouped so that it can be selected.
    lines << QStringLiteral("GROUP BY O.ID_ORGANIZ, O.NAME_ORGANIZ")
          << QStringLiteral("ORDER BY O.NAME_ORGANIZ");
    ReportSession::fill(s.qReport(), lines, params);
    auto r = moneyLayout(s, QStringLiteral("ppOrgRealiz"), S("Реализация по организациям"),
                         Report::Orientation::Portrait,
                         periodCaption("Реализация по организациям за период: ", p));
    const QList<Column> columns{
        {S("Название организации"), QStringLiteral("NAME_ORGANIZ"), 120, QString(), false, true},
        {S("Реализация"), QStringLiteral("REALIZ"), 45, kAmount, true}};
    layout::addColumns(r->pageHeader(), r->detail(), columns);
    layout::addLabel(r->summary(), QStringLiteral("lbTotal"), S("Итого"), 0, 0.5, 60, true);
    // The total sums REALIZ over all rows (group -1), under the sales column.
    layout::addSum(r->summary(), QStringLiteral("sumRealiz"), QStringLiteral("REALIZ"),
                   layout::columnLeft(columns, 1), 45, kAmount, -1);
    s.bind(std::move(r));
}

} // namespace orv::reports
