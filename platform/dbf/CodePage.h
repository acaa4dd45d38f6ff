#pragma once
// Code pages of outside table files: above all the two single-byte Cyrillic ones, DOS (866) for
// dBASE files and Windows (1251) for Paradox files and some dBASE files; then the others that
// the language byte of a dBASE header or the code page of a Paradox header may name.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace orv {

enum class CodePage {
    Cp866,
    Cp1251,
    // DOS code pages
    Cp437,
    Cp737,
    Cp850,
    Cp852,
    Cp857,
    Cp860,
    Cp861,
    Cp863,
    Cp865,
    Cp874,
    // Windows code pages
    Cp1250,
    Cp1252,
    Cp1253,
    Cp1254,
    Cp1255,
    Cp1256,
    Cp1257,
    // Macintosh
    MacRoman,
    MacCyrillic,
    MacLatin2,
    // East Asian code pages of one or two bytes a character
    Cp932,
    Cp936,
    Cp949,
    Cp950,
};

QString decodeText(CodePage cp, const char* data, qsizetype size);
QString decodeText(CodePage cp, const QByteArray& data);
// Characters the code page lacks become '?'.
QByteArray encodeText(CodePage cp, QStringView text);
bool encodable(CodePage cp, QStringView text);

// The language-driver byte of a dBASE header (the standard table of the dBASE and FoxPro
// programs: 0x01 cp437, 0x03 cp1252, 0x26 and 0x65 cp866, 0xC9 cp1251, ...); none for 0 and for
// a byte of no known code page.
std::optional<CodePage> codePageOfDbfLanguage(unsigned char languageByte);
unsigned char dbfLanguageByte(CodePage cp);
// The number a Paradox header names (437, 866, 1251, ...); 10000 and up are the Macintosh ones.
std::optional<CodePage> codePageOfNumber(int number);
int codePageNumber(CodePage cp);

} // namespace orv
