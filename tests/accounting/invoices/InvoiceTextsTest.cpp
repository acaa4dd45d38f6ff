#include "accounting/invoices/InvoiceTexts.h"

#include "app/helpers/NumberParsing.h"

#include <gtest/gtest.h>

using namespace orv::accounting::invoices;

TEST(InvoiceTexts, ReadsTotalsBackFromTheirDisplayTexts) {
    const QString nbsp = QString(QChar(0x00A0));
    EXPECT_EQ(StripBlanks(QStringLiteral("1 234") + nbsp + QStringLiteral("567,89")),
              QStringLiteral("1234567,89"));
    EXPECT_EQ(StrToFloatAnySeparator(StripBlanks(QStringLiteral("1") + nbsp + QStringLiteral("234,56"))),
              orv::Decimal(123456, 2));
    EXPECT_EQ(StrToFloatAnySeparator(QStringLiteral("12.5")), orv::Decimal(125, 1));
    // Any character that is not a digit is a separator: two of them are no number.
    EXPECT_THROW(StrToFloatAnySeparator(QStringLiteral("1 234,56")), orv::NumberConversionError);
    EXPECT_THROW(StrToFloatAnySeparator(QString()), orv::NumberConversionError);
}

TEST(InvoiceTexts, SplitsAnAmountTextIntoRoublesAndKopecks) {
    struct Case {
        const char* text;
        const char* whole;
        const char* kopecks;
    };
    const Case cases[] = {
        {"1 234,56", "1 234", "56"}, {"1234.50", "1234", "50"},
        {"1.234,56", "1", "23"}, // the first "." counts, as the act reads it
        {"700", "700", "00"},        {"", "00", "00"},
        {"5,7", "5", "7"},
    };
    for (const Case& c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(AmountWholePart(t), QString::fromUtf8(c.whole)) << c.text;
        EXPECT_EQ(AmountKopecks(t), QString::fromUtf8(c.kopecks)) << c.text;
    }
}

TEST(InvoiceTexts, SeparatesTheCustomersTitleFromTheName) {
    const QString customer = QStringLiteral("Генеральный директор Иванов И.И.");
    EXPECT_EQ(TitleBeforeName(customer), QStringLiteral("Генеральный директор "));
    EXPECT_EQ(NameFromTitle(customer), QStringLiteral("Иванов И.И."));
    // The first letter does not count; no capital after it: no title, the whole text is the name.
    EXPECT_EQ(TitleBeforeName(QStringLiteral("директор")), QString());
    EXPECT_EQ(NameFromTitle(QStringLiteral("директор")), QStringLiteral("директор"));
    EXPECT_EQ(TitleBeforeName(QStringLiteral("Д")), QString());
    EXPECT_EQ(NameFromTitle(QStringLiteral("Д")), QStringLiteral("Д"));
    // Ё is a capital too; Latin capitals are not.
    EXPECT_EQ(TitleBeforeName(QStringLiteral("глава Ёлкин")), QStringLiteral("глава "));
    EXPECT_EQ(TitleBeforeName(QStringLiteral("CEO Smith")), QString());
}

TEST(InvoiceTexts, MakesTheActFileNameSafeReplacingOnlyTheFirstOfEachCharacter) {
    EXPECT_EQ(SafeFileName(QStringLiteral("12/3*4?5/6")), QStringLiteral("12_3_4_5/6"));
    EXPECT_EQ(SafeFileName(QStringLiteral("A\\B\\C")), QStringLiteral("A_B\\C"));
    EXPECT_EQ(SafeFileName(QStringLiteral("145")), QStringLiteral("145"));
    EXPECT_EQ(ReplaceFirst(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+")),
              QStringLiteral("a+b-c"));
}

TEST(InvoiceTexts, TextAfterAMarker) {
    EXPECT_EQ(TextAfter(QStringLiteral("Договор № 15/2; курс $"), QStringLiteral("Договор №")),
              QStringLiteral(" 15/2; курс $"));
    EXPECT_EQ(TextAfter(QStringLiteral("без договора"), QStringLiteral("Договор №")),
              QStringLiteral("без договора"));
}

TEST(InvoiceTexts, HeadingOfTheBlanks) {
    EXPECT_EQ(InvoiceHeading(1), QStringLiteral("Счет №"));
    EXPECT_EQ(InvoiceHeading(-1), QStringLiteral("СЧЕТ-ФАКТУРА №"));
    EXPECT_EQ(InvoiceHeading(0), QStringLiteral("СЧЕТ-ФАКТУРА №"));
}
