// Keys: GENERATE_ID and its siblings hand out fresh keys; where two sources fill one key
// column they never hand out the same key.

#include "DbFixture.h"

#include <QSet>

namespace orv::dbtest {
namespace {

using orv::fb::ErrorCategory;

class KeysTest : public DbFixture {
protected:
    // Runs GENERATE_ID as an executable procedure with the key string bound as parameter K. It
    // returns the first column of the first row as a 64-bit key, so each call draws one new key.
    std::int64_t generateId(const QString& keyString) {
        return db().query("EXECUTE PROCEDURE GENERATE_ID(:K)", {{"K", keyString}}).value(0, 0).toInt64();
    }
};

TEST_F(KeysTest, EveryKeyStringGivesFreshKeys) {
    // Each key string is checked on its own, so a failure message names the string through the
    // streamed k.
    const char* const keyStrings[] = {"ORGANIZATION",  "DOGOVOR",   "TOVUCHCARD",   "UCHCARD_CODES",
                                      "UCHCARD_TRANS", "DIF_ORG",   "STOR_ORG_USL", "PAY_RUBLE",
                                      "PAY_VALUTE",    "COMISSION", "BLANK_TYPES",  "BF_SOSTAV",
                                      "ZZDECLARANTS",  "ZZUCTYPE",  "ZZUCTYPETREE"};
    for (const char* k : keyStrings) {
        const auto a = generateId(QString::fromLatin1(k));
        // The second call follows the first directly, so b > a shows that keys for one string go
        // up, not merely that they differ.
        const auto b = generateId(QString::fromLatin1(k));
        EXPECT_GT(a, 0) << k; // never 0 (the brokerage's organisation) or the unsaved -1
        EXPECT_GT(b, a) << k;
    }
    // Also read as a selectable procedure, and regardless of letter case.
    const auto c = scalar("SELECT GENERATED_ID FROM GENERATE_ID('dogovor')").toInt64();
    // Lower-case 'dogovor' must still resolve, and the procedure must also work in a FROM clause.
    EXPECT_GT(c, 0);
}

TEST_F(KeysTest, UnknownKeyStringIsAnError) {
    // An unknown key string and a NULL key string are both refused with a user exception, not
    // answered with 0 or NULL.
    EXPECT_EQ(errorOf("EXECUTE PROCEDURE GENERATE_ID('NO_SUCH_TABLE')"), ErrorCategory::UserException);
    EXPECT_EQ(errorOf("EXECUTE PROCEDURE GENERATE_ID(NULL)"), ErrorCategory::UserException);
}

// Card codes: the batch assignment advances GEN_ID_UCHCARDCODES, the card editor calls
// GENERATE_ID("UCHCARD_CODES"); pay keys: GENERATE_ID vs GENERATE_ID_PAYRUB/PAYVAL.
TEST_F(KeysTest, TwoSourcesOfOneKeyColumnNeverCollide) {
    // The two SQL texts in a Pair both draw keys meant for the same key column.
    struct Pair {
        const char* first;
        const char* second;
    };
    const Pair pairs[] = {
        {"EXECUTE PROCEDURE GENERATE_ID('UCHCARD_CODES')",
         "select GEN_ID(GEN_ID_UCHCARDCODES,1) AS Val From RDB$DATABASE"},
        {"EXECUTE PROCEDURE GENERATE_ID('PAY_RUBLE')", "EXECUTE PROCEDURE GENERATE_ID_PAYRUB"},
        {"EXECUTE PROCEDURE GENERATE_ID('PAY_VALUTE')", "EXECUTE PROCEDURE GENERATE_ID_PAYVAL"},
    };
    for (const Pair& p : pairs) {
        // seen is rebuilt for each pair. Keys are compared only within a pair, and different
        // columns may share values.
        QSet<std::int64_t> seen;
        for (int i = 0; i < 5; ++i) {
            // The loop alternates the two sources five times, drawing ten keys per pair. A repeat
            // fails the check whether it comes from the other source or the same one.
            for (const char* sql : {p.first, p.second}) {
                // value(0, 0) reads the procedure's output and the SELECT's single Val column
                // alike.
                const auto key = query(QString::fromLatin1(sql)).value(0, 0).toInt64();
                EXPECT_FALSE(seen.contains(key)) << sql << " repeated " << key;
                seen.insert(key);
            }
        }
    }
}

TEST_F(KeysTest, CardCodeRowsFromBothSourcesCoexist) {
    addOrgContractCard();
    // A code row with ID 1 is needed because every UCHCARD_CODES row below uses ID_CODE 1.
    exec("INSERT INTO ZZUCTYPE (ID, NAME) VALUES (1, 'Опасный груз')");
    const auto k1 = query("EXECUTE PROCEDURE GENERATE_ID('UCHCARD_CODES')").value(0, 0).toInt64();
    exec(
        "INSERT INTO UCHCARD_CODES (ID, ID_UCHCARD, ID_CODE, DATA) VALUES (:K, '1/24', 1, CURRENT_TIMESTAMP)",
        {{"K", k1}});
    const auto k2 = scalar("select GEN_ID(GEN_ID_UCHCARDCODES,1) AS Val From RDB$DATABASE").toInt64();
    exec(
        "INSERT INTO UCHCARD_CODES (ID, ID_UCHCARD, ID_CODE, DATA) VALUES (:K, '1/24', 1, CURRENT_TIMESTAMP)",
        {{"K", k2}});
    // This third insert leaves ID unset, so the row takes its key from the sequence rather than
    // from either caller.
    exec("INSERT INTO UCHCARD_CODES (ID_UCHCARD, ID_CODE) VALUES ('1/24', 1)"); // key from the sequence
    // Three distinct IDs means all three sources gave different keys and every insert went
    // through.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT ID) FROM UCHCARD_CODES").toInt(), 3);
}

// Groups, codes and declarants: a key the caller chose (largest plus one) and keys from the
// sequence never meet.
TEST_F(KeysTest, ReferenceKeysFromSequenceSkipKeysGivenByCallers) {
    struct Case {
        const char* table;
        const char* keyString;
    };
    const Case cases[] = {
        {"ZZUCTYPETREE", "ZZUCTYPETREE"}, {"ZZUCTYPE", "ZZUCTYPE"}, {"ZZDECLARANTS", "ZZDECLARANTS"}};
    for (const Case& c : cases) {
        const QString t = QString::fromLatin1(c.table);
        // The test chooses key 10 itself, as a caller taking the largest plus one would.
        exec("INSERT INTO " + t + " (ID, NAME) VALUES (10, 'десять')");
        // The test expects this keyless row to get 11; the MAX check below confirms it.
        exec("INSERT INTO " + t + " (NAME) VALUES ('без ключа')");
        const auto next = generateId(QString::fromLatin1(c.keyString));
        // The sequence must already be past 11, so a row inserted with next cannot collide with
        // either earlier row.
        EXPECT_GT(next, 11) << c.table;
        EXPECT_EQ(scalar("SELECT MAX(ID) FROM " + t).toInt64(), 11) << c.table;
        exec("INSERT INTO " + t + " (ID, NAME) VALUES (:K, 'из последовательности')", {{"K", next}});
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + t).toInt(), 3) << c.table;
    }
}

TEST_F(KeysTest, CardNumbers) {
    addOrgContractCard();
    // The date 2025-03-01 makes the number end in "/25". b is drawn without a date and still must
    // differ from a, and the 23-character limit holds for any number.
    const auto a =
        query("EXECUTE PROCEDURE GENERATE_ID_UCHCARD(7, DATE '2025-03-01', NULL)").value(0, 0).toString();
    const auto b = query("EXECUTE PROCEDURE GENERATE_ID_UCHCARD(7, NULL, NULL)").value(0, 0).toString();
    EXPECT_TRUE(a.endsWith(QLatin1String("/25"))) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), 23);
    // A number already taken by a card is skipped.
    exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES (:N, 7)", {{"N", a}});
    const auto c =
        query("EXECUTE PROCEDURE GENERATE_ID_UCHCARD(7, DATE '2025-03-01', NULL)").value(0, 0).toString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :N", {{"N", c}}).toInt(), 0);
    // No contract: no number.
    EXPECT_EQ(errorOf("EXECUTE PROCEDURE GENERATE_ID_UCHCARD(999, NULL, NULL)"),
              ErrorCategory::UserException);
    EXPECT_EQ(errorOf("EXECUTE PROCEDURE GENERATE_ID_UCHCARD(NULL, NULL, NULL)"),
              ErrorCategory::UserException);
    // An old running number that is taken is refused.
    exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('500/25', 7)");
    // The third argument asks for a given running number; with a 2025 date it becomes "500/25",
    // which is already taken. The unused 501 comes back as "501/25".
    EXPECT_EQ(errorOf("EXECUTE PROCEDURE GENERATE_ID_UCHCARD(7, DATE '2025-01-10', 500)"),
              ErrorCategory::UserException);
    EXPECT_EQ(
        query("EXECUTE PROCEDURE GENERATE_ID_UCHCARD(7, DATE '2025-01-10', 501)").value(0, 0).toString(),
        QStringLiteral("501/25"));
}

TEST_F(KeysTest, ContractNumbers) {
    // The result is the given prefix followed by "/" and a part that differs between the two
    // calls. An empty or NULL prefix is refused.
    const auto a = query("EXECUTE PROCEDURE GENERATE_ID_DOGOVOR('0123/00')").value(0, 0).toString();
    const auto b = query("EXECUTE PROCEDURE GENERATE_ID_DOGOVOR('0123/00')").value(0, 0).toString();
    EXPECT_TRUE(a.startsWith(QLatin1String("0123/00/"))) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(errorOf("EXECUTE PROCEDURE GENERATE_ID_DOGOVOR('')"), ErrorCategory::UserException);
    EXPECT_EQ(errorOf("EXECUTE PROCEDURE GENERATE_ID_DOGOVOR(NULL)"), ErrorCategory::UserException);
}

} // namespace
} // namespace orv::dbtest
