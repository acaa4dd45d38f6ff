/*
 * Checks conversion between Unicode text and the code pages of dBASE tables. Each case table is
 * run both ways: encoding must give the listed bytes and decoding must give the text back.
 * Characters a page lacks become question marks, and undefined or broken bytes decode to a
 * replacement character without stopping the rest. The last part maps the dBASE language byte and
 * the code page number to a CodePage, or to none.
 */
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
    // Each row holds the same text in both pages, so one loop checks four directions. The last row
    // shows that digits, spaces and the dot keep their bytes in both pages.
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
        // Each of the 256 byte values is decoded alone, through the pointer-and-length overload,
        // and must give exactly one character.
        const char ch = static_cast<char>(b);
        EXPECT_EQ(decodeText(CodePage::Cp1251, &ch, 1).size(), 1);
    }
}

TEST(CodePage, LanguageBytesAndNumbers) {
    struct Case {
        unsigned char byte;
        std::optional<CodePage> cp;
    };
    // Several bytes can name one page: 0x26 and 0x65 both give Cp866, while dbfLanguageByte writes
    // 0x65 for it. 0x00 names no page.
    const Case cases[] = {
        {0x01, CodePage::Cp437},
        {0x02, CodePage::Cp850},
        {0x03, CodePage::Cp1252},
        {0x26, CodePage::Cp866},
        {0x65, CodePage::Cp866},
        {0x57, CodePage::Cp1252},
        {0x64, CodePage::Cp852},
        {0xC8, CodePage::Cp1250},
        {0xC9, CodePage::Cp1251},
        {0x04, CodePage::MacRoman},
        {0x96, CodePage::MacCyrillic},
        {0x7B, CodePage::Cp932},
        {0xCC, CodePage::Cp1257},
        {0x00, std::nullopt},
        {0xF0, std::nullopt},
        // Kamenicky and Mazovia: code pages of their own, unknown here
        {0x68, std::nullopt},
        {0x69, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codePageOfDbfLanguage(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(codePageOfNumber(1251), CodePage::Cp1251);
    EXPECT_EQ(codePageOfNumber(1252), CodePage::Cp1252);
    // A number with no matching page gives nullopt rather than a default page.
    EXPECT_EQ(codePageOfNumber(1), std::nullopt);
    EXPECT_EQ(dbfLanguageByte(CodePage::Cp866), 0x65);
    EXPECT_EQ(dbfLanguageByte(CodePage::Cp1251), 0xC9);
}

TEST(CodePage, OtherCodePagesDecodeAndEncode) {
    struct Case {
        CodePage cp;
        QByteArray bytes;
        const char* text;
    };
    const Case cases[] = {
        {CodePage::Cp437, QByteArray("\x81\x9C\xE1"), "ü£ß"},
        {CodePage::Cp850, QByteArray("pened\x8As"), "penedès"},
        {CodePage::Cp852, QByteArray("\xA5\xA9\xBD"), "ąęŻ"},
        {CodePage::Cp1250, QByteArray("\xB9\xEA\xAF"), "ąęŻ"},
        {CodePage::Cp1252, QByteArray("\x80 \xE9"), "€ é"},
        {CodePage::MacCyrillic, QByteArray("\x80\xE0"), "Аа"},
        {CodePage::Cp932, QByteArray("\x93\xFA\x96\x7B"), "日本"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(decodeText(c.cp, c.bytes), text) << c.text;
        EXPECT_EQ(encodeText(c.cp, text), c.bytes) << c.text;
        EXPECT_TRUE(encodable(c.cp, text)) << c.text;
    }
    // A byte a code page leaves undefined, or a broken two-byte sequence, still reads as one
    // replacement character and the rest of the text after it.
    EXPECT_EQ(decodeText(CodePage::Cp1252, QByteArray("a\x81z")), QString::fromUtf8("a\uFFFDz"));
    EXPECT_EQ(decodeText(CodePage::Cp932, QByteArray("a\x81")), QString::fromUtf8("a\uFFFD"));
    // The literal is split so the hex escape stops at \x47 instead of taking the a after it as one
    // more hex digit.
    EXPECT_EQ(encodeText(CodePage::Cp932, QString::fromUtf8("Жa")), QByteArray("\x84\x47"
                                                                               "a"));
    EXPECT_FALSE(encodable(CodePage::Cp1252, QString::fromUtf8("Ж")));
}

} // namespace
