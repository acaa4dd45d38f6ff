/*
 * Writes three registers of the report rows to Excel without the grouped-block machinery.
 * ExportSverkaToExcel fills a workbook and leaves it to the user, while ExportPril7ToExcel and
 * ExportYearToExcel save to a file in the configured export folder and return its path, or an
 * empty string on failure or cancel. The saved two first go through startSaved to check the folder
 * and clear the old file. They then go through runCancellable, which calls writeContractRegister
 * or writeAnnualReport and ends with saveAndQuit or a cleanup. All three gather their rows in a
 * RegisterRows and write them as one block.
 */
#include "reports/excel/RegisterExports.h"

#include "app/helpers/StringHelpers.h"
#include "reports/excel/ExportUi.h"
#include "reports/excel/GroupedExport.h"
#include "reports/excel/ReportTexts.h"

#include "platform/data/Dataset.h"
#include "platform/data/Field.h"
#include "platform/office/OfficeWait.h"
#include "platform/office/TypedInput.h"
#include "platform/office/UnseenDocuments.h"
#include "platform/settings/SettingsIni.h"

#include <functional>

namespace orv::excelexport {

namespace {

// Used by ExportSverkaToExcel and ExportYearToExcel; kNoFolder is used by ExportPril7ToExcel.
const QString kNoFolderTypo = QString::fromUtf8("Не указан путь для выгрузки в настрйках программы!");
const QString kNoFolder = QString::fromUtf8("Не указан путь для выгрузки в настройках программы!");

// An empty string means no folder is set, and each export stops on that before any workbook is
// created.
QString exportFolder(const ExportContext& c) {
    return c.settings.readString(orv::cfg::Reports::ExportDBF);
}

// A value of the report's rows in a register cell: names and codes stay texts as they are
// (leading zeros kept); numbers and dates go in as numbers and dates.
QVariant fieldValue(const orv::data::Field* field) {
    // A missing or null field becomes an empty QVariant, so its cell stays blank.
    if (!field || field->isNull()) return {};
    const auto t = field->type();
    if (t == orv::data::FieldType::Text || t == orv::data::FieldType::Memo) return field->text();
    // Other types pass through their text form into office::typedValue.
    return office::typedValue(fieldText(*field));
}

// The data rows of a register: gathered line by line from `top` down and written as one block,
// the table's layout set once over its rows by `format`(first, last): each call to the office
// is a round trip, so the calls do not grow with the rows.
class RegisterRows {
public:
    RegisterRows(ExcelSheet& sheet, int top, std::function<void(int, int)> format)
        : m_sheet(sheet), m_top(top), m_format(std::move(format)) {}
    // The returned reference points into m_lines. Fill that line before the next call to next(),
    // because appending to m_lines may move the lines.
    QVariantList& next() {
        m_lines.append(QVariantList());
        return m_lines.last();
    }
    // The layout is set before the values go in, and m_top then moves below the written lines so
    // that another flush continues there. Example: a top of 8 with three lines formats rows 8..10,
    // writes at row 8 and leaves m_top at 11.
    void flush() {
        if (m_lines.isEmpty()) return;
        m_format(m_top, m_top + int(m_lines.size()) - 1);
        m_sheet.writeBlock(m_top, 1, m_lines);
        m_top += int(m_lines.size());
        m_lines.clear();
    }

private:
    ExcelSheet& m_sheet;
    int m_top;
    std::function<void(int, int)> m_format;
    QList<QVariantList> m_lines;
};

void rangeFormat(ExcelSheet& s, const CellRange& r, double size, HorizontalAlignment alignment) {
    s.setFont(r, FontSpec{.name = QStringLiteral("Times New Roman"), .size = size});
    s.setHorizontalAlignment(r, alignment);
}

void cellFormat(ExcelSheet& s, int row, int column, double size, HorizontalAlignment alignment) {
    const CellRange c = CellRange::cell(row, column);
    s.setFont(c, FontSpec{.name = QStringLiteral("Times New Roman"), .size = size});
    s.setHorizontalAlignment(c, alignment);
}

// A head: formats over its merged area `area`, the text in the area's top cell.
void head(ExcelSheet& s, const CellRange& area, double width, double size, const QString& text) {
    s.setHorizontalAlignment(area, HorizontalAlignment::Center);
    s.setVerticalAlignment(area, VerticalAlignment::Top);
    s.setWrap(area, true);
    s.setFont(area, FontSpec{.name = QStringLiteral("Times New Roman"), .size = size});
    s.setColumnWidth(area.left, width);
    s.put(area.top, area.left, text);
}

void titleLine(ExcelSheet& s, const CellRange& line, const QString& text, bool bold) {
    // The merge comes first so the formats and text apply to the merged line. A plain line is
    // italic and keeps its default alignment.
    s.merge(line);
    if (bold) {
        s.setHorizontalAlignment(line, HorizontalAlignment::Center);
        s.setFont(line, FontSpec{.bold = true});
    } else {
        s.setFont(line, FontSpec{.italic = true});
    }
    s.put(line.top, line.left, text);
}

// Ends a saved register: the second file message when the file came back meanwhile, the save
// and the office let go (the progress window stays until the caller has seen no cancel).
void saveAndQuit(ExportContext& c, std::unique_ptr<ExcelBook>& book, const QString& path) {
    // A failed removal only produces the message, and saveAs follows in either case.
    if (!removeOldFile(path))
        c.ui.message(QStringLiteral("Невозможно записать файл ") + path +
                     QStringLiteral(" попробуйте сохранить отчет в файл с другим именем"));
    book->saveAs(path);
    // The book is quit and then released, so the caller's pointer is empty on return.
    book->quit();
    book.reset();
}

// Calls endProgress when it leaves scope, including by an exception. The saved exports also call
// endProgress themselves, so it can run twice on one path.
struct ProgressEnd {
    ExportUi& ui;
    ~ProgressEnd() { ui.endProgress(); }
};

// Runs `write` (the workbook from its start to the save; false when the user cancelled between
// records) with the progress window's cancel acting while the office starts, writes and saves
// as well. A cancelled register leaves no file and says so; true when the file is saved.
bool runCancellable(ExportContext& c, const QString& path, std::unique_ptr<ExcelBook>& book,
                    const std::function<bool()>& write) {
    // OfficeWait is given the cancel check and lives only for the call to write().
    // office::OfficeCancelled is taken as a cancel, like a false return, and any other exception
    // passes through.
    bool done = false;
    try {
        office::OfficeWait wait([&c] { return c.ui.cancelled(); });
        done = write();
    } catch (const office::OfficeCancelled&) {
        done = false;
    }
    if (done) return true;
    // On a cancel the book may still be null or already open. Quitting is attempted, and an
    // OfficeError from quit does not stop the rest of the cleanup.
    try {
        if (book) book->quit();
    } catch (const office::OfficeError&) {
        // the office is let go of all the same
    }
    book.reset();
    // Progress ends before the file is removed and the message shown, so the window is gone when
    // the user reads it.
    c.ui.endProgress();
    removeOldFile(path);
    c.ui.message(QStringLiteral("Операция была прервана по требованию пользователя!"));
    return false;
}

// Fills path only when the folder is set, and on false the caller returns at once with nothing
// created. A file that cannot be removed stops the export before the office is started.
bool startSaved(ExportContext& c, const QString& folderMessage, const QString& fileName, QString& path) {
    const QString folder = exportFolder(c);
    if (folder.isEmpty()) {
        c.ui.message(folderMessage);
        return false;
    }
    path = exportPath(folder, fileName);
    if (!removeOldFile(path)) {
        c.ui.message(QStringLiteral("Невозможно записать файл ") + path +
                     QStringLiteral(" Если Вы сейчас просматриваете этот файл - закройте его"));
        return false;
    }
    return true;
}

// The saved registers from the workbook's start to the save; false when the user cancelled.
bool writeContractRegister(ExportContext& c, int detailed, const QString& path,
                           std::unique_ptr<ExcelBook>& book);
bool writeAnnualReport(ExportContext& c, const QString& path, std::unique_ptr<ExcelBook>& book);

} // namespace

// Lays out titles in rows 1..3, five heads merged over rows 4..6, column numbers in row 7 and data
// from row 8. Each record of qReport becomes one line of ND, KVAL, SUMMA, INN and NOTE. The export
// folder is checked even though no file is written here.
void ExportSverkaToExcel(ExportContext& c) {
    if (exportFolder(c).isEmpty()) {
        c.ui.message(kNoFolderTypo);
        return;
    }
    std::unique_ptr<ExcelBook> book = c.books(true);
    ExcelSheet& s = book->sheet();
    titleLine(s, range(QStringLiteral("A"), 1, QStringLiteral("E"), 1),
              S("Реестр начислений и уплаты таможенных платежей"), true);
    // An empty periodCaption gives the fixed caption instead.
    titleLine(s, range(QStringLiteral("A"), 2, QStringLiteral("E"), 2),
              c.periodCaption.isEmpty() ? S("за период") : c.periodCaption, true);
    // Row 3 is merged across A..H and left empty in italics.
    titleLine(s, range(QStringLiteral("A"), 3, QStringLiteral("H"), 3), QString(), false);

    struct H {
        double width;
        const char* text;
    };
    const H heads[] = {{27.71, "Номер документа начисления"},
                       {6, "Код валюты"},
                       {17, "Общая сумма начислений"},
                       {15, "Код ИНН указанный в гр.8 (гр.2)"},
                       {10, "Тип документа (ГТД, КТС и т.д.)"}};
    s.setRowHeight(6, 25);
    for (int i = 0; i < 5; ++i)
        head(s, CellRange::rows(4, 6, i + 1, i + 1), heads[i].width, 10, S(heads[i].text));
    for (int i = 1; i <= 5; ++i) {
        cellFormat(s, 7, i, 10, HorizontalAlignment::Center);
        s.put(7, i, QString::number(i));
    }
    // Merging after the heads are written keeps each text in the top cell of its area.
    for (int i = 1; i <= 5; ++i)
        s.merge(CellRange::rows(4, 6, i, i));

    orv::data::Dataset& rows = c.qReport;
    // Index i is both the position given to resultField and the sheet column i+1.
    static const char* const names[] = {"ND", "KVAL", "SUMMA", "INN", "NOTE"};
    int row = 8;
    {
        DatasetPositionGuard position(rows);
        RegisterRows lines(s, row, [&s](int first, int last) {
            rangeFormat(s, CellRange::rows(first, last, 1, 1), 10, HorizontalAlignment::Left);
            rangeFormat(s, CellRange::rows(first, last, 2, 5), 10, HorizontalAlignment::Right);
        });
        for (rows.first(); !rows.eof(); rows.next()) {
            QVariantList& line = lines.next();
            for (int i = 0; i < 5; ++i)
                line << fieldValue(resultField(rows, QString::fromLatin1(names[i]), i));
            // row tracks the next free row, so the grid below ends at the last data line; with no
            // records it ends at row 7.
            ++row;
        }
        lines.flush();
    }
    s.setGrid(range(QStringLiteral("A"), 4, QStringLiteral("E"), row - 1));
    // The workbook stays open for the user; where the office cannot show it, it is saved for
    // the user, who is told where.
    const QString saved = book->keepUnseen(QStringLiteral("Реестр начислений и уплаты"));
    // The book is released before the message whatever keepUnseen returned; an empty result means
    // nothing was saved, and nothing is said.
    book.reset();
    if (!saved.isEmpty()) c.ui.information(office::savedUnseenMessage(saved));
}

// Returns the saved path, or an empty string when the folder is unset, the old file cannot be
// removed or the user cancels.
QString ExportPril7ToExcel(ExportContext& c, int detailed) {
    QString path;
    if (!startSaved(c, kNoFolder, QStringLiteral("Rep_DogReestr.xls"), path)) return {};
    orv::data::Dataset& rows = c.qReport;
    ProgressEnd progressEnd{c.ui};
    // The progress range is the record count, so stepProgress in writeContractRegister can report
    // each record.
    c.ui.startProgress(rows.recordCount());
    std::unique_ptr<ExcelBook> book;
    // book is owned here and filled by the writer, so runCancellable can quit and release it after
    // a cancel.
    if (!runCancellable(c, path, book, [&] { return writeContractRegister(c, detailed, path, book); }))
        return {};
    c.ui.endProgress();
    // The clerk learns where the register went, as after the other saved exports.
    c.ui.message(QStringLiteral("Отчет был успешно сохранен в файле ") + path);
    return path;
}

namespace {

bool writeContractRegister(ExportContext& c, int detailed, const QString& path,
                           std::unique_ptr<ExcelBook>& book) {
    orv::data::Dataset& rows = c.qReport;
    book = c.books(false);
    ExcelSheet& s = book->sheet();

    // detailed == 1 chooses the detailed caption; it also adds the INN and TNVED columns below.
    titleLine(s, range(QStringLiteral("A"), 1, QStringLiteral("E"), 1),
              c.texts.text(detailed == 1 ? QStringLiteral("ppPril7DopCaptionLabel")
                                         : QStringLiteral("ppPril7CaptionLabel")),
              true);

    // The columns: head, width, result column (name, position; -1 the running number), alignment.
    struct Col {
        const char* head;
        double width;
        const char* field;
        int position;
        bool right;
    };
    // A position of -1 marks the running number, and the other positions are passed to
    // resultField. detailed == 1 gives seven columns (number, INN, name, TNVED, contract number,
    // date, term); any other value gives five.
    QList<Col> cols = {{"№ п/п", 5.43, nullptr, -1, false}};
    if (detailed == 1) cols.append({"ИНН", 12, "INN", 4, false});
    cols.append({"Название организации", 27.71, "NAME_ORGANIZ", 3, false});
    if (detailed == 1) cols.append({"Код ТНВЭД", 12, "T_TNVED", 5, false});
    cols.append({"Номер договора", 18, "NUM_DOG", 0, true});
    cols.append({"Дата заключения", 16.43, "DOG_DATE", 1, true});
    cols.append({"Срок действия", 15, "SROK", 2, true});

    for (int i = 0; i < cols.size(); ++i) {
        const CellRange h = CellRange::cell(3, i + 1);
        s.setHorizontalAlignment(h, HorizontalAlignment::Center);
        s.setColumnWidth(i + 1, cols[i].width);
        s.setFont(h, FontSpec{.bold = true});
        s.put(3, i + 1, S(cols[i].head));
    }

    const int count = rows.recordCount();
    int row = 4;
    int number = 1;
    {
        DatasetPositionGuard position(rows);
        RegisterRows lines(s, row, [&s, &cols](int first, int last) {
            // Adjacent columns with the same alignment share one format call. With detailed == 1
            // the flags are four lefts then three rights, which gives columns 1..4 left and 5..7
            // right; otherwise it gives 1..2 left and 3..5 right.
            for (int i = 0; i < cols.size();) {
                int j = i + 1;
                while (j < cols.size() && cols[j].right == cols[i].right)
                    ++j;
                rangeFormat(s, CellRange::rows(first, last, i + 1, j), 10,
                            cols[i].right ? HorizontalAlignment::Right : HorizontalAlignment::Left);
                i = j;
            }
        });
        for (rows.first(); !rows.eof(); rows.next()) {
            QVariantList& line = lines.next();
            for (int i = 0; i < cols.size(); ++i) {
                if (cols[i].position < 0)
                    line << double(number);
                else
                    line << fieldValue(
                        resultField(rows, QString::fromLatin1(cols[i].field), cols[i].position));
            }
            ++row;
            ++number;
            // number has already been advanced, so number-1 is the count of records done.
            c.ui.stepProgress(QStringLiteral("Обработано %1 из %2 записей").arg(number - 1).arg(count));
            // A cancel after any record returns before the flush, so none of the gathered lines
            // reach the sheet, and runCancellable then cleans up.
            if (c.ui.cancelled()) return false;
        }
        lines.flush();
    }
    saveAndQuit(c, book, path);
    return !c.ui.cancelled(); // a cancel while the file was saved counts as well
}

} // namespace

// Follows the same flow as ExportPril7ToExcel, with Rep_Year.xls and writeAnnualReport.
QString ExportYearToExcel(ExportContext& c) {
    QString path;
    if (!startSaved(c, kNoFolderTypo, QStringLiteral("Rep_Year.xls"), path)) return {};
    orv::data::Dataset& rows = c.qReport;
    ProgressEnd progressEnd{c.ui};
    c.ui.startProgress(rows.recordCount());
    std::unique_ptr<ExcelBook> book;
    if (!runCancellable(c, path, book, [&] { return writeAnnualReport(c, path, book); })) return {};
    c.ui.endProgress();
    c.ui.message(QStringLiteral("Отчет был успешно сохранен в файле ") + path);
    return path;
}

namespace {

bool writeAnnualReport(ExportContext& c, const QString& path, std::unique_ptr<ExcelBook>& book) {
    orv::data::Dataset& rows = c.qReport;
    book = c.books(false);
    ExcelSheet& s = book->sheet();
    // Selects the texts' block before any text is read: block 0, with -1 as the second argument
    // when there are no rows and 0 otherwise.
    c.texts.setBlock(0, rows.isEmpty() ? -1 : 0);

    titleLine(s, range(QStringLiteral("A"), 1, QStringLiteral("G"), 1), S("Годовой отчет"), true);
    titleLine(s, range(QStringLiteral("A"), 2, QStringLiteral("G"), 2),
              c.texts.text(QStringLiteral("ppYearCaptionLabel")), true);
    titleLine(s, range(QStringLiteral("A"), 3, QStringLiteral("G"), 3),
              c.texts.text(QStringLiteral("ppYearTBLabel")), false);

    struct H {
        double width;
        const char* text;
    };
    const H heads[] = {
        {13.71, "Код таможенного режима(тип ГТД)"}, {6, "Кол-во ГТД"}, {11, "Статистическая стоимость"},
        {15, "Сумма уплаченных ТП, Акциза, НДС"},   {8, "Количество"}, {10, "Статья"},
        {11, "Сумма штрафных санкций тыс. руб."}};
    s.setRowHeight(6, 25);
    for (int i = 0; i < 7; ++i)
        head(s, CellRange::rows(i < 4 ? 4 : 5, 6, i + 1, i + 1), heads[i].width, 8, S(heads[i].text));
    for (int i = 1; i <= 7; ++i) {
        cellFormat(s, 7, i, 8, HorizontalAlignment::Center);
        s.put(7, i, QString::number(i));
    }
    for (int i = 1; i <= 4; ++i)
        s.merge(CellRange::rows(4, 6, i, i));
    for (int i = 5; i <= 7; ++i)
        s.merge(CellRange::rows(5, 6, i, i));
    // The group head over E..G sits in row 4, above the three columns merged from row 5.
    const CellRange group = range(QStringLiteral("E"), 4, QStringLiteral("G"), 4);
    s.merge(group);
    s.setFont(group, FontSpec{.name = QStringLiteral("Times New Roman"), .size = 8.0});
    s.setHorizontalAlignment(group, HorizontalAlignment::Center);
    s.put(4, 5, S("Сведения о делах о НТП"));

    // Columns A, B, C, D and G: result column by name, with its position.
    struct Col {
        int column;
        const char* field;
        int position;
    };
    // The positions are those passed to resultField: D reads R_OTSR at 12, and G reads R_DOPLATA
    // at 11.
    const Col cols[] = {
        {1, "R_REZIM", 1}, {2, "R_COUNT", 2}, {3, "R_STATCOST", 3}, {4, "R_OTSR", 12}, {7, "R_DOPLATA", 11}};
    const int count = rows.recordCount();
    int row = 8;
    int written = 0;
    {
        DatasetPositionGuard position(rows);
        RegisterRows lines(s, row, [&s](int first, int last) {
            rangeFormat(s, CellRange::rows(first, last, 1, 1), 8, HorizontalAlignment::Left);
            rangeFormat(s, CellRange::rows(first, last, 2, 7), 8, HorizontalAlignment::Right);
        });
        for (rows.first(); !rows.eof(); rows.next()) {
            QVariantList& line = lines.next();
            // Sizing the line to seven empty values lets each field go to its own column while E
            // and F stay blank.
            line = QVariantList(7);
            for (const Col& col : cols)
                line[col.column - 1] =
                    fieldValue(resultField(rows, QString::fromLatin1(col.field), col.position));
            ++row;
            ++written;
            c.ui.stepProgress(QStringLiteral("Обработано %1 из %2 записей").arg(written).arg(count));
            if (c.ui.cancelled()) return false;
        }
        lines.flush();
    }

    // t is the first row below the data (row 8 when there are no records), and the totals line
    // goes there.
    const int t = row;
    for (int column = 1; column <= 7; ++column)
        cellFormat(s, t, column, 8, column == 1 ? HorizontalAlignment::Left : HorizontalAlignment::Right);
    s.put(t, 1, S("Итого"));
    // Only B, C, D and G get grand totals, matching the columns filled from results; A carries the
    // label.
    s.put(t, 2, c.texts.grandTotalText(QStringLiteral("ppYearDBCalc3")));
    s.put(t, 3, c.texts.grandTotalText(QStringLiteral("ppYearDBCalc1")));
    s.put(t, 4, c.texts.grandTotalText(QStringLiteral("ppYearDBCalc5")));
    s.put(t, 7, c.texts.grandTotalText(QStringLiteral("ppYearDBCalc13")));
    // The chief's signature spans B..D and the accountant's spans E..F, two rows under the totals.
    const CellRange chief = range(QStringLiteral("B"), t + 2, QStringLiteral("D"), t + 2);
    const CellRange accounter = range(QStringLiteral("E"), t + 2, QStringLiteral("F"), t + 2);
    s.merge(chief);
    s.merge(accounter);
    s.setFont(chief, FontSpec{.name = QStringLiteral("Times New Roman"), .size = 8.0});
    s.setFont(accounter, FontSpec{.name = QStringLiteral("Times New Roman"), .size = 8.0});
    s.put(t + 2, 2, c.texts.text(QStringLiteral("ppYearChiefLabel")));
    s.put(t + 2, 5, c.texts.text(QStringLiteral("ppYearAccounterLabel")));
    s.setGrid(range(QStringLiteral("A"), 4, QStringLiteral("G"), t));

    // The save happens inside the writer, so the cancel handling of runCancellable covers the save
    // as well.
    saveAndQuit(c, book, path);
    return !c.ui.cancelled(); // a cancel while the file was saved counts as well
}

} // namespace

} // namespace orv::excelexport
