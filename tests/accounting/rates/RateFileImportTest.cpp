// Importing daily rate files: good and bad records, new currencies, text dates, records of
// other days and of one currency twice, failures of the whole file, the import of several files
// from disk and its summary, and the records that hand entry, the disk import and the
// downloaded file refuse alike.

#include "accounting/rates/RateFileImport.h"
#include "RatesFixture.h"
#include "accounting/rates/RatesWindowSupport.h"
#include "accounting/rates/TfKurs.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "ui_TfKurs.h"

using namespace orv::rates;
using orv::Decimal;

namespace orv::rates::test {

namespace {
// Shared days: jan15 is the day named by the file name vl040115.dbf used throughout, and jan14 the
// day before, under which an earlier rate is stored for comparison.
const QDate jan15(2004, 1, 15), jan14(2004, 1, 14);
} // namespace

// Six records go in: three good (a dollar that replaces an existing rate, a euro, and currency 960
// not yet known) and three bad (no date, a code that is not a number, no rate); the good ones are
// stored and each bad one yields one message, in file order.
TEST_F(RatesDb, ImportStoresEveryGoodRecordAndReportsTheBadOnes) {
    addRate("840", jan15, "29.0", 1);
    // The update goes straight to KURS, so the stored dollar reads 29 for ten units before the
    // import.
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
    // messages gathers per-record errors in the order they are reported; asked counts how often
    // confirmation is requested.
    QStringList messages;
    int asked = 0;
    // 29,4512 for one unit after 29 for ten is ten times the rate: asked, and confirmed.
    const int stored = ImportKursFile(
        att(), path, [&](const QString& m) { messages << m; },
        [&](const QString&) {
            // Answering yes lets the dollar record with its changed units through.
            ++asked;
            return true;
        });
    EXPECT_EQ(asked, 1);
    // Three stored means the dollar, the euro and 960; the yen, X1 and pound records each fail
    // alone without stopping the rest.
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(messages,
              QStringList({"Ошибка при загрузке курса валюты Иена код:392: нет даты курса",
                           "Ошибка при загрузке курса валюты Неведомая код:X1: код валюты не является целым "
                           "числом больше нуля",
                           "Ошибка при загрузке курса валюты Фунт код:826: нет курса"}));
    // Stored rates read as the rate at four decimals, a slash, then the units, so the dollar's
    // units fell from 10 to the file's 1.
    EXPECT_EQ(rateOf("840", jan15), "29.4512/1");
    EXPECT_EQ(rateOf("978", jan15), "36.7801/1");
    EXPECT_EQ(rateOf("960", jan15), "42.5000/1");
    // Three rows in all shows the dollar's old row was replaced rather than joined by a second
    // one.
    EXPECT_EQ(rateCount(), 3);
    // The new currency is known but unmarked: the rate window's list leaves it out.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME_VAL || '/' || MARKED FROM VALUTA WHERE ID_VAL = '960'"))
                  .toString(),
              "СДР/0");
    // GET_KURSES for the day, filtered on MARKED = 1, stands for what the rate window lists.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM GET_KURSES(:D) WHERE MARKED = 1 AND ID_VAL = '960'"),
               {{QStringLiteral("D"), jan15}})
            .toInt(),
        0);
    // A refused record adds no currency, even when its code is unknown.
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
    // A second attachment acts as another user with transactions of its own.
    orv::fb::Attachment clerk = db.attach();
    QStringList clerkWrote;
    const auto message = [&](const QString& m) {
        // The one-second timeout makes a lock still held by the import fail the clerk quickly,
        // raising an Error instead of hanging the test.
        orv::fb::Transaction tx = clerk.begin(orv::fb::TransactionOptions().withTimeout(1));
        try {
            clerk.exec(tx, QStringLiteral("EXECUTE PROCEDURE RECALCVB(0)"));
            tx.commit();
            // The message is recorded only once the clerk's commit has gone through.
            clerkWrote << m;
        } catch (const orv::fb::Error& e) {
            ADD_FAILURE() << m.toStdString() << ": " << e.what();
        }
    };
    // Only the dollar is stored; the yen record has no date.
    EXPECT_EQ(ImportKursFile(att(), path, message), 1);
    EXPECT_EQ(clerkWrote, QStringList{"Ошибка при загрузке курса валюты Иена код:392: нет даты курса"});
    EXPECT_EQ(rateOf("840", jan15), "29.4512/1");
}

// Two-digit years widen around a cutoff that lies between 89 and 98: 89 becomes 2089 and 98
// becomes 1998. Surrounding spaces and one-digit day or month are accepted, while empty text,
// other separators, an impossible day or a missing year give a null date.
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
    // The source text is printed with each failure so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(parseKursFileDate(QString::fromLatin1(c.text)), c.date) << c.text;
}

TEST_F(RatesDb, TextDatesOfTheFileAreRead) {
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    // With the trailing true the records carry their dates as the strings given, one with a
    // two-digit year and one with four.
    writeRateFile(path,
                  {{qint64(840), QStringLiteral("15.01.04"), QStringLiteral("Доллар США"),
                    Decimal::parse(QStringLiteral("29.45")), qint64(1)},
                   {qint64(978), QStringLiteral("15.01.2004"), QStringLiteral("Евро"),
                    Decimal::parse(QStringLiteral("36")), OutsideValue()}},
                  true);
    // Both records are stored, and no message callback is needed since none fails.
    EXPECT_EQ(ImportKursFile(att(), path, {}), 2);
    // 29.45 is kept at four decimals.
    EXPECT_EQ(rateOf("840", jan15), "29.4500/1");
    // Missing units are one unit.
    EXPECT_EQ(rateOf("978", jan15), "36.0000/1");
}

TEST_F(RatesDb, AFileThatCannotBeReadStoresNothing) {
    // vl040116.dbf is never written here, so the file is missing and the import throws.
    EXPECT_THROW(ImportKursFile(att(), dir.filePath(QStringLiteral("vl040116.dbf")), {}),
                 orv::OutsideTableError);
    const QString noUnits = dir.filePath(QStringLiteral("vl040117.dbf"));
    // The table has four columns and no units column, unlike the five fields writeRateFile writes.
    orv::test::writeDbf(
        noUnits,
        {{QStringLiteral("КОД"), 'N', 3, 0},
         {QStringLiteral("ДАТА_КУРСА"), 'D', 8, 0},
         {QStringLiteral("ВАЛЮТА"), 'C', 30, 0},
         {QStringLiteral("КУРС"), 'N', 12, 4}},
        {{{qint64(840), jan15, QStringLiteral("Доллар США"), Decimal::parse(QStringLiteral("29"))}, false}});
    EXPECT_THROW(ImportKursFile(att(), noUnits, {}), orv::OutsideTableError);
    // No row was stored, although the second file held a valid dollar record: a column missing
    // from the table refuses the whole file, not record by record.
    EXPECT_EQ(rateCount(), 0);
}

// Russian plural agreement: 1, 21 and 101 take one form; 2 to 4 and 22 a second; 0, 5 to 20 and
// 111 a third. The cases 11, 12 and 14 end in 1, 2 and 4 yet take the third form.
TEST(DayWord, FollowsTheCount) {
    const struct {
        int n;
        const char* word;
    } cases[] = {{0, " дней"},  {1, " день"},  {2, " дня"},   {3, " дня"},    {4, " дня"},
                 {5, " дней"},  {11, " дней"}, {12, " дней"}, {14, " дней"},  {19, " дней"},
                 {21, " день"}, {22, " дня"},  {25, " дней"}, {111, " дней"}, {101, " день"}};
    // DayWord returns the word with a leading space, ready to follow a number.
    for (const auto& c : cases)
        EXPECT_EQ(DayWord(c.n), QString::fromUtf8(c.word)) << c.n;
}

TEST_F(RatesDb, DiskImportCountsFilesAndCollectsTheFailures) {
    const QString good = dir.filePath(QStringLiteral("vl040115.dbf"));
    const QString alsoGood = dir.filePath(QStringLiteral("vl040116.dbf"));
    const QString broken = dir.filePath(QStringLiteral("vl040117.dbf"));
    writeRateFile(good, {usd(jan15, "29.45")});
    writeRateFile(alsoGood, {usd(jan15.addDays(1), "29.46")});
    // Bytes that are not a table make the middle file unreadable.
    orv::test::writeBytes(broken, "not a table");
    int processed = 0;
    // The last callback runs once for each file, failed or not, so three files give three calls.
    const DiskImportResult r = importKursFiles(att(), {good, broken, alsoGood}, {}, {}, [&] { ++processed; });
    EXPECT_EQ(processed, 3);
    // read and failed count files, not records.
    EXPECT_EQ(r.read, 2);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.failures.size(), 1);
    // A failure starts with the date taken from the file name (vl040117 gives 17.01.04) and then
    // carries a reason that is not empty.
    EXPECT_TRUE(r.failures[0].startsWith(QStringLiteral("Дата: 17.01.04. "))) << r.failures[0].toStdString();
    EXPECT_GT(r.failures[0].size(), QStringLiteral("Дата: 17.01.04. ").size());
    // The read and failed counts are each worded with DayWord's agreement and joined by "\n\r".
    EXPECT_EQ(r.failureMessage(),
              QStringLiteral("Считаны курсы за 2 дня.\n\rОшибка при чтении курсов за 1 день."));
    // The file after the broken one was still stored.
    EXPECT_EQ(rateOf("840", jan15.addDays(1)), "29.4600/1");

    // readMessage alone, without a final period, for counts that cover each plural form.
    const struct {
        int n;
        const char* text;
    } counts[] = {{1, "Считаны курсы за 1 день"},   {3, "Считаны курсы за 3 дня"},
                  {5, "Считаны курсы за 5 дней"},   {11, "Считаны курсы за 11 дней"},
                  {21, "Считаны курсы за 21 день"}, {22, "Считаны курсы за 22 дня"}};
    for (const auto& c : counts) {
        // A default result with only read set is enough for readMessage.
        DiskImportResult ok;
        ok.read = c.n;
        EXPECT_EQ(ok.readMessage(), QString::fromUtf8(c.text));
    }
}

// Each bad record beside a good one in the file of 15.01.2004, with the dollar's rate of the
// day before stored: typed by hand it is refused at its field; downloaded, the file is refused
// naming the record; from disk the good record is stored and the bad one named with the reason.
// No path asks anything, adds a currency or stores a rate that would price payments at 0.
TEST_F(RatesDb, EveryPathRefusesTheSameRecords) {
    // The hand-entry form for currency 840; its showError hook is replaced so that messages are
    // collected instead of shown.
    TfKurs hand(att(), QStringLiteral("840"));
    QStringList handShown;
    hand.showError = [&](const QString& t) { handShown << t; };
    Ui::TfKurs* ui = hand.ui();
    const char* kWrongCode = "Неверный код валюты";
    const char* kWrongUnits = "Неверное количество единиц";
    // The form's message for an unacceptable rate, expected wherever handMessage is nullptr.
    const QString wrongRate = wrongRateText();
    // 0.0000123456 rounds to zero at four decimals. 4294967297 is 2^32 + 1, beyond the 2147483647
    // limit named in the fault and, per its empty handMessage, too long for the form. "+84" and
    // "-84" carry signs.
    const struct {
        const char* what;
        const char* code;
        const char* kurs;
        qint64 units;
        const char* fault;
        const char* handMessage; // nullptr: the rate's message; "": cannot be typed (too long)
    } cases[] = {
        {"rate zero", "840", "0", 1, "курс не больше нуля", nullptr},
        {"rate below zero", "840", "-29.7", 1, "курс не больше нуля", nullptr},
        {"rate zero at four decimals", "840", "0.0000123456", 1,
         "курс с четырьмя знаками после запятой равен нулю", nullptr},
        {"units zero", "840", "29.7", 0, "количество единиц не больше нуля", kWrongUnits},
        {"units below zero", "840", "297", -1, "количество единиц не больше нуля", kWrongUnits},
        {"units beyond the database's", "840", "29.7", 4294967297LL, "количество единиц больше 2147483647",
         ""},
        {"code with a sign", "+84", "29.7", 1, "код валюты не является целым числом больше нуля", kWrongCode},
        {"code zero", "0", "29.7", 1, "код валюты не является целым числом больше нуля", kWrongCode},
        {"code below zero", "-84", "29.7", 1, "код валюты не является целым числом больше нуля", kWrongCode},
    };
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    // The number of currencies before the loop, so that each case can show none was added.
    const int currencies = scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA")).toInt();
    int asked = 0;
    // Every question is counted; no record here should reach one.
    const ConfirmRecords confirm = [&](const QString&) {
        ++asked;
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with only the dollar's rate of jan14 stored, which a valid dollar
        // record would be compared against.
        exec(QStringLiteral("DELETE FROM KURS"));
        addRate("840", jan14, "29.6111");
        const QString codeText = QString::fromLatin1(c.code);
        bool numeric = false;
        const qint64 codeNumber = codeText.toLongLong(&numeric);
        // A code that parses and starts with a digit ("840", "0") is written as a number; "+84"
        // and "-84" parse too but are written as text, so the file keeps the sign.
        const RateRecord bad{
            numeric && codeText.at(0).isDigit() ? OutsideValue(codeNumber) : OutsideValue(codeText), jan15,
            QStringLiteral("Доллар США"), Decimal::parse(QString::fromLatin1(c.kurs)), c.units};
        // The euro comes first and the bad record second, hence record 2 in the refusal.
        writeRateFile(path, {eur(jan15, "36.5"), bad});
        const QString named = QStringLiteral("Доллар США код:") + codeText;
        const QString fault = QString::fromUtf8(c.fault);

        // The form is tried unless handMessage is empty.
        if (!c.handMessage || *c.handMessage) {
            handShown.clear();
            ui->deDate->setNullableDate(jan15);
            ui->edCode->setText(codeText);
            ui->edKurs->setText(QString::fromLatin1(c.kurs));
            ui->edUnits->setText(QString::number(c.units));
            hand.bAddClick();
            EXPECT_EQ(handShown, QStringList(c.handMessage ? QString::fromUtf8(c.handMessage) : wrongRate));
        }
        // The form stored nothing.
        EXPECT_EQ(storedRates(), QStringList({"14.01.2004 840 29.6111/1"}));

        try {
            // The downloaded path refuses the whole file, so a normal return is a failure.
            ImportDownloadedKursFile(att(), path, confirm);
            ADD_FAILURE() << "the downloaded file was taken";
        } catch (const KursFileRefused& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Файл курсов отклонен: запись 2 (") +
                                                       named + QStringLiteral(") неверна: ") + fault);
        }
        // The euro was not stored from the refused download either.
        EXPECT_EQ(storedRates(), QStringList({"14.01.2004 840 29.6111/1"}));

        QStringList messages;
        // From disk the euro alone is stored.
        EXPECT_EQ(ImportKursFile(
                      att(), path, [&](const QString& m) { messages << m; }, confirm),
                  1);
        EXPECT_EQ(messages, QStringList(QStringLiteral("Ошибка при загрузке курса валюты ") + named +
                                        QStringLiteral(": ") + fault));
        EXPECT_EQ(storedRates(), QStringList({"14.01.2004 840 29.6111/1", "15.01.2004 978 36.5000/1"}));
        // No case added a currency.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA")).toInt(), currencies);
    }
    EXPECT_EQ(asked, 0);
}

// A file named by the day the rates were set holds the next day's date: each record is stored
// under its own day, on both paths, and the summary counts the file as read.
TEST_F(RatesDb, EachRecordIsStoredUnderItsOwnDay) {
    // The dollar's date is the day after the one in the file name.
    const QDate jan16 = jan15.addDays(1);
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    writeRateFile(path, {usd(jan16, "29.7"), eur(jan15, "36.5")});
    for (const bool downloaded : {true, false}) {
        SCOPED_TRACE(downloaded ? "downloaded" : "from disk");
        exec(QStringLiteral("DELETE FROM KURS"));
        if (downloaded) {
            // Both records are stored, each under its own date.
            EXPECT_EQ(ImportDownloadedKursFile(att(), path, {}), 2);
        } else {
            QStringList messages;
            const DiskImportResult r =
                importKursFiles(att(), {path}, [&](const QString& m) { messages << m; });
            // A file whose records carry a later day than its name does not count as failed.
            EXPECT_TRUE(r.ok()) << r.failures.join(' ').toStdString();
            EXPECT_EQ(r.readMessage(), QStringLiteral("Считаны курсы за 1 день"));
            EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
        }
        // Stored rates are listed by day, then by code.
        EXPECT_EQ(storedRates(), QStringList({"15.01.2004 978 36.5000/1", "16.01.2004 840 29.7000/1"}));
    }
}

// Records of one currency and day: equal ones store one rate; differing ones refuse the file,
// naming them, so that the day keeps what it had rather than losing its rate.
TEST_F(RatesDb, RecordsOfOneCurrencyAndDay) {
    // Builds dollar records for jan15 with the given rate and units.
    const auto dollar = [](const char* kurs, qint64 units) {
        return RateRecord{qint64(840), jan15, QStringLiteral("Доллар США"),
                          Decimal::parse(QString::fromLatin1(kurs)), units};
    };
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    // 29.7 and 29.70 are the same value, so they store one rate. 2970 for 100 units is 29.7 per
    // unit, but the units differ, so it still refuses the file, and all three dollar records 1, 3
    // and 4 are named, the two equal ones included.
    const struct {
        const char* what;
        std::vector<RateRecord> records;
        const char* refused; // nullptr: stored
    } cases[] = {
        {"equal", {eur(jan15, "36.5"), dollar("29.7", 1), dollar("29.70", 1)}, nullptr},
        {"rates differ",
         {eur(jan15, "36.5"), dollar("29.7", 1), dollar("29.8", 1)},
         "Файл курсов отклонен: записи 2 и 3 (Доллар США код:840) на 15.01.2004 различны: 29,7 за 1 ед.; "
         "29,8 за 1 ед."},
        {"units differ",
         {dollar("29.7", 1), eur(jan15, "36.5"), dollar("29.7", 1), dollar("2970", 100)},
         "Файл курсов отклонен: записи 1, 3 и 4 (Доллар США код:840) на 15.01.2004 различны: 29,7 за 1 ед.; "
         "29,7 за 1 ед.; 2970 за 100 ед."},
    };
    for (const auto& c : cases) {
        writeRateFile(path, c.records);
        for (const bool downloaded : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.what << (downloaded ? ", downloaded" : ", from disk"));
            exec(QStringLiteral("DELETE FROM KURS"));
            // The day already has 29.6, so a refused file can be seen to keep it and a stored one
            // to replace it.
            addRate("840", jan15, "29.6");
            QString refused;
            QStringList messages;
            if (downloaded) {
                try {
                    // Two stored on success: the dollar once, and the euro.
                    EXPECT_EQ(ImportDownloadedKursFile(att(), path, {}), 2);
                } catch (const KursFileRefused& e) {
                    refused = QString::fromUtf8(e.what());
                }
            } else {
                const DiskImportResult r =
                    importKursFiles(att(), {path}, [&](const QString& m) { messages << m; });
                // Disk failures start with the file's date; removing it leaves the same text as
                // the downloaded path's exception.
                if (!r.ok()) refused = r.failures.join('\n').mid(QStringLiteral("Дата: 15.01.04. ").size());
            }
            // Conflicting records refuse the file instead of giving per-record messages.
            EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
            if (c.refused) {
                EXPECT_EQ(refused, QString::fromUtf8(c.refused));
                EXPECT_EQ(storedRates(), QStringList({"15.01.2004 840 29.6000/1"}));
            } else {
                EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
                EXPECT_EQ(storedRates(),
                          QStringList({"15.01.2004 840 29.7000/1", "15.01.2004 978 36.5000/1"}));
            }
        }
    }
}

// A rate a hundred times the day before's is put to the user on both paths: No stores nothing
// of the file (from disk it counts as failed), Yes stores it.
TEST_F(RatesDb, ALargeChangeIsAskedOnBothPaths) {
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    // 3050 after the stored 30.5 is exactly a hundred times.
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
                    EXPECT_EQ(ImportDownloadedKursFile(att(), path, confirm), 2);
                } catch (const KursFileRefused& e) {
                    failures << QString::fromUtf8(e.what());
                }
            } else {
                // From disk with no message callback; only the failures are kept.
                failures = importKursFiles(att(), {path}, {}, confirm).failures;
            }
            // One question per file, whatever the answer.
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(
                asked[0].contains(QStringLiteral("курс Доллар США код:840 на 15.01.2004: 3050 за 1 ед., "
                                                 "последний сохраненный на 14.01.2004: 30,5 за 1 ед.")))
                << asked[0].toStdString();
            EXPECT_TRUE(asked[0].endsWith(QStringLiteral("\nЗагрузить файл?")));
            // Only the changed record is put in the question; the euro has no earlier rate.
            EXPECT_FALSE(asked[0].contains(QStringLiteral("Евро")));
            if (answer) {
                EXPECT_TRUE(failures.isEmpty()) << failures.join(' ').toStdString();
                EXPECT_EQ(rateOf("840", jan15), "3050.0000/1");
                EXPECT_EQ(rateOf("978", jan15), "36.5000/1");
            } else {
                // Declining refuses the whole file, the euro included.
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
    // An empty record list, imported with no message callback.
    const DiskImportResult r = importKursFiles(att(), {path}, {});
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.failures, QStringList({"Дата: 15.01.04. В файле курсов нет ни одной записи"}));
    // The downloaded path refuses the same file by throwing.
    EXPECT_THROW(ImportDownloadedKursFile(att(), path, {}), KursFileRefused);
    EXPECT_EQ(rateCount(), 0);
}

// A file none of whose records could be stored was not read: the summary counts it as failed,
// and each record has said why.
TEST_F(RatesDb, AFileThatStoredNothingCountsAsFailed) {
    const QString path = dir.filePath(QStringLiteral("vl040115.dbf"));
    // The one record has a zero rate.
    writeRateFile(path, {usd(jan15, "0")});
    QStringList messages;
    const DiskImportResult r = importKursFiles(att(), {path}, [&](const QString& m) { messages << m; });
    // The file was readable, yet it counts as failed because nothing from it was stored.
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.failures, QStringList({"Дата: 15.01.04. Ни один курс из файла не сохранен"}));
    // The record's own reason still reaches the message callback.
    EXPECT_EQ(messages,
              QStringList({"Ошибка при загрузке курса валюты Доллар США код:840: курс не больше нуля"}));
    EXPECT_EQ(rateCount(), 0);
}

} // namespace orv::rates::test
