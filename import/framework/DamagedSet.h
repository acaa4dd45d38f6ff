#pragma once
// Damage found in an outside table set before any of its declarations is loaded. A header,
// goods or payment row whose declaration number is malformed (an office code other than 8
// digits, a date or serial part that is not digits) or whose key cannot be read belongs to no
// declaration it could be matched with, so loading would silently leave it out. Such a row
// refuses, whole, every declaration it may belong to: those whose number agrees with the parts
// the row gives well-formed (every declaration when it gives none). A damaged row that may
// belong to no declaration of the set is named as left out.
//
// A well-formed number is "office/ddmmyy/serial": an office code of 8 digits, a date part of 6
// digits that is a real date (years 90..99 of the 1900s, the others of the 2000s, as the
// declaration's date is read from it) and a serial of digits.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv {
class OutsideTable;
}

namespace orv::load {

// The parts of a declaration number a row gives: each part that is well-formed, nothing for a
// malformed one.
struct NumberPattern {
    std::optional<QString> office;
    std::optional<QString> date; // as ddmmyy
    std::optional<QString> serial;
    // The parts stand between two "/" (not only told by their places).
    bool separated = true;
    // A row that is a declaration's own (a header whose details go by another key) may be
    // that declaration's only: its number as the row gives it.
    std::optional<QString> only;
    // A row whose key was damaged in front (KeyDamagedInFront) may be only these declarations'
    // (none: it may be no declaration's of the set).
    std::optional<QStringList> oneOf;

    bool wellFormed() const { return separated && office && date && serial; }
    // Whether a declaration of that number may be the row's: each part the row gives agrees.
    bool mayBe(const QString& number) const;
};

// A row of an outside table as messages name it: "таблица <tableName>, запись <N>, поле <field>"
// (without the field when none is given), the record as the file numbers it, from 1.
QString RowPlace(const OutsideTable& table, const QString& tableName, int row, const QString& field = {});
// The same by the record's number in its file (counted from 0, named from 1).
QString RecordPlace(const QString& tableName, int record, const QString& field = {});

// Whether the date part of a number ("ddmmyy") is a real date.
bool IsNumberDate(const QString& part);
// Whether a declaration dated `date` can carry it in its number: the date its ddmmyy reads back
// as is that date (1990 to 2089).
bool NumberCarriesDate(const QDate& date);

// Each record of `table` that repeats an earlier record in every field, with that earlier
// record: (row, earlier row), in table order.
QList<std::pair<int, int>> RepeatedRecords(const OutsideTable& table);

// The same for a table met a part at a time, each part holding the rows that follow the part
// before. What is kept of a row is a hash of its cells; a row whose hash an earlier row has is
// compared with that row, read again through `reread` when it was in a part before.
class RepeatedRecordsFinder {
public:
    // `reread(row)`: a table whose row 0 is the row `row` of the whole table (none is needed when
    // the whole table is given as one part).
    explicit RepeatedRecordsFinder(std::function<OutsideTable(int row)> reread);
    // The rows of `part` (the rows of the whole table from `first` on) that repeat an earlier
    // record, as (row, earlier row) numbered in the whole table, in table order.
    QList<std::pair<int, int>> add(const OutsideTable& part, int first);

private:
    std::function<OutsideTable(int)> m_reread;
    // The first row of each hash, and the rows after it of a hash met more than once.
    std::unordered_map<size_t, int> m_first;
    std::unordered_map<size_t, std::vector<int>> m_more;
};

// The one rule a key of an outside table is read, indexed, compared and looked up by (a
// declaration's number, the key its rows give, an order's number): blanks around it (spaces,
// no-break spaces) do not count, so that no row is attached to a declaration or kept from it by
// a blank; two keys of one text under the rule are one key. (A loader whose source writes a key
// as a number names a blank in front of it as damage before the rule applies.)
QString KeyText(const QString& text);
// Whether a key holds a control character (TAB, CR, ...): no program writes one into a key, so
// the field is damaged.
bool KeyHoldsControl(const QString& text);
// Whether a key a source writes as a number begins with a blank (or a no-break space): the
// source never writes one, so the field was damaged, and without its blank the key may be
// another declaration's.
bool KeyHasBlankInFront(const QString& text);
// Whether a key begins with a blank, a no-break space or a NUL: its first characters were
// damaged (overwritten, or pushed aside by what stands there).
bool KeyDamagedInFront(const QString& text);
// A key damaged in front, read without what stands in front: empty when nothing follows it.
QString KeyAfterDamage(const QString& text);
// Whether a key damaged in front (`damaged`, as its cell reads) may be the sound key `key`: the
// key it reads as without what stands in front, or one as long as the cell whose end it is (its
// first characters overwritten).
bool MayBeKeyDamagedInFront(const QString& damaged, const QString& key);
// A key or number as it stands in its file, for messages: a control character (a NUL, a TAB) is
// shown by its picture (␀, ␉), so that a message neither ends at it nor hides it.
QString ShownKey(const QString& text);

// The parts of a number given whole ("office/ddmmyy/serial"), or of a number of 23 characters
// whose separators are damaged, by their places.
NumberPattern PatternOfNumber(const QString& number);
// The parts of a number given by its three fields; an invalid date is a malformed date part.
NumberPattern PatternOfParts(const QString& office, const std::optional<QString>& date,
                             const QString& serial);

class DamagedSet {
public:
    // A damaged row: record `row` of `table` (counted from 1 in the message), its field `field`,
    // and the declarations it may belong to.
    void add(const OutsideTable& table, const QString& tableName, int row, const QString& field,
             const NumberPattern& belongsTo);
    // A row whose well-formed key is the key of no declaration of the set; the message names the
    // key the row carries (`key`, or the number its pattern gives), so that the declaration that
    // lost the row can be told.
    void addOrphan(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                   const NumberPattern& belongsTo, const QString& key = {});
    // A row whose field holds what cannot be: `what` says it ("нет товара с таким номером").
    void addDefect(const OutsideTable& table, const QString& tableName, int row, const QString& field,
                   const QString& what, const NumberPattern& belongsTo);
    // Two header rows (`row` and the `earlier` one) giving one declaration number in `field`.
    void addSameNumber(const OutsideTable& table, const QString& tableName, int earlier, int row,
                       const QString& field, const NumberPattern& belongsTo);
    // A record repeating an `earlier` one in every field.
    void addRepeated(const OutsideTable& table, const QString& tableName, int earlier, int row,
                     const NumberPattern& belongsTo);
    // The same by the record's number in its file (counted from 0), for a table not held whole.
    void add(const QString& tableName, int record, const QString& field, const NumberPattern& belongsTo);
    void addOrphan(const QString& tableName, int record, const QString& field, const NumberPattern& belongsTo,
                   const QString& key = {});
    void addDefect(const QString& tableName, int record, const QString& field, const QString& what,
                   const NumberPattern& belongsTo);
    void addSameNumber(const QString& tableName, int earlierRecord, int record, const QString& field,
                       const NumberPattern& belongsTo);
    void addRepeated(const QString& tableName, int earlierRecord, int record, const NumberPattern& belongsTo);
    bool isEmpty() const { return m_damage.isEmpty(); }
    // The message of the first damage that may concern the declaration, naming the table, the
    // record and the field; empty when the declaration is sound.
    QString refusalOf(const QString& number) const;
    // The damaged rows that may belong to none of `numbers` (the declarations of the set), each
    // as a protocol line naming the table, the record, the field and that it was left out.
    QStringList leftOut(const QStringList& numbers) const;

private:
    struct Damage {
        QString message;
        QString row; // the table, record and field, with what is wrong
        NumberPattern belongsTo;
    };
    QList<Damage> m_damage;
};

} // namespace orv::load
