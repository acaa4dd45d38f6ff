// Importing daily rate files: good and bad records, new currencies, text dates, failures of
// the whole file, the import of several files from disk and its summary.

#include "accounting/rates/RateFileImport.h"
#include "RatesFixture.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/fb/Attachment.h"

using namespace orv::rates;
using orv::Decimal;

namespace orv::rates::test {

namespace {
const QDate jan15(2004, 1, 15);
}

TEST_F(RatesDb, ImportStoresEveryGoodRecordAndReportsTheBadOnes) {
    addRate("840", jan15, "29.0", 1);
    exec(QStringLiteral("UPDATE KURS SET EDINIC = 10 WHERE ID_VAL = '840'"));
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    writeRateFile(
        path,
        {
            usd(jan15, "29.4512"), // replaces the rate with its own units
            eur(jan15, "36.7801"),
            {qint64(960), jan15, QStringLiteral("СДР"), Decimal::parse(QStringLiteral("42.5")), qint64(1)},
            {qint64(392), QDate(), QStringLiteral("Иена"), Decimal::parse(QStringLiteral("27")), qint64(100)},
            {QStringLiteral("X1"), jan15, QStringLiteral("Неведомая"), Decimal::parse(QStringLiteral("1")),
             qint64(1)},
            {qint64(826), jan15, QStringLiteral("Фунт"), OutsideValue(), qint64(1)},
        });
    QStringList messages;
    const int stored = ImportKursFile(att(), path, [&](const QString& m) { messages << m; });
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(messages, QStringList({"Ошибка при загрузке курса валюты Иена код:392",
                                     "Ошибка при загрузке курса валюты Неведомая код:X1",
                                     "Ошибка при загрузке курса валюты Фунт код:826"}));
    EXPECT_EQ(rateOf("840", jan15), "29.4512/1");
    EXPECT_EQ(rateOf("978", jan15), "36.7801/1");
    EXPECT_EQ(rateOf("960", jan15), "42.5000/1");
    EXPECT_EQ(rateCount(), 3);
    // The new currency is known but unmarked: the rate window's list leaves it out.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_VAL || '/' || MARKED FROM VALUTA WHERE ID_VAL = '960'"))
                  .toString(),
              "СДР/0");
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM GET_KURSES(:D) WHERE MARKED = 1 AND ID_VAL = '960'"),
               {{QStringLiteral("D"), jan15}})
            .toInt(),
        0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA WHERE ID_VAL IN ('392', '826')")).toInt(),
              0);
}

TEST(ParseKursFileDate, WidensTwoDigitYears) {
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"15.01.04", QDate(2004, 1, 15)},
        {" 15.01.2004 ", QDate(2004, 1, 15)},
        {"31.12.89", QDate(2089, 12, 31)},
        {"31.12.98", QDate(1998, 12, 31)},
        {"5.1.04", QDate(2004, 1, 5)},
        {"", QDate()},
        {"15/01/04", QDate()},
        {"32.01.04", QDate()},
        {"15.01", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseKursFileDate(QString::fromLatin1(c.text)), c.date) << c.text;
}

TEST_F(RatesDb, TextDatesOfTheFileAreRead) {
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    writeRateFile(path,
                  {{qint64(840), QStringLiteral("15.01.04"), QStringLiteral("Доллар США"),
                    Decimal::parse(QStringLiteral("29.45")), qint64(1)},
                   {qint64(978), QStringLiteral("31.12.98"), QStringLiteral("Евро"),
                    Decimal::parse(QStringLiteral("36")), OutsideValue()}},
                  true);
    EXPECT_EQ(ImportKursFile(att(), path, {}), 2);
    EXPECT_EQ(rateOf("840", jan15), "29.4500/1");
    // Missing units are one unit.
    EXPECT_EQ(rateOf("978", QDate(1998, 12, 31)), "36.0000/1");
}

TEST_F(RatesDb, AFileThatCannotBeReadStoresNothing) {
    EXPECT_THROW(ImportKursFile(att(), dir.filePath(QStringLiteral("vl040116.dbf")), {}),
                 orv::OutsideTableError);
    const QString noUnits = dir.filePath(QStringLiteral("vl040117.dbf"));
    orv::test::writeDbf(
        noUnits,
        {{QStringLiteral("КОД"), 'N', 3, 0},
         {QStringLiteral("ДАТА_КУРСА"), 'D', 8, 0},
         {QStringLiteral("ВАЛЮТА"), 'C', 30, 0},
         {QStringLiteral("КУРС"), 'N', 12, 4}},
        {{{qint64(840), jan15, QStringLiteral("Доллар США"), Decimal::parse(QStringLiteral("29"))}, false}});
    EXPECT_THROW(ImportKursFile(att(), noUnits, {}), orv::OutsideTableError);
    EXPECT_EQ(rateCount(), 0);
}

TEST(DayWord, FollowsTheCount) {
    const struct {
        int n;
        const char* word;
    } cases[] = {{0, " дней"},  {1, " день"},  {2, " дня"},   {3, " дня"},    {4, " дня"},
                 {5, " дней"},  {11, " дней"}, {12, " дней"}, {14, " дней"},  {19, " дней"},
                 {21, " день"}, {22, " дня"},  {25, " дней"}, {111, " дней"}, {101, " день"}};
    for (const auto& c : cases)
        EXPECT_EQ(DayWord(c.n), QString::fromUtf8(c.word)) << c.n;
}

TEST_F(RatesDb, DiskImportCountsFilesAndCollectsTheFailures) {
    const QString good = dir.filePath(QStringLiteral("vl040115.dbf"));
    const QString alsoGood = dir.filePath(QStringLiteral("vl040116.dbf"));
    const QString broken = dir.filePath(QStringLiteral("vl040117.dbf"));
    writeRateFile(good, {usd(jan15, "29.45")});
    writeRateFile(alsoGood, {usd(jan15.addDays(1), "29.46")});
    orv::test::writeBytes(broken, "not a table");
    int processed = 0;
    const DiskImportResult r = importKursFiles(att(), {good, broken, alsoGood}, {}, [&] { ++processed; });
    EXPECT_EQ(processed, 3);
    EXPECT_EQ(r.read, 2);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].startsWith(QStringLiteral("Дата: 17.01.04. "))) << r.failures[0].toStdString();
    EXPECT_GT(r.failures[0].size(), QStringLiteral("Дата: 17.01.04. ").size());
    EXPECT_EQ(r.failureMessage(),
              QStringLiteral("Считаны курсы за 2 дня.\n\rОшибка при чтении курсов за 1 день."));
    EXPECT_EQ(rateOf("840", jan15.addDays(1)), "29.4600/1");

    const struct {
        int n;
        const char* text;
    } counts[] = {{1, "Считаны курсы за 1 день"},   {3, "Считаны курсы за 3 дня"},
                  {5, "Считаны курсы за 5 дней"},   {11, "Считаны курсы за 11 дней"},
                  {21, "Считаны курсы за 21 день"}, {22, "Считаны курсы за 22 дня"}};
    for (const auto& c : counts) {
        DiskImportResult ok;
        ok.read = c.n;
        EXPECT_EQ(ok.readMessage(), QString::fromUtf8(c.text));
    }
}

} // namespace orv::rates::test
