#pragma once
// The licence record in the binary tree format that the customs authority reads (".tb"):
// little-endian; a file is the integer 1 and the root node; a node is the tag 272, its name,
// its child count and its children; a property is the tag 16, its name, its type and its value.

#include "accounting/licence/LicenceRecord.h"

#include <QDataStream>
#include <QIODevice>
#include <stdexcept>

namespace orv::accounting::licence {

// A field kind the format has no type for.
class TbFieldTypeError : public std::runtime_error {
public:
    TbFieldTypeError() : std::runtime_error("Неверный тип поля") {}
};

class TbWriter {
public:
    enum : qint32 { FileTag = 1, NodeTag = 272, PropertyTag = 16 };
    enum PropertyType : qint32 { TextType = 0, IntegerType = 1, FloatType = 2, DateType = 3, MemoType = 4 };

    explicit TbWriter(QIODevice& device);

    void beginFile();
    void node(const QString& name, qint32 childCount);
    // A field of the record as a property of its name and kind; TbFieldTypeError for a kind
    // the format cannot hold (a list).
    void field(const FieldDef& field, const QVariant& value);
    // A property of the given type with an empty value (text of length 0, 0, 0.0).
    void emptyProperty(const QString& name, PropertyType type);

    // Days since 30 December 1899, the time of day as the fraction.
    static double dateValue(const QDate& date);

private:
    void name(const QString& name);
    void text(const QString& text);
    void check();
    QDataStream m_out;
};

// Writes the whole record in the customs authority's order.
void WriteTbFile(const LicenceRecord& record, QIODevice& device);
// Creates (replaces) the file and writes the record; the file is closed also when writing
// fails, keeping what was written. Throws std::runtime_error when it cannot be written.
void WriteTbFile(const LicenceRecord& record, const QString& path);

} // namespace orv::accounting::licence
