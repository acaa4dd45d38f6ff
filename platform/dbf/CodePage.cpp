/*
 * Converts between table-file bytes and QString in a fixed set of code pages, and maps each code
 * page to a dBASE language byte and a code page number. Bytes below 0x80 are taken as ASCII.
 * Single-byte pages decode their upper half through a 128-entry table: the two Cyrillic tables are
 * built in, and the others are built once from the system's iconv. They encode through a reverse
 * hash built from the same table. The four multi-byte pages go through iconv on every call. kInfo
 * holds each page's iconv name, number, language byte and multi-byte flag, and info finds a page's
 * row in it.
 */
#include "platform/dbf/CodePage.h"

#include <QHash>

#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace orv {
namespace {

// Upper halves (bytes 0x80..0xFF) of the two code pages; the lower half is ASCII.
constexpr char16_t kCp866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

constexpr char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// One row per code page: the name passed to iconv_open, the number used by codePageNumber and
// codePageOfNumber, the byte given by dbfLanguageByte, and whether the page is converted by iconv
// rather than through an upper-half table.
struct CodePageInfo {
    CodePage cp;
    const char* iconvName;
    int number;
    unsigned char languageByte;
    bool multiByte;
};

constexpr CodePageInfo kInfo[] = {
    {CodePage::Cp866, "CP866", 866, 0x65, false},
    {CodePage::Cp1251, "CP1251", 1251, 0xC9, false},
    {CodePage::Cp437, "CP437", 437, 0x01, false},
    {CodePage::Cp737, "CP737", 737, 0x6A, false},
    {CodePage::Cp850, "CP850", 850, 0x02, false},
    {CodePage::Cp852, "CP852", 852, 0x64, false},
    {CodePage::Cp857, "CP857", 857, 0x6B, false},
    {CodePage::Cp860, "CP860", 860, 0x24, false},
    {CodePage::Cp861, "CP861", 861, 0x67, false},
    {CodePage::Cp863, "CP863", 863, 0x1C, false},
    {CodePage::Cp865, "CP865", 865, 0x66, false},
    {CodePage::Cp874, "CP874", 874, 0x7C, false},
    {CodePage::Cp1250, "CP1250", 1250, 0xC8, false},
    {CodePage::Cp1252, "CP1252", 1252, 0x03, false},
    {CodePage::Cp1253, "CP1253", 1253, 0xCB, false},
    {CodePage::Cp1254, "CP1254", 1254, 0xCA, false},
    {CodePage::Cp1255, "CP1255", 1255, 0x7D, false},
    {CodePage::Cp1256, "CP1256", 1256, 0x7E, false},
    {CodePage::Cp1257, "CP1257", 1257, 0xCC, false},
    {CodePage::MacRoman, "MACINTOSH", 10000, 0x04, false},
    {CodePage::MacCyrillic, "MAC-CYRILLIC", 10007, 0x96, false},
    {CodePage::MacLatin2, "MAC-CENTRALEUROPE", 10029, 0x97, false},
    {CodePage::Cp932, "CP932", 932, 0x7B, true},
    {CodePage::Cp936, "CP936", 936, 0x7A, true},
    {CodePage::Cp949, "CP949", 949, 0x79, true},
    {CodePage::Cp950, "CP950", 950, 0x78, true},
};
// A page's position in kInfo is also its index in the tables that upperHalf and reverse build, so
// both rely on this order and count.
constexpr int kCodePages = int(sizeof kInfo / sizeof kInfo[0]);

const CodePageInfo& info(CodePage cp) {
    for (const CodePageInfo& i : kInfo) {
        if (i.cp == cp) return i;
    }
    // A page missing from kInfo falls back to the first row.
    return kInfo[0];
}

using UpperHalf = std::array<char16_t, 128>;

// The upper half of a single-byte code page other than the two Cyrillic ones, as the system's
// converter gives it; a byte the code page leaves undefined reads as U+FFFD.
UpperHalf convertedUpperHalf(const char* iconvName) {
    UpperHalf t;
    // Every entry starts as U+FFFD. If the converter cannot be opened, the whole upper half stays
    // undefined: those bytes decode as U+FFFD and any non-ASCII character encodes as '?'.
    t.fill(0xFFFD);
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    for (int i = 0; i < 128; ++i) {
        char in = static_cast<char>(0x80 + i);
        char out[8] = {};
        char* ip = &in;
        char* op = out;
        size_t il = 1;
        size_t ol = sizeof out;
        // The converter's state is reset before each byte, so no byte's result depends on the one
        // before it.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // An entry is kept only when the single byte was consumed and exactly two bytes, one
        // UTF-16 unit, came out. The two bytes are joined low byte first, as UTF-16LE orders them:
        // output 0x10 0x04 gives 0x0410.
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && sizeof out - ol == 2)
            t[static_cast<size_t>(i)] = static_cast<char16_t>(uchar(out[0]) | (uchar(out[1]) << 8));
    }
    iconv_close(cd);
    return t;
}

const char16_t* upperHalf(CodePage cp) {
    if (cp == CodePage::Cp866) return kCp866;
    if (cp == CodePage::Cp1251) return kCp1251;
    // The tables are built once, on the first call for a page other than the two Cyrillic ones, by
    // converting every single-byte page. The multi-byte rows stay zero-filled and are not read,
    // because decodeText sends those pages to iconv first and reverse skips them.
    static const std::vector<UpperHalf> tables = [] {
        std::vector<UpperHalf> all(kCodePages);
        for (int i = 0; i < kCodePages; ++i) {
            if (!kInfo[i].multiByte) all[static_cast<size_t>(i)] = convertedUpperHalf(kInfo[i].iconvName);
        }
        return all;
    }();
    // The page's index in kInfo is the pointer difference between the row info returns and the
    // start of kInfo.
    return tables[static_cast<size_t>(&info(cp) - kInfo)].data();
}

QHash<char16_t, char> makeReverse(CodePage cp) {
    QHash<char16_t, char> map;
    const char16_t* t = upperHalf(cp);
    for (int i = 0; i < 128; ++i) {
        // Undefined bytes are left out, so a character that only they would stand for encodes as
        // '?'. When two bytes give the same character, insert replaces the earlier one, so the
        // higher byte is kept.
        if (t[i] != 0xFFFD) map.insert(t[i], static_cast<char>(0x80 + i));
    }
    return map;
}

const QHash<char16_t, char>& reverse(CodePage cp) {
    // The maps are built once, on the first encode or check, for every single-byte page; the two
    // Cyrillic maps come from the built-in tables.
    static const std::vector<QHash<char16_t, char>> maps = [] {
        std::vector<QHash<char16_t, char>> all(kCodePages);
        for (int i = 0; i < kCodePages; ++i) {
            if (!kInfo[i].multiByte) all[static_cast<size_t>(i)] = makeReverse(kInfo[i].cp);
        }
        return all;
    }();
    return maps[static_cast<size_t>(&info(cp) - kInfo)];
}

// Code pages of one or two bytes a character go through the system's converter; a sequence it
// cannot convert reads as U+FFFD and the reading goes on after it.
QString decodeMultiByte(CodePage cp, const char* data, qsizetype size) {
    iconv_t cd = iconv_open("UTF-8", info(cp).iconvName);
    // Without a converter, every input byte becomes one U+FFFD.
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString(size, QChar(0xFFFD));
    QByteArray out;
    // Room is reserved for three UTF-8 bytes per input byte; the array grows when more are
    // appended.
    out.reserve(size * 3 + 4);
    char buffer[256];
    char* ip = const_cast<char*>(data);
    size_t il = static_cast<size_t>(size);
    while (il > 0) {
        char* op = buffer;
        size_t ol = sizeof buffer;
        // iconv converts as much as fits in the 256-byte buffer and advances ip and il; whatever
        // it wrote is appended, whether or not it stopped early.
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buffer, static_cast<qsizetype>(op - buffer));
        // E2BIG only means the buffer filled, and the loop goes on with an empty buffer. Any other
        // error, for an invalid or incomplete sequence, appends the UTF-8 bytes of U+FFFD, skips
        // one input byte and resets the state. Example: a lead byte at the very end becomes one
        // U+FFFD.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out.append("\xEF\xBF\xBD");
            ++ip;
            --il;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
}

// One character in a code page of one or two bytes a character; empty when it lacks it.
QByteArray encodeMultiByte(iconv_t cd, QStringView ch) {
    QByteArray in = ch.toUtf8();
    char out[8];
    char* ip = in.data();
    char* op = out;
    size_t il = static_cast<size_t>(in.size());
    size_t ol = sizeof out;
    // The state is reset so each character is converted on its own. An error, leftover input or
    // output longer than the 8-byte buffer all give an empty result, which the callers read as a
    // missing character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return {};
    return QByteArray(out, static_cast<qsizetype>(op - out));
}

template <typename OnChar> void forEachCharacter(QStringView text, OnChar onChar) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is passed together with the unit after it, so iconv gets the whole code
        // point; a high surrogate at the very end goes alone. Adding n - 1, then the loop's ++i,
        // steps past both units.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        onChar(text.mid(i, n));
        i += n - 1;
    }
}

} // namespace

QString decodeText(CodePage cp, const char* data, qsizetype size) {
    // The two Cyrillic code pages of nearly every table first, without a look-up.
    const char16_t* t = cp == CodePage::Cp866 ? kCp866 : (cp == CodePage::Cp1251 ? kCp1251 : nullptr);
    // Other single-byte pages take their table from upperHalf; multi-byte pages return from here.
    if (!t) {
        if (info(cp).multiByte) return decodeMultiByte(cp, data, size);
        t = upperHalf(cp);
    }
    // There is one QChar per byte, so the result has the input's length. Example: in Cp1251 the
    // bytes 0x41 0xC0 give 'A' and then kCp1251[0x40].
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        d[i] = b < 0x80 ? QChar(b) : QChar(t[b - 0x80]);
    }
    return out;
}

QString decodeText(CodePage cp, const QByteArray& data) {
    return decodeText(cp, data.constData(), data.size());
}

QByteArray encodeText(CodePage cp, QStringView text) {
    QByteArray out;
    // One byte is reserved per UTF-16 unit; multi-byte output grows past that as needed.
    out.reserve(text.size());
    if (info(cp).multiByte) {
        // One converter serves the whole text; when it cannot be opened, every character becomes
        // '?'.
        iconv_t cd = iconv_open(info(cp).iconvName, "UTF-8");
        forEachCharacter(text, [&](QStringView ch) {
            const QByteArray bytes =
                cd == reinterpret_cast<iconv_t>(-1) ? QByteArray() : encodeMultiByte(cd, ch);
            // A character the page lacks becomes a single '?', even when it is a surrogate pair.
            out.append(bytes.isEmpty() ? QByteArray("?") : bytes);
        });
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        return out;
    }
    const auto& map = reverse(cp);
    // Single-byte pages go one UTF-16 unit at a time, so each half of a surrogate pair is looked
    // up on its own.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            continue;
        }
        auto it = map.constFind(u);
        out.append(it == map.cend() ? '?' : it.value());
    }
    return out;
}

bool encodable(CodePage cp, QStringView text) {
    if (info(cp).multiByte) {
        iconv_t cd = iconv_open(info(cp).iconvName, "UTF-8");
        // When the page's converter cannot be opened, no text counts as encodable, not even ASCII.
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        bool ok = true;
        // Once one character fails, ok stays false and the remaining characters are not converted.
        forEachCharacter(text, [&](QStringView ch) { ok = ok && !encodeMultiByte(cd, ch).isEmpty(); });
        iconv_close(cd);
        return ok;
    }
    const auto& map = reverse(cp);
    for (QChar c : text) {
        // ASCII always passes; any other unit passes only if some byte of the page decodes to it.
        if (c.unicode() >= 0x80 && !map.contains(c.unicode())) return false;
    }
    return true;
}

std::optional<CodePage> codePageOfDbfLanguage(unsigned char languageByte) {
    // Several bytes can lead to the same page, and 0 or any byte not listed gives none. The byte
    // kInfo holds for each page is among that page's cases, so dbfLanguageByte followed by this
    // function returns the same page.
    switch (languageByte) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
        return CodePage::Cp437;
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
        return CodePage::Cp850;
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
        return CodePage::Cp1252;
    case 0x04:
        return CodePage::MacRoman;
    case 0x08:
    case 0x17:
    case 0x66:
        return CodePage::Cp865;
    case 0x13:
    case 0x7B:
        return CodePage::Cp932;
    case 0x1C:
    case 0x6C:
        return CodePage::Cp863;
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
    case 0x87:
        return CodePage::Cp852;
    case 0x24:
        return CodePage::Cp860;
    case 0x26:
    case 0x65:
        return CodePage::Cp866;
    case 0x4D:
    case 0x7A:
        return CodePage::Cp936;
    case 0x4E:
    case 0x79:
        return CodePage::Cp949;
    case 0x4F:
    case 0x78:
        return CodePage::Cp950;
    case 0x50:
    case 0x7C:
        return CodePage::Cp874;
    case 0x67:
        return CodePage::Cp861;
    case 0x6A:
    case 0x86:
        return CodePage::Cp737;
    case 0x6B:
    case 0x88:
        return CodePage::Cp857;
    case 0x7D:
        return CodePage::Cp1255;
    case 0x7E:
        return CodePage::Cp1256;
    case 0x96:
        return CodePage::MacCyrillic;
    case 0x97:
        return CodePage::MacLatin2;
    case 0xC8:
        return CodePage::Cp1250;
    case 0xC9:
        return CodePage::Cp1251;
    case 0xCA:
        return CodePage::Cp1254;
    case 0xCB:
        return CodePage::Cp1253;
    case 0xCC:
        return CodePage::Cp1257;
    default:
        return std::nullopt;
    }
}

std::optional<CodePage> codePageOfNumber(int number) {
    // A linear scan of kInfo, whose numbers are distinct: 866 gives Cp866, and a number not
    // listed, such as 0, gives none.
    for (const CodePageInfo& i : kInfo) {
        if (i.number == number) return i.cp;
    }
    return std::nullopt;
}

// Read from the page's kInfo row; a page that kInfo lacks would get the values of the first row,
// as would codePageNumber.
unsigned char dbfLanguageByte(CodePage cp) {
    return info(cp).languageByte;
}

int codePageNumber(CodePage cp) {
    return info(cp).number;
}

} // namespace orv
