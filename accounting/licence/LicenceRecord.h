#pragma once
// The brokerage's licence record: one record with nested lists (accounts, branches,
// specialists, ...), kept in memory while its window is open and in a ".cds" file otherwise.
//
// The fields and their order are fixed by LicenceFields(); the window, the file and the
// customs export all walk that one table.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orv::accounting::licence {

enum class FieldKind {
    Text, // up to size characters
    Memo,
    Float, // a number shown as "0.00"; kept as its exact decimal text
    Date,  // date (and time of day, always midnight here)
    DateOnly,
    Integer,
    List // a nested list with fields of its own
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    QString label;
    QStringList picks;      // texts offered by a pick list (others may be typed)
    int size = 255;         // characters of a text field
    QList<FieldDef> fields; // the fields of a list, in order
};

// The record's fields in order.
const QList<FieldDef>& LicenceFields();
// The field of that name among fields (case-insensitive); nullptr when absent.
const FieldDef* FindField(const QList<FieldDef>& fields, const QString& name);
const FieldDef& LicenceField(const QString& name); // throws std::out_of_range when absent

using LicenceRow = QMap<QString, QVariant>; // field name (upper case) -> value

class LicenceRecord {
public:
    // A missing value is a null QVariant: empty text, 0 or no date.
    QVariant value(const QString& name) const { return m_values.value(name.toUpper()); }
    // Text fields are cut to their size; a float field takes a number or its text.
    void setValue(const QString& name, const QVariant& value);
    QString text(const QString& name) const { return value(name).toString(); }
    QDate date(const QString& name) const { return value(name).toDate(); }

    const QList<LicenceRow>& list(const QString& name) const;
    QList<LicenceRow>& list(const QString& name);
    // Appends a row of the list; values of unknown fields are dropped, texts cut to size.
    void appendRow(const QString& listName, const LicenceRow& row);

    bool operator==(const LicenceRecord& other) const = default;

private:
    QMap<QString, QVariant> m_values;
    QMap<QString, QList<LicenceRow>> m_lists;
};

// A value as the field keeps it: text cut to size, float as exact decimal text ("" stays null),
// dates as QDate; throws std::invalid_argument for a float text that is no number.
QVariant NormalizeValue(const FieldDef& field, const QVariant& value);

// The ".cds" file: a self-describing file of the record and its nested lists (JSON with the
// field names and kinds). Errors (unwritable file, damaged content) throw std::runtime_error
// with a readable text.
void SaveLicenceRecord(const LicenceRecord& record, const QString& path);
LicenceRecord LoadLicenceRecord(const QString& path);

} // namespace orv::accounting::licence
