// The database work of the blank windows and of the batch deletion: one transaction each, all
// or nothing.
#include "DeclFixture.h"

#include "accounting/declarations/BlankOperations.h"
#include "platform/fb/Error.h"

namespace orv::accounting::test {
namespace {

using Blanks = DeclDb;

// Each entry of blanks() reads number:kind:declaration, with "-" for a free blank and a fourth
// part once the blank is written off. Before this call the stock is 0001 to 0003 of kind 0, free,
// and 0100 of kind 1, used by kG1.
TEST_F(Blanks, RangeIsReceivedWithItsLeadingZerosAndWrittenOffLeavingUsedBlanks) {
    // An invalid QDate makes AddDropBlanks receive the range. A valid date writes the range off on
    // that day, as the later calls show.
    AddDropBlanks(att(), 0, QStringLiteral("0004"), QStringLiteral("0005"), QDate());
    EXPECT_EQ(blanks(),
              QStringList({"0001:0:-", "0002:0:-", "0003:0:-", "0004:0:-", "0005:0:-", "0100:1:" + kG1}));

    // mid(5) skips 0001 to 0005. Only 0100 follows them, so writing off 0099 to 0100 created no
    // 0099 and left 0100 with no date.
    AddDropBlanks(att(), 1, QStringLiteral("0099"), QStringLiteral("0100"), QDate(2024, 3, 5));
    // 0099 was not in stock and is not made up; the used 0100 keeps its declaration.
    EXPECT_EQ(blanks().mid(5), QStringList({"0100:1:" + kG1}));
    AddDropBlanks(att(), 0, QStringLiteral("0002"), QStringLiteral("0003"), QDate(2024, 3, 5));
    // Entries 1 and 2 are 0002 and 0003. Both now carry the write-off date, while 0001 and the
    // other entries are untouched.
    EXPECT_EQ(blanks().mid(1, 2), QStringList({"0002:0:-:05.03.2024", "0003:0:-:05.03.2024"}));
}

// A first number above the last (0009 before 0007) and a null kind both raise orv::fb::Error. The
// unchanged list shows that neither call left a partial range behind.
TEST_F(Blanks, RangeTheServerRefusesLeavesNothing) {
    const QStringList before = blanks();
    EXPECT_THROW(AddDropBlanks(att(), 0, QStringLiteral("0009"), QStringLiteral("0007"), QDate()),
                 orv::fb::Error);
    EXPECT_THROW(AddDropBlanks(att(), QVariant(), QStringLiteral("1"), QStringLiteral("2"), QDate()),
                 orv::fb::Error);
    EXPECT_EQ(blanks(), before);
}

TEST_F(Blanks, MoveFreesAndAssignsInOneTransaction) {
    // The first list holds the blanks to free and the second the blanks to give to kG2. Each blank
    // is keyed by its number and kind.
    MoveBlanks(att(), kG2, {{QStringLiteral("0100"), 1}},
               {{QStringLiteral("0001"), 0}, {QStringLiteral("0003"), 0}});
    EXPECT_EQ(blanks(), QStringList({"0001:0:" + kG2, "0002:0:-", "0003:0:" + kG2, "0100:1:-"}));
}

TEST_F(Blanks, MoveThatFailsHalfWayUndoesTheFreeing) {
    const QStringList before = blanks();
    // A number longer than the column fails after the used blank was already freed.
    EXPECT_THROW(MoveBlanks(att(), kG2, {{QStringLiteral("0100"), 1}}, {{QString(30, QLatin1Char('9')), 0}}),
                 orv::fb::Error);
    EXPECT_EQ(blanks(), before);
}

// left lists the declarations expected to remain, in the order gtds() returns them. name labels
// the case in PrintTo and in the generated test names.
struct DeleteCase {
    const char* name;
    GTDDeleteArgs args;
    QStringList left;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteCases : public DeclDb, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteCases, DeletesExactlyTheMatchingDeclarations) {
    const DeleteCase& c = GetParam();
    DeleteGTDs(att(), c.args);
    EXPECT_EQ(gtds(), c.left);
}

// Each builder sets the condition and only the field that condition uses.
GTDDeleteArgs byOrganiz(int id) {
    GTDDeleteArgs a;
    a.condition = GTDDeleteCondition::Organiz;
    a.idOrganiz = id;
    return a;
}
GTDDeleteArgs byPeriod(QDate from, QDate to) {
    GTDDeleteArgs a;
    a.condition = GTDDeleteCondition::Period;
    a.from = from;
    a.to = to;
    return a;
}
GTDDeleteArgs byPrefix(const QString& prefix) {
    GTDDeleteArgs a;
    a.condition = GTDDeleteCondition::NumberPrefix;
    a.prefix = prefix;
    return a;
}

// Organisation 1 holds kG1 and kG2, and organisation 0 holds none. Both ends of the period count,
// so kG1 and kG3 go and kG2 stays. The prefix "10001010/01" matches kG1 and kG2. A period with an
// empty end matches nothing, and an empty prefix matches everything.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteCases,
    ::testing::Values(DeleteCase{"OrganisationAlpha", byOrganiz(1), {kG3}},
                      DeleteCase{"OrganisationWithoutDeclarations", byOrganiz(0), {kG1, kG2, kG3}},
                      DeleteCase{"PeriodIncludesBothEnds", byPeriod({2024, 1, 1}, {2024, 1, 15}), {kG2}},
                      DeleteCase{
                          "PeriodWithAnEmptyEndMatchesNothing", byPeriod({2024, 1, 1}, {}), {kG1, kG2, kG3}},
                      DeleteCase{"NumberPrefix", byPrefix(QStringLiteral("10001010/01")), {kG3}},
                      DeleteCase{"WholeNumber", byPrefix(kG2), {kG1, kG3}},
                      DeleteCase{"EmptyPrefixMatchesAll", byPrefix(QString()), {}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(DeclDb, DeletionRefusedForOneDeclarationKeepsThemAll) {
    // The server refuses to delete G2: G1, deleted by the same statement, must come back.
    auto tx = att().begin();
    // The trigger is committed in its own transaction before the deletion runs.
    att().executeImmediate(
        tx, QStringLiteral("CREATE TRIGGER T_KEEP_G2 FOR GTD BEFORE DELETE AS BEGIN "
                           "IF (OLD.ID_GTD = '10001010/010224/0000002') THEN EXCEPTION E_ORV 'нельзя'; END"));
    tx.commit();
    // G1 and G2 both belong to organisation 1. The refusal for G2 must also bring back G1, which
    // the same call had already deleted.
    EXPECT_THROW(DeleteGTDs(att(), byOrganiz(1)), orv::fb::Error);
    EXPECT_EQ(gtds(), QStringList({kG1, kG2, kG3}));
}

TEST_F(DeclDb, DeletedDeclarationsGiveTheirBlanksBack) {
    DeleteGTDs(att(), byPrefix(kG1));
    // Deleting kG1 frees its blank 0100, and no goods rows are left.
    EXPECT_EQ(blanks().last(), QStringLiteral("0100:1:-"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GTD_TOV")), 0);
}

} // namespace
} // namespace orv::accounting::test
