// Upgrades of the main database: a database of the first schema version, upgraded step by step,
// has the same metadata as one made new from db/; a failed step leaves the version before it.

#include "DbFixture.h"

#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Value.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using orv::test::TestDatabase;

QString stepsFolder() {
    return TestDatabase::sqlFolder() + QStringLiteral("/upgrade");
}

// One line per metadata fact, sorted: columns, views, routines and their parameters, triggers,
// indexes, constraints, sequences, exceptions, roles and privileges. Sources are compared
// with their surrounding blanks trimmed.
QStringList metadataOf(orv::fb::Attachment& att) {
    static const char* const queries[] = {
        "SELECT 'column ' || TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' type ' || "
        "F.RDB$FIELD_TYPE"
        " || '/' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || ' len ' || COALESCE(F.RDB$CHARACTER_LENGTH, "
        "F.RDB$FIELD_LENGTH)"
        " || ' scale ' || COALESCE(F.RDB$FIELD_SCALE, 0) || ' prec ' || COALESCE(F.RDB$FIELD_PRECISION, 0)"
        " || ' null ' || COALESCE(RF.RDB$NULL_FLAG, 0) || ' pos ' || RF.RDB$FIELD_POSITION"
        " || ' default ' || TRIM(COALESCE(CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(500)), ''))"
        " || ' computed ' || TRIM(COALESCE(CAST(F.RDB$COMPUTED_SOURCE AS VARCHAR(2000)), ''))"
        " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE "
        "COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'view ' || TRIM(RDB$RELATION_NAME), RDB$VIEW_SOURCE"
        " FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_SOURCE IS NOT NULL",
        "SELECT 'procedure ' || TRIM(RDB$PROCEDURE_NAME) || ' type ' || COALESCE(RDB$PROCEDURE_TYPE, 0),"
        " RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'parameter ' || TRIM(P.RDB$PROCEDURE_NAME) || '.' || TRIM(P.RDB$PARAMETER_NAME) || ' ' || "
        "P.RDB$PARAMETER_TYPE"
        " || ' #' || P.RDB$PARAMETER_NUMBER || ' type ' || F.RDB$FIELD_TYPE || ' len ' || "
        "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH)"
        " || ' scale ' || COALESCE(F.RDB$FIELD_SCALE, 0) FROM RDB$PROCEDURE_PARAMETERS P"
        " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = "
        "0",
        "SELECT 'function ' || TRIM(RDB$FUNCTION_NAME), RDB$FUNCTION_SOURCE"
        " FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'argument ' || TRIM(A.RDB$FUNCTION_NAME) || '.' || COALESCE(TRIM(A.RDB$ARGUMENT_NAME), '') "
        "|| ' #'"
        " || A.RDB$ARGUMENT_POSITION || ' type ' || COALESCE(F.RDB$FIELD_TYPE, A.RDB$FIELD_TYPE) || ' len '"
        " || COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH, 0) || ' scale ' || "
        "COALESCE(F.RDB$FIELD_SCALE, 0)"
        " FROM RDB$FUNCTION_ARGUMENTS A LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE"
        " WHERE COALESCE(A.RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) || ' on ' || COALESCE(TRIM(RDB$RELATION_NAME), '') || ' "
        "type '"
        " || RDB$TRIGGER_TYPE || ' seq ' || COALESCE(RDB$TRIGGER_SEQUENCE, 0) || ' inactive ' || "
        "COALESCE(RDB$TRIGGER_INACTIVE, 0)"
        ", RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'index ' || TRIM(I.RDB$INDEX_NAME) || ' on ' || TRIM(I.RDB$RELATION_NAME) || ' unique ' || "
        "COALESCE(I.RDB$UNIQUE_FLAG, 0)"
        " || ' desc ' || COALESCE(I.RDB$INDEX_TYPE, 0) || ' field ' || TRIM(S.RDB$FIELD_NAME) || ' #' || "
        "S.RDB$FIELD_POSITION"
        " || ' fk ' || COALESCE(TRIM(I.RDB$FOREIGN_KEY), '') FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON "
        "S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
        " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'constraint ' || TRIM(RDB$CONSTRAINT_NAME) || ' ' || TRIM(RDB$CONSTRAINT_TYPE) || ' on ' || "
        "TRIM(RDB$RELATION_NAME)"
        " || ' index ' || COALESCE(TRIM(RDB$INDEX_NAME), '') FROM RDB$RELATION_CONSTRAINTS WHERE "
        "RDB$CONSTRAINT_NAME NOT STARTING WITH 'INTEG_'",
        "SELECT 'refers ' || TRIM(RDB$CONSTRAINT_NAME) || ' ' || TRIM(RDB$CONST_NAME_UQ) || ' update ' || "
        "TRIM(RDB$UPDATE_RULE)"
        " || ' delete ' || TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS",
        "SELECT 'check ' || TRIM(C.RDB$CONSTRAINT_NAME), T.RDB$TRIGGER_SOURCE"
        " FROM RDB$CHECK_CONSTRAINTS C JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME"
        " WHERE C.RDB$CONSTRAINT_NAME NOT STARTING WITH 'INTEG_'",
        "SELECT 'sequence ' || TRIM(RDB$GENERATOR_NAME) || ' increment ' || "
        "COALESCE(RDB$GENERATOR_INCREMENT, 1)"
        " FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'exception ' || TRIM(RDB$EXCEPTION_NAME) || ' ' || COALESCE(RDB$MESSAGE, '')"
        " FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'role ' || TRIM(RDB$ROLE_NAME) || ' owner ' || TRIM(RDB$OWNER_NAME) FROM RDB$ROLES WHERE "
        "COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        "SELECT 'privilege ' || TRIM(RDB$USER) || '/' || RDB$USER_TYPE || ' ' || TRIM(RDB$PRIVILEGE) || ' on "
        "'"
        " || TRIM(RDB$RELATION_NAME) || '/' || RDB$OBJECT_TYPE || ' field ' || "
        "COALESCE(TRIM(RDB$FIELD_NAME), '')"
        " || ' option ' || COALESCE(RDB$GRANT_OPTION, 0) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME "
        "NOT STARTING WITH 'RDB$'"
        " AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'",
    };
    QStringList lines;
    for (const char* q : queries) {
        orv::fb::ResultSet rows = att.query(QString::fromUtf8(q));
        for (const auto& row : rows.rows()) {
            QStringList parts;
            for (const orv::fb::Value& v : row)
                parts.append(v.isNull() ? QString() : v.toString().trimmed());
            lines.append(parts.join(QLatin1Char(' ')));
        }
    }
    lines.sort();
    return lines;
}

// The lines only one side has, each marked "-" (the upgraded one) or "+" (the new one).
QStringList differences(const QStringList& upgraded, const QStringList& fresh) {
    QStringList out;
    for (const QString& l : upgraded)
        if (!fresh.contains(l)) out.append(QStringLiteral("- ") + l);
    for (const QString& l : fresh)
        if (!upgraded.contains(l)) out.append(QStringLiteral("+ ") + l);
    return out;
}

TEST(Upgrade, TheFirstVersionUpgradedMatchesANewDatabase) {
    TestDatabase base(TestDatabase::Kind::Base);
    TestDatabase fresh;
    ASSERT_EQ(orv::fb::schemaVersionOf(base.attachment()), 1);

    const int run = orv::fb::upgradeSchema(base.attachment(), stepsFolder());
    const int latest = orv::fb::latestSchemaVersion(stepsFolder());
    EXPECT_EQ(run, latest - 1);
    EXPECT_EQ(orv::fb::schemaVersionOf(base.attachment()), latest);
    // A new database is made as it stands after the last step.
    EXPECT_EQ(orv::fb::schemaVersionOf(fresh.attachment()), latest);

    base.attachment().detach();
    orv::fb::Attachment upgraded = base.attach();
    const QStringList freshLines = metadataOf(fresh.attachment());
    ASSERT_GT(freshLines.size(), 1000); // the comparison sees the whole schema
    const QStringList diff = differences(metadataOf(upgraded), freshLines);
    EXPECT_TRUE(diff.isEmpty()) << diff.join(QLatin1Char('\n')).toStdString();
    // Nothing left to do the second time.
    EXPECT_EQ(orv::fb::upgradeSchema(upgraded, stepsFolder()), 0);
}

// Data the upgrade rewrites: an empty reversal becomes 0; the seeded declaration types and the
// declarations that took them lose the blank between letters and digits (the list then reads
// as a new database's), while a type the user added keeps its own spelling.
TEST(Upgrade, RewritesEmptyReversalsAndTheSeededDeclarationTypes) {
    TestDatabase base(TestDatabase::Kind::Base);
    TestDatabase fresh;
    orv::fb::Attachment& old = base.attachment();
    old.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (5, 'Ромашка')"));
    old.exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (7, 5, 'Д-7')"));
    old.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('1/24', 7)"));
    old.exec(QStringLiteral("INSERT INTO ZZGTDTYPES (NAME) VALUES ('ИМ 41')"));
    const std::pair<const char*, const char*> types[] = {{"10130010/010124/0000001", "ИМ 40"},
                                                         {"10130010/010124/0000002", "ЭК 10"},
                                                         {"10130010/010124/0000003", "ИМ 41"},
                                                         {"10130010/010124/0000004", "ИМ40"},
                                                         {"10130010/010124/0000005", "ТТ"}};
    for (const auto& [id, type] : types)
        old.exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
                                "VALUES (:G, '1/24', DATE '2024-01-01', :T)"),
                 {{"G", QString::fromUtf8(id)}, {"T", QString::fromUtf8(type)}});
    old.exec(QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
                            "VALUES ('1', DATE '2024-01-02', 5, 250, NULL)"));

    orv::fb::upgradeSchema(old, stepsFolder());
    base.attachment().detach();
    orv::fb::Attachment upgraded = base.attach();
    const auto list = [](orv::fb::Attachment& a, const char* sql) {
        return a.scalar(QString::fromUtf8(sql)).toString();
    };
    EXPECT_EQ(list(upgraded, "SELECT LIST(GTD_TYPE, '|') FROM (SELECT GTD_TYPE FROM GTD ORDER BY ID_GTD)"),
              QStringLiteral("ИМ40|ЭК10|ИМ 41|ИМ40|ТТ"));
    const char* const typeList = "SELECT LIST(NAME, '|') FROM (SELECT NAME FROM ZZGTDTYPES WHERE NAME <> "
                                 "'ИМ 41' ORDER BY NAME)";
    EXPECT_EQ(list(upgraded, typeList), list(fresh.attachment(), typeList));
    EXPECT_EQ(list(upgraded, "SELECT COUNT(*) FROM ZZGTDTYPES WHERE NAME = 'ИМ 41'"), QStringLiteral("1"));
    EXPECT_EQ(list(upgraded, "SELECT STORNO FROM OPER_IN"), QStringLiteral("0.00"));
    EXPECT_EQ(list(upgraded, "SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = 5"),
              QStringLiteral("250.00"));
}

// Balances that went stale before the rates were followed are put right once, every
// organisation's (not only those whose reversals the upgrade rewrites); afterwards a changed
// dollar rate keeps them right.
TEST(Upgrade, RecomputesEveryStaleBalanceAndFollowsTheRatesAfterwards) {
    TestDatabase base(TestDatabase::Kind::Base);
    orv::fb::Attachment& old = base.attachment();
    old.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (6, 'Лютик')"));
    old.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (8, 'Василек')"));
    old.exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (7, 6, 'Д-7')"));
    old.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('1/24', 7)"));
    old.exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
                            "VALUES ('10130010/100124/0000001', '1/24', DATE '2024-01-10', 'ИМ40')"));
    old.exec(QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
                            "VALUES ('1', DATE '2024-01-02', 6, 1000, 0)"));
    old.exec(QStringLiteral("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) "
                            "VALUES (1, '10130010/100124/0000001', 0, 10)"));
    // The rate came after the payment: the stored balance still counts the payment as nothing.
    old.exec(QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) "
                            "VALUES (DATE '2024-01-01', '840', 30, 1)"));
    old.exec(QStringLiteral("UPDATE ORGANIZ_VB SET VIRT_SUMMA = 12345 WHERE ID_ORGANIZ = 8"));
    const auto balance = [](orv::fb::Attachment& a, int org) {
        return a
            .scalar(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :ORG"),
                    {{"ORG", org}})
            .toString();
    };
    ASSERT_EQ(balance(old, 6), QStringLiteral("1000.00"));

    orv::fb::upgradeSchema(old, stepsFolder());
    base.attachment().detach();
    orv::fb::Attachment upgraded = base.attach();
    EXPECT_EQ(balance(upgraded, 6), QStringLiteral("700.00"));
    EXPECT_EQ(balance(upgraded, 8), QStringLiteral("0.00"));
    upgraded.exec(QStringLiteral("UPDATE KURS SET KURS = 31 WHERE ID_VAL = '840'"));
    EXPECT_EQ(balance(upgraded, 6), QStringLiteral("690.00"));
}

// Balances priced as they are read take over the stored ones each as it stood, a stale one,
// one without a balance row and one whose dates' kopecks round apart too; afterwards they follow
// the rates and the recompute.
QString stepsUpTo(const QTemporaryDir& dir, int version);

TEST(Upgrade, CarriesEveryStoredBalanceOverUnchanged) {
    TestDatabase base(TestDatabase::Kind::Base);
    orv::fb::Attachment& old = base.attachment();
    // The database as the steps before the balances priced when read left it.
    QTemporaryDir before;
    ASSERT_TRUE(before.isValid());
    orv::fb::upgradeSchema(old, stepsUpTo(before, 13));
    ASSERT_EQ(orv::fb::schemaVersionOf(old), 13);

    for (const char* sql : {
             "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (6, 'Лютик')",
             "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (8, 'Василек')",
             "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (9, 'Одуванчик')",
             "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (10, 'Ромашка')",
             "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (10, 10, 'Д-10')",
             "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('3/24', 10)",
             "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
             "VALUES ('10130010/100124/0000004', '3/24', DATE '2024-01-10', 'ИМ40')",
             "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
             "VALUES ('10130010/160124/0000005', '3/24', DATE '2024-01-16', 'ИМ40')",
             "INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
             "VALUES ('2', DATE '2024-01-02', 10, 100, 0)",
             "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (7, 6, 'Д-7')",
             "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (8, 8, 'Д-8')",
             "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('1/24', 7)",
             "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('2/24', 8)",
             "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
             "VALUES ('10130010/100124/0000001', '1/24', DATE '2024-01-10', 'ИМ40')",
             "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
             "VALUES ('10130010/160124/0000002', '1/24', DATE '2024-01-16', 'ИМ40')",
             "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
             "VALUES ('10130010/160124/0000003', '2/24', DATE '2024-01-16', 'ИМ40')",
             "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-01-01', '840', 30.1234, "
             "1)",
             "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-01-15', '840', 3215.77, "
             "100)",
             "INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
             "VALUES ('1', DATE '2024-01-02', 6, 20000.55, 0.55)",
             "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) "
             "VALUES (1, '10130010/100124/0000001', 0, 1000.01)",
             "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (1, "
             "'10130010/100124/0000001', 0, 10.37)",
             "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (2, "
             "'10130010/160124/0000002', 0, 77.77)",
             "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (3, "
             "'10130010/160124/0000003', 0, 5.55)",
             // 0,03 USD on each date: 0,903702 and 0,964731 roubles, 1,86 a date at a time and
             // 1,87 as one sum.
             "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (4, "
             "'10130010/100124/0000004', 0, 0.03)",
             "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (5, "
             "'10130010/160124/0000005', 0, 0.03)",
             // A balance gone wrong and one without its row: kept as they read.
             "UPDATE ORGANIZ_VB SET VIRT_SUMMA = 12345 WHERE ID_ORGANIZ = 8",
             "DELETE FROM ORGANIZ_VB WHERE ID_ORGANIZ = 9",
         })
        old.exec(QString::fromUtf8(sql));
    const auto balances = [](orv::fb::Attachment& a) {
        return a
            .scalar(QStringLiteral("SELECT LIST(ID_ORGANIZ || '=' || VIRT_SUMMA, ' ') FROM "
                                   "(SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB ORDER BY ID_ORGANIZ)"))
            .toString();
    };
    // 20000 - 1000.01 - 10.37 * 30.1234 - 77.77 * 32.1577, each to kopecks
    ASSERT_EQ(balances(old), QStringLiteral("0=0.00 6=16186.71 8=12345.00 9=0.00 10=98.14"));

    orv::fb::upgradeSchema(old, stepsFolder());
    base.attachment().detach();
    orv::fb::Attachment upgraded = base.attach();
    EXPECT_EQ(balances(upgraded), QStringLiteral("0=0.00 6=16186.71 8=12345.00 9=0.00 10=98.14"));
    // 10: 0,903702 + 0,03 * 33,1577 = 1,898433 roubles, with the kopeck the upgrade kept.
    upgraded.exec(QStringLiteral("UPDATE KURS SET KURS = 3315.77 WHERE DATE_KURS = DATE '2024-01-15'"));
    EXPECT_EQ(balances(upgraded), QStringLiteral("0=0.00 6=16108.94 8=12339.45 9=0.00 10=98.11"));
    upgraded.exec(QStringLiteral("EXECUTE PROCEDURE RECALCVB(8)"));
    upgraded.exec(QStringLiteral("EXECUTE PROCEDURE RECALCVB(10)"));
    EXPECT_EQ(balances(upgraded), QStringLiteral("0=0.00 6=16108.94 8=-184.03 9=0.00 10=98.10"));
}

// A folder of the project's steps up to `version`.
QString stepsUpTo(const QTemporaryDir& dir, int version) {
    const QString folder = dir.filePath(QStringLiteral("upgrade-%1").arg(version));
    QDir().mkpath(folder);
    for (const orv::fb::UpgradeStep& s : orv::fb::upgradeStepsOf(stepsFolder()))
        if (s.version <= version) QFile::copy(s.path, QDir(folder).filePath(QFileInfo(s.path).fileName()));
    return folder;
}

// An office's rows as the first version keeps them: receipts with and without a reversal,
// declarations of a seeded type written with a blank, the broker's rouble and dollar payments,
// a dollar rate changed after them. The dollars of each client's two dates come to kopecks that
// round apart: 2,03 USD at 31,1234 is 63,180502 roubles, 0,03 USD at 32,1577 is 0,964731; 64,14
// a date at a time, 64,15 as one sum.
void fillOffice(orv::fb::Attachment& db) {
    db.exec(QStringLiteral(
        "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-01-01', '840', 30, 1)"));
    db.exec(QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-01-15', "
                           "'840', 3215.77, 100)"));
    for (int i = 1; i <= 4; ++i) {
        const QString gtd = QStringLiteral("10130010/100124/%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString card = QStringLiteral("%1/24").arg(i);
        db.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:ORG, :NAME)"),
                {{"ORG", i}, {"NAME", QStringLiteral("Организация %1").arg(i)}});
        db.exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (:ORG, :ORG, 'Д')"),
                {{"ORG", i}});
        db.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES (:CARD, :ORG)"),
                {{"CARD", card}, {"ORG", i}});
        db.exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
                               "VALUES (:GTD, :CARD, DATE '2024-01-10', 'ИМ 40')"),
                {{"GTD", gtd}, {"CARD", card}});
        db.exec(
            QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
                           "VALUES (:N, DATE '2024-01-02', :ORG, :SUM, :STORNO)"),
            {{"N", QString::number(i)},
             {"ORG", i},
             {"SUM", 1000 + i},
             {"STORNO", i % 2 == 0 ? orv::fb::Value() : orv::fb::Value(1)}});
        db.exec(QStringLiteral(
                    "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (:ID, :GTD, 0, :SUM)"),
                {{"ID", i}, {"GTD", gtd}, {"SUM", 100 + i}});
        db.exec(QStringLiteral(
                    "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (:ID, :GTD, 0, 2.03)"),
                {{"ID", i}, {"GTD", gtd}});
        const QString later = QStringLiteral("10130010/160124/%1").arg(i, 7, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
                               "VALUES (:GTD, :CARD, DATE '2024-01-16', 'ИМ 40')"),
                {{"GTD", later}, {"CARD", card}});
        db.exec(QStringLiteral(
                    "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (:ID, :GTD, 0, 0.03)"),
                {{"ID", 10 + i}, {"GTD", later}});
    }
    db.exec(QStringLiteral(
        "UPDATE KURS SET KURS = 31.1234 WHERE ID_VAL = '840' AND DATE_KURS = DATE '2024-01-01'"));
}

// The rows an upgrade may touch, with the balances.
QStringList rowsOf(orv::fb::Attachment& att) {
    const char* const queries[] = {
        "SELECT 'version ' || DB_VERSION FROM ZZSYSINFO",
        "SELECT 'receipts ' || LIST(ID_ORGANIZ || '=' || SUMMA_PP_PKO || '-' || COALESCE(STORNO, 'null'), ' "
        "') "
        "FROM (SELECT * FROM OPER_IN ORDER BY ID_ORGANIZ)",
        "SELECT 'types ' || LIST(GTD_TYPE, ' ') FROM (SELECT GTD_TYPE FROM GTD ORDER BY ID_GTD)",
        "SELECT 'type list ' || LIST(NAME, ' ') FROM (SELECT NAME FROM ZZGTDTYPES ORDER BY NAME)",
        "SELECT 'payments ' || (SELECT COUNT(*) FROM PAY_RUBLE) || ' ' || (SELECT COUNT(*) FROM PAY_VALUTE) "
        "FROM RDB$DATABASE",
        "SELECT 'balances ' || LIST(ID_ORGANIZ || '=' || VIRT_SUMMA, ' ') FROM "
        "(SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB ORDER BY ID_ORGANIZ)",
    };
    QStringList out;
    for (const char* q : queries)
        out.append(att.scalar(QString::fromUtf8(q)).toString());
    return out;
}

// Whatever state an earlier build, a cut run or a hand left the database in, the upgrade ends
// with what an upgrade of the same rows from the first version in one run ends with: the
// objects, the rights, the rows and the balances, to the kopeck. Each earlier version; a version
// behind objects an earlier build already made (not even in order); a version set back by hand,
// and set back and upgraded once more.
TEST(Upgrade, EveryStateEndsAsAFreshRunEnds) {
    QTemporaryDir dir;
    const int latest = orv::fb::latestSchemaVersion(stepsFolder());
    QStringList expectedMetadata, expectedRows;
    {
        TestDatabase reference(TestDatabase::Kind::Base);
        fillOffice(reference.attachment());
        orv::fb::upgradeSchema(reference.attachment(), stepsFolder());
        reference.attachment().detach();
        orv::fb::Attachment att = reference.attach();
        expectedMetadata = metadataOf(att);
        expectedRows = rowsOf(att);
    }
    ASSERT_EQ(expectedRows.first(), QStringLiteral("version %1").arg(latest));

    struct State {
        QString what;
        int version;          // the version the database is made at
        QList<int> objectsOf; // steps whose objects are then made without their version
        int setBackTo;        // 0: the version is left as made
    };
    QList<State> states;
    for (int v = 1; v < latest; ++v)
        states.append({QStringLiteral("version %1").arg(v), v, {}, 0});
    states.append({QStringLiteral("version 6 with the objects of 7, 9 and 10"), 6, {7, 9, 10}, 0});
    for (int back : {1, 5, 9, 12, 14, 15, 17, latest - 1})
        states.append({QStringLiteral("the newest set back to %1").arg(back), latest, {}, back});

    const QList<orv::fb::UpgradeStep> steps = orv::fb::upgradeStepsOf(stepsFolder());
    for (const State& state : states) {
        SCOPED_TRACE(state.what.toStdString());
        TestDatabase db(TestDatabase::Kind::Base);
        orv::fb::Attachment& att = db.attachment();
        fillOffice(att);
        if (state.version > 1) orv::fb::upgradeSchema(att, stepsUpTo(dir, state.version));
        for (int v : state.objectsOf) {
            orv::fb::Transaction tx = att.begin();
            orv::fb::runScriptFileIn(att, tx, steps.at(v - 2).path);
            tx.commit();
        }
        for (int run = state.setBackTo > 0 ? 2 : 1; run > 0; --run) {
            SCOPED_TRACE(run == 1 ? "last run" : "first run");
            if (state.setBackTo > 0)
                att.exec(QStringLiteral("UPDATE ZZSYSINFO SET DB_VERSION = :V"),
                         {{"V", QString::number(state.setBackTo)}});
            EXPECT_NO_THROW(orv::fb::upgradeSchema(att, stepsFolder()));
            EXPECT_EQ(rowsOf(att), expectedRows);
        }
        att.detach();
        orv::fb::Attachment upgraded = db.attach();
        EXPECT_EQ(rowsOf(upgraded), expectedRows);
        const QStringList diff = differences(metadataOf(upgraded), expectedMetadata);
        EXPECT_TRUE(diff.isEmpty()) << diff.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(Upgrade, TheOfficeRoleCoversEveryObject) {
    TestDatabase fresh;
    // Tables and views the role may not read, procedures (but the granting one and those the
    // program's own routines alone run), functions, sequences and exceptions that the role has no
    // right on.
    const QString missing =
        fresh.attachment()
            .scalar(QStringLiteral("SELECT LIST(N) FROM ("
                                   " SELECT TRIM(RDB$RELATION_NAME) N FROM RDB$RELATIONS R WHERE "
                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS ("
                                   "  SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = 'ORV_USER' AND "
                                   "P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$PRIVILEGE = 'S')"
                                   " UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES R WHERE "
                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                                   "  AND RDB$PROCEDURE_NAME NOT IN ('ORV_GRANT_RIGHTS', 'VB_ADD', "
                                   "'VB_GROUP_MOVED', 'VB_HOLD_GTD')"
                                   "  AND NOT EXISTS ("
                                   "  SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = 'ORV_USER' AND "
                                   "P.RDB$RELATION_NAME = R.RDB$PROCEDURE_NAME AND P.RDB$PRIVILEGE = 'X')"
                                   " UNION ALL SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS R WHERE "
                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS ("
                                   "  SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = 'ORV_USER' AND "
                                   "P.RDB$RELATION_NAME = R.RDB$FUNCTION_NAME AND P.RDB$PRIVILEGE = 'X')"
                                   " UNION ALL SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS R WHERE "
                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS ("
                                   "  SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = 'ORV_USER' AND "
                                   "P.RDB$RELATION_NAME = R.RDB$GENERATOR_NAME AND P.RDB$PRIVILEGE = 'G')"
                                   " UNION ALL SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS R WHERE "
                                   "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS ("
                                   "  SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = 'ORV_USER' AND "
                                   "P.RDB$RELATION_NAME = R.RDB$EXCEPTION_NAME AND P.RDB$PRIVILEGE = 'G'))"))
            .toString();
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();

    // The creation scripts name every object of a new database as the program's own: upgrades
    // grant and check the rights on each of them.
    const QStringList own = orv::fb::programObjectsOf(TestDatabase::sqlFolder());
    orv::fb::ResultSet objects = fresh.attachment().query(QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = "
        "0"
        " UNION ALL SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
        " UNION ALL SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = "
        "0"
        " UNION ALL SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = "
        "0"));
    QStringList notNamed;
    for (const auto& row : objects.rows())
        if (!own.contains(row.at(0).toString().trimmed())) notNamed.append(row.at(0).toString().trimmed());
    EXPECT_TRUE(notNamed.isEmpty()) << notNamed.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(objects.rowCount(), 100);
}

// What an office user may do in the office role, on a new database and on one upgraded from the
// first version (whose role could write everything): the program's own work, which also writes
// the tables only upgrades write through the program's routines, but never those tables
// themselves. A table the administrator added is none of the program's: the role gets no right
// on it, and its lack of rights is none the program misses.
TEST(Upgrade, AnOfficeUserWritesWhatTheProgramWritesAndNoMore) {
    const struct {
        const char* what;
        const char* sql;
        bool allowed;
    } statements[] = {
        {"read the version", "SELECT COUNT(*) FROM ZZSYSINFO WHERE DB_VERSION <> ''", true},
        {"set the version back", "UPDATE ZZSYSINFO SET DB_VERSION = '5'", false},
        {"set the version ahead", "UPDATE ZZSYSINFO SET DB_VERSION = '99'", false},
        {"add a version row", "INSERT INTO ZZSYSINFO (DB_VERSION) VALUES ('99')", false},
        {"empty the version", "DELETE FROM ZZSYSINFO", false},
        {"a new client",
         "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (GEN_ID(GEN_ORGANIZATION, 1) + 1000, "
         "'Клиент')",
         true},
        {"a dollar rate",
         "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-02-01', '840', 90, 1)", true},
        {"the administrator's own table", "SELECT COUNT(*) FROM ADMIN_NOTES", false},
    };
    for (const bool upgradedFromFirst : {false, true}) {
        SCOPED_TRACE(upgradedFromFirst ? "upgraded from the first version" : "new");
        TestDatabase db(upgradedFromFirst ? TestDatabase::Kind::Base : TestDatabase::Kind::Schema);
        orv::fb::Attachment& admin = db.attachment();
        if (upgradedFromFirst) orv::fb::upgradeSchema(admin, stepsFolder());
        admin.exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
        {
            orv::fb::Transaction tx = admin.begin();
            admin.executeImmediate(tx, QStringLiteral("CREATE TABLE ADMIN_NOTES (TXT VARCHAR(100))"));
            tx.commit();
        }
        // Nothing missing or in excess, and another upgrade's grants leave the table alone.
        EXPECT_TRUE(orv::fb::officeRightsMissing(admin, TestDatabase::sqlFolder()).isEmpty());
        EXPECT_TRUE(orv::fb::officeRightsInExcess(admin, TestDatabase::sqlFolder()).isEmpty());
        orv::fb::grantOfficeRights(admin, TestDatabase::sqlFolder());

        orv::fb::Attachment clerk = db.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
        for (const auto& st : statements) {
            SCOPED_TRACE(st.what);
            orv::fb::Transaction tx = clerk.begin();
            try {
                clerk.exec(tx, QString::fromUtf8(st.sql));
                tx.commit();
                EXPECT_TRUE(st.allowed) << "the office user was let through";
            } catch (const orv::fb::Error& e) {
                EXPECT_FALSE(st.allowed) << e.what();
                EXPECT_EQ(e.category(), orv::fb::ErrorCategory::NoPermission) << e.what();
            }
        }
        EXPECT_EQ(orv::fb::schemaVersionOf(clerk), orv::fb::latestSchemaVersion(stepsFolder()));
    }
}

// An upgrade ended after its last step's commit and before the grants that follow it leaves the
// office role without rights on what the steps made; the next run, with no step left, gives them.
TEST(Upgrade, RightsAnEndedUpgradeLeftMissingAreGivenByTheNextRun) {
    TestDatabase db;
    orv::fb::Attachment& admin = db.attachment();
    admin.exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    EXPECT_TRUE(orv::fb::officeRightsMissing(admin, TestDatabase::sqlFolder()).isEmpty());
    admin.exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION MONEY_TEXT FROM ROLE ORV_USER"));
    admin.exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION ORDER_OFFICE FROM ROLE ORV_USER"));
    admin.exec(QStringLiteral("REVOKE INSERT ON ORGANIZ FROM ROLE ORV_USER"));
    EXPECT_EQ(orv::fb::officeRightsMissing(admin, TestDatabase::sqlFolder()),
              QStringList({QStringLiteral("MONEY_TEXT (X)"), QStringLiteral("ORDER_OFFICE (X)"),
                           QStringLiteral("ORGANIZ (I)")}));

    const QString report = QStringLiteral("SELECT ORDER_OFFICE('10130010', NULL, '10130010/010124/0000001'), "
                                          "MONEY_TEXT(1234.5) FROM RDB$DATABASE");
    {
        orv::fb::Attachment clerk = db.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
        try {
            clerk.query(report);
            ADD_FAILURE() << "the office user ran a routine the role has no right on";
        } catch (const orv::fb::Error& e) {
            EXPECT_EQ(e.category(), orv::fb::ErrorCategory::NoPermission) << e.what();
        }
    }

    EXPECT_EQ(orv::fb::upgradeSchema(admin, stepsFolder()), 0);
    EXPECT_TRUE(orv::fb::officeRightsMissing(admin, TestDatabase::sqlFolder()).isEmpty());
    orv::fb::Attachment clerk = db.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    const orv::fb::ResultSet rows = clerk.query(report);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, 0).toString().trimmed(), QStringLiteral("10130010"));
    EXPECT_TRUE(rows.value(0, 1).toString().contains(QStringLiteral("234")))
        << rows.value(0, 1).toString().toStdString();
    clerk.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (77, 'Ромашка')"));
}

// Two upgrades of one database at once (two workstations, the administrator's tool run twice):
// each step runs once, on the version it was written for, and both end at the newest version.
TEST(Upgrade, TwoAtOnceRunEachStepOnce) {
    TestDatabase base(TestDatabase::Kind::Base);
    base.attachment().detach();
    std::atomic<int> run{0};
    std::mutex guard;
    QStringList errors;
    const auto upgrade = [&] {
        try {
            orv::fb::Attachment att = base.attach();
            run += orv::fb::upgradeSchema(att, stepsFolder());
            // Each goes on working on the attachment it upgraded through.
            att.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES "
                                    "(GEN_ID(GEN_ORGANIZATION, 1), 'Ромашка')"));
            att.detach();
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> lock(guard);
            errors.append(QString::fromUtf8(e.what()));
        }
    };
    std::thread first(upgrade), second(upgrade);
    first.join();
    second.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.load(), orv::fb::latestSchemaVersion(stepsFolder()) - 1);
    orv::fb::Attachment att = base.attach();
    EXPECT_EQ(orv::fb::schemaVersionOf(att), orv::fb::latestSchemaVersion(stepsFolder()));
    EXPECT_TRUE(orv::fb::officeRightsMissing(att, TestDatabase::sqlFolder()).isEmpty());
    EXPECT_EQ(
        att.scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE NAME_ORGANIZ = 'Ромашка'")).toInt(), 2);
}

// Two upgrades taking turns on one database, each through its own attachment made before either
// began: the first runs the steps up to the one that makes a commit trigger, the second the steps
// that drop the trigger and what it calls, then the first runs on to the newest. No trigger the
// second dropped fires in the first.
TEST(Upgrade, StepsAnotherUpgradeRanInBetweenAreSeen) {
    const int latest = orv::fb::latestSchemaVersion(stepsFolder());
    TestDatabase base(TestDatabase::Kind::Base);
    QTemporaryDir dir;
    orv::fb::Attachment first = base.attach();
    orv::fb::Attachment second = base.attach();
    try {
        EXPECT_EQ(orv::fb::upgradeSchema(first, stepsUpTo(dir, 12)), 11);
        EXPECT_EQ(orv::fb::upgradeSchema(second, stepsUpTo(dir, 15)), 3);
        EXPECT_EQ(orv::fb::upgradeSchema(first, stepsFolder()), latest - 15);
        first.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (77, 'Ромашка')"));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(orv::fb::schemaVersionOf(second), latest);
}

// A folder of steps written by the test: the project's own, then the given ones.
QString stepsWith(const QTemporaryDir& dir, const QList<std::pair<QString, QByteArray>>& extra) {
    const QString folder = dir.filePath(QStringLiteral("upgrade"));
    QDir().mkpath(folder);
    for (const orv::fb::UpgradeStep& s : orv::fb::upgradeStepsOf(stepsFolder()))
        QFile::copy(s.path, QDir(folder).filePath(QFileInfo(s.path).fileName()));
    for (const auto& [name, text] : extra) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(text);
    }
    return folder;
}

TEST(Upgrade, AFailedStepLeavesTheVersionBeforeIt) {
    QTemporaryDir dir;
    const int latest = orv::fb::latestSchemaVersion(stepsFolder());
    const auto name = [](int v, const char* what) {
        return QStringLiteral("%1_%2.sql").arg(v, 4, 10, QLatin1Char('0')).arg(QLatin1String(what));
    };
    const QString folder = stepsWith(
        dir, {
                 {name(latest + 1, "notes"),
                  "CREATE TABLE ZZNOTES (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(20));\n"},
                 // The table is made, then the step fails: neither stays.
                 {name(latest + 2, "broken"),
                  "CREATE TABLE ZZBROKEN (ID INTEGER);\nALTER TABLE NO_SUCH_TABLE ADD X INTEGER;\n"},
             });
    TestDatabase base(TestDatabase::Kind::Base);
    try {
        orv::fb::upgradeSchema(base.attachment(), folder);
        ADD_FAILURE() << "the broken step went through";
    } catch (const orv::fb::Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("_broken.sql:2"))) << e.what();
    }
    EXPECT_EQ(orv::fb::schemaVersionOf(base.attachment()), latest + 1);
    auto count = [&](const char* table) {
        return base.attachment()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                    {{"N", QString::fromLatin1(table)}})
            .toInt();
    };
    EXPECT_EQ(count("ZZNOTES"), 1);
    EXPECT_EQ(count("ZZBROKEN"), 0);
}

TEST(Upgrade, VersionsAndStepNames) {
    QTemporaryDir dir;
    TestDatabase db;
    const int latest = orv::fb::latestSchemaVersion(stepsFolder());
    const struct {
        const char* name;
        const char* version; // DB_VERSION as stored
        int expected;        // 0: refused
    } versions[] = {
        {"the first builds' text", "1.0", 1},
        {"a plain number", "2", 2},
        {"not a number", "abc", 0},
        {"zero", "0", 0},
    };
    for (const auto& c : versions) {
        SCOPED_TRACE(c.name);
        db.attachment().exec(QStringLiteral("UPDATE ZZSYSINFO SET DB_VERSION = :V"),
                             {{"V", QString::fromLatin1(c.version)}});
        if (c.expected == 0)
            EXPECT_THROW(orv::fb::schemaVersionOf(db.attachment()), orv::fb::Error);
        else
            EXPECT_EQ(orv::fb::schemaVersionOf(db.attachment()), c.expected);
    }

    // A database newer than the steps is refused and left as it is.
    db.attachment().exec(QStringLiteral("UPDATE ZZSYSINFO SET DB_VERSION = :V"),
                         {{"V", QString::number(latest + 1)}});
    EXPECT_THROW(orv::fb::upgradeSchema(db.attachment(), stepsFolder()), orv::fb::Error);
    EXPECT_EQ(orv::fb::schemaVersionOf(db.attachment()), latest + 1);

    // Step files must number the versions 2, 3, ... without a gap.
    const QString gap =
        stepsWith(dir, {{QStringLiteral("%1_gap.sql").arg(latest + 2, 4, 10, QLatin1Char('0')),
                         "SELECT 1 FROM RDB$DATABASE;\n"}});
    EXPECT_THROW(orv::fb::upgradeStepsOf(gap), orv::fb::Error);
}

} // namespace
