#pragma once
// The newer-layout ULMEX table set of one folder, read for a command: the connection that the
// loader points at a folder, the nine tables and the rows that belong to one declaration.

#include "platform/dbf/OutsideTable.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

class TDM_F;
namespace orv::load {
class OutsideTableSlot;
class DamagedSet;
} // namespace orv::load

namespace orv::ulmex {

enum class UlmexTable {
    DbrHead,
    DbrTovar,
    DbrPlatr,
    DbrPlatv,
    DbrTrans,
    DbrTechd,
    KbrHead,
    KbrToviz,
    KbrPltiz
};

// The three parts that identify a declaration in every table.
struct DeclKey {
    QString g071;
    QDate g072;
    QString g073;
    // g071 + "/" + ddmmyy + "/" + g073.
    QString number() const;
    // The number as messages name the declaration: without a date, g071 + "/" + g073.
    QString shownNumber() const;
    // The key of a row (its G071, G072, G073).
    static DeclKey of(const OutsideRow& row);
    bool matches(const OutsideRow& row) const;
};

// The rows of one table that belong to a declaration, or why they could not be looked up (the
// table is not open, a key cell cannot be read). That failure is raised where the rows are
// used, so a declaration fails at the same step and with the same message as a look-up there.
class TableRows {
public:
    TableRows() = default;
    explicit TableRows(QList<int> rows) : m_rows(std::move(rows)) {}
    explicit TableRows(std::exception_ptr failure) : m_failure(std::move(failure)) {}
    // The rows in table order; throws the look-up's failure.
    const QList<int>& rows() const {
        if (m_failure) std::rethrow_exception(m_failure);
        return m_rows;
    }

private:
    QList<int> m_rows;
    std::exception_ptr m_failure;
};

// The rows of a declaration in the three tables of customs value adjustments.
struct KtsRows {
    TableRows heads; // KBRHEAD
    TableRows goods; // KBRTOVIZ
    TableRows box47; // KBRPLTIZ
};

// Every table's rows of one declaration, looked up together.
struct DeclarationRows {
    int head = -1;       // DBRHEAD
    TableRows goods;     // DBRTOVAR
    TableRows box47;     // DBRPLATR
    TableRows boxB;      // DBRPLATV
    TableRows transport; // DBRTRANS
    TableRows box44;     // DBRTECHD
    KtsRows kts;         // a failure "not open" when the adjustment tables are not connected
};

// The tables are those of the outside-table data module (its connection DbN and its nine ULMEX
// tables): the program's DM_F, or a module of its own when none is given and none exists.
class UlmexNDatabase {
public:
    explicit UlmexNDatabase(TDM_F* module = nullptr);
    ~UlmexNDatabase();
    UlmexNDatabase(const UlmexNDatabase&) = delete;
    UlmexNDatabase& operator=(const UlmexNDatabase&) = delete;

    // Points the connection at the folder and reads DBRHEAD, DBRTOVAR, DBRPLATR, DBRPLATV,
    // DBRTRANS, DBRTECHD and, with `withKts`, KBRHEAD, KBRTOVIZ, KBRPLTIZ: texts are read as
    // cp866 whatever the language byte says; the files are not written. Any failure disconnects and throws
    // LoadError "Не удается подключится к базе УЛМЕКС (" + message + ")".
    void connect(const QString& folder, bool withKts);
    // Closes the tables. An error adds its message to `messages` and gives false.
    bool disconnect(QStringList& messages);
    bool isConnected() const;
    QString folder() const;
    bool hasTable(UlmexTable t) const;

    // An open table; throws LoadError when the table is not open.
    const OutsideTable& table(UlmexTable t) const;
    // The rows of a table that belong to the declaration, in table order.
    QList<int> rowsOf(UlmexTable t, const DeclKey& key) const;
    // The DBRHEAD row of the declaration, or -1.
    int findHead(const DeclKey& key) const;
    // The rows of the declaration of header row `headRow` (-1: none) in each table, by its key.
    DeclarationRows rowsOfDeclaration(const DeclKey& key, int headRow) const;
    // Its rows in the adjustment tables alone.
    KtsRows ktsRowsOf(const DeclKey& key) const;

    static QString fileName(UlmexTable t);

    // The damaged rows of the open tables among `tables`: a declaration number of malformed
    // parts (G071, G072, G073; a header's empty date, and another table's row with the key of a
    // header, excepted) or, in DBRTOVAR and DBRPLATR, a goods number (G32) that is empty or
    // cannot be read.
    orv::load::DamagedSet damageOf(const QList<UlmexTable>& tables) const;

private:
    // The rows of one open table grouped by G071 and G073 (each group in table order); G072 is
    // compared when a group is asked for, as a cell that is not a date only fails for the
    // declarations whose other two key parts it shares.
    struct RowIndex {
        quint64 generation = 0;
        int g072 = -1;
        QHash<std::pair<QString, QString>, QList<int>> rows;
    };

    orv::load::OutsideTableSlot& slot(UlmexTable t) const;
    // rowsOf, its failure kept.
    TableRows lookUp(UlmexTable t, const DeclKey& key) const;
    const RowIndex& indexOf(UlmexTable t, const OutsideTable& tab) const;
    bool sameDate(const OutsideTable& tab, const RowIndex& index, int row, const DeclKey& key) const;

    std::unique_ptr<TDM_F> m_own;
    TDM_F* m_module;
    // Built on the first look-up after a connect; dropped when any set is connected or
    // disconnected (several of these may share one module's tables).
    mutable std::array<std::optional<RowIndex>, 9> m_index;
};

} // namespace orv::ulmex
