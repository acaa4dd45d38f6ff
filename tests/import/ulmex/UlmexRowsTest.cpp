// Which rows of the exchange tables belong to a declaration: file order kept when a
// declaration's rows are spread through a table, and the answers following the folder the
// tables were last read from.

#include "UlmexFixture.h"

#include "import/framework/LoadErrors.h"
#include "import/framework/TDM_F.h"
#include "import/ulmex/UlmexNDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orv::ulmex;
using orv::test::UlmexDecl;
using orv::test::UlmexFolder;

namespace {

DeclKey key(const UlmexDecl& d) {
    return {d.g071, d.g072, d.g073};
}

// The NGR texts of the transport rows of a declaration, in the order given.
QStringList transportRows(const UlmexNDatabase& db, const UlmexDecl& d) {
    QStringList out;
    const auto& trans = db.table(UlmexTable::DbrTrans);
    for (int r : db.rowsOf(UlmexTable::DbrTrans, key(d)))
        out << trans.row(r).text(QStringLiteral("NGR")).trimmed();
    return out;
}

UlmexFolder& transport(UlmexFolder& f, const UlmexDecl& d, const char* ngr) {
    return f.add(QStringLiteral("DBRTRANS"), d, {{QStringLiteral("NGR"), QString::fromLatin1(ngr)}});
}

const UlmexDecl a{.g073 = QStringLiteral("0000001")};
// The same office and number as `a` on another day: another declaration.
const UlmexDecl aLater{.g072 = QDate(2004, 3, 16), .g073 = QStringLiteral("0000001")};
const UlmexDecl b{.g073 = QStringLiteral("0000002")};
const UlmexDecl bOtherOffice{.g071 = QStringLiteral("10130020"), .g073 = QStringLiteral("0000002")};

} // namespace

TEST(UlmexRows, ScatteredRowsComeInFileOrderAndTheWholeKeyCounts) {
    QTemporaryDir dir;
    UlmexFolder folder(dir.path());
    folder.head(b).head(aLater).head(a).head(bOtherOffice);
    transport(folder, a, "a1");
    transport(folder, b, "b1");
    transport(folder, aLater, "x1");
    transport(folder, a, "a2");
    transport(folder, bOtherOffice, "o1");
    transport(folder, b, "b2");
    transport(folder, a, "a3");
    folder.write();

    UlmexNDatabase db;
    db.connect(dir.path(), true);
    EXPECT_EQ(transportRows(db, a), QStringList({"a1", "a2", "a3"}));
    EXPECT_EQ(transportRows(db, aLater), QStringList({"x1"}));
    EXPECT_EQ(transportRows(db, b), QStringList({"b1", "b2"}));
    EXPECT_EQ(transportRows(db, bOtherOffice), QStringList({"o1"}));
    EXPECT_EQ(db.rowsOf(UlmexTable::DbrTrans, key(UlmexDecl{.g073 = QStringLiteral("0000009")})),
              QList<int>());
    EXPECT_EQ(db.rowsOf(UlmexTable::KbrHead, key(a)), QList<int>());

    EXPECT_EQ(db.findHead(key(b)), 0);
    EXPECT_EQ(db.findHead(key(aLater)), 1);
    EXPECT_EQ(db.findHead(key(a)), 2);
    EXPECT_EQ(db.findHead(key(bOtherOffice)), 3);
    EXPECT_EQ(db.findHead(key(UlmexDecl{.g072 = QDate(2004, 3, 17), .g073 = QStringLiteral("0000001")})), -1);
}

TEST(UlmexRows, AnswersFollowTheFolderLastConnected) {
    // Two folders with the same number of rows, the declarations' rows swapped.
    QTemporaryDir first, second;
    UlmexFolder one(first.path()), two(second.path());
    one.head(a).head(b);
    transport(transport(transport(one, a, "1a"), b, "1b"), a, "1c");
    one.write();
    two.head(b).head(a);
    transport(transport(transport(two, b, "2a"), a, "2b"), b, "2c");
    two.write();

    TDM_F module;
    UlmexNDatabase db(&module), other(&module);
    db.connect(first.path(), true);
    EXPECT_EQ(transportRows(db, a), QStringList({"1a", "1c"}));
    EXPECT_EQ(db.findHead(key(a)), 0);

    db.connect(second.path(), true);
    EXPECT_EQ(transportRows(db, a), QStringList({"2b"}));
    EXPECT_EQ(db.findHead(key(a)), 1);

    // Another reader of the same tables points them elsewhere.
    other.connect(first.path(), true);
    EXPECT_EQ(transportRows(db, b), QStringList({"1b"}));
    EXPECT_EQ(db.findHead(key(b)), 1);

    QStringList messages;
    ASSERT_TRUE(db.disconnect(messages));
    EXPECT_THROW(db.rowsOf(UlmexTable::DbrTrans, key(a)), orv::load::LoadError);
    EXPECT_THROW(db.findHead(key(a)), orv::load::LoadError);
}
