#pragma once
// The two single-byte Cyrillic code pages of outside table files: DOS (866) for dBASE files,
// Windows (1251) for Paradox files and some dBASE files.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace orv {

enum class CodePage { Cp866, Cp1251 };

QString decodeText(CodePage cp, const char* data, qsizetype size);
QString decodeText(CodePage cp, const QByteArray& data);
// Characters the code page lacks become '?'.
QByteArray encodeText(CodePage cp, QStringView text);
bool encodable(CodePage cp, QStringView text);

// The language-driver byte of a dBASE header: 0x26 and 0x65 are DOS Russian, 0xC9 Windows Cyrillic.
std::optional<CodePage> codePageOfDbfLanguage(unsigned char languageByte);
unsigned char dbfLanguageByte(CodePage cp);
// 866 or 1251 as a Paradox header names them.
std::optional<CodePage> codePageOfNumber(int number);
int codePageNumber(CodePage cp);

} // namespace orv
