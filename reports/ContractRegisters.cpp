// The registers of contracts (Приложение 7): the contracts in force and the contracts of a
// period, each listed once when it has a declaration of an included kind on one of its cards.

#include "app/helpers/StringHelpers.h"
#include "reports/LayoutKit.h"
#include "reports/Order392Layout.h"
#include "reports/Order392Reports.h"
#include "reports/ReportSession.h"

#include "platform/settings/SettingsIni.h"

namespace orv::reports {

using layout::Column;
using orv::report::Report;
using orv::report::ReportComponent;
using namespace order392;

namespace {

const QString kDate = QString::fromLatin1(layout::DateFormat);
using Params = QList<QPair<QString, QVariant>>;

// The G.TPO condition for the three include switches in the settings; contractKindsCondition turns
// "none chosen" into all kinds.
QString kindsOf(const orv::SettingsIni& s) {
    return contractKindsCondition(s.readBool(orv::cfg::Reports::PrilIncludeGTD),
                                  s.readBool(orv::cfg::Reports::PrilIncludeTPO),
                                  s.readBool(orv::cfg::Reports::PrilIncludeDKD));
}

// The exclusion line: the excluded contract types travel as parameters, one per type (as long
// texts, so that a value longer than a type simply matches none).
void addExclusion(const orv::SettingsIni& s, QStringList& lines, Params& params) {
    // No excluded types adds neither a line nor any X parameter, so every contract type is kept.
    const QStringList types = excludedContractTypes(s);
    if (types.isEmpty()) return;
    QStringList marks;
    for (int i = 0; i < types.size(); ++i) {
        // One named parameter per type: two types give CAST(:X0 AS VARCHAR(255)),CAST(:X1 AS
        // VARCHAR(255)), bound to X0 and X1 in list order.
        marks << QStringLiteral("CAST(:X%1 AS VARCHAR(255))").arg(i);
        params << qMakePair(QStringLiteral("X%1").arg(i), QVariant(types[i]));
    }
    // The IS NULL branch keeps contracts with no type, because NOT IN over a NULL DOG_TYPE is not
    // true and would drop them.
    lines << QStringLiteral("AND (NOT(DOG_TYPE IN (") + marks.join(QLatin1Char(',')) +
                 QStringLiteral(")) OR (DOG_TYPE IS NULL))");
}

// The caption, the print time, the heads and the rows, and the signature lines at the end.
void buildRegister(ReportSession& s, Report& r, const QString& prefix, const QString& caption,
                   const QList<Column>& columns) {
    const Options o = Options::read(s.settings());
    r.dataSource = &s.pipeReport();
    centredLine(r, r.title(), prefix + QStringLiteral("CaptionLabel"), caption, 2, true);
    printDateTime(r, r.title(), prefix + QStringLiteral("DT"), o.printTime);
    r.title().height += 2;
    layout::addColumns(r.pageHeader(), r.detail(), columns);
    // Head frames at top 0 become 12 mm high and their captions at 0.5 become 11 mm; the band is
    // then exactly 12 mm.
    setHeadHeight(r.pageHeader(), 0, 12);
    columnNumbers(r.pageHeader(), columns);
    // The chief's line goes 6 mm into the summary band and the accountant's line a row plus 2 mm
    // below it.
    signatureBlock(r, r.summary(), prefix + QStringLiteral("ChiefLabel"),
                   prefix + QStringLiteral("AccounterLabel"), o, 6);
}

// The register's columns: the row number, the organisation (in the region that holds it), the
// contract's number, date and term.
QList<Column> pril7Columns() {
    // The row-number column has no field, so its component takes the name ppPril7Calc1 and is
    // right-aligned; NAME_ORGANIZ is a memo that wraps long names and grows the row; the widths
    // add up to 193 mm.
    return {{S("№ п/п"), QString(), 12, {}, true, false, false, QStringLiteral("ppPril7Calc1"), true},
            {S("Наименование организации"), QStringLiteral("NAME_ORGANIZ"), 90, {}, false, true},
            {S("Номер договора"), QStringLiteral("NUM_DOG"), 35},
            {S("Дата заключения"), QStringLiteral("DOG_DATE"), 28, kDate},
            {S("Срок действия"), QStringLiteral("SROK"), 28, kDate}};
}

} // namespace

// Joins the G.TPO tests for the chosen kinds (NULL for gtd, '1' for tpo, '2' for dkd), each test
// after the first prefixed with OR; with gtd off, the leading OR is removed below.
QString contractKindsCondition(bool gtd, bool tpo, bool dkd) {
    QString k = QStringLiteral("(");
    if (gtd) k += QStringLiteral("(G.TPO is Null)");
    if (tpo) k += QStringLiteral("OR (G.TPO = '1')");
    if (dkd) k += QStringLiteral("OR (G.TPO = '2')");
    k += QLatin1Char(')');
    // With no kind chosen the string would be '()', which is not valid SQL, so all three kinds are
    // used instead.
    if (k == QStringLiteral("()")) k = QStringLiteral("((G.TPO is Null) OR (G.TPO = '1') OR (G.TPO = '2'))");
    // For example, tpo and dkd only give '(OR (G.TPO = '1')OR (G.TPO = '2'))', which becomes '(
    // (G.TPO = '1')OR (G.TPO = '2'))'.
    if (k.mid(1, 2) == QStringLiteral("OR")) k.remove(1, 2);
    return k;
}

// Each section line yields the text after its first '=', so a line 'a=b' gives 'b'; a line without
// '=' gives an empty entry, keeping one entry per line.
QStringList excludedContractTypes(const orv::SettingsIni& s) {
    QStringList lines;
    s.readSectionValues(orv::SettingsIni::sectionOf(orv::cfg::ExcludeFromPril7::List), lines);
    QStringList out;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        out << (eq < 0 ? QString() : line.mid(eq + 1));
    }
    return out;
}

// Contracts with STATE '02' having a card with a declaration of an included kind; grouping by all
// four selected columns lists each contract once, however many declarations it has.
void PreparePril7(ReportSession& s) {
    Params params;
    QStringList lines{QStringLiteral("SELECT NUM_DOG, DOG_DATE, SROK, NAME_ORGANIZ"),
                      QStringLiteral("FROM ORGANIZ O, DOGOVOR D, UCHCARD UCH, GTD G"),
                      QStringLiteral("WHERE (D.ID_ORGANIZ = O.ID_ORGANIZ) AND (D.STATE = '02') "),
                      QStringLiteral("AND D.ID_DOG = UCH.ID_DOG AND UCH.ID_UCHCARD = G.ID_UCHCARD "),
                      QStringLiteral("AND ") + kindsOf(s.settings())};
    addExclusion(s.settings(), lines, params);
    lines << QStringLiteral("GROUP BY NUM_DOG, DOG_DATE, SROK, NAME_ORGANIZ")
          << QStringLiteral("ORDER BY NUM_DOG");
    ReportSession::fill(s.qReport(), lines, params);

    auto r = layout::newLayout(QStringLiteral("ppPril7"), S("Приложение 7"), Report::Orientation::Portrait);
    buildRegister(s, *r, QStringLiteral("ppPril7"), S("Реестр действующих договоров"), pril7Columns());
    s.bind(std::move(r));
}

// A dop of 1 adds the goods table, giving one row per contract, INN and TNVED code on a landscape
// page; any other dop gives the portrait five-column register.
void PreparePril7Period(ReportSession& s, int dop) {
    const ReportPeriod p = s.period();
    Params params{{QStringLiteral("D1"), p.beginParam()}, {QStringLiteral("D2"), p.endParam()}};
    QStringList lines;
    if (dop == 1)
        lines << QStringLiteral("SELECT NUM_DOG, DOG_DATE, SROK, NAME_ORGANIZ, INN, T_TNVED, Count(*)")
              << QStringLiteral("FROM ORGANIZ O, DOGOVOR D, UCHCARD UCH, GTD G, GTD_TOV T");
    else
        lines << QStringLiteral("SELECT NUM_DOG, DOG_DATE, SROK, NAME_ORGANIZ, Count(*)")
              << QStringLiteral("FROM ORGANIZ O, DOGOVOR D, UCHCARD UCH, GTD G");
    // A contract is dropped only when both its DOG_DATE and SROK lie before D1, or both lie after
    // D2; a contract signed before D1 with a term after D2 stays.
    lines << QStringLiteral("WHERE (O.ID_ORGANIZ = D.ID_ORGANIZ) ")
          << QStringLiteral("AND NOT (((D.DOG_DATE < :D1) AND (D.SROK < :D1)) OR")
          << QStringLiteral("         ((D.DOG_DATE > :D2) AND (D.SROK > :D2)))")
          << QStringLiteral("AND D.ID_DOG = UCH.ID_DOG AND UCH.ID_UCHCARD = G.ID_UCHCARD ");
    // Each declaration joins to its goods rows, so the grouping lists a contract once per INN and
    // TNVED code.
    if (dop == 1) lines << QStringLiteral("AND T.ID_GTD = G.ID_GTD");
    lines << QStringLiteral("AND ") + kindsOf(s.settings());
    addExclusion(s.settings(), lines, params);
    lines << (dop == 1 ? QStringLiteral("GROUP BY NUM_DOG, DOG_DATE, SROK, NAME_ORGANIZ, INN, T_TNVED")
                       : QStringLiteral("GROUP BY NUM_DOG, DOG_DATE, SROK, NAME_ORGANIZ"))
          << QStringLiteral("ORDER BY DOG_DATE");
    ReportSession::fill(s.qReport(), lines, params);

    const QString caption = S("Реестр договоров за период: ") + p.d1 + QStringLiteral("-") + p.d2;
    if (dop == 1) {
        // The seven columns add up to 272 mm, wider than a portrait A4 sheet.
        auto r = layout::newLayout(QStringLiteral("ppPril7Dop"), S("Приложение 7"),
                                   Report::Orientation::Landscape);
        buildRegister(
            s, *r, QStringLiteral("ppPril7Dop"), caption,
            {{S("№ п/п"), QString(), 12, {}, true, false, false, QStringLiteral("ppPril7Calc2"), true},
             {S("ИНН"), QStringLiteral("INN"), 32},
             {S("Наименование организации"), QStringLiteral("NAME_ORGANIZ"), 90, {}, false, true},
             {S("Код ТНВЭД"), QStringLiteral("T_TNVED"), 28},
             {S("Номер договора"), QStringLiteral("NUM_DOG"), 50},
             {S("Дата заключения"), QStringLiteral("DOG_DATE"), 30, kDate},
             {S("Срок действия"), QStringLiteral("SROK"), 30, kDate}});
        s.bind(std::move(r));
    } else {
        auto r =
            layout::newLayout(QStringLiteral("ppPril7"), S("Приложение 7"), Report::Orientation::Portrait);
        // Same layout name and columns as the register in force; only the rows and the caption
        // differ.
        buildRegister(s, *r, QStringLiteral("ppPril7"), caption, pril7Columns());
        s.bind(std::move(r));
    }
}

} // namespace orv::reports
