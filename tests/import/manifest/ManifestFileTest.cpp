// The manifest file's lines, columns, amounts and whole numbers, without a database.

#include "import/manifest/ManifestFile.h"
#include "platform/dbf/CodePage.h"

#include <gtest/gtest.h>

using namespace orv::manifest;

namespace {

// Encodes the text in Windows-1251, the encoding SplitManifestLines decodes.
QByteArray cp1251(const QString& s) {
    return orv::encodeText(orv::CodePage::Cp1251, s);
}

// A line with `text` placed from column `column` (1-based), blanks before it.
QString at(int column, const QString& text, QString line = QStringLiteral("C")) {
    // If the line is too short it is padded with blanks up to column-1, so text lands exactly at
    // `column`; characters past the text are kept. Example: at(10, "UK1") on "C" pads to "C" plus
    // 8 blanks, then appends "UK1", giving 12 characters.
    if (line.size() < column - 1) line += QString(column - 1 - line.size(), QLatin1Char(' '));
    return line.left(column - 1) + text + line.mid(column - 1 + text.size());
}

} // namespace

TEST(ManifestLines, CarriageReturnEndsALineAndLineFeedOnlyRightAfterIt) {
    // Traced: "A1\r\n" is one line; in "B\n2\r" a bare LF stays inside the line; "C3\r" then
    // "\r\n" yields an empty line; "D4" counts although nothing ends it.
    const QByteArray bytes = QByteArray("A1\r\nB\n2\rC3\r\r\nD4");
    EXPECT_EQ(SplitManifestLines(bytes), (QStringList{"A1", "B\n2", "C3", "", "D4"}));
}

TEST(ManifestLines, CtrlZEndsTheFileAndTextIsCp1251) {
    QByteArray bytes = cp1251(QStringLiteral("C Получатель\r\n"));
    // Byte 0x1A follows the first line; the line after it must not appear.
    bytes += "\x1A"
             "C after the end\r\n";
    EXPECT_EQ(SplitManifestLines(bytes), QStringList{QStringLiteral("C Получатель")});
    // Empty input gives no lines at all, not one empty line.
    EXPECT_TRUE(SplitManifestLines(QByteArray()).isEmpty());
}

TEST(ManifestLines, OnlyLatinCOfTenOrMoreCharactersMarksACardLine) {
    // A card line needs at least ten characters and a Latin C of either case first; a blank-only
    // number still counts.
    const struct {
        QString line;
        bool card;
    } cases[] = {
        {QStringLiteral("C12345678ABC"), true},
        {QStringLiteral("c12345678ABC"), true},
        {QStringLiteral("C         "), true},    // ten characters, number all blanks
        {QStringLiteral("C        "), false},    // nine
        {QStringLiteral("С12345678ABC"), false}, // Cyrillic Es
        {QStringLiteral(" C2345678ABC"), false},
        {QStringLiteral("X12345678ABC"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCardLine(c.line), c.card) << c.line.toStdString();
}

TEST(ManifestLines, FieldsAreTakenFromTheirColumnsAsTheyStand) {
    // Each field is placed at its own column. The currency at 1087 is three characters long, so
    // the line ends at 1089.
    QString line = at(10, QStringLiteral("UK0000001"));
    line = at(374, QStringLiteral("ООО Ромашка                   "), line);
    line = at(782, QStringLiteral("  12"), line);
    line = at(794, QStringLiteral("  350"), line);
    line = at(1076, QStringLiteral("00000012345"), line);
    line = at(1087, QStringLiteral("USD"), line);
    ASSERT_EQ(line.size(), 1089);
    const ManifestLine l = ParseCardLine(line);
    EXPECT_EQ(l.cardNumber, QStringLiteral("UK0000001"));
    EXPECT_EQ(l.receiver, QStringLiteral("ООО Ромашка                   "));
    EXPECT_EQ(l.places, QStringLiteral("  12"));
    EXPECT_EQ(l.weight, QStringLiteral("  350"));
    EXPECT_EQ(l.amount, QStringLiteral("00000012345"));
    EXPECT_EQ(l.currency, QStringLiteral("USD"));

    // A short line gives what it holds of a field, or nothing.
    const ManifestLine s = ParseCardLine(at(10, QStringLiteral("UK1")).left(12));
    EXPECT_EQ(s.cardNumber, QStringLiteral("UK1"));
    EXPECT_TRUE(s.receiver.isEmpty());
    EXPECT_TRUE(s.places.isEmpty());
    EXPECT_TRUE(s.amount.isEmpty());
    // Here the line ends two characters into the places field, so only those two are returned.
    EXPECT_EQ(ParseCardLine(at(782, QStringLiteral("12"))).places, QStringLiteral("12"));
}

TEST(ManifestAmount, NormalizeInvoiceAmount) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"00000012345", "123,45"}, // last two digits are hundredths
        {"   123.4   ", "123,4"},
        {"12,5", "12,5"},
        {"1,234.50", "0"}, // both separators
        {"5", "0,5"},      // a single digit d reads 0.d
        {"", "0"},         // a line that ends before the amount
        {"12a45", "0"},
        {"1 2345", "0"},
        {"00000100000", "1000"},
        {"-150.00", "-150"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeInvoiceAmount(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ManifestNumbers, WholeNumbersAllowLeadingBlanksAndASign) {
    EXPECT_EQ(WholeNumber(QStringLiteral("  12"), QStringLiteral("Кол-во мест")), QVariant(12));
    EXPECT_EQ(WholeNumber(QStringLiteral("-3"), QStringLiteral("Вес")), QVariant(-3));
    EXPECT_EQ(WholeNumber(QStringLiteral("+0007"), QStringLiteral("Вес")), QVariant(7));
    EXPECT_TRUE(WholeNumber(QString(), QStringLiteral("Вес")).isNull());

    // "99999999999" is past the 32-bit int maximum of 2147483647, so it must be rejected even
    // though it is all digits.
    const char* bad[] = {"12  ", "    ", "1 2", "x", "-", "99999999999"};
    for (const char* t : bad) {
        try {
            WholeNumber(QString::fromLatin1(t), QStringLiteral("Кол-во мест"));
            // This is reached only when WholeNumber returns instead of throwing.
            ADD_FAILURE() << "no error for '" << t << "'";
        } catch (const ManifestError& e) {
            // The message quotes the input as given and the field name passed in.
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value for field 'Кол-во мест'")
                                       .arg(QString::fromLatin1(t)));
        }
    }
}
