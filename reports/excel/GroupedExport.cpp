#include "reports/excel/GroupedExport.h"

#include "reports/excel/ExportUi.h"
#include "reports/excel/ReportTexts.h"
#include "reports/excel/Thousands.h"

#include "app/LogProtocol.h"
#include "app/helpers/StringHelpers.h"
#include "platform/data/Dataset.h"
#include "platform/data/Field.h"
#include "platform/office/OfficeWait.h"
#include "platform/settings/SettingsIni.h"

namespace orv::excelexport {

namespace {

// The tables' entry of the rouble statistical cost lines: the last one, which no written result
// column of Приложения 6 and 8 takes.
constexpr int kRubStatCostSlot = GroupTotals::MaxPosition;

QVariant groupKey(const orv::data::Dataset& rows) {
    const orv::data::Field* f = rows.findField(QStringLiteral("R_CUSTOMS_CODE"));
    return f ? QVariant(f->text()) : QVariant();
}

// Closes the hidden workbook and the progress window when the run ends on an error.
struct RunCleanup {
    std::unique_ptr<ExcelBook>& book;
    ExportUi& ui;
    bool armed = true;
    ~RunCleanup() {
        if (!armed) return;
        try {
            if (book) book->quit();
        } catch (...) {
            // the error that ends the run is the one reported
        }
        book.reset();
        ui.endProgress();
    }
};

} // namespace

FontSpec timesFont(double size) {
    return FontSpec{.name = QStringLiteral("Times New Roman"), .size = size};
}

GroupedExport::~GroupedExport() = default;

QString GroupedExport::text(const QString& component) const {
    return m_c.texts.text(component);
}

bool GroupedExport::statCostRub() const {
    return m_c.settings.readBool(orv::cfg::Reports::StatCostRub);
}

// Merges and writes each title line over A..lastColumn, bold and centred or in italics.
void GroupedExport::writeTitleLines(int row, const QString& lastColumn, const QList<TitleLine>& lines) {
    ExcelSheet& s = sheet();
    for (int i = 0; i < lines.size(); ++i) {
        const CellRange line = range(QStringLiteral("A"), row + i, lastColumn, row + i);
        s.merge(line);
        if (lines.at(i).bold) {
            s.setHorizontalAlignment(line, HorizontalAlignment::Center);
            s.setFont(line, FontSpec{.bold = true});
        } else {
            s.setFont(line, FontSpec{.italic = true});
        }
        s.put(row + i, 1, lines.at(i).text);
    }
}

// Writes 1..count into the row, centred, in the small font.
void GroupedExport::writeColumnNumbers(int row, int count) {
    ExcelSheet& s = sheet();
    for (int c = 1; c <= count; ++c) {
        const CellRange n = CellRange::cell(row, c);
        s.setFont(n, timesFont(8));
        s.setHorizontalAlignment(n, HorizontalAlignment::Center);
        s.put(row, c, QString::number(c));
    }
}

// Merges and writes the two group heads over the amount columns.
void GroupedExport::writeAmountGroupHeads(int row, int charged, int conditional, int last) {
    ExcelSheet& s = sheet();
    const CellRange chargedHead = CellRange::rows(row, row, charged, last);
    const CellRange conditionalHead = CellRange::rows(row + 1, row + 1, conditional, last);
    s.merge(chargedHead);
    s.merge(conditionalHead);
    for (const CellRange& g : {chargedHead, conditionalHead}) {
        s.setFont(g, timesFont(8));
        s.setHorizontalAlignment(g, HorizontalAlignment::Center);
    }
    s.put(row, charged, S("Начислено, тыс. руб."));
    s.put(row + 1, conditional, S("В том числе условно"));
}

// Merges and writes the chief's and the accountant's signature lines.
void GroupedExport::writeSignatures(int row, const QString& chief, const QString& accounter) {
    ExcelSheet& s = sheet();
    const CellRange chiefLine = range(QStringLiteral("A"), row, QStringLiteral("G"), row);
    const CellRange accounterLine = range(QStringLiteral("H"), row, QStringLiteral("Q"), row);
    s.merge(chiefLine);
    s.merge(accounterLine);
    s.setFont(chiefLine, timesFont(8));
    s.setFont(accounterLine, timesFont(8));
    s.put(row, 1, chief);
    s.put(row, 8, accounter);
}

// Adds the rouble statistical cost as a second line of the record's cell. The line reads as the
// report's line does (thousands cut, not rounded), so that the lines of a block and the report's
// total, cut as well, differ only by what cutting each line loses; the check of the block puts
// that into its largest line.
void GroupedExport::appendRubStatCost(int row, int column, const orv::data::Field* rub) {
    const QString own = rub ? fieldText(*rub) : QString();
    QString rubText = own;
    if (m_c.settings.readBool(orv::cfg::Reports::StatCostRubDiv1000))
        rubText = own.isEmpty() ? QStringLiteral("0") : StatCostRubText(own, true);
    setCell(column, cellText(column) + QLatin1Char('\n') + rubText);
    if (!own.isEmpty()) m_totals.track(kRubStatCostSlot, amountOf(rubText).value_or(Decimal()), row);
}

void GroupedExport::correctRubStatCost(const QString& column, const QString& reportTotal) {
    if (statCostRub()) m_totals.CorrectGroupTotal(sheet(), kRubStatCostSlot, column, reportTotal, 1);
}

void GroupedExport::notePageBreak(int row) {
    if (row > 1 && m_c.settings.readBool(orv::cfg::Reports::Excel_insPageBreak)) m_pageBreaks.append(row);
}

void GroupedExport::writeField(int row, int column, const orv::data::Field& field, int position) {
    if (!isAmountField(field)) {
        setCell(column, fieldText(field));
        return;
    }
    if (field.isNull()) {
        setCell(column, 0.0);
        return;
    }
    const QString own = fieldText(field);
    const QString written = field.name().compare(QLatin1String("R_STATCOST"), Qt::CaseInsensitive) == 0
                                ? own
                                : RubToThousands(own);
    // The line as the report prints it, as a number (a sum over the column adds it up); the
    // amount has at most a few decimals, which a spreadsheet's number holds exactly as shown.
    const Decimal value = amountOf(written).value_or(Decimal());
    setCell(column, value.toDouble());
    m_totals.track(position, value, row);
}

void GroupedExport::formatFieldCells(int first, int last, const QList<int>& columns) {
    ExcelSheet& s = sheet();
    // Amounts are numbers in the general format; names, codes and numbers of documents stay
    // texts as they are (leading zeros kept).
    const QVariantList& line = m_lines.isEmpty() ? QVariantList() : m_lines.first();
    auto isNumber = [&line](int column) {
        return column <= line.size() && line[column - 1].typeId() == QMetaType::Double;
    };
    // One range per run of neighbouring columns (each call is a round trip to the office).
    auto runs = [&columns](auto&& keep, auto&& f) {
        for (int i = 0; i < columns.size();) {
            if (!keep(columns[i])) {
                ++i;
                continue;
            }
            int j = i + 1;
            while (j < columns.size() && columns[j] == columns[j - 1] + 1 && keep(columns[j]))
                ++j;
            f(columns[i], columns[j - 1]);
            i = j;
        }
    };
    runs([](int) { return true; },
         [&](int left, int right) {
             const CellRange r{first, left, last, right};
             s.setFont(r, timesFont(8));
             s.setHorizontalAlignment(r, HorizontalAlignment::Right);
         });
    runs([&](int column) { return !isNumber(column); },
         [&](int left, int right) {
             s.setNumberFormat(CellRange{first, left, last, right}, QStringLiteral("@"));
         });
}

void GroupedExport::setCell(int column, const QVariant& value) {
    QVariantList& line = m_lines.last();
    while (line.size() < column)
        line.append(QVariant());
    line[column - 1] = value;
}

QString GroupedExport::cellText(int column) const {
    const QVariantList& line = m_lines.last();
    if (column > line.size()) return {};
    const QVariant& v = line[column - 1];
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return v.toString();
}

void GroupedExport::flushRows() {
    if (m_lines.isEmpty()) return;
    const int last = m_linesTop + int(m_lines.size()) - 1;
    formatRows(m_linesTop, last);
    sheet().writeBlock(m_linesTop, 1, m_lines);
    m_lines.clear();
}

QString GroupedExport::run() {
    m_totals.ResetGroupTotals();
    const QString folder = m_c.settings.readString(orv::cfg::Reports::ExportDBF);
    if (folder.isEmpty()) {
        m_c.ui.message(QStringLiteral("Не указан путь для выгрузки в настройках программы!"));
        return {};
    }
    const QString path = exportPath(folder, fileName());
    if (!removeOldFile(path)) {
        m_c.ui.message(QStringLiteral("Невозможно записать файл ") + path +
                       QStringLiteral(" Если Вы сейчас просматриваете этот файл - закройте его"));
        return {};
    }

    if (writesTrace()) orv::app::LogProtocol(QStringLiteral("Before TExcelApplication.Create(Self)"));
    RunCleanup cleanup{m_book, m_c.ui};
    m_c.ui.startProgress(m_c.qReport.recordCount());
    bool done = false;
    try {
        // The office's start, the writing and the save let the progress window paint and its
        // cancel act, as the records do.
        office::OfficeWait wait([this] { return m_c.ui.cancelled(); });
        done = write(path);
    } catch (const office::OfficeCancelled&) {
        done = false;
    }
    if (!done) {
        // Cancelled: the office closes without saving; a file a cancelled save wrote goes too.
        try {
            if (m_book) m_book->quit();
        } catch (const office::OfficeError&) {
            // the office is let go of all the same
        }
        m_book.reset();
        cleanup.armed = false;
        m_c.ui.endProgress();
        removeOldFile(path);
        m_c.ui.message(QStringLiteral("Операция была прервана по требованию пользователя!"));
        return {};
    }
    m_book.reset();
    cleanup.armed = false;
    m_c.ui.endProgress();
    m_c.ui.message(QStringLiteral("Отчет был успешно сохранен в файле ") + path);
    return path;
}

bool GroupedExport::write(const QString& path) {
    orv::data::Dataset& rows = m_c.qReport;
    if (writesTrace())
        orv::app::LogProtocol(QStringLiteral("Before ExcelApplication1.Workbooks.Add(NULL, 0)"));
    m_book = m_c.books(false);

    DatasetPositionGuard position(rows);
    rows.first();
    int row = firstDataRow();
    int number = 1;
    int block = 0;
    m_pageBreaks.clear();
    m_lines.clear();
    if (writesTrace()) orv::app::LogProtocol(QStringLiteral("Before Excel_CreateReportHat_81(1, 1)"));
    m_c.texts.setBlock(block, rows.eof() ? -1 : rows.recNo());
    writeTitle(1);
    QVariant key = groupKey(rows);
    m_totals.setFirstRow(row);
    const int count = rows.recordCount();

    while (!rows.eof()) {
        if (m_c.ui.cancelled()) return false;
        const QVariant k = groupKey(rows);
        if (k != key) {
            key = k;
            flushRows();
            checkTotals();
            writeFooter(row);
            row += 10;
            ++block;
            m_c.texts.setBlock(block, rows.recNo());
            writeTitle(row);
            row += titleHeight();
            m_totals.setFirstRow(row);
        }
        if (m_lines.isEmpty()) m_linesTop = row;
        m_lines.append(QVariantList());
        writeRow(row, number);
        ++number;
        rows.next();
        ++row;
        m_c.ui.stepProgress(QStringLiteral("Обработано %1 из %2 записей").arg(number - 1).arg(count));
    }

    flushRows();
    for (int r : m_pageBreaks)
        sheet().setPageBreak(r);
    position.restore();
    checkTotals();
    writeFooter(row);
    sheet().setLandscape();

    if (!removeOldFile(path))
        m_c.ui.message(QStringLiteral("Невозможно записать файл ") + path +
                       QStringLiteral(" попробуйте сохранить отчет в файл с другим именем"));
    m_book->saveAs(path);
    m_book->quit();
    // A cancel that came while the file was saved counts as well.
    return !m_c.ui.cancelled();
}

} // namespace orv::excelexport
