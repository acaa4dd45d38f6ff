#include "platform/dbf/OutsideTable.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

namespace orv {
namespace {

QString foldName(const QString& name) {
    return name.trimmed().toCaseFolded();
}

// The amount of up to four decimals, as units and scale, whose nearest double v is (the fewest
// decimals first); none when v is no such amount or has 15 digits or more.
std::optional<std::pair<qint64, int>> shortDecimal(double v) {
    static constexpr double kPow10[] = {1, 10, 100, 1000, 10000};
    for (int scale = 0; scale < 5; ++scale) {
        const double scaled = v * kPow10[scale];
        if (!(std::fabs(scaled) < 1e15)) break;
        const double units = std::nearbyint(scaled);
        if (units / kPow10[scale] == v) return std::pair{static_cast<qint64>(units), scale};
    }
    return std::nullopt;
}

// "units / 10^scale" in plain notation, without trailing zeros.
QString unitsText(qint64 units, int scale) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = units < 0;
    quint64 u = negative ? 0 - quint64(units) : quint64(units);
    int digits = 0;
    bool significant = false; // a fraction digit other than a trailing zero has been written
    do {
        const char digit = char('0' + u % 10);
        u /= 10;
        if (digits < scale) {
            if (digit != '0' || significant) {
                *--p = digit;
                significant = true;
            }
        } else {
            if (digits == scale && significant) *--p = '.';
            *--p = digit;
        }
        ++digits;
    } while (u != 0 || digits <= scale);
    if (negative) *--p = '-';
    return QString::fromLatin1(p, end - p);
}

// A double of an outside table as the decimal its program meant: 15 significant digits, plain
// notation, no trailing zeros. The shortest exact text would keep binary tails (0.1 + 0.2 as
// 0.30000000000000004) whose 17 decimals overflow any later sum with money.
QString doubleText(double v) {
    if (v == 0 || !std::isfinite(v))
        return QString::number(v == 0 ? 0.0 : v, 'f', QLocale::FloatingPointShortest);
    // An amount of up to four decimals (most of what a set holds) is written from its units
    // directly: its 15 digits round back to it.
    if (const auto d = shortDecimal(v)) return unitsText(d->first, d->second);
    const QString e = QString::number(std::fabs(v), 'e', 14); // exponent after rounding to 15 digits
    const int exp10 = e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt();
    QString t = QString::number(v, 'f', std::clamp(14 - exp10, 0, Decimal::MaxScale));
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}

// A date as "dd.MM.yyyy": one of a four-digit year written directly (keys of thousands of rows
// are made of dates), any other as Qt writes it.
QString dateText(const QDate& date) {
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1000 || year > 9999) return date.toString(QStringLiteral("dd.MM.yyyy"));
    const char text[] = {char('0' + day / 10),    char('0' + day % 10),        '.',
                         char('0' + month / 10),  char('0' + month % 10),      '.',
                         char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                         char('0' + year % 10)};
    return QString::fromLatin1(text, 10);
}

std::optional<Decimal> decimalOfDouble(double v) {
    // An amount of up to four decimals is what its text below reads as too: found without
    // making the text.
    if (const auto d = shortDecimal(v)) return Decimal(d->first, d->second);
    if (auto d = Decimal::tryParse(doubleText(v))) return d;
    try {
        return Decimal::fromDouble(v, 6);
    } catch (const DecimalError&) {
        return std::nullopt;
    }
}

// Every OutsideFieldName made so far, by id.
struct KnownNames {
    std::mutex lock;
    std::vector<QString> names;
};
KnownNames& knownNames() {
    static KnownNames known;
    return known;
}

// Rank of a value's kind for ordering values of different kinds (nulls first).
int kindRank(const OutsideValue& v) {
    switch (v.index()) {
    case 0:
        return 0;
    case 2:
    case 3:
    case 4:
        return 1; // numbers
    case 5:
    case 7:
        return 2; // dates
    case 6:
        return 3;
    case 8:
        return 4;
    case 9:
        return 6; // bytes
    default:
        return 5; // text
    }
}

template <typename T> int cmp(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const OutsideValue& a, const OutsideValue& b) {
    // Two exact values compare exactly; a floating value on either side compares as double.
    auto exact = [](const OutsideValue& v) -> std::optional<Decimal> {
        if (auto d = std::get_if<Decimal>(&v)) return *d;
        if (auto i = std::get_if<qint64>(&v)) return Decimal(*i, 0);
        return std::nullopt;
    };
    auto ea = exact(a);
    auto eb = exact(b);
    if (ea && eb) return cmp(*ea, *eb);
    auto dbl = [](const OutsideValue& v) {
        if (auto d = std::get_if<Decimal>(&v)) return d->toDouble();
        if (auto i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
        return std::get<double>(v);
    };
    return cmp(dbl(a), dbl(b));
}

} // namespace

OutsideFieldName::OutsideFieldName(const char* name) : m_name(QString::fromUtf8(name)) {
    KnownNames& known = knownNames();
    const std::lock_guard<std::mutex> guard(known.lock);
    m_id = static_cast<int>(known.names.size());
    known.names.push_back(m_name);
}

OutsideTableError::OutsideTableError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

int compareOutsideValues(const OutsideValue& a, const OutsideValue& b) {
    const int ra = kindRank(a);
    const int rb = kindRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1:
        return compareNumbers(a, b);
    case 2: {
        auto dt = [](const OutsideValue& v) {
            if (auto d = std::get_if<QDate>(&v)) return QDateTime(*d, QTime(0, 0));
            return std::get<QDateTime>(v);
        };
        return cmp(dt(a), dt(b));
    }
    case 3:
        return cmp(std::get<QTime>(a), std::get<QTime>(b));
    case 4:
        return cmp(std::get<bool>(a), std::get<bool>(b));
    case 6:
        return cmp(std::get<QByteArray>(a), std::get<QByteArray>(b));
    default: {
        const int c = QString::compare(std::get<QString>(a), std::get<QString>(b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

OutsideTable::OutsideTable(QString source, QList<OutsideField> fields)
    : m_source(std::move(source)), m_fields(std::move(fields)) {
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString key = foldName(m_fields[i].name);
        if (!m_byName.contains(key)) m_byName.insert(key, i);
    }
    // Each spelling resolves to what its folded form does (the first field of that name).
    for (const OutsideField& field : std::as_const(m_fields))
        for (const QString& spelling : {field.name, field.name.toUpper(), field.name.toLower()})
            if (!m_bySpelling.contains(spelling))
                m_bySpelling.insert(spelling, m_byName.value(foldName(spelling), -1));
    // The names the readers ask for, resolved now rather than at every value.
    KnownNames& known = knownNames();
    const std::lock_guard<std::mutex> guard(known.lock);
    m_byKnownName.reserve(known.names.size());
    for (const QString& name : known.names)
        m_byKnownName.push_back(fieldIndex(name));
}

int OutsideTable::fieldIndex(const QString& name) const {
    if (const auto known = m_bySpelling.constFind(name); known != m_bySpelling.constEnd()) return *known;
    return m_byName.value(foldName(name), -1);
}

int OutsideTable::requireField(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw OutsideTableError(QStringLiteral("В таблице %1 нет поля %2").arg(m_source, name));
    return i;
}

void OutsideTable::checkTextField(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) return;
    const OutsideField& f = m_fields[i];
    if (f.kind == OutsideFieldKind::Text) return;
    const QString type = f.nativeType > 32 && f.nativeType < 127 ? QString(QChar(f.nativeType))
                                                                 : QString::number(f.nativeType);
    throw OutsideTableError(
        QStringLiteral("Таблица %1 повреждена: поле %2 не текстовое (тип %3)").arg(m_source, f.name, type));
}

int OutsideTable::fieldIndex(const OutsideFieldName& name) const {
    const size_t id = static_cast<size_t>(name.id());
    return id < m_byKnownName.size() ? m_byKnownName[id] : fieldIndex(name.name());
}

int OutsideTable::requireField(const OutsideFieldName& name) const {
    const int i = fieldIndex(name);
    if (i < 0) return requireField(name.name()); // throws the missing field's message
    return i;
}

const OutsideValue& OutsideTable::value(int row, int field) const {
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        throw OutsideTableError(QStringLiteral("Обращение за пределы таблицы %1").arg(m_source));
    return m_cells[static_cast<size_t>(row) * m_fields.size() + static_cast<size_t>(field)];
}

bool OutsideTable::isNull(int row, int field) const {
    const bool null = std::holds_alternative<std::monostate>(value(row, field));
    if (null) checkReadable(row, field);
    return null;
}

qint64 OutsideTable::cellKey(int row, int field) const {
    return qint64(recordNumber(row)) * fieldCount() + field;
}

void OutsideTable::checkReadable(int row, int field) const {
    if (m_damaged.isEmpty()) return;
    const auto it = m_damaged.constFind(cellKey(row, field));
    if (it != m_damaged.cend()) throw OutsideTableError(*it);
}

void OutsideTable::markDamaged(int row, int field, const QString& message) {
    value(row, field); // a cell of the table
    m_damaged.insert(cellKey(row, field), message);
}

void OutsideTable::typeError(int row, int field, const char* wanted) const {
    // The record as the file numbers it (from 1), as every message about a table's records does:
    // deleted records and a sorted table leave a row's place apart from its record's.
    throw OutsideTableError(QStringLiteral("Значение поля %1 в записи %2 таблицы %3 не является %4: \"%5\"")
                                .arg(m_fields[field].name)
                                .arg(recordNumber(row) + 1)
                                .arg(m_source, QString::fromUtf8(wanted), rawText(row, field)));
}

void OutsideTable::numberError(int row, int field) const {
    // A number whose decimals past the field's scale are not all zeros (or are told by a comma,
    // which may part thousands) would lose digits, or change, in the field.
    const QString raw = rawText(row, field);
    const std::optional<Decimal> d = raw.endsWith(QLatin1Char(',')) ? std::nullopt : Decimal::tryParse(raw);
    if (d && d->scale() > m_fields[field].decimals)
        throw OutsideTableError(
            QStringLiteral("Значение поля %1 в записи %2 таблицы %3: больше знаков после запятой, чем "
                           "допускает поле: \"%4\"")
                .arg(m_fields[field].name)
                .arg(recordNumber(row) + 1)
                .arg(m_source, raw));
    typeError(row, field, "числом");
}

bool OutsideTable::notANumber(int field, const OutsideValue& v) const {
    // The dBASE reader keeps a numeric cell that does not read as a number as its text; no
    // other reader's numeric field holds a text.
    const int type = m_fields[field].nativeType;
    return (type == 'N' || type == 'F') && m_fields[field].kind == OutsideFieldKind::Number &&
           std::holds_alternative<QString>(v);
}

QString OutsideTable::text(int row, int field) const {
    if (notANumber(field, value(row, field))) numberError(row, field);
    checkReadable(row, field);
    return rawText(row, field);
}

QString OutsideTable::rawText(int row, int field) const {
    const OutsideValue& v = value(row, field);
    switch (v.index()) {
    case 0:
        // A damaged cell differs from a blank one when records are compared.
        if (!m_damaged.isEmpty()) return m_damaged.value(cellKey(row, field));
        return {};
    case 1:
        return std::get<QString>(v);
    case 2:
        return std::get<Decimal>(v).toPlainString();
    case 3:
        return QString::number(std::get<qint64>(v));
    case 4:
        return doubleText(std::get<double>(v));
    case 5:
        return dateText(std::get<QDate>(v));
    case 6:
        return std::get<QTime>(v).toString(QStringLiteral("hh:mm:ss"));
    case 7:
        return std::get<QDateTime>(v).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case 8:
        return std::get<bool>(v) ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString::fromLatin1(std::get<QByteArray>(v).toHex());
    }
}

std::optional<Decimal> OutsideTable::decimal(int row, int field) const {
    const std::optional<Decimal> d = anyDecimal(row, field);
    if (d && (*d >= Decimal(kDecimalLimit, 0) || *d <= Decimal(-kDecimalLimit, 0)))
        throw OutsideTableError(
            QStringLiteral("Значение поля %1 в записи %2 таблицы %3 вне допустимого диапазона: \"%4\"")
                .arg(m_fields[field].name)
                .arg(recordNumber(row) + 1)
                .arg(m_source, text(row, field)));
    return d;
}

std::optional<Decimal> OutsideTable::anyDecimal(int row, int field) const {
    const OutsideValue& v = value(row, field);
    if (isNull(row, field)) return std::nullopt;
    if (auto d = std::get_if<Decimal>(&v)) return *d;
    if (auto i = std::get_if<qint64>(&v)) return Decimal(*i, 0);
    if (auto f = std::get_if<double>(&v)) {
        if (auto d = decimalOfDouble(*f)) return d;
    } else if (auto s = std::get_if<QString>(&v)) {
        const QString t = s->trimmed();
        if (t.isEmpty()) return std::nullopt;
        // A number cut after its decimal comma ("1," of "1,5") is no number, nor is a numeric
        // cell the reader could not take as one (more decimals than its field declares).
        if (t.endsWith(QLatin1Char(',')) || notANumber(field, v)) numberError(row, field);
        if (auto d = Decimal::tryParse(t)) return d;
    }
    typeError(row, field, "числом");
}

std::optional<qint64> OutsideTable::integer(int row, int field) const {
    const OutsideValue& v = value(row, field);
    if (auto i = std::get_if<qint64>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    auto d = anyDecimal(row, field);
    if (!d) return std::nullopt;
    // A fraction where a whole number belongs (a goods number, a direction, a class) is damage:
    // cut to its whole part it would tie its row to another goods or meaning.
    if (Decimal(d->truncated(), 0) != *d) typeError(row, field, "целым числом");
    return d->truncated();
}

std::optional<double> OutsideTable::number(int row, int field) const {
    const OutsideValue& v = value(row, field);
    if (auto f = std::get_if<double>(&v)) return *f;
    auto d = anyDecimal(row, field);
    if (!d) return std::nullopt;
    return d->toDouble();
}

std::optional<QDate> OutsideTable::date(int row, int field) const {
    const OutsideValue& v = value(row, field);
    if (isNull(row, field)) return std::nullopt;
    // A day count past the years 1 to 9999 is damage: no date a database keeps.
    const auto storable = [&](const QDate& d) {
        if (d.isValid() && (d.year() < 1 || d.year() > 9999)) typeError(row, field, "датой");
        return d;
    };
    if (auto d = std::get_if<QDate>(&v)) return storable(*d);
    if (auto dt = std::get_if<QDateTime>(&v)) return storable(dt->date());
    if (auto s = std::get_if<QString>(&v)) {
        const QString t = s->trimmed();
        if (t.isEmpty()) return std::nullopt;
        for (const char* format : {"dd.MM.yyyy", "yyyyMMdd"}) {
            const QDate d = QDate::fromString(t, QString::fromLatin1(format));
            if (d.isValid()) return d;
        }
    }
    typeError(row, field, "датой");
}

std::optional<QDateTime> OutsideTable::dateTime(int row, int field) const {
    const OutsideValue& v = value(row, field);
    if (auto dt = std::get_if<QDateTime>(&v)) {
        date(row, field); // a day count past what a database keeps refused
        return *dt;
    }
    auto d = date(row, field);
    if (!d) return std::nullopt;
    return QDateTime(*d, QTime(0, 0));
}

std::optional<bool> OutsideTable::logical(int row, int field) const {
    const OutsideValue& v = value(row, field);
    if (isNull(row, field)) return std::nullopt;
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto i = std::get_if<qint64>(&v)) return *i != 0;
    typeError(row, field, "логическим значением");
}

void OutsideTable::appendRow(std::vector<OutsideValue> values, int recordNumber) {
    OutsideValue* cells = appendEmptyRow(recordNumber);
    const size_t n = std::min(values.size(), static_cast<size_t>(m_fields.size()));
    for (size_t i = 0; i < n; ++i)
        cells[i] = std::move(values[i]);
}

void OutsideTable::reserveRows(int rows) {
    if (rows <= 0) return;
    m_cells.reserve(m_cells.size() + static_cast<size_t>(rows) * static_cast<size_t>(m_fields.size()));
    m_recordNumbers.reserve(m_recordNumbers.size() + static_cast<size_t>(rows));
}

OutsideValue* OutsideTable::appendEmptyRow(int recordNumber) {
    const size_t at = m_cells.size();
    m_cells.resize(at + static_cast<size_t>(m_fields.size()));
    m_recordNumbers.push_back(recordNumber);
    return m_cells.data() + at;
}

void OutsideTable::sortBy(const QList<int>& fields) {
    const size_t width = static_cast<size_t>(m_fields.size());
    const auto before = [&](size_t a, size_t b) {
        for (int f : fields) {
            const int c = compareOutsideValues(m_cells[a * width + static_cast<size_t>(f)],
                                               m_cells[b * width + static_cast<size_t>(f)]);
            if (c != 0) return c < 0;
        }
        return false;
    };
    // A keyed table's records are mostly stored in key order already: one pass over the rows in
    // turn tells, instead of a sort that reaches the rows' values all over memory.
    const size_t count = m_recordNumbers.size();
    bool ordered = true;
    for (size_t r = 1; ordered && r < count; ++r)
        ordered = !before(r, r - 1);
    if (ordered) return;
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<OutsideValue> cells;
    std::vector<int> numbers;
    cells.reserve(m_cells.size());
    numbers.reserve(count);
    for (size_t i : order) {
        for (size_t f = 0; f < width; ++f)
            cells.push_back(std::move(m_cells[i * width + f]));
        numbers.push_back(m_recordNumbers[i]);
    }
    m_cells = std::move(cells);
    m_recordNumbers = std::move(numbers);
}

// Rows by field name.
bool OutsideRow::isNull(const QString& f) const {
    return m_table->isNull(m_row, m_table->requireField(f));
}
QString OutsideRow::text(const QString& f) const {
    return m_table->text(m_row, m_table->requireField(f));
}
std::optional<Decimal> OutsideRow::decimal(const QString& f) const {
    return m_table->decimal(m_row, m_table->requireField(f));
}
Decimal OutsideRow::decimalOrZero(const QString& f) const {
    return decimal(f).value_or(Decimal());
}
std::optional<qint64> OutsideRow::integer(const QString& f) const {
    return m_table->integer(m_row, m_table->requireField(f));
}
std::optional<double> OutsideRow::number(const QString& f) const {
    return m_table->number(m_row, m_table->requireField(f));
}
std::optional<QDate> OutsideRow::date(const QString& f) const {
    return m_table->date(m_row, m_table->requireField(f));
}
std::optional<QDateTime> OutsideRow::dateTime(const QString& f) const {
    return m_table->dateTime(m_row, m_table->requireField(f));
}
std::optional<bool> OutsideRow::logical(const QString& f) const {
    return m_table->logical(m_row, m_table->requireField(f));
}
const OutsideValue& OutsideRow::value(const QString& f) const {
    return m_table->value(m_row, m_table->requireField(f));
}

// Rows by a field name resolved when the table was made.
bool OutsideRow::isNull(const OutsideFieldName& f) const {
    return m_table->isNull(m_row, m_table->requireField(f));
}
QString OutsideRow::text(const OutsideFieldName& f) const {
    return m_table->text(m_row, m_table->requireField(f));
}
std::optional<Decimal> OutsideRow::decimal(const OutsideFieldName& f) const {
    return m_table->decimal(m_row, m_table->requireField(f));
}
Decimal OutsideRow::decimalOrZero(const OutsideFieldName& f) const {
    return decimal(f).value_or(Decimal());
}
std::optional<qint64> OutsideRow::integer(const OutsideFieldName& f) const {
    return m_table->integer(m_row, m_table->requireField(f));
}
std::optional<QDate> OutsideRow::date(const OutsideFieldName& f) const {
    return m_table->date(m_row, m_table->requireField(f));
}
const OutsideValue& OutsideRow::value(const OutsideFieldName& f) const {
    return m_table->value(m_row, m_table->requireField(f));
}

} // namespace orv
