/*
 * Reads and changes the cargo-code catalogue with one statement per call on the shared attachment.
 * Lists come back as id/name pairs in ID order. Deleting a group first frees its codes, and
 * deleting a code reports a database refusal as false instead of raising it.
 */
#include "accounting/cargo/CodeCatalog.h"

#include "accounting/KeyProcedures.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

namespace orv::accounting {

namespace {

// Column 0 becomes the id and column 1 the name, in the rows' order; an empty result gives an
// empty list.
QList<CatalogItem> itemsOf(const orv::fb::ResultSet& rs) {
    QList<CatalogItem> out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << CatalogItem{rs.value(r, 0).toInt(), rs.value(r, 1).toString()};
    return out;
}

} // namespace

QList<CatalogItem> CodeCatalog::groups() const {
    return itemsOf(m_db.query(QStringLiteral("SELECT ID, NAME FROM ZZUCTYPETREE ORDER BY ID")));
}

QList<CatalogItem> CodeCatalog::codesOfGroup(int groupId) const {
    return itemsOf(
        m_db.query(QStringLiteral("SELECT ID, NAME FROM ZZUCTYPE WHERE IDTREE = :GROUPID ORDER BY ID"),
                   {{QStringLiteral("GROUPID"), groupId}}));
}

void CodeCatalog::moveCode(int codeId, int groupId) {
    m_db.exec(QStringLiteral("UPDATE ZZUCTYPE SET IDTREE = :IDTREE WHERE ID = :ID"),
              {{QStringLiteral("IDTREE"), groupId}, {QStringLiteral("ID"), codeId}});
}

int CodeCatalog::addGroup(const QString& name) {
    // The key is generated before the insert, so the caller gets the same value that was written.
    const int id = GenerateID(m_db, QStringLiteral("ZZUCTYPETREE"));
    m_db.exec(QStringLiteral("INSERT INTO ZZUCTYPETREE (ID, NAME) VALUES (:ID, :NAME)"),
              {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}});
    return id;
}

void CodeCatalog::deleteGroup(int groupId) {
    // The codes are read first, then each is moved to group 0 by its own statement; if a move
    // throws, the delete below is never reached and the group stays.
    const QList<CatalogItem> codes = codesOfGroup(groupId);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        moveCode(it->id, 0);
    m_db.exec(QStringLiteral("DELETE FROM ZZUCTYPETREE WHERE ID = :ID"), {{QStringLiteral("ID"), groupId}});
}

void CodeCatalog::renameGroup(int groupId, const QString& name) {
    m_db.exec(QStringLiteral("UPDATE ZZUCTYPETREE SET NAME = :NAME WHERE ID = :ID"),
              {{QStringLiteral("NAME"), name}, {QStringLiteral("ID"), groupId}});
}

int CodeCatalog::addCode(const QString& name, int groupId) {
    const int id = GenerateID(m_db, QStringLiteral("ZZUCTYPE"));
    m_db.exec(
        QStringLiteral("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (:ID, :NAME, :IDTREE)"),
        {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}, {QStringLiteral("IDTREE"), groupId}});
    return id;
}

// Only orv::fb::Error is turned into false; any other exception still leaves this method.
bool CodeCatalog::deleteCode(int codeId) {
    try {
        m_db.exec(QStringLiteral("DELETE FROM ZZUCTYPE WHERE ID = :ID"), {{QStringLiteral("ID"), codeId}});
    } catch (const orv::fb::Error&) {
        return false;
    }
    return true;
}

void CodeCatalog::renameCode(int codeId, const QString& name) {
    m_db.exec(QStringLiteral("UPDATE ZZUCTYPE SET NAME = :NAME WHERE ID = :ID"),
              {{QStringLiteral("NAME"), name}, {QStringLiteral("ID"), codeId}});
}

} // namespace orv::accounting
