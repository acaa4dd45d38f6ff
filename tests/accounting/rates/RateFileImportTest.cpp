// Importing daily rate files: good and bad records, new currencies, text dates, failures of
// the whole file, the import of several files from disk and its summary, and the records that
// both the disk import and the downloaded file refuse alike.

#include "accounting/rates/RateFileImport.h"
#include "RatesFixture.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"

using namespace orv::rates;
using orv::Decimal;

namespace orv::rates::test {

namespace {
const QDate jan15(2004, 1, 15), jan14(2004, 1, 14);
} // namespace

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
    int asked = 0;
    // 29,4512 for one unit after 29 for ten is ten times the rate: asked, and confirmed.
    const int stored = ImportKursFile(
        att(), path, [&](const QString& m) { messages << m; },
        [&](const QString&) {
            ++asked;
            return true;
        });
    EXPECT_EQ(asked, 1);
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

// A record's message, which waits for the user, comes after the commit: another clerk's write of
// a balance goes ahead while it is shown.
TEST_F(RatesDb, ARecordsMessageWaitsForNobodyElse) {
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    writeRateFile(path, {usd(jan15, "29.4512"),
                         {qint64(392), QDate(), QStringLiteral("Иена"), Decimal::parse(QStringLiteral("27")),
                          qint64(100)}});
    orv::fb::Attachment clerk = db.attach();
    QStringList clerkWrote;
    const auto message = [&](const QString& m) {
        orv::fb::Transaction tx = clerk.begin(orv::fb::TransactionOptions().withTimeout(1));
        try {
            clerk.exec(tx, QStringLiteral("EXECUTE PROCEDURE RECALCVB(0)"));
            tx.commit();
            clerkWrote << m;
        } catch (const orv::fb::Error& e) {
            ADD_FAILURE() << m.toStdString() << ": " << e.what();
        }
    };
    EXPECT_EQ(ImportKursFile(att(), path, message), 1);
    EXPECT_EQ(clerkWrote, QStringList{"Ошибка при загрузке курса валюты Иена код:392"});
    EXPECT_EQ(rateOf("840", jan15), "29.4512/1");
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
                   {qint64(978), QStringLiteral("15.01.2004"), QStringLiteral("Евро"),
                    Decimal::parse(QStringLiteral("36")), OutsideValue()}},
                  true);
    EXPECT_EQ(ImportKursFile(att(), path, {}), 2);
    EXPECT_EQ(rateOf("840", jan15), "29.4500/1");
    // Missing units are one unit.
    EXPECT_EQ(rateOf("978", jan15), "36.0000/1");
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
    const DiskImportResult r = importKursFiles(att(), {good, broken, alsoGood}, {}, {}, [&] { ++processed; });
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

// Each bad record beside a good one in the file of 15.01.2004, with the dollar's rate of the
// day before stored: downloaded, the file is refused naming the record; from disk the good
// record is stored and the bad one named. Neither path asks anything or adds a currency.
TEST_F(RatesDb, BothImportsRefuseTheSameRecords) {
    const auto dollar = [](OutsideValue code, const QDate& d, const char* kurs, qint64 units) {
        return RateRecord{std::move(code), d, QStringLiteral("Доллар США"),
                          Decimal::parse(QString::fromLatin1(kurs)), units};
    };
    const struct {
        const char* what;
        std::vector<RateRecord> bad;
        const char* named; // the bad record as the messages name it
        const char* fault;
        bool reasonShown; // from disk the message gives the reason too
    } cases[] = {
        {"another day over its stored rate",
         {usd(jan14, "40")},
         "Доллар США код:840",
         "курс на 14.01.2004, а файл получен за 15.01.2004",
         false},
        {"rate zero", {usd(jan15, "0")}, "Доллар США код:840", "курс не больше нуля", false},
        {"rate below zero", {usd(jan15, "-29.7")}, "Доллар США код:840", "курс не больше нуля", false},
        {"rate zero at four decimals",
         {usd(jan15, "0.0000123456")},
         "Доллар США код:840",
         "курс с четырьмя знаками после запятой равен нулю",
         false},
        {"units zero",
         {dollar(qint64(840), jan15, "29.7", 0)},
         "Доллар США код:840",
         "количество единиц не больше нуля",
         false},
        {"units below zero",
         {dollar(qint64(840), jan15, "297", -10)},
         "Доллар США код:840",
         "количество единиц не больше нуля",
         false},
        {"units beyond the database's",
         {dollar(qint64(840), jan15, "29.7", 4294967297LL)},
         "Доллар США код:840",
         "количество единиц больше 2147483647",
         false},
        {"code with a sign",
         {dollar(QStringLiteral("+840"), jan15, "29.7", 1)},
         "Доллар США код:+840",
         "код валюты не является целым числом больше нуля",
         false},
        {"code zero",
         {dollar(QStringLiteral("0"), jan15, "29.7", 1)},
         "Доллар США код:0",
         "код валюты не является целым числом больше нуля",
         false},
        {"code below zero",
         {dollar(QStringLiteral("-84"), jan15, "29.7", 1)},
         "Доллар США код:-84",
         "код валюты не является целым числом больше нуля",
         false},
        {"two rates of one currency",
         {usd(jan15, "29.7"), usd(jan15, "29.8")},
         "Доллар США код:840",
         "курсов этой валюты на 15.01.2004 в файле несколько: записи 2 и 3",
         true},
    };
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    const int currencies = scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA")).toInt();
    int asked = 0;
    const ConfirmRecords confirm = [&](const QString&) {
        ++asked;
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM KURS"));
        addRate("840", jan14, "29.6111");
        std::vector<RateRecord> records{eur(jan15, "36.5")};
        records.insert(records.end(), c.bad.begin(), c.bad.end());
        writeRateFile(path, records);
        const QString named = QString::fromUtf8(c.named);
        const QString fault = QString::fromUtf8(c.fault);

        try {
            ImportDownloadedKursFile(att(), path, jan15, confirm);
            ADD_FAILURE() << "the downloaded file was taken";
        } catch (const KursFileRefused& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Файл курсов отклонен: запись 2 (") +
                                                       named + QStringLiteral(") неверна: ") + fault);
        }
        EXPECT_EQ(storedRates(), QStringList({"14.01.2004 840 29.6111/1"}));

        QStringList messages;
        EXPECT_EQ(ImportKursFile(
                      att(), path, [&](const QString& m) { messages << m; }, confirm),
                  1);
        EXPECT_EQ(messages, QStringList(QStringLiteral("Ошибка при загрузке курса валюты ") + named +
                                        (c.reasonShown ? QStringLiteral(": ") + fault : QString())));
        EXPECT_EQ(storedRates(), QStringList({"14.01.2004 840 29.6111/1", "15.01.2004 978 36.5000/1"}));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA")).toInt(), currencies);
    }
    EXPECT_EQ(asked, 0);
}

// A rate a hundred times the day before's is put to the user on both paths: No stores nothing
// of the file (from disk it counts as failed), Yes stores it.
TEST_F(RatesDb, ALargeChangeIsAskedOnBothPaths) {
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    writeRateFile(path, {eur(jan15, "36.5"), usd(jan15, "3050")});
    for (const bool downloaded : {true, false}) {
        for (const bool answer : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (downloaded ? "downloaded" : "from disk") << ", " << answer);
            exec(QStringLiteral("DELETE FROM KURS"));
            addRate("840", jan14, "30.5");
            QStringList asked;
            const ConfirmRecords confirm = [&](const QString& q) {
                asked << q;
                return answer;
            };
            QStringList failures;
            if (downloaded) {
                try {
                    EXPECT_EQ(ImportDownloadedKursFile(att(), path, jan15, confirm), 2);
                } catch (const KursFileRefused& e) {
                    failures << QString::fromUtf8(e.what());
                }
            } else {
                failures = importKursFiles(att(), {path}, {}, confirm).failures;
            }
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(
                asked[0].contains(QStringLiteral("курс Доллар США код:840 на 15.01.2004: 3050 за 1 ед., "
                                                 "последний сохраненный на 14.01.2004: 30,5 за 1 ед.")))
                << asked[0].toStdString();
            EXPECT_TRUE(asked[0].endsWith(QStringLiteral("\nЗагрузить файл?")));
            EXPECT_FALSE(asked[0].contains(QStringLiteral("Евро")));
            if (answer) {
                EXPECT_TRUE(failures.isEmpty()) << failures.join(' ').toStdString();
                EXPECT_EQ(rateOf("840", jan15), "3050.0000/1");
                EXPECT_EQ(rateOf("978", jan15), "36.5000/1");
            } else {
                const QString refused = QStringLiteral("Файл курсов не загружен: записи не подтверждены");
                EXPECT_EQ(failures,
                          QStringList(downloaded ? refused : QStringLiteral("Дата: 15.01.04. ") + refused));
                EXPECT_EQ(storedRates(), QStringList({"14.01.2004 840 30.5000/1"}));
            }
        }
    }
}

// A file without records is named as empty on both paths and stores nothing.
TEST_F(RatesDb, AnEmptyFileIsNamedAsEmpty) {
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    writeRateFile(path, {});
    const DiskImportResult r = importKursFiles(att(), {path}, {});
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.failures, QStringList({"Дата: 15.01.04. В файле курсов нет ни одной записи"}));
    EXPECT_THROW(ImportDownloadedKursFile(att(), path, jan15, {}), KursFileRefused);
    EXPECT_EQ(rateCount(), 0);
}

// A file named otherwise is the file of its first record's day.
TEST_F(RatesDb, AFileNotNamedByItsDayHoldsTheDayOfItsFirstRecord) {
    const QString path = dir.filePath(QStringLiteral("kurs.dbf"));
    writeRateFile(path, {usd(jan15, "29.7"), eur(jan14, "36.5")});
    QStringList messages;
    EXPECT_EQ(ImportKursFile(att(), path, [&](const QString& m) { messages << m; }), 1);
    EXPECT_EQ(messages, QStringList({"Ошибка при загрузке курса валюты Евро код:978"}));
    EXPECT_EQ(storedRates(), QStringList({"15.01.2004 840 29.7000/1"}));
}

} // namespace orv::rates::test
