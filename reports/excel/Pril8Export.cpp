/*
 * Builds the three Приложение 8 sheets from one kColumns table, with m_variant (1..3, checked in
 * the constructor) choosing the first column's result, the heads and the layout prefix of every
 * text. kColumns ties each sheet column A..O to a result position and a footer total number.
 * resultName turns a position into a result column name, and totalComponent turns a letter into
 * the text name of its total. The title, rows, formatting, totals correction and footer are
 * reached through the GroupedExport overrides in the header, and the rubles statistical cost, when
 * the setting is on, rides in column C.
 */
#include "reports/excel/Pril8Export.h"

#include "app/helpers/StringHelpers.h"
#include "reports/excel/Thousands.h"

#include "platform/data/Dataset.h"
#include "platform/data/Field.h"
#include "platform/settings/SettingsIni.h"

#include <stdexcept>

namespace orv::excelexport {

namespace {

// The sheet's columns: the result position written there, the head, the width and the number
// of the 8-1 footer total shown under it (0: none).
struct Column {
    const char* letter;
    int position;
    const char* head;
    double width;
    // The suffix of the DBCalc text name built by totalComponent; the numbers follow the layout's
    // own order rather than the column order.
    int total;
};

const Column kColumns[] = {
    {"A", 1, nullptr, 11.71, 0},
    {"B", 2, "Кол-во ГТД", 6, 3},
    {"C", 3, nullptr, 9, 1},
    {"D", 4, "Там. сборы", 6, 4},
    {"E", 5, "Там. пошлины", 8, 2},
    {"F", 6, "Акцизы", 6, 5},
    {"G", 7, "НДС", 8, 6},
    {"H", 8, "Спец. имп. пошлина", 7, 9},
    {"I", 10, "За отсрочку", 7, 10},
    {"J", 11, "Пени за просрочку", 7.86, 8},
    {"K", 12, "Штраф за НТП", 6, 13},
    {"L", 13, "Там. сборы", 6, 14},
    {"M", 14, "Там. пошлины", 8, 11},
    {"N", 15, "Акцизы", 6, 15},
    {"O", 16, "НДС", 8, 12},
};

// The result columns by position (9 is R_DOP3, which has no column); position 1 by variant.
QString resultName(int variant, int position) {
    static const char* const names[] = {nullptr,      nullptr,   "R_COUNT",   "R_STATCOST",  "R_TAMPROC",
                                        "R_IMPPOSHL", "R_AKCIZ", "R_NDS",     "R_SPECPOSHL", "R_DOP3",
                                        "R_OTSR",     "R_PENI",  "R_DOPLATA", "R_U_TAMPROC", "R_U_IMPPOSHL",
                                        "R_U_AKCIZ",  "R_U_NDS"};
    // Position 1 depends on the variant: 1 gives R_REZIM, 2 gives R_TNVED and 3 gives R_TRANSPORT.
    // The null entries 0 and 1 of names are therefore never read for the positions 1..16 that
    // kColumns uses.
    if (position == 1)
        return variant == 1 ? QStringLiteral("R_REZIM")
                            : (variant == 2 ? QStringLiteral("R_TNVED") : QStringLiteral("R_TRANSPORT"));
    return QString::fromLatin1(names[position]);
}

} // namespace

Pril8Export::Pril8Export(ExportContext& context, int variant) : GroupedExport(context), m_variant(variant) {
    // Only 1, 2 and 3 are accepted, so every later use of m_variant (file name, text names,
    // resultName) can rely on that range.
    if (variant < 1 || variant > 3) throw std::invalid_argument("Приложение 8 variant must be 1, 2 or 3");
}

QString Pril8Export::fileName() const {
    return QStringLiteral("Rep_Pril_8_%1.xls").arg(m_variant);
}

// Walks kColumns for the letter. An unknown letter, a column without a total (A) or column B in
// variant 2 gives an empty name. Example: in variant 3, column E has total 2, which gives
// ppPril83DBCalc2.
QString Pril8Export::totalComponent(const QString& column) const {
    for (const Column& c : kColumns) {
        if (column != QLatin1String(c.letter)) continue;
        if (c.total == 0 || (m_variant == 2 && column == QLatin1String("B"))) return {};
        return layoutPrefix() + QStringLiteral("DBCalc%1").arg(c.total);
    }
    return {};
}

void Pril8Export::Excel_CreateReportHat(int row, int row2) {
    ExcelSheet& s = sheet();
    const int r = row;
    (void)row2;
    const QString p = layoutPrefix();
    notePageBreak(r);
    writeTitleLines(r, QStringLiteral("O"),
                    {
                        {S("Отчет"), true},
                        {S("Об операциях по таможенному оформлению товаров и транспортных средств"), true},
                        {text(p + QStringLiteral("CaptionLabel")), true},
                        {text(p + QStringLiteral("TamLabel")), true},
                        {text(QStringLiteral("ppLDocsTypePril%1").arg(m_variant)), true},
                        {text(p + QStringLiteral("TBLabel")), false},
                    });

    // The heads of A and C come from the variant and the rubles setting; the null heads of those
    // kColumns entries are never used.
    const QString firstHead = m_variant == 1 ? S("Код таможенного режима(тип ГТД)")
                              : m_variant == 2 ? S("Группа товаров в соответстии с ТН-ВЭД")
                                               : S("Вид транспорта");
    const QString statHead = m_c.settings.readBool(orv::cfg::Reports::StatCostRub)
                                 ? S("Статистическая стоимость USD/РУБ")
                                 : S("Статистическая стоимость");
    int column = 1;
    for (const Column& c : kColumns) {
        const QString head = column == 1 ? firstHead : (column == 3 ? statHead : S(c.head));
        // A to C reach up to R+6, D to K to R+7; the head stands in the merged cell's top cell.
        const int top = column <= 3 ? r + 6 : (column <= 11 ? r + 7 : r + 8);
        // The formats cover the head's whole span from top down to R+8, so L..O (columns 12..15)
        // format R+8 only.
        const CellRange area = CellRange::rows(top, r + 8, column, column);
        s.setHorizontalAlignment(area, HorizontalAlignment::Center);
        s.setVerticalAlignment(area, VerticalAlignment::Top);
        s.setRowHeight(r + 8, 36);
        s.setColumnWidth(column, c.width);
        s.setWrap(area, true);
        s.setFont(area, timesFont(8));
        s.put(top, column, head);
        ++column;
    }
    writeColumnNumbers(r + 9, 15);
    // These merges come after the texts are put, and use the same spans that top picked for each
    // column.
    for (int c = 1; c <= 3; ++c)
        s.merge(CellRange::rows(r + 6, r + 8, c, c));
    for (int c = 4; c <= 11; ++c)
        s.merge(CellRange::rows(r + 7, r + 8, c, c));
    writeAmountGroupHeads(r + 6, 4, 12, 15);
}

// Writes each kColumns entry into its sheet column by position, and an absent field leaves its
// cell empty.
void Pril8Export::writeRow(int row, int number) {
    (void)number;
    const orv::data::Dataset& rows = m_c.qReport;
    int column = 1;
    for (const Column& c : kColumns) {
        if (const orv::data::Field* f = resultField(rows, resultName(m_variant, c.position), c.position))
            writeField(row, column, *f, c.position);
        ++column;
    }
    // The rubles value is looked up as position 17 and added to the statistical cost in column C.
    if (m_c.settings.readBool(orv::cfg::Reports::StatCostRub))
        appendRubStatCost(row, 3, resultField(rows, QStringLiteral("R_STATCOST_RUB"), 17));
}

void Pril8Export::formatRows(int first, int last) {
    const orv::data::Dataset& rows = m_c.qReport;
    QList<int> columns;
    int column = 1;
    for (const Column& c : kColumns) {
        // The columns collected here are sheet columns 1..15, counted alongside kColumns the same
        // way writeRow counts them.
        if (resultField(rows, resultName(m_variant, c.position), c.position)) columns << column;
        ++column;
    }
    formatFieldCells(first, last, columns);
    // With the rubles setting on, C holds two lines, so it is wrapped and justified over all the
    // rows.
    if (m_c.settings.readBool(orv::cfg::Reports::StatCostRub)) {
        ExcelSheet& s = sheet();
        const CellRange stat = CellRange::rows(first, last, 3, 3);
        s.setHorizontalAlignment(stat, HorizontalAlignment::Right);
        s.setVerticalAlignment(stat, VerticalAlignment::Justify);
        s.setWrap(stat, true);
    }
}

void Pril8Export::CheckGroupTotals() {
    for (const Column& c : kColumns) {
        if (c.position < 4) continue;
        QString letter;
        ExcelColumnLetter(c.position <= 8 ? c.position : c.position - 1, letter);
        m_totals.CorrectGroupTotal(sheet(), c.position, letter,
                                   text(totalComponent(QString::fromLatin1(c.letter))));
    }
    correctRubStatCost(QStringLiteral("C"), text(QStringLiteral("ppRubStatCostSum8%1").arg(m_variant)));
    m_totals.ResetGroupTotals();
}

// Writes columns B..O of the totals row with each column's totalComponent text, left empty where
// there is none.
void Pril8Export::Excel_CreateReportFooter(int row) {
    ExcelSheet& s = sheet();
    const int t = row;
    const QString p = layoutPrefix();
    const bool rub = m_c.settings.readBool(orv::cfg::Reports::StatCostRub);
    for (int column = 2; column <= 15; ++column) {
        const CellRange c = CellRange::cell(t, column);
        s.setFont(c, timesFont(8));
        s.setHorizontalAlignment(c, HorizontalAlignment::Right);
        const QString component = totalComponent(office::columnLetters(column));
        QString value = component.isEmpty() ? QString() : text(component);
        // With the setting on, C gets the variant's rubles sum as a second line.
        if (column == 3 && rub)
            value += QLatin1Char('\n') + text(QStringLiteral("ppRubStatCostSum8%1").arg(m_variant));
        s.put(t, column, value);
    }
    const CellRange payments = cell(QStringLiteral("L"), t + 2);
    s.setFont(payments, FontSpec{.name = QStringLiteral("Times New Roman"), .size = 10.0, .bold = true});
    // Variant 1 takes its payments label from a fixed name, while variants 2 and 3 build it from
    // the layout prefix.
    s.put(t + 2, 12, text(m_variant == 1 ? QStringLiteral("ppPril81Label37") : p + QStringLiteral("Label3")));

    writeSignatures(t + 4, text(p + QStringLiteral("ChiefLabel")),
                    text(p + QStringLiteral("AccounterLabel")));

    // The grid's top is fixed at row 5, whatever row the block started at.
    s.setGrid(range(QStringLiteral("A"), 5, QStringLiteral("O"), t));
}

} // namespace orv::excelexport
