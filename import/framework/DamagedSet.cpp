/*
 * Recognises well-formed parts of declaration numbers, normalises and checks the keys of outside
 * tables, and finds records that repeat an earlier record in every field. Whole rows are compared
 * only when two rows hash alike. DamagedSet collects one Damage per bad row, each with the
 * NumberPattern of the declarations it may belong to. refusalOf and leftOut later test declaration
 * numbers against those patterns through NumberPattern::mayBe. The first applies the first
 * matching damage to one declaration; the second names the damage that no declaration of the set
 * claims.
 */
#include "import/framework/DamagedSet.h"

#include "platform/dbf/OutsideTable.h"

#include <QDate>
#include <QHash>
#include <QStringView>

#include <algorithm>

#include <cstdint>
#include <variant>

namespace orv::load {

namespace {

// Only ASCII 0-9 count, so other Unicode digits make a part malformed. An empty text is never all
// digits.
bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// An office code must be exactly 8 digits, while a serial (digits) may be digits of any non-zero
// length.
std::optional<QString> office(const QString& part) {
    if (part.size() == 8 && allDigits(part)) return part;
    return std::nullopt;
}

std::optional<QString> digits(const QString& part) {
    if (allDigits(part)) return part;
    return std::nullopt;
}

std::optional<QString> datePart(const QString& part) {
    if (IsNumberDate(part)) return part;
    return std::nullopt;
}

} // namespace

QString RowPlace(const OutsideTable& table, const QString& tableName, int row, const QString& field) {
    return RecordPlace(tableName, table.recordNumber(row), field);
}

QString RecordPlace(const QString& tableName, int record, const QString& field) {
    // The record is counted from 0 inside the code and shown from 1: record 0 is named "запись 1".
    const QString place = QStringLiteral("таблица %1, запись %2").arg(tableName).arg(record + 1);
    return field.isEmpty() ? place : place + QStringLiteral(", поле ") + field;
}

// The text is read as ddmmyy with yy below 90 in the 2000s: "290224" is 29.02.2024, which is
// valid, while "290223" is not a real date.
bool IsNumberDate(const QString& part) {
    if (part.size() != 6 || !allDigits(part)) return false;
    const int yy = part.mid(4, 2).toInt();
    return QDate(yy < 90 ? 2000 + yy : 1900 + yy, part.mid(2, 2).toInt(), part.mid(0, 2).toInt()).isValid();
}

// These are exactly the years IsNumberDate can read back from a two-digit year: 90-99 and 00-89.
bool NumberCarriesDate(const QDate& date) {
    return date.isValid() && date.year() >= 1990 && date.year() <= 2089;
}

namespace {

// The hash of a number's text as OutsideTable::rawText writes it ("-12.5", "7"), worked out
// without making the text.
size_t numberTextHash(std::int64_t units, int scale, size_t seed) {
    // Trailing zeros of the fraction are dropped first: 1250 at scale 2 becomes 125 at scale 1,
    // giving "12.5". Zero at any scale gives "0".
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    char16_t text[48];
    int at = 48;
    std::uint64_t magnitude =
        units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    // Digits are written from the right. A scale larger than the digit count writes leading zeros:
    // 5 at scale 3 gives "0.005".
    for (int i = 0; i < scale; ++i) {
        text[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    if (scale > 0) text[--at] = u'.';
    do {
        text[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (units < 0) text[--at] = u'-';
    return qHash(QStringView(text + at, 48 - at), seed);
}

// The hash of a cell's raw text: two cells of the same raw text hash alike. Texts and numbers,
// the cells of nearly every outside table, are hashed without a text being made.
size_t rawTextHash(const OutsideTable& table, int row, int field, size_t seed) {
    const OutsideValue& v = table.value(row, field);
    // An empty cell hashes as an empty text. Kinds other than text and numbers are hashed through
    // the text rawText returns.
    if (std::holds_alternative<std::monostate>(v)) return qHash(QStringView(), seed);
    if (const QString* text = std::get_if<QString>(&v)) return qHash(QStringView(*text), seed);
    if (const Decimal* d = std::get_if<Decimal>(&v)) return numberTextHash(d->units(), d->scale(), seed);
    if (const qint64* n = std::get_if<qint64>(&v)) return numberTextHash(*n, 0, seed);
    return qHash(QStringView(table.rawText(row, field)), seed);
}

} // namespace

namespace {

// The hash of a row's raw texts, cell by cell.
size_t recordHash(const OutsideTable& table, int row) {
    size_t key = 0;
    for (int f = 0; f < table.fieldCount(); ++f)
        key ^= rawTextHash(table, row, f, 0) + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
    return key;
}

// Whether two rows (of tables of the same fields) read the same and compare equal in every cell.
bool sameRecord(const OutsideTable& ta, int a, const OutsideTable& tb, int b) {
    // Both the raw text and the value must match, so rows whose hashes collide are never taken as
    // repeats.
    for (int f = 0; f < ta.fieldCount(); ++f)
        if (ta.rawText(a, f) != tb.rawText(b, f) || compareOutsideValues(ta.value(a, f), tb.value(b, f)) != 0)
            return false;
    return true;
}

} // namespace

QList<std::pair<int, int>> RepeatedRecords(const OutsideTable& table) {
    // The whole table is one part: no earlier record has to be read again.
    return RepeatedRecordsFinder(nullptr).add(table, 0);
}

RepeatedRecordsFinder::RepeatedRecordsFinder(std::function<OutsideTable(int)> reread)
    : m_reread(std::move(reread)) {}

QList<std::pair<int, int>> RepeatedRecordsFinder::add(const OutsideTable& part, int first) {
    QList<std::pair<int, int>> out;
    for (int r = 0; r < part.rowCount(); ++r) {
        const int row = first + r;
        const size_t key = recordHash(part, r);
        // The first row of a hash is only recorded. Later rows are compared with it, then with
        // each later row of that hash in turn.
        const auto [at, isNew] = m_first.emplace(key, row);
        if (isNew) continue;
        // The earlier rows of the same hash in turn, the first that is the same record.
        const auto same = [&](int earlier) {
            // An earlier row outside this part is read again through m_reread, and its row 0 is
            // compared.
            if (earlier >= first) return sameRecord(part, r, part, earlier - first);
            const OutsideTable again = m_reread(earlier);
            return sameRecord(part, r, again, 0);
        };
        std::vector<int>& more = m_more[key];
        std::optional<int> found;
        if (same(at->second))
            found = at->second;
        else
            for (int earlier : more)
                if (same(earlier)) {
                    found = earlier;
                    break;
                }
        if (found) out.append({row, *found});
        // Every row of a repeated hash is kept, matched or not. With rows 0, 1 and 2 all equal,
        // row 1 pairs with 0 and row 2 pairs with 0 too.
        more.push_back(row);
    }
    return out;
}

bool NumberPattern::mayBe(const QString& number) const {
    // A oneOf list wins over only, and only wins over the part-by-part test.
    if (oneOf) return oneOf->contains(number);
    if (only) return number == *only;
    // A part of the declaration's own number that is malformed cannot be told apart either.
    const NumberPattern other = PatternOfNumber(number);
    // A part missing on either side agrees, so an empty pattern matches every declaration. An
    // office-only pattern "10216100" matches "10216100/150120/0000001" but not
    // "10005000/150120/0000001".
    const auto agrees = [](const std::optional<QString>& mine, const std::optional<QString>& theirs) {
        return !mine || !theirs || *mine == *theirs;
    };
    return agrees(office, other.office) && agrees(date, other.date) && agrees(serial, other.serial);
}

QString KeyText(const QString& text) {
    return text.trimmed();
}

bool KeyHoldsControl(const QString& text) {
    // The Other_Control category covers NUL, TAB, CR, LF and DEL.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool KeyHasBlankInFront(const QString& text) {
    return !text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QChar(0x00A0));
}

namespace {
bool blankOrNul(QChar c) {
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c.unicode() == 0;
}
} // namespace

bool KeyDamagedInFront(const QString& text) {
    return !text.isEmpty() && blankOrNul(text.front());
}

QString KeyAfterDamage(const QString& text) {
    // Leading blanks and NULs are skipped, then the rest is trimmed: "\0\0 123" gives "123", and a
    // key made only of them gives "".
    qsizetype at = 0;
    while (at < text.size() && blankOrNul(text[at]))
        ++at;
    return text.mid(at).trimmed();
}

bool MayBeKeyDamagedInFront(const QString& damaged, const QString& key) {
    const QString rest = KeyAfterDamage(damaged);
    if (rest.isEmpty()) return false;
    const QString sound = key.trimmed();
    // The second test covers overwritten first characters: "\0\0345" against "12345" leaves "345".
    // The two lengths are both 5 and "12345" ends with "345", so it may be that key. The cell
    // length is compared with the trimmed key.
    return rest == sound || (damaged.size() == sound.size() && sound.endsWith(rest));
}

QString ShownKey(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        // Codes 0x00-0x1F map to the Control Pictures block at U+2400 plus the code, and DEL maps
        // to U+2421.
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    return shown;
}

NumberPattern PatternOfNumber(const QString& number) {
    const QStringList parts = number.split(QLatin1Char('/'));
    // A number with exactly three "/" parts keeps the default separated flag, so it can be well
    // formed.
    if (parts.size() == 3) return {office(parts[0]), datePart(parts[1]), digits(parts[2])};
    // 23 characters is 8+1+6+1+7, so the parts are taken at offsets 0, 9 and 16. separated is
    // false, so such a pattern is never wellFormed.
    if (number.size() == 23)
        return {office(number.mid(0, 8)), datePart(number.mid(9, 6)), digits(number.mid(16, 7)), false};
    // A number that fits neither shape gives no parts at all, so its rows may belong to every
    // declaration.
    return {std::nullopt, std::nullopt, std::nullopt, false};
}

NumberPattern PatternOfParts(const QString& officePart, const std::optional<QString>& date,
                             const QString& serial) {
    // A missing date gives no date part, the same as a malformed one.
    return {office(officePart), date ? datePart(*date) : std::nullopt, digits(serial)};
}

void DamagedSet::add(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                     const NumberPattern& belongsTo) {
    add(tableName, table.recordNumber(row), field, belongsTo);
}

void DamagedSet::add(const QString& tableName, int record, const QString& field,
                     const NumberPattern& belongsTo) {
    const QString where = RecordPlace(tableName, record, field);
    // message, with its prefix, is what refusalOf returns. row, without the prefix, is what
    // leftOut names.
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where + QStringLiteral(" не читается"),
                     where + QStringLiteral(" не читается"), belongsTo});
}

void DamagedSet::addOrphan(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                           const NumberPattern& belongsTo, const QString& key) {
    addOrphan(tableName, table.recordNumber(row), field, belongsTo, key);
}

void DamagedSet::addOrphan(const QString& tableName, int record, const QString& field,
                           const NumberPattern& belongsTo, const QString& key) {
    const QString where = RecordPlace(tableName, record, field);
    QString carried = ShownKey(key);
    // With no key, a well-formed pattern is joined back as office/date/serial, so the message
    // still names the lost declaration.
    if (carried.isEmpty() && belongsTo.wellFormed())
        carried =
            *belongsTo.office + QLatin1Char('/') + *belongsTo.date + QLatin1Char('/') + *belongsTo.serial;
    QString what = QStringLiteral(": нет декларации с таким ключом");
    if (!carried.isEmpty()) what += QStringLiteral(" (%1)").arg(carried);
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where + what, where + what, belongsTo});
}

void DamagedSet::addDefect(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                           const QString& what, const NumberPattern& belongsTo) {
    addDefect(tableName, table.recordNumber(row), field, what, belongsTo);
}

void DamagedSet::addDefect(const QString& tableName, int record, const QString& field, const QString& what,
                           const NumberPattern& belongsTo) {
    const QString where = RecordPlace(tableName, record, field) + QStringLiteral(": ") + what;
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where, where, belongsTo});
}

void DamagedSet::addSameNumber(const OutsideTable& table, const QString& tableName, int earlier, int row,
                               const QString& field, const NumberPattern& belongsTo) {
    addSameNumber(tableName, table.recordNumber(earlier), table.recordNumber(row), field, belongsTo);
}

void DamagedSet::addSameNumber(const QString& tableName, int earlierRecord, int record, const QString& field,
                               const NumberPattern& belongsTo) {
    // Both records are shown counted from 1, the earlier one first.
    const QString where = QStringLiteral("таблица %1, записи %2 и %3, поле %4: номер декларации повторяется")
                              .arg(tableName)
                              .arg(earlierRecord + 1)
                              .arg(record + 1)
                              .arg(field);
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where, where, belongsTo});
}

void DamagedSet::addRepeated(const OutsideTable& table, const QString& tableName, int earlier, int row,
                             const NumberPattern& belongsTo) {
    addRepeated(tableName, table.recordNumber(earlier), table.recordNumber(row), belongsTo);
}

void DamagedSet::addRepeated(const QString& tableName, int earlierRecord, int record,
                             const NumberPattern& belongsTo) {
    const QString where = QStringLiteral("таблица %1, записи %2 и %3 совпадают во всех полях")
                              .arg(tableName)
                              .arg(earlierRecord + 1)
                              .arg(record + 1);
    m_damage.append({QStringLiteral("Набор таблиц поврежден: ") + where, where, belongsTo});
}

// Each damage is kept when no number's mayBe accepts it. With an empty list of numbers, every
// damage is listed.
QStringList DamagedSet::leftOut(const QStringList& numbers) const {
    QStringList lines;
    for (const Damage& d : m_damage) {
        bool claimed = false;
        for (const QString& n : numbers)
            claimed = claimed || d.belongsTo.mayBe(n);
        if (!claimed) lines << QStringLiteral("Строка не загружена: ") + d.row;
    }
    return lines;
}

QString DamagedSet::refusalOf(const QString& number) const {
    // Damage is searched in the order it was added, so the first matching entry gives the message.
    for (const Damage& d : m_damage)
        if (d.belongsTo.mayBe(number)) return d.message;
    return {};
}

} // namespace orv::load
