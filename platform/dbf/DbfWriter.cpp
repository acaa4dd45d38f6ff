/*
 * Creates dBASE III/IV tables and writes records into them. makeTable checks every field
 * specification, writes the header, and writes an empty .dbt memo file when any field is M; it
 * leaves both files open. Each DbfWriter constructor then either keeps those files, reopens an
 * existing table where it lies, or duplicates descriptors of files the caller holds. openTable
 * parses the header into m_header, whose offsets and record count append, update and markDeleted
 * rely on. Values pass through encodeField, which may add memo blocks through writeMemo, before
 * the header's count and date are rewritten and the file flushed.
 */
#include "platform/dbf/DbfWriter.h"

#include "platform/core/OwnFile.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/OutsideFile.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {
namespace {

// Memo files are laid out in blocks of this size. The memo header fills block 0, so the first memo
// can start no earlier than block 1.
constexpr int kBlock = 512;

// Every specification error throws from here before writeFile is reached, so a bad specification
// leaves no file made.
[[noreturn]] void badSpec(const QString& path, const QString& what) {
    throw OutsideTableError(QStringLiteral("Неверное описание таблицы %1: %2").arg(path, what));
}

// Checks one field against what the header can hold. The name must encode to 1..10 bytes in the
// table's code page, with no space; it is copied into an 11-byte slot, so its last byte stays
// zero. For N and F, decimals above zero must leave room for a digit and the point: width 5 allows
// at most 3 decimals, as in "9.999".
void checkSpec(const QString& path, const DbfFieldSpec& f, CodePage cp) {
    const QByteArray name = encodeText(cp, f.name);
    // The limit is on encoded bytes, not characters, because the bytes are what the header stores.
    if (name.isEmpty() || name.size() > 10 || !encodable(cp, f.name) || f.name.contains(QLatin1Char(' ')))
        badSpec(path, QStringLiteral("имя поля \"%1\"").arg(f.name));
    const auto bad = [&] {
        badSpec(path, QStringLiteral("поле %1: тип %2, длина %3, дес. %4")
                          .arg(f.name, QString(QLatin1Char(f.type)))
                          .arg(f.width)
                          .arg(f.decimals));
    };
    // Only C, N, F, D, L and M can be created; any other type letter is refused.
    switch (f.type) {
    case 'C':
        if (f.width < 1 || f.width > 254 || f.decimals != 0) bad();
        break;
    case 'N':
    case 'F':
        if (f.width < 1 || f.width > 20 || f.decimals < 0 || f.decimals > 15 ||
            (f.decimals > 0 && f.decimals > f.width - 2))
            bad();
        break;
    case 'D':
        if (f.width != 8 || f.decimals != 0) bad();
        break;
    case 'L':
        if (f.width != 1 || f.decimals != 0) bad();
        break;
    case 'M':
        if (f.width != 10 || f.decimals != 0) bad();
        break;
    default:
        bad();
    }
}

// A new file in place of the old, left open in `file`: a link planted there (a shared export
// folder) is not followed, another account's file is not written into.
void writeFile(QFile& file, const QString& path, const QByteArray& bytes, FileUse use) {
    QString error;
    if (!createOwnFile(file, path, &error, use)) throw OutsideTableError(error);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw OutsideTableError(
            QStringLiteral("Не удается записать файл %1: %2").arg(path, file.errorString()));
}

// The table of `fields` made new at `path` (and its memo file), both left open.
void makeTable(const QString& path, const QList<DbfFieldSpec>& fields, unsigned char languageByte,
               DbfVersion version, FileUse use, QFile& table, QFile& memoFile);

void putDate(char* p) {
    const QDate today = QDate::currentDate();
    p[0] = static_cast<char>(today.year() - 1900);
    p[1] = static_cast<char>(today.month());
    p[2] = static_cast<char>(today.day());
}

} // namespace

void DbfWriter::create(const QString& path, const QList<DbfFieldSpec>& fields, unsigned char languageByte,
                       DbfVersion version, FileUse use) {
    // Both files made are closed when create returns, as these QFile objects go out of scope.
    QFile table;
    QFile memo;
    makeTable(path, fields, languageByte, version, use, table, memo);
}

namespace {

void makeTable(const QString& path, const QList<DbfFieldSpec>& fields, unsigned char languageByte,
               DbfVersion version, FileUse use, QFile& table, QFile& memoFile) {
    // A language byte naming no known code page falls back to cp866 for encoding field names. The
    // byte itself is still written unchanged at offset 29.
    const CodePage cp = codePageOfDbfLanguage(languageByte).value_or(CodePage::Cp866);
    if (fields.isEmpty() || fields.size() > 255) badSpec(path, QStringLiteral("число полей"));
    QSet<QString> names;
    // The record length starts at 1 for the deletion-flag byte that begins every record.
    int recordLength = 1;
    bool memo = false;
    for (const auto& f : fields) {
        checkSpec(path, f, cp);
        // Names are compared case-folded, so "Name" and "NAME" are duplicates. This matches the
        // case-insensitive lookup in fieldNamed.
        const QString key = f.name.toCaseFolded();
        if (names.contains(key)) badSpec(path, QStringLiteral("поле %1 повторяется").arg(f.name));
        names.insert(key);
        recordLength += f.width;
        memo = memo || f.type == 'M';
    }
    // The header keeps the record length in 16 bits.
    if (recordLength > 65535) badSpec(path, QStringLiteral("запись длиннее 65535 байт"));

    // The header is 32 bytes, plus 32 bytes per field descriptor, plus the 0x0D terminator: for 3
    // fields, 32 + 96 + 1 = 129. The buffer has one more byte for the 0x1A end mark, since a new
    // table has no records.
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    QByteArray h(headerLength + 1, '\0');
    char* p = h.data();
    // The version byte is 0x03 without memo fields; with them it is 0x8B for dBASE IV and 0x83 for
    // dBASE III.
    p[0] = static_cast<char>(!memo ? 0x03 : (version == DbfVersion::DBase4 ? 0x8B : 0x83));
    putDate(p + 1);
    // The record count is zero; offsets 4, 8 and 10 hold count, header length and record length,
    // little-endian.
    qToLittleEndian<quint32>(0, p + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(headerLength), p + 8);
    qToLittleEndian<quint16>(static_cast<quint16>(recordLength), p + 10);
    p[29] = static_cast<char>(languageByte);
    int pos = 32;
    for (const auto& f : fields) {
        const QByteArray name = encodeText(cp, f.name);
        memcpy(p + pos, name.constData(), static_cast<size_t>(name.size()));
        p[pos + 11] = f.type;
        p[pos + 16] = static_cast<char>(f.width);
        p[pos + 17] = static_cast<char>(f.decimals);
        pos += 32;
    }
    p[pos] = 0x0D;
    p[pos + 1] = 0x1A;
    writeFile(table, path, h, use);

    if (memo) {
        QByteArray m(kBlock, '\0');
        qToLittleEndian<quint32>(1, m.data()); // next free block
        if (version == DbfVersion::DBase4) {
            // The dBASE IV memo header holds the table's base name, cut to 8 bytes, and the block
            // size at offset 20.
            const QByteArray base = QFileInfo(path).completeBaseName().toLatin1().left(8);
            memcpy(m.data() + 8, base.constData(), static_cast<size_t>(base.size()));
            qToLittleEndian<quint16>(kBlock, m.data() + 20);
        } else {
            // The dBASE III memo header carries only the next free block and this byte at offset
            // 16.
            m[16] = 0x03;
        }
        const QFileInfo info(path);
        // A memo file already there under the same name in another case is replaced in place, so
        // the folder does not end up with two; otherwise a lower-case .dbt is made.
        QString memoPath = DbfReader::memoPath(path);
        if (memoPath.isEmpty())
            memoPath = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dbt");
        writeFile(memoFile, memoPath, m, use);
    }
}

// Opens a table's file for writing where it lies: see DbfWriter(path).
void openInPlace(QFile& file, const QString& path) {
    QString error;
    if (!openOwnFileInPlace(file, path, &error)) throw OutsideTableError(error);
}

// `to` writes through a second descriptor of the open file `from`.
void share(QFile& to, const QFile& from) {
    // The duplicate refers to the same open file, so writes keep reaching it even if its name is
    // replaced, and the caller closing its QFile does not close this one. Both descriptors share
    // one file offset, which is why every access here seeks first.
    const int fd = ::fcntl(from.handle(), F_DUPFD_CLOEXEC, 0);
    to.setFileName(from.fileName());
    if (fd < 0 || !to.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        // The descriptor is closed here because a failed open did not take it over.
        if (fd >= 0) ::close(fd);
        throw OutsideTableError(QStringLiteral("Не удается открыть файл %1: %2")
                                    .arg(from.fileName(), QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// Reads through the open descriptor, not by name, so the content is that of the file this writer
// writes.
QByteArray wholeFile(QFile& file) {
    if (!file.seek(0))
        throw OutsideTableError(
            QStringLiteral("Ошибка чтения файла %1: %2").arg(file.fileName(), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw OutsideTableError(
            QStringLiteral("Ошибка чтения файла %1: %2").arg(file.fileName(), file.errorString()));
    return bytes;
}

} // namespace

DbfWriter::DbfWriter(const QString& path, const QList<DbfFieldSpec>& fields, unsigned char languageByte,
                     DbfVersion version, FileUse use)
    : m_path(path) {
    // makeTable opens the memo file only when some field is M; otherwise the unopened QFile is
    // dropped and m_memo stays null.
    auto memo = std::make_unique<QFile>();
    makeTable(path, fields, languageByte, version, use, m_file, *memo);
    if (memo->isOpen()) m_memo = std::move(memo);
    // The header is parsed back from the file just written, so m_header and m_codePage come about
    // the same way as for an existing table.
    openTable(std::nullopt);
}

DbfWriter::DbfWriter(const QString& path, std::optional<CodePage> codePage) : m_path(path) {
    openInPlace(m_file, path);
    openTable(codePage);
}

DbfWriter::DbfWriter(const QString& path, QFile& table, QFile* memo, std::optional<CodePage> codePage)
    : m_path(path) {
    share(m_file, table);
    // A memo QFile that is not open is ignored; openTable then looks for a .dbt beside the table
    // if the table has dBASE memo fields.
    if (memo && memo->isOpen()) {
        m_memo = std::make_unique<QFile>();
        share(*m_memo, *memo);
    }
    openTable(codePage);
}

void DbfWriter::openTable(std::optional<CodePage> codePage) {
    if (!m_file.seek(0)) fail(m_file.errorString());
    // Reads one byte more than the largest header length a 16-bit field can give.
    const QByteArray head = m_file.read(65535 + 1);
    // The records are checked against the count wherever they end, past the header read too: a
    // record appended but not yet counted would be overwritten by the next append.
    m_header =
        DbfHeader::parse(head, m_file.size(), m_path, codePage, CodePage::Cp866, [this](qint64 offset) {
            char c = 0;
            if (!m_file.seek(offset) || m_file.read(&c, 1) != 1)
                fail(QStringLiteral("не удается прочитать файл"));
            return c;
        });
    // A given codePage takes precedence over what the language byte names.
    m_codePage = m_header.codePage(codePage);
    // Only a dBASE memo is opened for writing. A FoxPro .fpt is left alone, and encodeField
    // refuses to write M fields of such a table.
    if (m_header.hasMemo() && !m_header.foxMemo()) {
        if (!m_memo) {
            const QString mp = DbfReader::memoPath(m_path);
            if (mp.isEmpty()) fail(QStringLiteral("нет файла memo (.dbt)"));
            m_memo = std::make_unique<QFile>();
            openInPlace(*m_memo, mp);
        }
        // A memo file shorter than one block has no complete header, yet writeMemo reads its first
        // 4 bytes as the next free block.
        if (m_memo->size() < kBlock)
            fail(QStringLiteral("не удается открыть файл memo %1").arg(m_memo->fileName()));
    }
}

std::pair<quint64, quint64> DbfWriter::fileId() const {
    struct stat st {};
    // fstat on the open descriptor names the file written even after its name is replaced or
    // removed.
    if (::fstat(m_file.handle(), &st) != 0) fail(QString::fromLocal8Bit(std::strerror(errno)));
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

OutsideTable DbfWriter::read(const DbfReadOptions& options) {
    const QByteArray table = wholeFile(m_file);
    // With a dBASE memo open, both files are read through their descriptors.
    if (m_memo) {
        const QByteArray memo = wholeFile(*m_memo);
        return DbfReader::readBytes(table, &memo, m_path, options);
    }
    // A FoxPro memo file is never written: it is read where it lies.
    if (m_header.hasMemo()) {
        if (const QString fpt = DbfReader::foxMemoPath(m_path); !fpt.isEmpty()) {
            OutsideFile file(fpt);
            const QByteArray memo = file.read(0, file.size());
            return DbfReader::readBytes(table, &memo, m_path, options);
        }
    }
    return DbfReader::readBytes(table, nullptr, m_path, options);
}

DbfWriter::~DbfWriter() = default;

void DbfWriter::wrongType(const DbfFieldSpec& f) const {
    fail(QStringLiteral("значение неподходящего типа для поля %1").arg(f.name));
}

void DbfWriter::fail(const QString& what) const {
    throw OutsideTableError(QStringLiteral("Ошибка записи в таблицу %1: %2").arg(m_path, what));
}

const DbfHeader::Field& DbfWriter::fieldNamed(const QString& name) const {
    // A linear search: the requested name is trimmed and both sides case-folded, so " field" finds
    // "FIELD". No match throws, so the function never falls off its end.
    const QString key = name.trimmed().toCaseFolded();
    for (const auto& f : m_header.fields) {
        if (f.spec.name.toCaseFolded() == key) return f;
    }
    fail(QStringLiteral("нет поля %1").arg(name));
}

void DbfWriter::checkRecord(int record) const {
    // recordCount includes deleted records, so those can still be updated or undeleted.
    if (record < 0 || record >= m_header.recordCount) fail(QStringLiteral("нет записи %1").arg(record));
}

void DbfWriter::writeAt(QFile& file, qint64 pos, const QByteArray& bytes) {
    if (!file.seek(pos) || file.write(bytes) != bytes.size()) fail(file.errorString());
}

// Writes the text at the next free block and returns the block number as the 10 bytes to store in
// the M field.
QByteArray DbfWriter::writeMemo(const QString& text) {
    const QByteArray body = encodeText(m_codePage, text);
    QByteArray head(4, '\0');
    if (!m_memo->seek(0) || m_memo->read(head.data(), 4) != 4) fail(QStringLiteral("файл memo повреждён"));
    quint32 next = qFromLittleEndian<quint32>(head.constData());
    const qint64 blocksInFile = (m_memo->size() + kBlock - 1) / kBlock;
    // The header's next free block is used only when it is at or past the file's end. A 1500-byte
    // file is 3 blocks, rounded up; if the header says 2, writing starts at block 3, so existing
    // memo blocks are not overwritten.
    if (next < 1 || next < blocksInFile) next = static_cast<quint32>(std::max<qint64>(blocksInFile, 1));
    QByteArray block;
    // A dBASE IV memo starts with an 8-byte block header: FF FF 08 00, then the length including
    // those 8 bytes. A dBASE III memo instead ends with two 0x1A bytes.
    if (m_header.dbase4Memo()) {
        block.resize(8);
        block[0] = static_cast<char>(0xFF);
        block[1] = static_cast<char>(0xFF);
        block[2] = 0x08;
        block[3] = 0x00;
        qToLittleEndian<quint32>(static_cast<quint32>(body.size() + 8), block.data() + 4);
        block += body;
    } else {
        block = body + QByteArray("\x1A\x1A", 2);
    }
    // Padded to whole blocks: a 600-byte text in dBASE IV takes 608 bytes, so 2 blocks, and the
    // next free block advances by 2.
    const qint64 blocks = (block.size() + kBlock - 1) / kBlock;
    block.resize(blocks * kBlock, '\0');
    writeAt(*m_memo, qint64(next) * kBlock, block);
    QByteArray nextBytes(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(next + blocks), nextBytes.data());
    // The new next free block is written only after the blocks themselves.
    writeAt(*m_memo, 0, nextBytes);
    // Right-justified to the M field's width of 10; block 7 becomes nine spaces followed by "7".
    return QByteArray::number(next).rightJustified(10, ' ');
}

QByteArray DbfWriter::encodeField(const DbfHeader::Field& field, const OutsideValue& value) {
    const DbfFieldSpec& f = field.spec;
    const int width = f.width;
    const QByteArray blank(width, ' ');
    // The result always has exactly the field's width; null gives blanks for every type.
    if (std::holds_alternative<std::monostate>(value)) return blank;
    switch (f.type) {
    case 'N':
    case 'F': {
        // A qint64 becomes a Decimal with no decimals and a double is converted at the field's
        // decimals. An unparsable string, or any other value type, is a wrong type.
        std::optional<Decimal> d;
        if (auto v = std::get_if<Decimal>(&value))
            d = *v;
        else if (auto i = std::get_if<qint64>(&value))
            d = Decimal(*i, 0);
        else if (auto x = std::get_if<double>(&value)) {
            try {
                d = Decimal::fromDouble(*x, f.decimals);
            } catch (const DecimalError&) {
                fail(QStringLiteral("число не помещается в поле %1").arg(f.name));
            }
        } else if (auto s = std::get_if<QString>(&value)) {
            // A blank string in a numeric field is written as blanks, like null.
            if (s->trimmed().isEmpty()) return blank;
            d = Decimal::tryParse(*s);
        }
        if (!d) wrongType(f);
        QByteArray text;
        try {
            text = d->rescaled(f.decimals).toString().toLatin1();
        } catch (const DecimalError&) {
            fail(QStringLiteral("число не помещается в поле %1").arg(f.name));
        }
        // The number must fit whole and is right-aligned; it is never cut to the width.
        if (text.size() > width)
            fail(QStringLiteral("число %1 не помещается в поле %2").arg(QString::fromLatin1(text), f.name));
        return text.rightJustified(width, ' ');
    }
    case 'D': {
        QDate d;
        if (auto v = std::get_if<QDate>(&value))
            d = *v;
        else if (auto dt = std::get_if<QDateTime>(&value))
            d = dt->date();
        else
            wrongType(f);
        // An invalid (null) QDate is written as blanks. Only years 1..9999 fit the 8-digit
        // yyyyMMdd form.
        if (!d.isValid()) return blank;
        if (d.year() < 1 || d.year() > 9999) fail(QStringLiteral("дата вне диапазона в поле %1").arg(f.name));
        return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    case 'L': {
        const bool* b = std::get_if<bool>(&value);
        if (!b) wrongType(f);
        // Only a bool is accepted; no text such as "T" or "Y" is converted.
        return QByteArray(1, *b ? 'T' : 'F');
    }
    case 'M': {
        const QString* s = std::get_if<QString>(&value);
        if (!s) wrongType(f);
        // This is checked before the empty test, so even an empty text into a FoxPro memo field
        // fails.
        if (m_header.foxMemo()) fail(QStringLiteral("memo FoxPro (.fpt) не записывается"));
        // An empty text leaves the block number blank, and no memo block is written.
        if (s->isEmpty()) return blank;
        return writeMemo(*s);
    }
    case 'C': {
        QString text;
        if (auto s = std::get_if<QString>(&value))
            text = *s;
        else if (auto d = std::get_if<Decimal>(&value))
            text = d->toPlainString();
        else if (auto i = std::get_if<qint64>(&value))
            text = QString::number(*i);
        else
            wrongType(f);
        // Cut to the width in encoded bytes, then padded on the right with spaces.
        QByteArray bytes = encodeText(m_codePage, text).left(width);
        return bytes.leftJustified(width, ' ');
    }
    default:
        // Binary fields of other programs are never overwritten with text.
        fail(QStringLiteral("поле %1 типа %2 не записывается").arg(f.name, QString::fromLatin1(&f.type, 1)));
    }
}

void DbfWriter::writeCountAndDate() {
    // Header bytes 1..7: the update date (year minus 1900, month, day), then the 32-bit record
    // count.
    QByteArray head(7, '\0');
    putDate(head.data());
    qToLittleEndian<quint32>(static_cast<quint32>(m_header.recordCount), head.data() + 3);
    writeAt(m_file, 1, head);
}

int DbfWriter::append(const DbfValues& values) {
    QByteArray record(m_header.recordLength, ' ');
    std::vector<const DbfHeader::Field*> named;
    // All names are resolved before any value is encoded, so an unknown name fails before any memo
    // block is written.
    for (const auto& [name, value] : values)
        named.push_back(&fieldNamed(name));
    for (size_t i = 0; i < values.size(); ++i) {
        const QByteArray bytes = encodeField(*named[i], values[i].second);
        record.replace(named[i]->offset, bytes.size(), bytes);
    }
    const qint64 number = m_header.recordCount;
    // Keeps the count below the maximum of its 32-bit header field.
    if (number >= std::numeric_limits<quint32>::max() - 1) fail(QStringLiteral("слишком много записей"));
    const qint64 pos = m_header.headerLength + number * m_header.recordLength;
    // The record is followed by a fresh 0x1A end mark, which the next append overwrites with its
    // own record.
    writeAt(m_file, pos, record + QByteArray(1, 0x1A));
    // The count is raised only after the record is written. m_header changes first because
    // writeCountAndDate writes from it.
    m_header.recordCount = number + 1;
    writeCountAndDate();
    if (!m_file.flush()) fail(m_file.errorString());
    return static_cast<int>(number);
}

void DbfWriter::update(int record, const DbfValues& values) {
    checkRecord(record);
    // Each named field is written separately at its offset within the record, so bytes of fields
    // not named stay as they were.
    const qint64 start = m_header.headerLength + qint64(record) * m_header.recordLength;
    for (const auto& [name, value] : values) {
        const DbfHeader::Field& f = fieldNamed(name);
        writeAt(m_file, start + f.offset, encodeField(f, value));
    }
    // The count is unchanged; this call refreshes the update date.
    writeCountAndDate();
    if (!m_file.flush()) fail(m_file.errorString());
}

void DbfWriter::markDeleted(int record, bool deleted) {
    checkRecord(record);
    // A record's first byte is its deletion flag, '*' for deleted and ' ' for present. The header
    // date is not touched.
    writeAt(m_file, m_header.headerLength + qint64(record) * m_header.recordLength,
            QByteArray(1, deleted ? '*' : ' '));
    if (!m_file.flush()) fail(m_file.errorString());
}

} // namespace orv
