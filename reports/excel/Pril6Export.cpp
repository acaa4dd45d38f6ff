/*
 * Builds the Приложение 6 sheet block by block through the GroupedExport overrides declared in the
 * header. The title and heads are written at a block's start row. Each operation row maps the
 * sixteen exportedColumns onto B..Q, and the rows are then formatted as one range before the
 * footer writes the totals texts. kHeads and kTotals are indexed by sheet column: the head of
 * column n is kHeads[n-1], and the footer total of column n (7..17) is kTotals[n-7]. statCostRub()
 * is read by the heads, rows, formatting and footer, and switches column F between one value and a
 * USD/rubles pair.
 */
#include "reports/excel/Pril6Export.h"

#include "app/helpers/StringHelpers.h"
#include "reports/excel/Thousands.h"

#include "platform/data/Dataset.h"
#include "platform/data/Field.h"
#include "platform/settings/SettingsIni.h"

namespace orv::excelexport {

namespace {

// One entry of kHeads: its column letter, the width given to that column and the head text. A null
// text leaves the cell empty, except in column F, whose text is chosen at run time.
struct Head {
    const char* column;
    double width;
    const char* text;
};

// Column heads of row R+7 (A to F reach up to R+5, G to M to R+6).
const Head kHeads[] = {
    {"A", 3, "№ п/п"},
    {"B", 5, "Таможенный орган"},
    {"C", 26, "Наименование отправителя(получателя) и номер договора с таможенным брокером"},
    {"D", 15, "Номер ГТД"},
    {"E", 5, "Тип ГТД"},
    {"F", 7, nullptr},
    {"G", 5, "Там. сборы"},
    {"H", 5, "Там. пошлины"},
    {"I", 5, "Акцизы"},
    {"J", 5, "НДС"},
    {"K", 4, "За отсрочку"},
    {"L", 4, "Пени за просрочку"},
    {"M", 4, "Штраф за НТП"},
    {"N", 5, "Там. сборы"},
    {"O", 5, "Там. пошлины"},
    {"P", 5, "Акцизы"},
    {"Q", 5, "НДС"},
};

// The footer totals of G..Q (result positions 6..16).
const char* const kTotals[] = {"ppPril6DBCalc2",  "ppPril6DBCalc3",  "ppPril6DBCalc4",  "ppPril6DBCalc5",
                               "ppPril6DBCalc8",  "ppPril6DBCalc9",  "ppPril6DBCalc10", "ppPril6DBCalc11",
                               "ppPril6DBCalc12", "ppPril6DBCalc13", "ppPril6DBCalc14"};

} // namespace

const QStringList& Pril6Export::exportedColumns() {
    // Order matters here. The index plus one is the result position passed to resultField and
    // writeField, and the index plus two is the sheet column, so R_TAMORG goes to B and R_U_NDS to
    // Q.
    static const QStringList columns = {
        QStringLiteral("R_TAMORG"),    QStringLiteral("R_NAME"),       QStringLiteral("R_IDGTD"),
        QStringLiteral("R_REZIM"),     QStringLiteral("R_STATCOST"),   QStringLiteral("R_TAMPROC"),
        QStringLiteral("R_IMPPOSHL"),  QStringLiteral("R_AKCIZ"),      QStringLiteral("R_NDS"),
        QStringLiteral("R_OTSR"),      QStringLiteral("R_PENI"),       QStringLiteral("R_DOPLATA"),
        QStringLiteral("R_U_TAMPROC"), QStringLiteral("R_U_IMPPOSHL"), QStringLiteral("R_U_AKCIZ"),
        QStringLiteral("R_U_NDS")};
    return columns;
}

void Pril6Export::Excel_CreateReportHat_6(int row, int row2) {
    ExcelSheet& s = sheet();
    const int r = row;
    (void)row2;
    notePageBreak(r);
    writeTitleLines(r, QStringLiteral("Q"),
                    {
                        {S("Форма учета операций по таможенному оформлению"), true},
                        {text(QStringLiteral("ppPril6CaptionLabel")), true},
                        {text(QStringLiteral("ppPril6TamLabel")), true},
                        {text(QStringLiteral("ppPril6DocTypeLabel")), true},
                        {text(QStringLiteral("ppPril6TBLabel")), false},
                    });

    // The heads: formats on row R+7; the text stands in the top cell of each merged head, where
    // the merged cell shows it.
    int column = 1;
    // column counts from 1 in step with kHeads, so kHeads must list A to Q in order for the widths
    // and merged ranges to land on the right letters.
    for (const Head& h : kHeads) {
        const QString letter = QString::fromLatin1(h.column);
        const CellRange c = cell(letter, r + 7);
        s.setFont(c, timesFont(8));
        s.setVerticalAlignment(c, VerticalAlignment::Top);
        s.setWrap(c, true);
        s.setRowHeight(r + 7, 36);
        s.setColumnWidth(column, h.width);
        s.setHorizontalAlignment(c, letter == QLatin1String("C") ? HorizontalAlignment::Left
                                                                 : HorizontalAlignment::Center);
        QString headText = h.text ? S(h.text) : QString();
        // The head of F is chosen at run time and names USD/RUB only when statCostRub() is on.
        if (letter == QLatin1String("F"))
            headText = statCostRub() ? S("Статистическая стоимость USD/РУБ") : S("Статистическая стоимость");
        // The head's top row: columns 1..6 span three rows from R+5, 7..13 span two rows from R+6,
        // and 14..17 take R+7 alone. For H (column 8) the text goes to R+6 and the formats cover
        // R+6..R+7.
        const int top = column <= 6 ? r + 5 : (column <= 13 ? r + 6 : r + 7);
        // Only spanning heads need the formats repeated over the whole span, since the cell
        // formats above covered R+7 alone.
        if (top != r + 7) {
            const CellRange merged = CellRange::rows(top, r + 7, column, column);
            s.setFont(merged, timesFont(8));
            s.setVerticalAlignment(merged, VerticalAlignment::Top);
            s.setWrap(merged, true);
            s.setHorizontalAlignment(merged, letter == QLatin1String("C") ? HorizontalAlignment::Left
                                                                          : HorizontalAlignment::Center);
        }
        s.put(top, column, headText);
        ++column;
    }
    // The column numbers.
    writeColumnNumbers(r + 8, 17);
    // The merges come after the writes and match the spans chosen for top; each text already
    // stands in its top cell.
    for (int c = 1; c <= 6; ++c)
        s.merge(CellRange::rows(r + 5, r + 7, c, c));
    for (int c = 7; c <= 13; ++c)
        s.merge(CellRange::rows(r + 6, r + 7, c, c));
    writeAmountGroupHeads(r + 5, 7, 14, 17);
}

// Fields that resultField does not return leave their cell empty. Column F can also receive the
// rubles value beside R_STATCOST when statCostRub() is on, and the running number is set after all
// the result columns.
void Pril6Export::writeRow(int row, int number) {
    const orv::data::Dataset& rows = m_c.qReport;
    const QStringList& names = exportedColumns();
    for (int k = 1; k <= names.size(); ++k) {
        const orv::data::Field* f = resultField(rows, names.at(k - 1), k);
        const int column = k + 1;
        if (!f) continue;
        writeField(row, column, *f, k);
        // k == 5 is R_STATCOST, which is written to column F.
        if (k == 5 && statCostRub())
            appendRubStatCost(row, column, rows.findField(QStringLiteral("R_STATCOST_RUB")));
    }
    setCell(1, double(number));
}

void Pril6Export::formatRows(int first, int last) {
    ExcelSheet& s = sheet();
    const orv::data::Dataset& rows = m_c.qReport;
    const QStringList& names = exportedColumns();
    QList<int> columns;
    // Only columns that have a result field get the field formats, so a missing field leaves its
    // column unformatted as well.
    for (int k = 1; k <= names.size(); ++k)
        if (resultField(rows, names.at(k - 1), k)) columns << k + 1;
    formatFieldCells(first, last, columns);
    if (columns.contains(3)) {
        const CellRange name = CellRange::rows(first, last, 3, 3);
        s.setHorizontalAlignment(name, HorizontalAlignment::Left);
        s.setWrap(name, true);
    }
    // The USD/rubles pair in F needs wrapping and justify alignment to show both lines.
    if (columns.contains(6) && statCostRub()) {
        const CellRange stat = CellRange::rows(first, last, 6, 6);
        s.setHorizontalAlignment(stat, HorizontalAlignment::General);
        s.setVerticalAlignment(stat, VerticalAlignment::Justify);
        s.setWrap(stat, true);
    }
    // Column A holds the running numbers and no result field, so it gets its font here.
    s.setFont(CellRange::rows(first, last, 1, 1), timesFont(8));
}

// Each position 6..16 is corrected in column position+1, that is G..Q: position 6 goes to column 7
// with kTotals[0], and position 16 to column 17 with kTotals[10]. The rubles sum in F is corrected
// after them, and the group totals are reset only once every column is done.
void Pril6Export::CheckPril6GroupTotals() {
    for (int position = 6; position <= 16; ++position) {
        QString letter;
        ExcelColumnLetter(position + 1, letter);
        m_totals.CorrectGroupTotal(sheet(), position, letter,
                                   text(QString::fromLatin1(kTotals[position - 6])));
    }
    correctRubStatCost(QStringLiteral("F"), text(QStringLiteral("ppRubStatCostSum6")));
    m_totals.ResetGroupTotals();
}

// Writes the footer at row t: F and G..Q carry right-aligned totals texts, the merged payments
// line I..Q stands at t+2 and the signatures at t+4.
void Pril6Export::Excel_CreateReportFooter_6(int row) {
    ExcelSheet& s = sheet();
    const int t = row;
    QString stat = text(QStringLiteral("ppPril6DBCalc1"));
    // With the rubles setting on, F shows two lines: the statistical cost total and, below it, the
    // rubles sum.
    if (statCostRub()) stat += QLatin1Char('\n') + text(QStringLiteral("ppRubStatCostSum6"));
    const CellRange totals = range(QStringLiteral("F"), t, QStringLiteral("Q"), t);
    s.setFont(totals, timesFont(8));
    s.setHorizontalAlignment(totals, HorizontalAlignment::Right);
    s.put(t, 6, stat);
    // i runs 0..10 over kTotals and puts the texts into columns 7..17 (G..Q).
    for (int i = 0; i < 11; ++i)
        s.put(t, 7 + i, text(QString::fromLatin1(kTotals[i])));

    const CellRange payments = range(QStringLiteral("I"), t + 2, QStringLiteral("Q"), t + 2);
    s.merge(payments);
    s.setFont(payments, FontSpec{.name = QStringLiteral("Times New Roman"), .size = 10.0, .bold = true});
    s.put(t + 2, 9, text(QStringLiteral("ppPril6Label43")));

    writeSignatures(t + 4, text(QStringLiteral("ppPril6ChiefLabel")),
                    text(QStringLiteral("ppPril6AccounterLabel")));

    // The grid's top is fixed at row 4 whatever the block's start row, and it reaches down to this
    // totals row.
    s.setGrid(range(QStringLiteral("A"), 4, QStringLiteral("Q"), t));
}

} // namespace orv::excelexport
