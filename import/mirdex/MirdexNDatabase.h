#pragma once
// The Мирдекс database in its newer layout, read for one command: the connection DbD of the
// outside-table data module pointed at a folder, its eleven tables, and the rows of each that
// belong to one declaration (field ND). Connecting copies the tables' files into a private
// folder as one state of the set, however another program writes them, and the command reads
// that copy alone. The tables are not held whole: each is read once, a part at a time, keeping
// what its rows are looked up by (their keys and where they lie) and the damage of the set; a
// declaration's rows are read again when it is read and let go with it.

#include "import/framework/DamagedSet.h"
#include "platform/dbf/OutsideTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

class QTemporaryDir;
class TDM_F;
namespace orv {
class ParadoxTableParts;
}
namespace orv::load {
class OutsideTableSlot;
} // namespace orv::load

namespace orv::mirdex {

enum class MirdexTable {
    Decl,
    Doblist,
    Decl_GB,
    Decl_G47,
    Decl_G44,
    Decl_DKD,
    Decl_Reg,
    Factura,
    Kts,
    Kts_Dob,
    Kts_47
};

// The rows of one declaration in each table, gathered at once. The detail tables are found by
// the declaration's key (ND); the type suffix, the control sums and whether the declaration has
// a КТС have always gone by its number (G07) instead, and still do.
// The row numbers are those of the declaration's own tables, read for it (table()).
struct DeclarationRows {
    int decl = -1; // the Decl.db row whose G07 is the number; -1 when there is none
    QString nd;    // ND of that row; the number itself when there is none
    QList<int> doblist, gb, g47, g44, dkd, reg, factura;
    QList<int> kts, ktsDob, kts47; // empty when the КТС tables are closed
    QList<int> doblistByNumber, gbByNumber, g47ByNumber, ktsByNumber;

    // The rows of the table read for the declaration, each with its record number in the file;
    // throws LoadError as MirdexNDatabase does for a table that was closed.
    const OutsideTable& table(MirdexTable t) const;
    std::array<std::optional<OutsideTable>, 11> tables;
};

class MirdexNDatabase {
public:
    // The tables of `module`: the program's DM_F, or a module of its own when none is given and
    // none exists.
    explicit MirdexNDatabase(TDM_F* module = nullptr);
    ~MirdexNDatabase();
    MirdexNDatabase(const MirdexNDatabase&) = delete;
    MirdexNDatabase& operator=(const MirdexNDatabase&) = delete;

    // Points DbD at the folder, copies the tables' files as one state and reads Decl.db, Doblist.db,
    // Decl_G47.db, Decl_GB.db, Decl_G44.db, Decl_DKD.db, Decl_Reg.db and Factura.db and, with `withKts`,
    // KTS.db, Kts_Dob.db and Kts_47. Any failure closes what was opened and throws LoadError "Не удается
    // подключится к базе Мирдекса (" + message + ")".
    void connect(const QString& folder, bool withKts);
    // Closes the open tables and disconnects; an error adds its message to `messages`.
    bool disconnect(QStringList& messages);
    // Closes the three КТС tables only.
    void closeKts();
    bool isOpen(MirdexTable t) const;

    // The rows of an open table; throws LoadError when it is closed.
    int rowCount(MirdexTable t) const;
    // The rows given of an open table (numbered in the table's order, as rowsOf() gives them),
    // read as a table of their own.
    OutsideTable readRows(MirdexTable t, const std::vector<int>& rows) const;
    // The rows of the table whose ND is `nd`, in the table's order.
    QList<int> rowsOf(MirdexTable t, const QString& nd) const;
    // The Decl.db row whose G07 is `number`, or -1.
    int findDecl(const QString& number) const;
    // G07 of every Decl.db row, in the table's order.
    QStringList declarationNumbers() const;
    // Why the declaration `number` that Decl.db does not hold may be there: a record whose number
    // cannot be read, or one keyed (ND) by that number under another number (G07), named by its
    // table, record and field; empty when there is none.
    QString whyNotFound(const QString& number) const;
    // Every row of the declaration numbered `number` (G07), each table looked up once.
    DeclarationRows rowsOfDeclaration(const QString& number) const;


    static QString fileName(MirdexTable t);

    // The damaged rows of the open tables among `tables`: a malformed declaration number (G07
    // of Decl.db when it has one; ND of the others unless it is a declaration's key) or, in
    // Doblist.db and Decl_G47.db, a goods number (G32) that is empty or cannot be read.
    orv::load::DamagedSet damageOf(const QList<MirdexTable>& tables) const;

private:
    // What checking a row found: kept by the record's number until damageOf() is asked.
    struct Finding {
        enum Kind { Unread, Orphan, Defect, SameNumber, Repeated } kind = Unread;
        int record = 0;
        int earlier = 0; // the earlier record of SameNumber and Repeated
        QString field;
        QString what; // what a defect is; the key an orphan carries
        orv::load::NumberPattern pattern;
        // Found against the goods of Doblist.db: kept only when that table is checked too.
        bool needsGoods = false;
    };
    struct Table {
        std::unique_ptr<ParadoxTableParts> parts;
        // (key of ND, row) of every row, ordered.
        std::vector<std::pair<int, int>> byNd;
        // What checking the rows found.
        QList<Finding> findings;
    };

    orv::load::OutsideTableSlot& slot(MirdexTable t) const;
    // Copies the files of the tables to be read into a private folder, as one state of them.
    void copySet(bool withKts);
    const Table& open(MirdexTable t) const;
    // Reads the table once: the keys of its rows and, for the tables checked, their damage.
    void read(MirdexTable t);
    // The checks of row `row` of a part, `keys` the keys of the part's rows.
    void check(MirdexTable t, const OutsideTable& part, int row, QList<Finding>& out,
               const std::vector<int>& keys);
    // The key of a text (ND, G07): the same number for the same text, -1 for one never met.
    int keyOf(const QString& text);
    int keyFound(const QString& text) const;
    QList<int> rowsOfKey(const std::vector<std::pair<int, int>>& index, int key) const;
    void clear(MirdexTable t);

    std::unique_ptr<TDM_F> m_own;
    TDM_F* m_module;
    // The private folder of the copy, and each table's file there and in the database's folder.
    std::unique_ptr<QTemporaryDir> m_copy;
    std::array<QString, 11> m_copied, m_original;
    std::array<Table, 11> m_tables;
    QHash<QString, int> m_keys;
    std::vector<QString> m_keyTexts;
    // Decl.db: (key of G07, row) of every row, ordered; the key of each row's G07 in turn.
    std::vector<std::pair<int, int>> m_declByNumber;
    std::vector<int> m_declNumbers;
    // The Decl.db rows whose number cannot be read (blank or malformed), with G07 and ND.
    struct UnreadDecl {
        int record;
        QString number;
        QString key;
    };
    QList<UnreadDecl> m_unreadDecl;
    // The Decl.db rows whose key (ND) is another number than their own (G07).
    QList<UnreadDecl> m_otherKeyDecl;
    // The keys (ND) of the declarations, and (key, goods number) of the goods of Doblist.db.
    std::unordered_set<int> m_declarationKeys;
    std::set<std::pair<int, qint64>> m_goodsNumbers;
};

} // namespace orv::mirdex
