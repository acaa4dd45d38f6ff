#include "platform/dbf/CodePage.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

TEST(CodePage, CyrillicLettersAndSignsMapBothWays) {
    struct Case {
        const char* text;
        QByteArray cp866;
        QByteArray cp1251;
    };
    const Case cases[] = {
        {"АЯаяпр", QByteArray("\x80\x9F\xA0\xEF\xAF\xE0"), QByteArray("\xC0\xDF\xE0\xFF\xEF\xF0")},
        {"Ёё", QByteArray("\xF0\xF1"), QByteArray("\xA8\xB8")},
        {"№", QByteArray("\xFC"), QByteArray("\xB9")},
        {"Ф 1.5", QByteArray("\x94 1.5"), QByteArray("\xD4 1.5")},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(encodeText(CodePage::Cp866, text), c.cp866) << c.text;
        EXPECT_EQ(encodeText(CodePage::Cp1251, text), c.cp1251) << c.text;
        EXPECT_EQ(decodeText(CodePage::Cp866, c.cp866), text) << c.text;
        EXPECT_EQ(decodeText(CodePage::Cp1251, c.cp1251), text) << c.text;
    }
}

TEST(CodePage, CharactersMissingFromTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(encodeText(CodePage::Cp866, QStringLiteral("€ä")), QByteArray("??"));
    EXPECT_FALSE(encodable(CodePage::Cp866, QStringLiteral("€")));
    EXPECT_TRUE(encodable(CodePage::Cp1251, QStringLiteral("€")));
    // Every byte decodes to something, so reading never fails on a stray byte.
    for (int b = 0; b < 256; ++b) {
        const char ch = static_cast<char>(b);
        EXPECT_EQ(decodeText(CodePage::Cp1251, &ch, 1).size(), 1);
    }
}

TEST(CodePage, LanguageBytesAndNumbers) {
    EXPECT_EQ(codePageOfDbfLanguage(0x65), CodePage::Cp866);
    EXPECT_EQ(codePageOfDbfLanguage(0x26), CodePage::Cp866);
    EXPECT_EQ(codePageOfDbfLanguage(0xC9), CodePage::Cp1251);
    EXPECT_EQ(codePageOfDbfLanguage(0x00), std::nullopt);
    EXPECT_EQ(codePageOfNumber(1251), CodePage::Cp1251);
    EXPECT_EQ(codePageOfNumber(1252), std::nullopt);
}

} // namespace
