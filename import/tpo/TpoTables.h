#pragma once
// The tables of the customs receipt order program, in either of its two forms: the Paradox
// database in the folder Decl\TPO (DTPO.DB and its siblings) or the dBASE set "ТПО-Т" in a
// folder the user picks (ftpo.dbf and its siblings, or the same names without the leading "f").
// A table is read whole when it is opened; the chooser opens them and the batch load reads the
// same tables afterwards.

#include "platform/dbf/OutsideTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace orv {
class SettingsIni;
}

namespace orv::tpo {

// The seven tables, the same in both forms.
enum class TpoRole { Orders, Goods, Duties, Documents, Organisations, Persons, Payments };
constexpr int kTpoRoleCount = 7;

// Which form of the tables.
enum class TpoForm { Paradox, TpoT };

class TpoTables {
public:
    explicit TpoTables(orv::SettingsIni& settings) : m_settings(settings) {}

    // The Paradox tables of the folder Decl\TPO. When "DGoods.db", "DTPO.db", "MTPO_DOC.db",
    // "MFIZLIC.db" and "MOKPO.db" are not all there: LoadError "Не найдена база ТПО. Проверьте
    // правильность пути в настройках программы!", followed by the file missing and the folder
    // when the folder is set. A table that cannot be read, or has rows without its key field,
    // closes the set with a LoadError in the reader's words (the file and its defect).
    void OpenTpoTables();
    void CloseTpoTables();

    // The ТПО-Т set of `folder` (a trailing separator dropped), each file found by FindTpoTFile;
    // without the orders, goods, documents, private persons and organisations: LoadError "Не
    // найдены необходимые таблицы формата ТПО-Т. Проверьте правильность выбора пути!" followed
    // by the file missing and the folder. A table that cannot be read, has rows without its key
    // field or a key or code field that is not text closes the set with a LoadError naming the
    // file and its defect. The texts are read as cp866.
    void OpenTpoTTables(const QString& folder);
    void CloseTpoTTables();

    // `name` when that file is in `folder`, else `name` without its first letter when that one
    // is ("tpo.dbf" for "ftpo.dbf"), else empty. Names are matched without regard to case; the
    // result is the name as it lies on disk.
    static QString FindTpoTFile(const QString& folder, const QString& name);

    // The file of a role in a form, as messages name it ("fgoods.dbf", "DGOODS.DB").
    static QString fileName(TpoForm form, TpoRole role);

    // Told the file name of each table once it is read into a set, before the next one is read
    // (where a test writes the files as another program would between two reads).
    void setReadObserver(std::function<void(const QString& fileName)> observer) {
        m_readObserver = std::move(observer);
    }

    bool isOpen(TpoForm form) const;
    // A table of an open set; OutsideTableError when that set is closed.
    const orv::OutsideTable& table(TpoForm form, TpoRole role) const;
    // The rows of that table whose NUM_TPO is the order number `number` as SameKey compares
    // them, in the table's order. Each table is indexed once after its set is opened, so that a
    // batch reads every row once rather than once per order.
    QList<int> rowsOfOrder(TpoForm form, TpoRole role, const QString& number) const;
    // The first row of the orders table whose TPO_NUMBER is `number`, blanks around either and
    // case aside; nothing when there is none. The orders are indexed by number once after their
    // set is opened, so that a batch finds each order without reading the table again.
    std::optional<int> orderRow(TpoForm form, const QString& number) const;
    // The first row of that table whose `field`, trimmed, is `key` (trimmed, not empty) case
    // aside or as SameKey compares them; nothing when there is none or the table lacks the
    // field. Each table is indexed by a field once after its set is opened.
    std::optional<int> firstRowByKey(TpoForm form, TpoRole role, const QString& field,
                                     const QString& key) const;

private:
    // The key field a table of rows must have (TPO_NUMBER of the orders, NUM_TPO of the others
    // the order's number finds): a set without it is refused as it opens, naming the file.
    void requireKeys(TpoForm form, TpoRole role) const;

    using Set = std::array<std::optional<orv::OutsideTable>, kTpoRoleCount>;
    Set& set(TpoForm form) { return form == TpoForm::Paradox ? m_paradox : m_tpoT; }
    const Set& set(TpoForm form) const { return form == TpoForm::Paradox ? m_paradox : m_tpoT; }

    using Index = std::array<std::optional<QHash<QString, QList<int>>>, kTpoRoleCount>;
    Index& indexes(TpoForm form) const { return form == TpoForm::Paradox ? m_paradoxIndex : m_tpoTIndex; }

    orv::SettingsIni& m_settings;
    std::function<void(const QString&)> m_readObserver;
    Set m_paradox;
    Set m_tpoT;
    // Rows by order number, made on first use; forgotten when the set is closed.
    mutable Index m_paradoxIndex, m_tpoTIndex;
    // The orders' first rows by their number as orderRow() compares it, likewise.
    using OrderIndex = std::optional<QHash<QString, int>>;
    OrderIndex& orderIndex(TpoForm form) const {
        return form == TpoForm::Paradox ? m_paradoxOrders : m_tpoTOrders;
    }
    mutable OrderIndex m_paradoxOrders, m_tpoTOrders;
    // The first row of each key of a field, by the key case-folded and by its comparable form;
    // by role and field name, likewise.
    struct KeyIndex {
        QHash<QString, int> folded, comparable;
    };
    using KeyIndexes = QHash<QString, KeyIndex>;
    KeyIndexes& keyIndexes(TpoForm form) const {
        return form == TpoForm::Paradox ? m_paradoxKeys : m_tpoTKeys;
    }
    mutable KeyIndexes m_paradoxKeys, m_tpoTKeys;
};

} // namespace orv::tpo
