#pragma once
// The run shared by the grouped exports (Приложение 6 and 8): one block per customs office with
// a title, one sheet row per record, the block's totals part, the check of each column's sum
// against the report's own group total, optional page breaks before each later block, a
// landscape page and the workbook saved into the export folder (Reports\ExportDBF), with a
// progress window whose cancel stops the export between records.

#include "reports/excel/ExportContext.h"
#include "reports/excel/GroupTotals.h"

#include <QList>
#include <QString>
#include <memory>

namespace orv::excelexport {

class GroupedExport {
public:
    explicit GroupedExport(ExportContext& context) : m_c(context) {}
    virtual ~GroupedExport();
    GroupedExport(const GroupedExport&) = delete;
    GroupedExport& operator=(const GroupedExport&) = delete;

    // The whole export; the path saved, or empty when it stopped before saving (a message told
    // why). The cancel of the progress window acts between records and while the office starts,
    // writes and saves; a cancelled export leaves no file. Errors of the office or the dataset go
    // on to the caller after qReport is back on its row; the hidden workbook and the progress
    // window are closed on the way out.
    QString run();

protected:
    virtual QString fileName() const = 0;
    // The row of the first block's first record.
    virtual int firstDataRow() const = 0;
    // Rows from a later block's title row to its first record.
    virtual int titleHeight() const = 0;
    // Whether the run writes its three trace lines to the debug log.
    virtual bool writesTrace() const { return false; }
    virtual void writeTitle(int row) = 0;
    // One record at `row`; `number` counts the records written from 1 through all blocks. The
    // record's cells go into its line (setCell, writeField); a group's lines reach the sheet as
    // one block when the group ends.
    virtual void writeRow(int row, int number) = 0;
    // The layout of the data rows `first` to `last`, set once for the whole range.
    virtual void formatRows(int first, int last) = 0;
    virtual void writeFooter(int row) = 0;
    // CorrectGroupTotal for each compared column, then the tables are reset.
    virtual void checkTotals() = 0;

    // The row rule of the grouped exports for one field at (row, column): an amount as the
    // number of thousands the report prints (R_STATCOST as it is), 0 when empty, and tracked
    // under `position` unless empty; anything else as its text. The layout (font size 8,
    // right-aligned, "Times New Roman", text format for the texts) comes from formatRows.
    void writeField(int row, int column, const orv::data::Field& field, int position);
    // The layout of the row rule over the data cells of `columns` (numbers from 1) in rows
    // `first` to `last`, the block's first line telling the number columns from the texts: one
    // range per run of neighbouring columns.
    void formatFieldCells(int first, int last, const QList<int>& columns);
    // A cell of the record being written, and what it holds so far (empty when nothing).
    void setCell(int column, const QVariant& value);
    QString cellText(int column) const;
    // Adds a manual page break before the block whose title starts at `row`, when
    // Reports\Excel_insPageBreak is on and the block is not the first.
    void notePageBreak(int row);
    QString text(const QString& component) const;
    bool statCostRub() const;

    // The parts of a block both forms lay out alike.
    struct TitleLine {
        QString text;
        bool bold; // bold and centred; otherwise in italics
    };
    // The title lines from `row` down, each merged over columns A to `lastColumn`.
    void writeTitleLines(int row, const QString& lastColumn, const QList<TitleLine>& lines);
    // The column numbers 1 to `count` in `row`, centred.
    void writeColumnNumbers(int row, int count);
    // The heads over the amount columns: "Начислено, тыс. руб." over columns `charged` to `last`
    // in `row`, "В том числе условно" over `conditional` to `last` in the row below.
    void writeAmountGroupHeads(int row, int charged, int conditional, int last);
    // The signature lines in `row`: the chief's over A to G, the accountant's over H to Q.
    void writeSignatures(int row, const QString& chief, const QString& accounter);
    // The record's cell in `column` takes the rouble statistical cost `rub` (empty when null) on
    // a second line, in thousands when Reports\StatCostRubDiv1000 is on, cut as the report prints
    // it; the line's value is tracked in an entry of its own.
    void appendRubStatCost(int row, int column, const orv::data::Field* rub);
    // The rouble statistical cost lines of the group against the report's total `reportTotal`,
    // corrected in `column` as every amount column is; nothing without Reports\StatCostRub.
    void correctRubStatCost(const QString& column, const QString& reportTotal);

    ExcelSheet& sheet() { return m_book->sheet(); }
    ExportContext& m_c;
    GroupTotals m_totals;

private:
    // From the workbook to the saved file; false when the user cancelled between records.
    // OfficeCancelled when the user cancelled while the office worked.
    bool write(const QString& path);
    // Writes the lines of the group gathered so far with their layout, in one block.
    void flushRows();

    QList<int> m_pageBreaks;
    QList<QVariantList> m_lines;
    int m_linesTop = 0;
    std::unique_ptr<ExcelBook> m_book;
};

// Fonts of the exports.
FontSpec timesFont(double size);

} // namespace orv::excelexport
