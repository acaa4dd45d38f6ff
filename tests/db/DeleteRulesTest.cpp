// What a delete takes along and what it refuses: details of a card go with it; a record that
// others still refer to stays, and the delete fails with a foreign-key error the program
// translates for the user.

#include "DbFixture.h"

namespace orv::dbtest {
namespace {

using orv::fb::ErrorCategory;

class DeleteRulesTest : public DbFixture {
protected:
    void SetUp() override {
        addOrgContractCard();
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('2/24', 7)");
        addDeclaration(QStringLiteral("10130010/311224/0000001"), QStringLiteral("2024-12-31"),
                       QStringLiteral("2/24"));
        exec("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (1, 'Опасный', 0)");
        exec("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (2, 'Хрупкий', 0)");
        exec("INSERT INTO UCHCARD_CODES (ID, ID_UCHCARD, ID_CODE) VALUES (1, '1/24', 1)");
        exec("INSERT INTO TOV_UCHCARD (ID_TOV, ID_UCHCARD, NAME_TOV) VALUES (1, '1/24', 'Ящики')");
        exec("INSERT INTO DOCS_UCHCARD (ID_DOCS, ID_UCHCARD, NAMES_DOCS) VALUES (2, '1/24', 'CMR')");
        exec("INSERT INTO TOV_SKLAD (ID_UCHCARD, OPERDATETIME, SVX_SQ) VALUES ('1/24', TIMESTAMP '2024-12-31 "
             "10:30:00', 12.5)");
        exec("INSERT INTO UCHCARD_TRANS (ID, ID_UCHCARD, DATA) VALUES (1, '1/24', DATE '2024-12-31')");
        exec("INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (1, 0, "
             "'Оформление', 'шт', 100, '840')");
        exec("INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL) VALUES (1, '1/24', 1, 100)");
    }
};

TEST_F(DeleteRulesTest, DeletesCascadeOrAreRefused) {
    struct Case {
        const char* sql;
        bool refused;
        const char* probe; // counted after the statement
        int expectedCount;
    };
    const Case cases[] = {
        // A code given to a card stays in the catalogue; a free one goes.
        {"DELETE FROM ZZUCTYPE WHERE ID = 1", true, "SELECT COUNT(*) FROM ZZUCTYPE", 2},
        {"DELETE FROM ZZUCTYPE WHERE ID = 2", false, "SELECT COUNT(*) FROM ZZUCTYPE", 1},
        // A contract with cards, an organisation with contracts, a card with declarations.
        {"DELETE FROM DOGOVOR WHERE ID_DOG = 7", true, "SELECT COUNT(*) FROM DOGOVOR", 1},
        {"DELETE FROM V_ORGANIZ WHERE ID_ORGANIZ = 5", true,
         "SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 5", 1},
        {"DELETE FROM UCHCARD WHERE ID_UCHCARD = '2/24'", true, "SELECT COUNT(*) FROM UCHCARD", 2},
        // A card's own details go with it.
        {"DELETE FROM UCHCARD WHERE ID_UCHCARD = '1/24'", false,
         "SELECT (SELECT COUNT(*) FROM UCHCARD_CODES) + (SELECT COUNT(*) FROM TOV_UCHCARD) + "
         "(SELECT COUNT(*) FROM DOCS_UCHCARD) + (SELECT COUNT(*) FROM TOV_SKLAD) + "
         "(SELECT COUNT(*) FROM UCHCARD_TRANS) + (SELECT COUNT(*) FROM COMISSION) FROM RDB$DATABASE",
         0},
        {"DELETE FROM ZZUCTYPE WHERE ID = 1", false, "SELECT COUNT(*) FROM ZZUCTYPE", 0},
        // Once the declaration is gone the card, the contract and the organisation may go too.
        {"DELETE FROM GTD", false, "SELECT COUNT(*) FROM GTD", 0},
        {"DELETE FROM UCHCARD", false, "SELECT COUNT(*) FROM UCHCARD", 0},
        {"DELETE FROM DOGOVOR WHERE ID_DOG = 7", false, "SELECT COUNT(*) FROM DOGOVOR", 0},
        {"DELETE FROM V_ORGANIZ WHERE ID_ORGANIZ = 5", false,
         "SELECT (SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 5) + (SELECT COUNT(*) FROM ORGANIZ_VB "
         "WHERE ID_ORGANIZ = 5) "
         "FROM RDB$DATABASE",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.refused)
            EXPECT_EQ(errorOf(QString::fromUtf8(c.sql)), ErrorCategory::ForeignKeyChildrenPresent);
        else
            exec(QString::fromUtf8(c.sql));
        EXPECT_EQ(scalar(QString::fromUtf8(c.probe)).toInt(), c.expectedCount) << c.probe;
    }
}

// Renumbering a card (its key) carries its details and declarations along.
TEST_F(DeleteRulesTest, RenumberedCardKeepsItsDetails) {
    exec("UPDATE UCHCARD SET ID_UCHCARD = '9/24' WHERE ID_UCHCARD = '1/24'");
    exec("UPDATE UCHCARD SET ID_UCHCARD = '8/24' WHERE ID_UCHCARD = '2/24'");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM UCHCARD_CODES WHERE ID_UCHCARD = '9/24'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM COMISSION WHERE ID_UCHCARD = '9/24'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM GTD WHERE ID_UCHCARD = '8/24'").toInt(), 1);
}

} // namespace
} // namespace orv::dbtest
