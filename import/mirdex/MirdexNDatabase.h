#pragma once
// The Мирдекс database in its newer layout, read for one command: the connection DbD of the
// outside-table data module pointed at a folder, its eleven tables, and the rows of each that
// belong to one declaration (field ND).

#include "platform/dbf/OutsideTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

class TDM_F;
namespace orv::load {
class OutsideTableSlot;
class DamagedSet;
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
struct DeclarationRows {
    int decl = -1; // the Decl.db row whose G07 is the number; -1 when there is none
    QString nd;    // ND of that row; the number itself when there is none
    QList<int> doblist, gb, g47, g44, dkd, reg, factura;
    QList<int> kts, ktsDob, kts47; // empty when the КТС tables are closed
    QList<int> doblistByNumber, gbByNumber, g47ByNumber, ktsByNumber;
};

class MirdexNDatabase {
public:
    // The tables of `module`: the program's DM_F, or a module of its own when none is given and
    // none exists.
    explicit MirdexNDatabase(TDM_F* module = nullptr);
    ~MirdexNDatabase();
    MirdexNDatabase(const MirdexNDatabase&) = delete;
    MirdexNDatabase& operator=(const MirdexNDatabase&) = delete;

    // Points DbD at the folder and reads Decl.db, Doblist.db, Decl_G47.db, Decl_GB.db,
    // Decl_G44.db, Decl_DKD.db, Decl_Reg.db and Factura.db and, with `withKts`, KTS.db,
    // Kts_Dob.db and Kts_47. Any failure closes what was opened and throws LoadError
    // "Не удается подключится к базе Мирдекса (" + message + ")".
    void connect(const QString& folder, bool withKts);
    // Closes the open tables and disconnects; an error adds its message to `messages`.
    bool disconnect(QStringList& messages);
    // Closes the three КТС tables only.
    void closeKts();
    bool isOpen(MirdexTable t) const;

    // An open table; throws LoadError when it is closed.
    const OutsideTable& table(MirdexTable t) const;
    // The rows of the table whose ND is `nd`, in the table's order.
    QList<int> rowsOf(MirdexTable t, const QString& nd) const;
    // The Decl.db row whose G07 is `number`, or -1.
    int findDecl(const QString& number) const;
    // Why the declaration `number` that Decl.db does not hold may be there: a record whose number
    // cannot be read, named by its table, record and field; empty when there is none.
    QString whyNotFound(const QString& number) const;
    // Every row of the declaration numbered `number` (G07), each table looked up once.
    DeclarationRows rowsOfDeclaration(const QString& number) const;

    static QString fileName(MirdexTable t);

    // The damaged rows of the open tables among `tables`: a malformed declaration number (G07
    // of Decl.db when it has one; ND of the others unless it is a declaration's key) or, in
    // Doblist.db and Decl_G47.db, a goods number (G32) that is empty or cannot be read.
    orv::load::DamagedSet damageOf(const QList<MirdexTable>& tables) const;

private:
    orv::load::OutsideTableSlot& slot(MirdexTable t) const;
    const QHash<QString, QList<int>>& indexOf(MirdexTable t, const QString& field) const;

    std::unique_ptr<TDM_F> m_own;
    TDM_F* m_module;
    // Rows by ND (by G07 for the declaration lookup), built on first use after a connect.
    mutable std::array<std::optional<QHash<QString, QList<int>>>, 12> m_index;
};

} // namespace orv::mirdex
