#pragma once
// A table of an outside program read whole into memory: its fields and its live rows, with
// typed getters that treat a blank value as null. Both the dBASE and the Paradox readers give
// their tables in this form, so a loader reads either kind the same way.

#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace orv {

// A damaged or unreadable outside file, an unknown field, a value that is not of the type asked.
class OutsideTableError : public std::runtime_error {
public:
    explicit OutsideTableError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class OutsideFieldKind { Text, Number, Integer, Float, Date, Time, Timestamp, Logical, Memo, Binary };

struct OutsideField {
    QString name;
    OutsideFieldKind kind = OutsideFieldKind::Text;
    int width = 0;
    int decimals = 0;
    // The file's own type code: the dBASE letter ('C', 'N', ...) or the Paradox type number.
    int nativeType = 0;
};

// A value as read: null (monostate), text, exact decimal, whole number, floating number, date,
// time, date and time, logical, bytes. A text is kept for a numeric or date cell that does not
// read as one, so the row still loads and only a typed getter on that cell fails. Bytes are a
// value the program has no meaning for (a picture, an OLE object, a blob), kept as the file
// holds it.
using OutsideValue =
    std::variant<std::monostate, QString, Decimal, qint64, double, QDate, QTime, QDateTime, bool, QByteArray>;

class OutsideTable;

// A field name a reader asks for row after row. Every such name is known before any table is
// read (declare it at namespace scope), and a table resolves each known name to its position
// once, when it is made: a lookup through it then takes the position from an array, with no
// text built, folded or hashed. A name made later than a table is looked up by its text there.
class OutsideFieldName {
public:
    // `name` in UTF-8, spelt as the messages name it when the field is missing.
    explicit OutsideFieldName(const char* name);
    const QString& name() const { return m_name; }
    int id() const { return m_id; }

private:
    QString m_name;
    int m_id;
};

// One row of a table; valid while its table lives.
class OutsideRow {
public:
    OutsideRow(const OutsideTable& table, int row) : m_table(&table), m_row(row) {}
    int index() const { return m_row; }
    bool isNull(const QString& field) const;
    QString text(const QString& field) const;
    std::optional<Decimal> decimal(const QString& field) const;
    Decimal decimalOrZero(const QString& field) const;
    std::optional<qint64> integer(const QString& field) const;
    std::optional<double> number(const QString& field) const;
    std::optional<QDate> date(const QString& field) const;
    std::optional<QDateTime> dateTime(const QString& field) const;
    std::optional<bool> logical(const QString& field) const;
    const OutsideValue& value(const QString& field) const;
    // The same by a field name resolved when the table was made.
    bool isNull(const OutsideFieldName& field) const;
    QString text(const OutsideFieldName& field) const;
    std::optional<Decimal> decimal(const OutsideFieldName& field) const;
    Decimal decimalOrZero(const OutsideFieldName& field) const;
    std::optional<qint64> integer(const OutsideFieldName& field) const;
    std::optional<QDate> date(const OutsideFieldName& field) const;
    const OutsideValue& value(const OutsideFieldName& field) const;

private:
    const OutsideTable* m_table;
    int m_row;
};

class OutsideTable {
public:
    OutsideTable() = default;
    OutsideTable(QString source, QList<OutsideField> fields);

    // The file the table came from, for messages.
    QString source() const { return m_source; }
    const QList<OutsideField>& fields() const { return m_fields; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    // Field names are matched without regard to case (Cyrillic names too); -1 when missing.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // Like fieldIndex, but a missing field throws OutsideTableError.
    int requireField(const QString& name) const;
    // The same by a field name resolved when the table was made (the same messages).
    int fieldIndex(const OutsideFieldName& name) const;
    bool hasField(const OutsideFieldName& name) const { return fieldIndex(name) >= 0; }
    int requireField(const OutsideFieldName& name) const;
    // A field a reader takes as text (a key, a code whose leading zeros count): when the table
    // has it as another kind (a number drops "0000001" to "1"), the table is damaged and
    // OutsideTableError names it and the field. A table without the field passes.
    void checkTextField(const QString& name) const;

    int rowCount() const { return static_cast<int>(m_recordNumbers.size()); }
    OutsideRow row(int row) const { return OutsideRow(*this, row); }
    // The position of the row in the file (a dBASE record number counted from 0; for Paradox the
    // physical record number), for a writer that updates it in place.
    int recordNumber(int row) const { return m_recordNumbers.at(static_cast<size_t>(row)); }

    const OutsideValue& value(int row, int field) const;
    bool isNull(int row, int field) const;
    // Any value as text: numbers plainly with a point, dates "dd.MM.yyyy", times "hh:mm:ss",
    // logicals "True"/"False", bytes in hexadecimal; null is the empty text. A cell of a dBASE
    // numeric field (N, F) that holds no number is damaged (a text field retyped as a number
    // would read as part of its text) and throws, naming the table, record and field.
    QString text(int row, int field) const;
    // The same without that check: the cell as read, damaged or not (for comparing records).
    QString rawText(int row, int field) const;
    // Numbers exactly; a whole number, or a text that reads as a number, is converted. A value
    // of another kind throws, and so does one of ten trillion or more (kDecimalLimit): no amount
    // of these programs' comes near it, and the money columns could not hold one converted at a
    // rate, so such a cell is damage named with its table, record and field.
    std::optional<Decimal> decimal(int row, int field) const;
    static constexpr qint64 kDecimalLimit = 10'000'000'000'000LL;
    // Whole numbers; a decimal with a fraction throws.
    std::optional<qint64> integer(int row, int field) const;
    std::optional<double> number(int row, int field) const;
    std::optional<QDate> date(int row, int field) const;
    std::optional<QDateTime> dateTime(int row, int field) const;
    std::optional<bool> logical(int row, int field) const;

    // Building (readers and tests).
    void appendRow(std::vector<OutsideValue> values, int recordNumber);
    // Room for `rows` rows more, made at once.
    void reserveRows(int rows);
    // A new row of nulls, its fieldCount() values to be filled in place (valid until the next
    // row is added).
    OutsideValue* appendEmptyRow(int recordNumber);
    // Reorders the rows stably by the given fields, ascending: texts by their characters, numbers
    // and dates by value, nulls first.
    void sortBy(const QList<int>& fields);
    // A cell the reader could not read (a memo its file does not hold as the cell says): its
    // value is null, and reading it (text, isNull, a typed getter) throws `message`, which names
    // the table, the record and the field. A cell no reading asks for refuses nothing.
    void markDamaged(int row, int field, const QString& message);

private:
    [[noreturn]] void typeError(int row, int field, const char* wanted) const;
    // A numeric cell that holds no number its field can keep: what is wrong with it said.
    [[noreturn]] void numberError(int row, int field) const;
    // Whether the cell is one of a dBASE numeric field that holds no number.
    bool notANumber(int field, const OutsideValue& v) const;
    // decimal() without its limit: the whole numbers and floating numbers read through it.
    std::optional<Decimal> anyDecimal(int row, int field) const;
    // Throws the message of a cell marked damaged.
    void checkReadable(int row, int field) const;
    qint64 cellKey(int row, int field) const;

    QString m_source;
    QList<OutsideField> m_fields;
    QHash<QString, int> m_byName; // case-folded name -> index
    // The names as the file spells them, in upper and in lower case -> index: a name asked for
    // in one of those spellings is found without folding it (the readers ask for thousands of
    // values by name).
    QHash<QString, int> m_bySpelling;
    // The position of every OutsideFieldName known when the table was made, by its id (-1 when
    // the table has no such field).
    std::vector<int> m_byKnownName;
    // The values of every row in turn, fieldCount() a row, in one block (no container a row).
    std::vector<OutsideValue> m_cells;
    std::vector<int> m_recordNumbers;
    // The message of each cell marked damaged, by its record's number and its field.
    QHash<qint64, QString> m_damaged;
};

// Orders two values as sortBy does: negative, zero or positive.
int compareOutsideValues(const OutsideValue& a, const OutsideValue& b);

} // namespace orv
