#pragma once
// The catalogue of cargo codes: code groups (ZZUCTYPETREE) and codes (ZZUCTYPE, IDTREE the
// group's ID, 0 for a code in no group). Every change is one statement of its own, committed at
// once; names travel as bound parameters, so any text (quotes included) is stored as typed.
// New groups and codes take their keys from the tables' sequences (GENERATE_ID), so two
// workstations adding at the same moment never compute the same key.

#include <QList>
#include <QString>

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

// An item of the catalogue's lists: the name shown and the row's ID.
struct CatalogItem {
    int id = 0;
    QString name;
    bool operator==(const CatalogItem&) const = default;
};

class CodeCatalog {
public:
    explicit CodeCatalog(orv::fb::Attachment& db) : m_db(db) {}

    QList<CatalogItem> groups() const;
    QList<CatalogItem> codesOfGroup(int groupId) const;
    // The codes in no group.
    QList<CatalogItem> freeCodes() const { return codesOfGroup(0); }

    // Puts the code into the group (0: frees it).
    void moveCode(int codeId, int groupId);
    // Returns the new group's key.
    int addGroup(const QString& name);
    // Frees every code of the group (they join the free codes), then deletes the group.
    void deleteGroup(int groupId);
    void renameGroup(int groupId, const QString& name);
    // Returns the new code's key; group 0 makes a free code.
    int addCode(const QString& name, int groupId);
    // False when the database refuses (a code given to a card cannot be deleted).
    bool deleteCode(int codeId);
    void renameCode(int codeId, const QString& name);

private:
    orv::fb::Attachment& m_db;
};

} // namespace orv::accounting
