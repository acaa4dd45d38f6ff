#pragma once
// One column of a dataset: its name, type and presentation, and access to the value it holds
// in the dataset's current row (or in the row being edited).
//
// Values travel as QVariant: null is an invalid QVariant; SmallInt/Integer hold int, BigInt
// qlonglong, Decimal orv::Decimal (exact, never double), Double double, Text/Memo QString,
// Blob QByteArray, Date QDate, Time QTime, Timestamp QDateTime, Boolean bool.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace orv::data {

class Dataset;
class Record;

enum class FieldType {
    Unknown,
    Boolean,
    SmallInt,
    Integer,
    BigInt,
    Decimal,
    Double,
    Text,
    Memo,
    Blob,
    Date,
    Time,
    Timestamp
};

enum class FieldKind {
    Data,       // a column of the dataset's rows
    Calculated, // computed per row by a callback
    Lookup,     // a value of another dataset, found by key
};

bool isNumericType(FieldType t);
QString fieldTypeName(FieldType t);

class Field {
public:
    using CalcFunction = std::function<QVariant(const Record&)>;

    struct LookupSpec {
        Dataset* dataset = nullptr;  // the list the value comes from
        QStringList keyFields;       // fields of this dataset holding the key
        QStringList lookupKeyFields; // the matching fields of the list
        QString resultField;         // the list's field shown
    };

    Field(Dataset* owner, const QString& name, FieldType type, FieldKind kind = FieldKind::Data);

    Dataset* dataset() const { return m_owner; }
    const QString& name() const { return m_name; }
    FieldType type() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    int index() const { return m_index; }

    int size() const { return m_size; }   // characters of a text field
    int scale() const { return m_scale; } // decimals of an exact number
    // Checked on post. Set by the program: a NOT NULL column is often filled by a trigger or
    // a key taken on OK, so the database's nullability is not taken over.
    bool required() const { return m_required; }
    // The column title; the field's name when no label was given.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    // Numbers: a mask such as "#,0.00" ('0' digit, '#' optional digit, ',' thousands, '.'
    // decimal point, ';' separates positive;negative;zero sections). Dates and times: a Qt
    // date/time format such as "dd.MM.yyyy".
    const QString& displayFormat() const { return m_displayFormat; }
    bool visible() const { return m_visible; }
    // Whether grids set the value to the right: numbers, and texts that show an amount.
    bool alignRight() const { return m_alignRight.value_or(isNumericType(m_type)); }
    bool readOnly() const { return m_readOnly || m_kind != FieldKind::Data; }
    // Whether live editing writes this field to the target table (data fields only).
    bool inUpdate() const { return m_inUpdate && m_kind == FieldKind::Data; }

    Field& setType(FieldType type) {
        m_type = type;
        return *this;
    }
    Field& setSize(int size) {
        m_size = size;
        return *this;
    }
    Field& setScale(int scale) {
        m_scale = scale;
        return *this;
    }
    Field& setRequired(bool on) {
        m_required = on;
        return *this;
    }
    Field& setDisplayLabel(const QString& label) {
        m_label = label;
        return *this;
    }
    Field& setDisplayFormat(const QString& format) {
        m_displayFormat = format;
        return *this;
    }
    Field& setVisible(bool on) {
        m_visible = on;
        return *this;
    }
    Field& setAlignRight(bool on) {
        m_alignRight = on;
        return *this;
    }
    Field& setReadOnly(bool on) {
        m_readOnly = on;
        return *this;
    }
    Field& setInUpdate(bool on) {
        m_inUpdate = on;
        return *this;
    }
    // A custom display text (the value given, the field); empty function = default display.
    Field& setDisplayFunction(std::function<QString(const QVariant&, const Field&)> f) {
        m_displayFn = std::move(f);
        return *this;
    }

    const CalcFunction& calcFunction() const { return m_calc; }
    const LookupSpec& lookupSpec() const { return m_lookup; }

    // ---- the value in the current row ----
    QVariant value() const;
    bool isNull() const;
    QString asString() const;       // edit text (see text())
    qint64 asInteger() const;       // 0 for null
    orv::Decimal asDecimal() const; // 0 for null
    double asDouble() const;        // 0 for null
    bool asBoolean() const;         // false for null
    QDate asDate() const;           // invalid for null
    QDateTime asDateTime() const;   // invalid for null

    // The text shown in grids and labels (display format applied).
    QString displayText() const { return formatDisplay(value()); }
    // The text an editor shows: no grouping, decimal comma, dates "dd.MM.yyyy".
    QString text() const { return formatEdit(value()); }

    // Writes the current row; the dataset must be editing or inserting.
    void setValue(const QVariant& v);
    // Parses a text typed by the user (empty text gives null) and writes it.
    void setText(const QString& text);
    void clear() { setValue(QVariant()); }

    // ---- conversions that do not touch a row ----
    // The value converted to this field's type; throws DataError(Conversion).
    QVariant convert(const QVariant& v) const;
    QVariant parseText(const QString& text) const;
    QString formatDisplay(const QVariant& v) const;
    QString formatEdit(const QVariant& v) const;
    // Equality after converting b to this field's type; texts optionally ignoring case.
    bool sameValue(const QVariant& a, const QVariant& b, bool ignoreCase = false) const;

private:
    friend class Dataset;
    Dataset* m_owner;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_index = -1;
    int m_size = 0;
    int m_scale = 0;
    bool m_required = false;
    std::optional<bool> m_alignRight;
    QString m_label;
    QString m_displayFormat;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_inUpdate = true;
    bool m_declared = false; // defined by the program (kept across close/open)
    CalcFunction m_calc;
    LookupSpec m_lookup;
    std::function<QString(const QVariant&, const Field&)> m_displayFn;
};

// Helpers shared by the layer.
bool isDecimalVariant(const QVariant& v);
orv::Decimal decimalOf(const QVariant& v); // from Decimal, integer, double or text; throws on failure
inline QVariant toVariant(const orv::Decimal& d) {
    return QVariant::fromValue(d);
}

} // namespace orv::data
