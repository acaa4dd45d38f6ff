/*
 * Exercises the spreadsheet routines against a real office process. One test points the office
 * executable at a missing file so creation fails, then checks that every routine reports failure.
 * The other drives a whole session: create, write, save, close, reopen, read and quit. The
 * routines share one active office and workbook, so order matters: a sheet can be selected only
 * once a workbook exists, and nothing works after quit until the next create.
 */
#include "app/excel/ExcelFunc.h"

#include "platform/office/OfficeInstance.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace orv;

namespace {

bool isErrorValue(const QVariant& v) {
    // A failed read is a valid but null variant, which keeps it apart from the invalid variant an
    // empty cell gives.
    return v.isValid() && v.isNull();
}

} // namespace

TEST(ExcelFunc, RoutinesReportFailureWithoutExcel) {
    QTemporaryDir dir;
    const QByteArray old = qgetenv("ORV_SOFFICE");
    qputenv("ORV_SOFFICE", dir.filePath(QStringLiteral("no-soffice")).toLocal8Bit());
    EXPECT_FALSE(ExcelCreate());
    // The previous value is put back straight after the failed create so later tests see the real
    // office; an empty old value is treated as unset.
    if (old.isEmpty())
        qunsetenv("ORV_SOFFICE");
    else
        qputenv("ORV_SOFFICE", old);

    // With no office created, each call fails instead of starting one.
    EXPECT_FALSE(ExcelSetVisible(false));
    EXPECT_FALSE(ExcelAddWorkbook());
    EXPECT_FALSE(ExcelOpenWorkbook(dir.filePath(QStringLiteral("a.xls"))));
    EXPECT_FALSE(ExcelSelectSheet(1));
    EXPECT_FALSE(ExcelSetCell(1, QStringLiteral("A1"), 1));
    EXPECT_TRUE(isErrorValue(ExcelGetCell(1, QStringLiteral("A1"))));
    EXPECT_FALSE(ExcelSetCellFormat(1, QStringLiteral("A1"), QStringLiteral("@")));
    EXPECT_FALSE(ExcelCloseWorkbook());
    EXPECT_FALSE(ExcelQuit());
    EXPECT_TRUE(ExcelActiveWorkbook().isNull());
}

TEST(ExcelFunc, WorkbookWrittenSavedAndReadAgain) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("acts.xls"));
    ASSERT_TRUE(ExcelCreate());
    // The process id is kept so the end of the test can check that the office process is gone.
    const long pid = ExcelOffice()->processId();
    ASSERT_TRUE(ExcelSetVisible(false));
    EXPECT_FALSE(ExcelSelectSheet(1)) << "no workbook yet";
    ASSERT_TRUE(ExcelAddWorkbook());
    ASSERT_TRUE(ExcelSelectSheet(1));

    // As the exports write: a text column formatted "@" first, amounts with "0.00".
    EXPECT_TRUE(ExcelSetCellFormat(1, QStringLiteral("A2"), QStringLiteral("@")));
    // Because A2 is text-formatted before the write, the leading zeros survive and read back as
    // the string "0012".
    EXPECT_TRUE(ExcelSetCell(1, QStringLiteral("A2"), QStringLiteral("0012")));
    EXPECT_TRUE(ExcelSetCellFormat(1, QStringLiteral("B2"), QStringLiteral("0.00")));
    EXPECT_TRUE(ExcelSetCell(1, QStringLiteral("B2"), QStringLiteral("1234.5")));
    EXPECT_TRUE(ExcelSetCell(1, QStringLiteral("C2"), QStringLiteral("10702030/010124/0000001")));
    EXPECT_TRUE(ExcelSetCell(1, QStringLiteral("D2"), QDate(2024, 1, 15)));
    // A range address writes the value into each cell of it; E3 and E2 are read back later.
    EXPECT_TRUE(ExcelSetCell(1, QStringLiteral("E2:E3"), 7));
    // A leading "=" is stored as a formula, and reading F2 gives its result: 1234.5 * 2 = 2469.
    EXPECT_TRUE(ExcelSetCell(1, QStringLiteral("F2"), QStringLiteral("=B2*2")));

    // Bad addresses, a missing sheet index or name, and row 0 each fail without disturbing the
    // open workbook.
    EXPECT_FALSE(ExcelSetCell(1, QStringLiteral("not-a-cell"), 1));
    EXPECT_FALSE(ExcelSetCell(5, QStringLiteral("A1"), 1)) << "no sheet 5";
    EXPECT_FALSE(ExcelSelectSheet(QStringLiteral("Нет такого")));
    EXPECT_TRUE(isErrorValue(ExcelGetCell(1, QStringLiteral("??"))));
    EXPECT_FALSE(ExcelSetCellFormat(1, QStringLiteral("A0"), QStringLiteral("@")));

    {
        office::Workbook book = ExcelActiveWorkbook();
        ASSERT_FALSE(book.isNull());
        // The handle lives only inside this block, so none is still held when the workbook is
        // closed.
        book.saveAs(file);
    }
    ASSERT_TRUE(ExcelCloseWorkbook());
    EXPECT_FALSE(ExcelCloseWorkbook()) << "nothing left to close";

    ASSERT_TRUE(ExcelOpenWorkbook(file));
    ASSERT_TRUE(ExcelSelectSheet(1));
    EXPECT_EQ(ExcelGetCell(1, QStringLiteral("A2")), QVariant(QStringLiteral("0012")));
    EXPECT_EQ(ExcelGetCell(1, QStringLiteral("B2")), QVariant(1234.5));
    // The sheet name is read at run time; reading the cell by that name must give the same value
    // as reading by index.
    const QString firstSheet = ExcelActiveWorkbook().sheet(1).name(); // named in the office's language
    EXPECT_EQ(ExcelGetCell(firstSheet, QStringLiteral("C2")).toString(),
              QStringLiteral("10702030/010124/0000001"));
    EXPECT_EQ(ExcelGetCell(1, QStringLiteral("D2")), QVariant(QDate(2024, 1, 15)));
    EXPECT_EQ(ExcelGetCell(1, QStringLiteral("E3")), QVariant(7.0));
    EXPECT_EQ(ExcelGetCell(1, QStringLiteral("F2")), QVariant(2469.0));
    const QVariant empty = ExcelGetCell(1, QStringLiteral("C3"));
    EXPECT_FALSE(empty.isValid()) << "an empty cell is empty, not an error";
    // A failed open returns false and leaves the previous workbook active.
    EXPECT_FALSE(ExcelOpenWorkbook(dir.filePath(QStringLiteral("missing.xls"))));
    EXPECT_EQ(ExcelGetCell(1, QStringLiteral("A2")), QVariant(QStringLiteral("0012")))
        << "a failed open leaves the active workbook as it was";
    EXPECT_TRUE(ExcelSetVisible(true));
    EXPECT_EQ(ExcelGetCell(1, QStringLiteral("E2")), QVariant(7.0)) << "showing does not cost the office";
    ASSERT_TRUE(ExcelCloseWorkbook());
    ASSERT_TRUE(ExcelQuit());
    EXPECT_EQ(ExcelOffice(), nullptr);
    // Signal 0 only probes the process, so the check passes only when kill fails with ESRCH,
    // meaning no such process exists.
    EXPECT_FALSE(::kill(pid_t(pid), 0) == 0 || errno != ESRCH) << "the office has ended";
    EXPECT_FALSE(ExcelAddWorkbook()) << "after Quit nothing works until the next Create";
}
