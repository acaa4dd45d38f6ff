/*
 * Runs ActNumberImport end to end. Each fixture test writes an act list as a spreadsheet through
 * the shared office and runs the import against a test database. The database holds six
 * declarations whose act is "старый" dated 2020-05-05. The test then checks the messages
 * RecordedMessages captured and the act columns read back from GTD through act(). The cases are a
 * mixed list, a list whose first number is empty, a missing file or a folder given as the file,
 * and an office that cannot start. A separate test checks the static converters cellDate and
 * cellText on single values.
 */
#include "import/ActNumberImport.h"

#include "platform/office/SharedOffice.h"
#include "platform/office/Workbook.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using orv::testing::sharedOffice;

namespace {

// Records every callback in call order, so tests can compare whole message lists.
struct RecordedMessages : ActImportMessages {
    QStringList warnings;
    // The trailing underscore keeps the field apart from the information method of the same name.
    QStringList information_;
    // Each showErrorList call adds one entry; a run that reaches the list is expected to make
    // exactly one.
    QList<QStringList> errorLists;
    void warning(const QString& text) override { warnings.append(text); }
    void information(const QString& text) override { information_.append(text); }
    void showErrorList(const QStringList& lines) override { errorLists.append(lines); }
};

// Valid numbers have 8 + 1 + 6 + 1 + 7 = 23 characters; kShort and kLong are one character off
// either way.
const QString kGood1 = QStringLiteral("10702030/150124/0000001");
const QString kGood2 = QStringLiteral("10702030/150124/0000002");
const QString kGood3 = QStringLiteral("10702030/150124/0000003");
const QString kEmptyAct = QStringLiteral("10702030/150124/0000004");
const QString kTooLongAct = QStringLiteral("10702030/150124/0000005");
// SetUp never inserts this number, so the import must report it as not found.
const QString kUnknown = QStringLiteral("10702030/150124/0009999");
const QString kShort = QStringLiteral("10702030/150124/000001");  // 22 characters
const QString kLong = QStringLiteral("10702030/150124/00000011"); // 24 characters
const QString kAfterEnd = QStringLiteral("10702030/150124/0000006");
// The act date every seeded declaration starts with; it must survive rows that give no usable
// date.
const QDate kOldDate(2020, 5, 5);

class ActNumberImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every declaration but kUnknown gets the same old act, so any change shows up as a
        // difference from it.
        for (const QString& id : {kGood1, kGood2, kGood3, kEmptyAct, kTooLongAct, kAfterEnd})
            db.attachment().exec(
                QStringLiteral("insert into GTD (ID_GTD, AKT_NUM, AKT_DAT) values (:ID, :NUM, :DAT)"),
                {{QStringLiteral("ID"), id},
                 {QStringLiteral("NUM"), QStringLiteral("старый")},
                 {QStringLiteral("DAT"), kOldDate}});
    }

    // The act list: a header row, then date, act number, declaration number per row.
    QString writeList(const QString& name, const QList<QVariantList>& rows) {
        // Data rows start at sheet row 2 under the header; an empty QVariantList writes no cells
        // and so leaves a blank row.
        const QString file = dir.filePath(name);
        office::Workbook book = office::Workbook::create(sharedOffice());
        office::Worksheet sheet = book.sheet(1);
        sheet.writeBlock(
            1, 1, {{QStringLiteral("Дата акта"), QStringLiteral("Номер акта"), QStringLiteral("Номер ДТ")}});
        for (int i = 0; i < rows.size(); ++i)
            for (int c = 0; c < rows[i].size(); ++c)
                sheet.setValue(i + 2, c + 1, rows[i][c]);
        book.saveAs(file);
        book.close();
        return file;
    }

    // An empty pair, with an empty string and an invalid date, means the declaration does not
    // exist.
    std::pair<QString, QDate> act(const QString& id) {
        auto rs = db.attachment().query(QStringLiteral("select AKT_NUM, AKT_DAT from GTD where ID_GTD = :ID"),
                                        {{QStringLiteral("ID"), id}});
        if (rs.isEmpty()) return {};
        return {rs.value(0, 0).toString(), rs.value(0, 1).toDate()};
    }

    // Each test gets a fresh database and a temporary folder for its workbooks.
    orv::test::TestDatabase db;
    QTemporaryDir dir;
    RecordedMessages messages;
};

} // namespace

TEST_F(ActNumberImportTest, ListUpdatesGoodRowsAndReportsTheRest) {
    const QString list = writeList(QStringLiteral("Акты.xls"),
                                   {
                                       {QDate(2024, 1, 20), QStringLiteral(" АКТ-1 "),
                                        QStringLiteral(" ") + kGood1 + QStringLiteral(" ")},
                                       {QStringLiteral("21.01.2024"), 102, kGood2},
                                       {QDate(2024, 1, 22), QStringLiteral("АКТ-9"), kShort},
                                       {QDate(2024, 1, 22), QStringLiteral("АКТ-10"), kLong},
                                       {QStringLiteral("завтра"), QStringLiteral("АКТ-3"), kGood3},
                                       {QDate(2024, 1, 23), QStringLiteral("АКТ-4"), kUnknown},
                                       {QDate(2024, 1, 24), QVariant(), kEmptyAct},
                                       {QDate(2024, 1, 25), QString(60, QLatin1Char('Z')), kTooLongAct},
                                       {}, // the list ends here
                                       {QDate(2024, 1, 26), QStringLiteral("АКТ-6"), kAfterEnd},
                                   });
    ActNumberImport import(db.attachment(), messages);
    import.run(list);

    EXPECT_TRUE(messages.warnings.isEmpty()) << messages.warnings.join(QLatin1Char('\n')).toStdString();
    // 6 is the eight rows before the blank one minus the two of wrong length; the three updated
    // are kGood1, kGood2 and kGood3.
    EXPECT_EQ(messages.information_, QStringList{QStringLiteral("Обновлено 3 из 6 деклараций")});
    ASSERT_EQ(messages.errorLists.size(), 1);
    const QStringList lines = messages.errorLists[0];
    ASSERT_EQ(lines.size(), 9) << lines.join(QLatin1Char('\n')).toStdString();
    // Length and date errors come first, then one result per row in list order. kGood3 appears
    // twice: its bad date is reported, yet its number is still updated.
    EXPECT_EQ(lines[0], kShort + QStringLiteral(" неверная длина таможенного номера."));
    EXPECT_EQ(lines[1], kLong + QStringLiteral(" неверная длина таможенного номера."));
    EXPECT_EQ(lines[2], kGood3 + QStringLiteral(" невозможно преобразовать в дату значение завтра"));
    EXPECT_EQ(lines[3], kGood1 + QStringLiteral(" обновлена успешно."));
    EXPECT_EQ(lines[4], kGood2 + QStringLiteral(" обновлена успешно."));
    EXPECT_EQ(lines[5], kGood3 + QStringLiteral(" обновлена успешно."));
    EXPECT_EQ(lines[6], kUnknown + QStringLiteral(" не найдена в базе."));
    EXPECT_EQ(lines[7], kEmptyAct + QStringLiteral(" пустой номер акта."));
    EXPECT_TRUE(
        lines[8].startsWith(kTooLongAct + QStringLiteral(" ошибка при обновлении номера и даты акта ДТ: ")));

    // Spaces around both the act and the declaration number are trimmed.
    EXPECT_EQ(act(kGood1), std::make_pair(QStringLiteral("АКТ-1"), QDate(2024, 1, 20)));
    // A numeric act 102 is stored as the text "102", and the text date "21.01.2024" is parsed.
    EXPECT_EQ(act(kGood2), std::make_pair(QStringLiteral("102"), QDate(2024, 1, 21)));
    EXPECT_EQ(act(kGood3), std::make_pair(QStringLiteral("АКТ-3"), kOldDate)) << "no date: the old one stays";
    EXPECT_EQ(act(kEmptyAct), std::make_pair(QStringLiteral("старый"), kOldDate));
    EXPECT_EQ(act(kTooLongAct), std::make_pair(QStringLiteral("старый"), kOldDate))
        << "a failed update is rolled back";
    EXPECT_EQ(act(kAfterEnd), std::make_pair(QStringLiteral("старый"), kOldDate))
        << "rows after an empty number are not read";
    EXPECT_EQ(act(kUnknown), std::make_pair(QString(), QDate()))
        << "no declaration is made for an unknown number";
}

// The empty number in the first row ends the list at once, so the kGood1 row below it is never
// read.
TEST_F(ActNumberImportTest, ListWithEmptyFirstNumberUpdatesNothing) {
    const QString list =
        writeList(QStringLiteral("empty.xls"), {{QDate(2024, 1, 20), QStringLiteral("АКТ-1"), QVariant()},
                                                {QDate(2024, 1, 20), QStringLiteral("АКТ-2"), kGood1}});
    ActNumberImport import(db.attachment(), messages);
    import.run(list);
    EXPECT_EQ(messages.information_, QStringList{QStringLiteral("Обновлено 0 из 0 деклараций")});
    ASSERT_EQ(messages.errorLists.size(), 1);
    // The error list is still shown, but with no lines.
    EXPECT_TRUE(messages.errorLists[0].isEmpty());
    EXPECT_EQ(act(kGood1).first, QStringLiteral("старый"));
}

TEST_F(ActNumberImportTest, MissingOrUnreadableListStopsBeforeAnyUpdate) {
    ActNumberImport import(db.attachment(), messages);
    // One import object handles two runs: first a missing file, then a folder named like a
    // workbook.
    const QString missing = dir.filePath(QStringLiteral("нет.xls"));
    import.run(missing);
    EXPECT_EQ(messages.warnings,
              QStringList{QStringLiteral("Файл ") + missing + QStringLiteral(" не найден.")});

    // The first warning is cleared so the next check sees only the folder's message.
    messages.warnings.clear();
    const QString folder = dir.filePath(QStringLiteral("folder.xls"));
    ASSERT_TRUE(QDir().mkpath(folder));
    import.run(folder);
    EXPECT_EQ(messages.warnings,
              QStringList{QStringLiteral("Не удалось открыть файл ") + folder + QStringLiteral(".")});
    EXPECT_TRUE(messages.information_.isEmpty());
    EXPECT_TRUE(messages.errorLists.isEmpty());
    EXPECT_EQ(act(kGood1).first, QStringLiteral("старый"));
}

TEST_F(ActNumberImportTest, WithoutTheOfficeNothingChanges) {
    const QString list =
        writeList(QStringLiteral("acts.xls"), {{QDate(2024, 1, 20), QStringLiteral("АКТ-1"), kGood1}});
    // The list is written while the office still runs; after the reset the import must start its
    // own office.
    orv::testing::SharedOfficeEnvironment::instance().reset(); // no running office to reuse
    const QByteArray old = qgetenv("ORV_SOFFICE");
    // ORV_SOFFICE now points at a missing program, so the start is expected to fail.
    qputenv("ORV_SOFFICE", dir.filePath(QStringLiteral("no-soffice")).toLocal8Bit());
    ActNumberImport import(db.attachment(), messages);
    import.run(list);
    // The old value is restored for later tests; a variable that was set but empty ends up unset.
    if (old.isEmpty())
        qunsetenv("ORV_SOFFICE");
    else
        qputenv("ORV_SOFFICE", old);

    EXPECT_EQ(messages.warnings,
              QStringList{QStringLiteral("Невозможно инициализировать Excel, возможно, он не установлен.")});
    EXPECT_TRUE(messages.information_.isEmpty());
    EXPECT_EQ(act(kGood1), std::make_pair(QStringLiteral("старый"), kOldDate));
}

TEST(ActNumberImportCells, DatesAndTexts) {
    struct Case {
        QVariant value;
        std::optional<QDate> date;
    };
    // Two-digit years land in 2024 for 24 and 1995 for 95. Any time part is dropped. 31.02 is
    // refused rather than rolled over. 45351.0 gives 2024-02-29, while 0.0 gives no date.
    const Case cases[] = {
        {QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {QDateTime(QDate(2024, 2, 29), QTime(13, 5)), QDate(2024, 2, 29)},
        {45351.0, QDate(2024, 2, 29)}, // a day number of the spreadsheet
        {QStringLiteral("29.02.2024"), QDate(2024, 2, 29)},
        {QStringLiteral("1.2.2024"), QDate(2024, 2, 1)},
        {QStringLiteral("01.02.24"), QDate(2024, 2, 1)},
        {QStringLiteral("01.02.95"), QDate(1995, 2, 1)},
        {QStringLiteral("2024-02-01"), QDate(2024, 2, 1)},
        {QStringLiteral("29.02.2024 10:00:00"), QDate(2024, 2, 29)},
        {QStringLiteral("31.02.2024"), std::nullopt},
        {QStringLiteral("завтра"), std::nullopt},
        {QVariant(), std::nullopt}, // an empty cell is no date
        {0.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(ActNumberImport::cellDate(c.value), c.date);
    }
    // Whole numbers lose their fraction, other numbers keep it, an empty cell gives an empty
    // string, and dates read as dd.MM.yyyy.
    EXPECT_EQ(ActNumberImport::cellText(102.0), QStringLiteral("102"));
    EXPECT_EQ(ActNumberImport::cellText(10.5), QStringLiteral("10.5"));
    EXPECT_EQ(ActNumberImport::cellText(QVariant()), QString());
    EXPECT_EQ(ActNumberImport::cellText(QDate(2024, 1, 5)), QStringLiteral("05.01.2024"));
}
