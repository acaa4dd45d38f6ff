// Load error codes, the date of a declaration number, words, field cutting, progress texts,
// repeated records of an outside table.

#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "platform/data/MemoryDataset.h"
#include "platform/dbf/OutsideTable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace orv::load;

namespace {

// One expected mapping: a code, its text and whether raising it throws.
struct ErrorCase {
    int code;
    const char* text;
    bool endsDeclaration;
};

// The global load error table is created before each test and freed after it, so Errors() is
// non-null inside these tests and starts empty.
class LoadErrorTableTest : public ::testing::Test {
protected:
    void SetUp() override { CreateLoadErrorTable(); }
    void TearDown() override { FreeLoadErrorTable(); }
};

} // namespace

TEST_F(LoadErrorTableTest, CodesEndTheDeclarationBelow100AndOnlyAddARowFrom100) {
    // Codes below 100 throw and add no row; codes from 100 on, including the success codes 1000
    // and 1001, only add a row. Codes with no text of their own (55, 99, 1234) get the generic
    // text with the code appended.
    const ErrorCase cases[] = {
        {10, "Невозможно загрузить организацию - графа 2 или 8 не заполнена (для ИМ72-графа 9)", true},
        {30, "ГТД не найдена в базе данных программы \"Мирдекс для Windows\"", true},
        {40, "Не обнаружены товары по ГТД", true},
        {55, "Неизвестная ошибка. Код: 55", true},
        {85, "Не удается распознать код вида платежа, отсутствует справочник типов платежей НСИ", true},
        {89, "Не удается найти номер документа в ТПО для создания номера договора", true},
        {99, "Неизвестная ошибка. Код: 99", true},
        {100, "Не заполнен номер договора в графе 14", false},
        {110, "В графе В обнаружен признак возврата платежа", false},
        {122, "В графе 47 обнаружен способ платежа УР", false},
        {181, "Не найден курс валюты на дату, указанную в таблице платежей по ТПО", false},
        {200, "Поле \"Название организации\" обрезано до 80 символов", false},
        {203, "Поле \"Наименование товара\" обрезано до 250 символов", false},
        {204, "Поле \"Фамилия декларанта\" обрезано до 30 символов", false},
        {903, "Ошибка при попытке списать бланк ТД-2 из таблицы бланков", false},
        {1000, "ГТД загружена успешно", false},
        {1001, "ДКД загружена успешно", false},
        {1234, "Неизвестная ошибка. Код: 1234", false},
    };
    int rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LoadErrorText(c.code), QString::fromUtf8(c.text));
        const QString number = QStringLiteral("10130010/010203/0000001");
        if (c.endsDeclaration) {
            // The exception carries code, number, goods number and text, and what() gives back the
            // same text.
            try {
                RaiseLoadError(c.code, number, 3);
                ADD_FAILURE() << "no exception";
            } catch (const EGTDexception& e) {
                EXPECT_EQ(e.GetErrorClass(), c.code);
                EXPECT_EQ(e.GetGTDNumber(), number);
                EXPECT_EQ(e.GetTovarNumber(), 3);
                EXPECT_EQ(e.GetErrorText(), QString::fromUtf8(c.text));
                EXPECT_EQ(QString::fromStdString(e.what()), QString::fromUtf8(c.text));
            }
            // The row count is unchanged, since a thrown code is not written to the table.
            EXPECT_EQ(Errors()->recordCount(), rows);
        } else {
            EXPECT_NO_THROW(RaiseLoadError(c.code, number, 3));
            ++rows;
            ASSERT_EQ(Errors()->recordCount(), rows);
            // The new row is the last one; all four fields are checked on it.
            Errors()->last();
            EXPECT_EQ(Errors()->fieldByName(QStringLiteral("ErrorClass")).asInteger(), c.code);
            EXPECT_EQ(Errors()->fieldByName(QStringLiteral("GTDNumber")).asString(), number);
            EXPECT_EQ(Errors()->fieldByName(QStringLiteral("TovarNumber")).asInteger(), 3);
            EXPECT_EQ(Errors()->fieldByName(QStringLiteral("ErrorText")).asString(),
                      QString::fromUtf8(c.text));
        }
    }
}

// Goods number 0 is stored but shown as an empty text; any other number shows as its digits.
TEST_F(LoadErrorTableTest, GoodsNumberZeroDisplaysEmpty) {
    AddLoadErrorRow(*Errors(), 1000, QStringLiteral("N"), LoadErrorText(1000), 0);
    AddLoadErrorRow(*Errors(), 150, QStringLiteral("N"), LoadErrorText(150), 7);
    Errors()->first();
    EXPECT_EQ(Errors()->fieldByName(QStringLiteral("TovarNumber")).displayText(), QString());
    Errors()->next();
    EXPECT_EQ(Errors()->fieldByName(QStringLiteral("TovarNumber")).displayText(), QStringLiteral("7"));
}

// A plain TEST, so no table from the fixture: once the table is freed, code 203, which otherwise
// only adds a row, is thrown as EGTDexception instead.
TEST(LoadErrors, RecordableErrorWithoutATableIsRaisedNotLost) {
    FreeLoadErrorTable();
    EXPECT_THROW(RaiseLoadError(203, QStringLiteral("N"), 1), EGTDexception);
}

// TruncField returns the text cut to max characters and writes a row with the given code, number
// and goods number only when it had to cut; a text exactly max long, a shorter one and a null text
// pass without a row.
TEST_F(LoadErrorTableTest, TruncFieldCutsAndRecordsOnlyLongTexts) {
    struct Case {
        QString text;
        int max;
        QString result;
        bool recorded;
    } cases[] = {
        {QStringLiteral("Ромашка"), 7, QStringLiteral("Ромашка"), false},
        {QStringLiteral("Ромашка"), 10, QStringLiteral("Ромашка"), false},
        {QString(), 5, QString(), false},
        {QStringLiteral("Ромашка"), 3, QStringLiteral("Ром"), true},
        {QString(300, QLatin1Char('x')), 250, QString(250, QLatin1Char('x')), true},
    };
    int rows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TruncField(c.text, c.max, 203, QStringLiteral("N"), 2), c.result);
        if (c.recorded) ++rows;
        EXPECT_EQ(Errors()->recordCount(), rows);
    }
    // The last row comes from the 300-character case cut to 250.
    Errors()->last();
    EXPECT_EQ(Errors()->fieldByName(QStringLiteral("ErrorClass")).asInteger(), 203);
    EXPECT_EQ(Errors()->fieldByName(QStringLiteral("TovarNumber")).asInteger(), 2);
}

TEST(Box7Date, ParsesTheDatePartOfADeclarationNumber) {
    // Today decides the century of a one-digit year: with 12 Dec 2026, 4 and 0 read as 2004 and
    // 2000 but 5 and 9 as 1995 and 1999; with a day in 1999, 4 reads 1994; 1 Jan 2000 already
    // counts as after. Two-digit years here give 03 and 89 in the 2000s, 90 and 99 in the 1900s.
    const QDate after2000(2026, 12, 12);
    const QDate before2000(1999, 6, 1);
    // A null result means ParseBox7Date must throw LoadError; a null message leaves the message
    // unchecked. Four or seven digits or no slash give the format message, a non-digit or 29 Feb
    // 1999 show the rebuilt dd.MM.yyyy text, and 29 Feb 1996 passes as a leap day.
    struct Case {
        const char* number;
        QDate today;
        const char* result; // nullptr: an error
        const char* message;
    } cases[] = {
        {"10130010/010203/0000001", after2000, "01.02.2003", nullptr},
        {"10130010/311289/0000001", after2000, "31.12.2089", nullptr},
        {"10130010/311290/0000001", after2000, "31.12.1990", nullptr},
        {"10130010/010299/0000001", after2000, "01.02.1999", nullptr},
        {"10130010/01029/0000001", after2000, "01.02.1999", nullptr},
        {"10130010/01024/0000001", after2000, "01.02.2004", nullptr},
        {"10130010/01020/0000001", after2000, "01.02.2000", nullptr},
        {"10130010/01025/0000001", after2000, "01.02.1995", nullptr},
        {"10130010/01024/0000001", before2000, "01.02.1994", nullptr},
        {"10130010/01024/0000001", QDate(2000, 1, 1), "01.02.2004", nullptr},
        {"10130010/0102/0000001", after2000, nullptr, "Неправильный формат даты в графе 7"},
        {"10130010/0102030/0000001", after2000, nullptr, "Неправильный формат даты в графе 7"},
        {"10130010", after2000, nullptr, "Неправильный формат даты в графе 7"},
        {"10130010/011303/0000001", after2000, nullptr, nullptr},
        {"10130010/300203/0000001", after2000, nullptr, nullptr},
        {"10130010/0a0203/0000001", after2000, nullptr, "'0a.02.2003' is not a valid date"},
        {"10130010/29029/0000001", after2000, nullptr, "'29.02.1999' is not a valid date"},
        {"10130010/290296/0000001", after2000, "29.02.1996", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = QString::fromUtf8(c.number);
        if (c.result) {
            // For a valid number ParseBox7Date gives dd.MM.yyyy text and Box7Date the same day as
            // a QDate.
            EXPECT_EQ(ParseBox7Date(number, c.today), QString::fromUtf8(c.result));
            EXPECT_EQ(Box7Date(number, c.today),
                      QDate::fromString(QString::fromUtf8(c.result), QStringLiteral("dd.MM.yyyy")));
        } else {
            try {
                ParseBox7Date(number, c.today);
                ADD_FAILURE() << "no error";
            } catch (const LoadError& e) {
                if (c.message) {
                    EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
                }
            }
        }
    }
}

// FormatBox7Date writes ddMMyy; MakeGTDNumber joins code, that date and sequence with slashes: 8 +
// 1 + 6 + 1 + 7 = 23 characters.
TEST(Box7Date, FormatsAndBuildsTheNumber) {
    EXPECT_EQ(FormatBox7Date(QDate(2003, 2, 1)), QStringLiteral("010203"));
    EXPECT_EQ(FormatBox7Date(QDate(1999, 12, 31)), QStringLiteral("311299"));
    EXPECT_EQ(MakeGTDNumber(QStringLiteral("10130010"), QDate(2004, 5, 6), QStringLiteral("0001234")),
              QStringLiteral("10130010/060504/0001234"));
    EXPECT_EQ(MakeGTDNumber(QStringLiteral("10130010"), QDate(2004, 5, 6), QStringLiteral("0001234")).size(),
              23);
}

// FirstWord skips leading spaces, commas and semicolons and stops at the next one, so "12,5 %"
// gives "12" and a text of separators alone gives an empty word.
TEST(Words, FirstWordAndListSearch) {
    struct Case {
        const char* text;
        const char* first;
    } cases[] = {
        {"Иванов Иван", "Иванов"},
        {"Иванов,Иван", "Иванов"},
        {"Иванов;Иван", "Иванов"},
        {"  ,;Петров ; Сидоров", "Петров"},
        {"", ""},
        {" ,; ", ""},
        {"12,5 %", "12"},
        {"Одно", "Одно"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FirstWord(QString::fromUtf8(c.text)), QString::fromUtf8(c.first));
    }
    // ExtractWord takes the word with the given 1-based index under the given separators; '%' and
    // space separate but '.' does not, so "12.5" stays whole.
    EXPECT_EQ(ExtractWord(1, QStringLiteral("12.5% "), QStringLiteral(" %")), QStringLiteral("12.5"));
    // StrInList compares whole entries, case included: "A/1" and the prefix "a/" are not found.
    const QStringList list{QStringLiteral("a/1"), QStringLiteral("B/2")};
    EXPECT_TRUE(StrInList(QStringLiteral("a/1"), list));
    EXPECT_FALSE(StrInList(QStringLiteral("A/1"), list));
    EXPECT_FALSE(StrInList(QStringLiteral("a/"), list));
}

// RemainingSeconds scales elapsed time by the share still undone: 60 s for 10 of 40 gives 60 * 30
// / 10 = 180. Nothing done gives -1; done at or above the total gives 0. Halves go to the even
// second: 5 * 1 / 2 = 2.5 gives 2, 7 * 1 / 2 = 3.5 gives 4.
TEST(Progress, RemainingAndElapsedTexts) {
    struct Case {
        qint64 elapsed;
        int total;
        int done;
        qint64 remaining;
        const char* text;
    } cases[] = {
        {60, 40, 10, 180, "03:00"},
        {0, 40, 0, -1, ""},
        {10, 40, 40, 0, "00:00"},
        {10, 3, 5, 0, "00:00"}, // more done than announced
        {5, 3, 2, 2, "00:02"},  // 2.5 s: halves go to the even second
        {7, 3, 2, 4, "00:04"},  // 3.5 s
        {307, 2, 1, 307, "05:07"},
        {3723, 2, 1, 3723, "1:02:03"},
        {36000, 2, 1, 36000, "10:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const qint64 rest = RemainingSeconds(c.elapsed, c.total, c.done);
        EXPECT_EQ(rest, c.remaining);
        // A negative rest shows as no text; LoadTimeText writes mm:ss below an hour and h:mm:ss
        // from an hour on with unpadded hours: 3723 gives 1:02:03, 36000 gives 10:00:00.
        EXPECT_EQ(rest < 0 ? QString() : LoadTimeText(rest), QString::fromUtf8(c.text));
    }
}

TEST(DbfHeader, LanguageByteClearedOnlyWhenSet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DBRHEAD.DBF"));
    // A 64-byte file filled with one byte value and a nonzero byte at offset 29; afterwards only
    // offset 29 may differ, and it must be 0.
    QByteArray bytes(64, '\x11');
    bytes[29] = '\x65';
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(ClearDbfLanguageByte(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray after = f.readAll();
    f.close();
    QByteArray expected = bytes;
    expected[29] = 0;
    EXPECT_EQ(after, expected);

    // Already 0: the file is not written.
    const QDateTime stamp = QFileInfo(path).lastModified();
    EXPECT_TRUE(ClearDbfLanguageByte(path));
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp);
    EXPECT_FALSE(ClearDbfLanguageByte(dir.filePath(QStringLiteral("missing.dbf"))));
}

TEST(RepeatedRecords, SameTextInEveryCellAndEqualValuesRepeatTheEarliestRecord) {
    using orv::Decimal;
    using orv::OutsideValue;
    // A number cell is a decimal of units and scale: dec(750, 2) is 7.50.
    const auto dec = [](std::int64_t units, int scale) { return OutsideValue(Decimal(units, scale)); };
    const OutsideValue none;
    const OutsideValue march1(QDate(2024, 3, 1));
    const OutsideValue a(QStringLiteral("A"));
    const OutsideValue b(QStringLiteral("B"));
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    // RepeatedRecords pairs each row with the earliest earlier row equal in every cell, numbers
    // compared by value across scale and integer form: row 1 (7) repeats row 0 (7.00), and row 9
    // repeats row 0, not row 1. Row 6's empty text differs from row 5's null, so row 7 repeats row
    // 5; another day, lowercase "a" or a changed sign breaks the match.
    const std::vector<std::vector<OutsideValue>> rows = {
        {a, dec(700, 2), march1},                                 // 0
        {a, OutsideValue(qint64(7)), march1},                     // 1: 7 as a whole number
        {a, dec(75, 1), march1},                                  // 2
        {a, dec(750, 2), march1},                                 // 3: 7.50
        {a, dec(-75, 1), march1},                                 // 4: negative
        {none, dec(0, 2), none},                                  // 5
        {OutsideValue(QString()), OutsideValue(qint64(0)), none}, // 6: empty text is no null
        {none, OutsideValue(qint64(0)), none},                    // 7
        {a, dec(700, 2), OutsideValue(QDate(2024, 3, 2))},        // 8: another day
        {a, dec(700, 2), march1},                                 // 9: the third 7
        {OutsideValue(QStringLiteral("a")), dec(700, 2), march1}, // 10: other case
        {b, dec(5, 2), none},                                     // 11: 0.05
        {b, dec(50, 3), none},                                    // 12
        {b, dec(-5, 2), none},                                    // 13
        {b, dec(-50, 3), none},                                   // 14
        {b, dec(smallest, 4), none},                              // 15
        {b, dec(smallest, 4), none},                              // 16
    };
    orv::OutsideTable table(QStringLiteral("T.DBF"), {{QStringLiteral("NAME"), orv::OutsideFieldKind::Text},
                                                      {QStringLiteral("SUM"), orv::OutsideFieldKind::Number},
                                                      {QStringLiteral("DAY"), orv::OutsideFieldKind::Date}});
    for (int r = 0; r < int(rows.size()); ++r)
        table.appendRow(rows[size_t(r)], r);
    // Pairs are (repeat, earliest) in row order; the two rows holding the smallest int64 at scale
    // 4 compare equal and give (16, 15).
    const QList<std::pair<int, int>> expected = {{1, 0},   {3, 2},   {7, 5},  {9, 0},
                                                 {12, 11}, {14, 13}, {16, 15}};
    EXPECT_EQ(RepeatedRecords(table), expected);
}

// A key whose first characters a NUL or a blank took may be the key it reads as after them, or
// one as long as the cell whose end it is; nothing after the damage is no key. A message shows a
// key as it stands, a control character by its picture.
TEST(DamagedKeys, AKeyDamagedInFrontMayBeTheKeysItReadsAs) {
    // A text damaged in front may be the key when it has the key's length and its tail after the
    // damage matches the key's tail, whatever the key's first digit, or when it is one character
    // longer and the rest equals the whole key. A no-break space counts as damage; a different
    // tail, a shorter text or damage alone gives false.
    const struct {
        QString damaged, key;
        bool mayBe;
    } cases[] = {
        {QStringLiteral(" 000002"), QStringLiteral("0000002"), true}, // first digit overwritten
        {QString(QChar(0)) + QStringLiteral("000002"), QStringLiteral("0000002"), true},
        {QString(QChar(0)) + QStringLiteral("000002"), QStringLiteral("9000002"), true},
        {QStringLiteral(" 0000002"), QStringLiteral("0000002"), true}, // pushed aside
        {QString(QChar(0x00A0)) + QStringLiteral("0003001"), QStringLiteral("0003001"), true},
        {QStringLiteral(" 000002"), QStringLiteral("0000003"), false},
        {QStringLiteral(" 00002"), QStringLiteral("0000002"), false}, // neither as long nor the same
        {QStringLiteral("  "), QStringLiteral("0000002"), false},
        {QString(QChar(0)), QStringLiteral("0000002"), false},
    };
    // On a failure the damaged text is printed through ShownKey so a NUL stays visible.
    for (const auto& c : cases)
        EXPECT_EQ(orv::load::MayBeKeyDamagedInFront(c.damaged, c.key), c.mayBe)
            << orv::load::ShownKey(c.damaged).toStdString() << " / " << c.key.toStdString();
    // ShownKey puts the Unicode control picture in place of NUL and tab and leaves an ordinary
    // blank as it is.
    EXPECT_EQ(orv::load::ShownKey(QStringLiteral("10130010/150304/") + QChar(0) + QStringLiteral("000002")),
              QStringLiteral("10130010/150304/␀000002"));
    EXPECT_EQ(orv::load::ShownKey(QStringLiteral("0003002\t")), QStringLiteral("0003002␉"));
    EXPECT_EQ(orv::load::ShownKey(QStringLiteral(" 0003002")), QStringLiteral(" 0003002"));
}
