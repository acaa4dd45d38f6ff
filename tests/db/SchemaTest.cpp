// Every table, view, column, procedure, function and generator the program names exists
// with the type it is used with. The list below is the one source of truth for this test.

#include "DbFixture.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

namespace orv::dbtest {
namespace {

// One line per object:
//   table NAME: COL type, COL type, ...
//   view NAME: ...
//   proc NAME (IN type, ...) -> OUT type, ...
//   func NAME/argument count
//   seq NAME
// Types: int, small, date, ts, money (exact, 2 decimals), rate (exact, 4 decimals),
// num<d> (exact with d decimals), num (exact, any scale), text<n> (VARCHAR(n)), text (any
// length), memo (text blob), blob (binary blob), any (existence only).
const char* const kSchema = R"(
table ORGANIZ: ID_ORGANIZ int, NAME_ORGANIZ text80, ADR_ORGANIZ text100, PHONE_ORGANIZ text60, INN text25, OKONX text8, OKPO text8, BANK text70, BANK_FIL text70, BANK_RS text26, BANK_KS text26, BANK_BIK text9, BANK_CITY text30, KPP text15, ADR_FACT text50, ADR_ADD text250
table DOGOVOR: ID_DOG int, ID_ORGANIZ int, NUM_DOG text50, DOG_TYPE text2, DOG_DATE date, SROK date, KOD_CENTRA small, STATE text2, TRANSPORT text1, SOTRUDNIK text50, RESURS int, PAY_TYPE text2, PAY_DAYS small, TEXT_DOG_FILE text255, BR_DOG int, TARIF_ID int
table UCHCARD: ID_UCHCARD text, ID_DOG int, GRUZ_FROM int, PEREVOZ int, GRUZ_TO int, UCHCARD_DATE date, NUM_POST text8, CARNET text150, VTT text100, TRANSP_DOC text100, TRANSP_SRED text120, TRANSP_COL small, WEIGTH int, PLACES small, REZIM text2, INVOICE text, NUM_KD text, ARCHIVED small, SURNAME text30, UCHCARD_OUT date, ADDITIONAL memo, ADDR_DOST text50, UCHCARD_DATE_WOTIME any, UCHCARD_NUM_WEEK any, UCHCARD_MONTH any, UCHCARD_YEAR any
table TOV_UCHCARD: ID_TOV int, ID_UCHCARD text, NAME_TOV text50, COL_MEST small, COL_MEST_CUR small
table DOCS_UCHCARD: ID_DOCS int, ID_UCHCARD text, NAMES_DOCS text50, COUNT_DOCS small
table TOV_SKLAD: ID_UCHCARD text, OPERDATETIME ts, SVX_SQ num2, TSK_SQ num2, SSK_SQ num2
table UCHCARD_CODES: ID int, ID_UCHCARD text, ID_CODE int, DATA any
table UCHCARD_TRANS: ID int, ID_UCHCARD text26, DATA date, STAVKA num2, KODVAL text10, TR_DOC_NUM text100, TR_CAR_NUM text100, PRIM text250, ID_STOR_ORGANIZ int, ID_POSSIB_USL int
table STOR_ORGANIZ: ID_STOR_ORGANIZ int, NAME_STOR_ORGANIZ text70
table POSSIB_USL: ID_POSSIB_USL int, NAME_POSSIB_USL text100
table OKAZALA_USLUGU: NUM_BF_STORG text10, DATE_BF_STORG date, ID_STOR_ORGANIZ int, ID_POSSIB_USL int, SUMMA_BF_STORG money, ID_STAT int
table UCHCARD_USL: NUM_BF_STORG text10, DATE_BF_STORG date, ID_STOR_ORGANIZ int, ID_UCHCARD text
table OTPRAVIT: GRUZ_FROM int, NAME_OTPR text80
table PEREVOZ: ID_PEREVOZ int, NAME_PEREVOZ text80
table GTD: ID_GTD text26, ID_UCHCARD text23, GTD_DATE date, GTD_TYPE text7, TPO text1, ID_STAT int, GTD_OUT date, DECL_FIO text50, DECL_I text50, DECL_O text50, DECL_DUL_SER text12, DECL_DUL_NUM text30, DECL_ATT_NUM text50, DECL_ATT_DAT date, GBSUM money, G47SUM money, AKT_NUM text, AKT_DAT date, CUSTOMS_CODE any
table GTD_TOV: ID_TOV int, ID_GTD text26, NAME_TOV text250, T_TNVED text10, T_TRANSPORT text2, T_STATCOST money, T_CUSTCOST money, T_NETTO num6, T_TAMPROC money, T_IMPPOSHL money, T_AKCIZ money, T_NDS money, T_SPECPOSHL money, T_DOP3 money, T_PENI money, T_DOPLATA money, T_OTSR money, T_TAMPROC_U small, T_IMPPOSHL_U small, T_AKCIZ_U small, T_NDS_U small, U_T_TAMPROC money, U_T_IMPPOSHL money, U_T_AKCIZ money, U_T_NDS money
table PAY_RUBLE: ID_RPAY int, ID_GTD text26, R_WHOPAID small, R_TAMPROC money, R_IMPPOSHL money, R_AKCIZ money, R_NDS money, R_SPECPOSHL money, R_DOP3 money, R_PENI money, R_DOPLATA money, R_KTS money
table RUB_PO_PP: ID_RPAY int, PP_NUMBER text10, PP_DATE date
table PAY_VALUTE: ID_VPAY int, ID_GTD text26, V_WHOPAID small, V_TAMPROC money, V_IMPPOSHL money, V_AKCIZ money, V_NDS money, V_SPECPOSHL money, V_DOP3 money, V_PENI money, V_DOPLATA money
table VAL_PO_ZP: ID_VPAY int, ZP_NUMBER text10, ZP_DATE date
table PP: PP_NUMBER text10, PP_DATE date, SUMMA money, OSTATOK_RUB money, KOD_TAM text8, PRIM text250
table ZP: ZP_NUMBER text10, ZP_DATE date, SUMMA money, OSTATOK_VAL money, KOD_TAM text8, PRIM text250
table OPER_IN: NUM_PP_PKO text10, DATE_PP_PKO date, ID_ORGANIZ int, SUMMA_PP_PKO money, STORNO money, ATTR_PP_PKO text3, DOC_OPER text16, PRIM text50
table BF: NUM_BF text10, DATE_BF date, NUM_BF20 text, SUM_FACT money, DOC_OPER text25, ID_DOG int, DATE_CLIENT date, CLOSED small, BEZNAL num1, PRIM text50
table BF_SOSTAV: NUM_BF text10, DATE_BF date, STATIA text100, SUM_RUB money, STATUS small, ID_STAT int, ID_COMISSION int, NUM_BF_STORG text10, DATE_BF_STORG date, ID_STORG int, ID_GTD text26
table BF_REPORT: NUM_BF text10, DATE_BF date, REPORT blob
table COMISSION: ID_COMISSION int, ID_UCHCARD text, ID int, SUM_VAL money, COL_USL text15, ID_STAT int
table COMISS_CATALOG: ID int, PARENT int, TEXT text100, ED_IZM text5, TARIF money, ID_VAL text10
table BLANKS: NUM_BLANK text, ID_BLANK int, ID_GTD text26, BAD_BLANK any
table BLANK_TYPES: ID_BLANK int, BLANK_NAME text10
table KURS: DATE_KURS date, ID_VAL text10, KURS num, EDINIC int
table VALUTA: ID_VAL text10, NAME_VAL text30, MARKED small
table ZZDOGTYPE: ID any, NAME any
table ZZTRANSPORT: ID any, NAME any
table ZZPAYTYPE: ID any, NAME any
table ZZDOGSTATE: ID any, NAME any
table ZZTAM: KOD any, NAME any
table ZZDECLARANTS: ID int, NAME text, FNAME text, TNAME text, DUL_SER text, DUL_NUM text, ATT_NUM text, ATT_DAT date
table ZZGTDTYPES: NAME text
table ZZUCTYPE: ID int, NAME text50, IDTREE int
table ZZUCTYPETREE: ID int, NAME text50
table ZZSYSINFO: DB_VERSION any
view V_ORGANIZ: ID_ORGANIZ int, NAME_ORGANIZ text80, ADR_ORGANIZ text100, PHONE_ORGANIZ text60, INN text25, OKONX text8, OKPO text8, BANK text70, BANK_FIL text70, BANK_RS text26, BANK_KS text26, BANK_BIK text9, BANK_CITY text30, KPP text15, ADR_FACT text50, ADR_ADD text250, BR_DOG text2
view V_ORGANIZ_VB: ID_ORGANIZ int, NAME_ORGANIZ text80, VIRT_SUMMA money
view VIEWDOGOVOR: NAME_ORGANIZ text80, ID_DOG int, ID_ORGANIZ int, NUM_DOG text50, DOG_TYPE text2, DOG_DATE date, SROK date, KOD_CENTRA small, STATE text2, TRANSPORT text1, SOTRUDNIK text50, RESURS int, PAY_TYPE text2, PAY_DAYS small, TEXT_DOG_FILE text255, BR_DOG int, TARIF_ID int
view VIEW_PAY_RUB: ID_GTD text26, ID_RPAY int, PP_NUMBER text10, PP_DATE date, R_WHOPAID small, R_TAMPROC money, R_IMPPOSHL money, R_AKCIZ money, R_NDS money, R_SPECPOSHL money, R_DOP3 money, R_PENI money, R_DOPLATA money, R_KTS money, KOD_TAM text5
view VIEW_PAY_VAL: ID_GTD text26, ID_VPAY int, ZP_NUMBER text10, ZP_DATE date, V_WHOPAID small, V_TAMPROC money, V_IMPPOSHL money, V_AKCIZ money, V_NDS money, V_SPECPOSHL money, V_DOP3 money, V_PENI money, V_DOPLATA money, KOD_TAM text5
view V_KURS: DATE_KURS date, ID_VAL text10, KURS num, EDINIC int
view V_USL_STOR_ORG: ID_STOR_ORGANIZ int, NUM_BF_STORG text10, DATE_BF_STORG date, SUMMA_BF_STORG money, ID_POSSIB_USL int, NAME_STOR_ORGANIZ text70, NAME_POSSIB_USL text100, ID_STAT int, ID_UCHCARD text26
seq GEN_ID_UCHCARDCODES
func ROUNDN/2
func ROUNDNUM/1
func COPYSTR/3
func DATETOSTRING/1
proc GENERATE_ID (TABLENAME text) -> GENERATED_ID int
proc GENERATE_ID_UCHCARD (ID_DOG int, DAT date, OLD_GEN int) -> GENERATED_ID text
proc GENERATE_ID_DOGOVOR (TB_LICENSE text) -> GENERATED_ID text
proc GENERATE_ID_PAYRUB () -> GENERATED_ID int
proc GENERATE_ID_PAYVAL () -> GENERATED_ID int
proc GET_GTD (P_ID_UCHCARD text) -> ID_GTD text26, ID_UCHCARD text23, GTD_DATE date, GTD_TYPE text7, SUM_GTD_BR text15, SUM_GTD_KL text15, SUM_GTD_ALL text15, ID_STAT int, DECL_FIO text50, NUM_DOG text50, ID_DOG int, ID_ORG int, NAME_ORG text150
proc GET_GTD_DOG (P_ID_DOG int) -> ID_GTD text26, ID_UCHCARD text23, GTD_DATE date, GTD_TYPE text7, SUM_GTD_BR text15, SUM_GTD_KL text15, SUM_GTD_ALL text15, ID_STAT int, DECL_FIO text50, NUM_DOG text50, ID_DOG int, ID_ORG int, NAME_ORG text150
proc GET_GTD_ORG (ID_ORGANIZ int) -> ID_GTD text26, ID_UCHCARD text23, GTD_DATE date, GTD_TYPE text7, SUM_GTD_BR text15, SUM_GTD_KL text15, SUM_GTD_ALL text15, ID_STAT int, DECL_FIO text50, NUM_DOG text50, ID_DOG int, ID_ORG int, NAME_ORG text150
proc GET_UCHCARD_COUNT (ID_DOG int) -> CNT int
proc GET_VAL_KURS (NEEDED_VAL text, NEEDED_DATE date) -> KURS num, EDINIC int
proc GET_KURSES (NEEDED_DATE date) -> DATE_KURS date, ID_VAL text10, KURS num, EDINIC int, NAME_VAL text30, MARKED small
proc GTD_DOPLATA (RUB_VAL any, ID_GTD text26, PENI num, DOPLATA num, KTS num, WHOPAID any, P_NUM text, P_DATE any, BF_NUM text, BF_DATE any, BF_NEW any, RECALC any) ->
proc ADD_DROP_BLANKS (BLANK_TYPE_ID int, FIRST_NUM text, LAST_NUM text, DROP_BL any) ->
proc RECALCVB (ID_ORG int) ->
proc RECALCPP (PP_NUMBER text10, PP_DATE date) ->
proc RECALCZP (ZP_NUMBER text10, ZP_DATE date) ->
)";

// Holds one column's or parameter's declared type as the system tables store it, so that matches()
// can test it against a token of the list; a value-initialised one has every number zero and
// computed false.
struct FieldType {
    int type = 0; // RDB$FIELD_TYPE
    // Stored scale: zero for whole numbers, negative for exact numbers with decimals, so two
    // decimals read as -2.
    int scale = 0;
    // Sub type separates text blobs (1) from every other blob, which is what memo and blob test.
    int subType = 0;
    // Declared length in characters, compared with the number after text, so text80 needs 80.
    int charLength = 0;
    // Set only by relationFields; procedureParams leaves it false.
    bool computed = false;
};

// Whether the declared type matches a token of the list; `why` says what was found otherwise.
bool matches(const QString& token, const FieldType& f, QString& why) {
    // Static so each pattern is compiled once and reused on every call; an empty capture means the
    // token gave no number.
    static const QRegularExpression textRe(QStringLiteral("^text(\\d*)$"));
    static const QRegularExpression numRe(QStringLiteral("^num(\\d*)$"));
    // These three stored type codes are the only ones money, rate and num accept, each told apart
    // by scale alone; int and small accept just code 8 and code 7.
    const bool exactInt = f.type == 7 || f.type == 8 || f.type == 16;
    // Filled before any check, so every false result reports the type actually found; only the
    // unknown-token branch overwrites it.
    why = QStringLiteral("type %1 scale %2 sub %3 length %4")
              .arg(f.type)
              .arg(f.scale)
              .arg(f.subType)
              .arg(f.charLength);
    // Existence only: the column was already found, and any stored type passes.
    if (token == QLatin1String("any")) return true;
    // A code 8 column with scale -2 fails here and passes money instead, so int never accepts a
    // scaled column.
    if (token == QLatin1String("int")) return f.type == 8 && f.scale == 0;
    if (token == QLatin1String("small")) return f.type == 7 && f.scale == 0;
    if (token == QLatin1String("date")) return f.type == 12;
    if (token == QLatin1String("ts")) return f.type == 35;
    // Example: {16, -2} passes money, while {16, -4} fails it and passes rate.
    if (token == QLatin1String("money")) return exactInt && f.scale == -2;
    if (token == QLatin1String("rate")) return exactInt && f.scale == -4;
    if (token == QLatin1String("memo")) return f.type == 261 && f.subType == 1;
    // Any sub type other than 1 counts as binary, so memo and blob never both match one column.
    if (token == QLatin1String("blob")) return f.type == 261 && f.subType != 1;
    // Example: text80 captures 80 and needs charLength 80; plain text captures nothing and accepts
    // any length.
    if (const auto m = textRe.match(token); m.hasMatch()) {
        if (f.type != 37) return false; // VARCHAR only, never CHAR
        return m.captured(1).isEmpty() || m.captured(1).toInt() == f.charLength;
    }
    // Example: num6 needs scale -6. Plain num accepts any negative scale but not zero, so a
    // whole-number column never passes as num.
    if (const auto m = numRe.match(token); m.hasMatch()) {
        if (!exactInt || f.scale >= 0) return false;
        return m.captured(1).isEmpty() || -f.scale == m.captured(1).toInt();
    }
    // Reached only when no branch above recognised the token, as with a misspelt type in the list.
    why = QStringLiteral("unknown type token ") + token;
    return false;
}

// "NAME type, NAME type" into ordered pairs.
QList<QPair<QString, QString>> parseColumns(const QString& text) {
    // Keeps the list's order, which checkParams relies on to compare parameters by position.
    QList<QPair<QString, QString>> out;
    // SkipEmptyParts makes an empty list such as "()" or a trailing "->" give no pairs, which
    // means zero parameters.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // simplified() trims and collapses blanks, so " ID_DOG  int" still splits into exactly two
        // words.
        const QStringList w = part.simplified().split(QLatin1Char(' '));
        // Anything other than a name and a type is reported and dropped instead of being guessed
        // at; checkParams then sees a count mismatch.
        if (w.size() == 2)
            out.append({w[0], w[1]});
        else
            ADD_FAILURE() << "bad entry in the list: " << part.toStdString();
    }
    return out;
}

// Carries no state of its own: each helper reads the system tables through the fixture's query and
// scalar, and the tests below drive them.
class SchemaTest : public DbFixture {
protected:
    // Returns the relation's columns keyed by name; TRIM is needed because system-table names are
    // stored padded with blanks and would not match the list's names.
    QMap<QString, FieldType> relationFields(const QString& relation) {
        QMap<QString, FieldType> out;
        const auto rs =
            query("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, "
                  "F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, "
                  "CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END "
                  "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "WHERE RF.RDB$RELATION_NAME = :R",
                  {{"R", relation}});
        for (const auto& row : rs.rows())
            out.insert(row[0].toString(), FieldType{row[1].toInt(), row[2].toInt(), row[3].toInt(),
                                                    row[4].toInt(), row[5].toInt() != 0});
        return out;
    }
    // Parameters of a procedure, direction 0 (input) or 1 (output), in their order.
    QList<QPair<QString, FieldType>> procedureParams(const QString& proc, int direction) {
        QList<QPair<QString, FieldType>> out;
        const auto rs = query(
            "SELECT TRIM(P.RDB$PARAMETER_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, "
            "F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH "
            "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
            "WHERE P.RDB$PROCEDURE_NAME = :P AND P.RDB$PARAMETER_TYPE = :D "
            "ORDER BY P.RDB$PARAMETER_NUMBER",
            {{"P", proc}, {"D", direction}});
        for (const auto& row : rs.rows())
            out.append({row[0].toString(),
                        FieldType{row[1].toInt(), row[2].toInt(), row[3].toInt(), row[4].toInt()}});
        return out;
    }
    void checkRelation(const QString& name, bool isView, const QString& columns) {
        // Counts 1 only for a relation with view BLR, that is a view; a table gives 0.
        const int viewFlag = scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :R "
                                    "AND RDB$VIEW_BLR IS NOT NULL",
                                    {{"R", name}})
                                 .toInt();
        const int exists =
            scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :R", {{"R", name}}).toInt();
        // An ASSERT here returns from this helper only, so a missing relation skips its columns
        // while the test's loop goes on to the next line.
        ASSERT_EQ(exists, 1) << "missing " << name.toStdString();
        EXPECT_EQ(viewFlag == 1, isView) << name.toStdString() << (isView ? " is not a view" : " is a view");
        const auto fields = relationFields(name);
        // Every listed column must exist and match; columns the database has beyond the list are
        // not checked.
        for (const auto& [col, token] : parseColumns(columns)) {
            const auto it = fields.find(col);
            if (it == fields.end()) {
                ADD_FAILURE() << name.toStdString() << "." << col.toStdString() << " missing";
                // Goes on to the rest of the columns so one run reports every missing one.
                continue;
            }
            QString why;
            EXPECT_TRUE(matches(token, *it, why))
                << name.toStdString() << "." << col.toStdString() << " is not " << token.toStdString() << ": "
                << why.toStdString();
        }
    }
    void checkParams(const QString& proc, int direction, const QString& list) {
        const auto actual = procedureParams(proc, direction);
        const auto wanted = parseColumns(list);
        // Checked before the loop, which indexes actual by the list's positions and would run past
        // its end on a shorter result.
        ASSERT_EQ(actual.size(), wanted.size())
            << proc.toStdString() << (direction == 0 ? " inputs" : " outputs");
        for (int i = 0; i < wanted.size(); ++i) {
            // Names must match by position, so reordered parameters fail even when every type is
            // right.
            EXPECT_EQ(actual[i].first, wanted[i].first) << proc.toStdString() << " parameter " << i;
            QString why;
            EXPECT_TRUE(matches(wanted[i].second, actual[i].second, why))
                << proc.toStdString() << "." << wanted[i].first.toStdString() << " is not "
                << wanted[i].second.toStdString() << ": " << why.toStdString();
        }
    }
};

TEST_F(SchemaTest, EveryNamedObjectExistsWithItsColumnsAndTypes) {
    // Example: "proc RECALCVB (ID_ORG int) ->" captures RECALCVB, "ID_ORG int" and an empty output
    // part, which checkParams reads as no outputs.
    static const QRegularExpression procRe(QStringLiteral("^proc (\\w+) \\(([^)]*)\\) ->(.*)$"));
    int checked = 0;
    // The raw literal starts and ends with a newline; SkipEmptyParts drops those empty pieces.
    for (const QString& raw : QString::fromUtf8(kSchema).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        // Attaches the first 60 characters of the line to every failure raised while it is
        // checked, including those raised inside the helpers.
        SCOPED_TRACE(line.left(60).toStdString());
        if (line.startsWith(QLatin1String("table ")) || line.startsWith(QLatin1String("view "))) {
            const int colon = line.indexOf(QLatin1Char(':'));
            const bool isView = line.startsWith(QLatin1String("view "));
            // Skips "view " (5 characters) or "table " (6) and stops at the colon: for "table
            // ORGANIZ: ..." the colon sits at 13, so mid(6, 7) gives ORGANIZ.
            const QString name = line.mid(isView ? 5 : 6, colon - (isView ? 5 : 6)).trimmed();
            checkRelation(name, isView, line.mid(colon + 1));
        } else if (line.startsWith(QLatin1String("seq "))) {
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :G",
                             {{"G", line.mid(4)}})
                          .toInt(),
                      1);
        } else if (line.startsWith(QLatin1String("func "))) {
            // Example: "ROUNDN/2" splits into ROUNDN and 2.
            const QStringList p = line.mid(5).split(QLatin1Char('/'));
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = :F", {{"F", p[0]}})
                          .toInt(),
                      1);
            // The arguments, not counting the return value (position 0).
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = :F "
                             "AND RDB$ARGUMENT_POSITION > 0",
                             {{"F", p[0]}})
                          .toInt(),
                      p[1].toInt());
        } else if (const auto m = procRe.match(line); m.hasMatch()) {
            // The procedure must exist; its parameters are then checked even if this fails, so a
            // missing one also shows a count mismatch.
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :P",
                             {{"P", m.captured(1)}})
                          .toInt(),
                      1)
                << m.captured(1).toStdString();
            checkParams(m.captured(1), 0, m.captured(2));
            // The output part after "->" is checked in the same way, with direction 1.
            checkParams(m.captured(1), 1, m.captured(3));
        } else {
            // A line with no known prefix, or a proc line the pattern cannot read, fails instead
            // of being skipped.
            ADD_FAILURE() << "unreadable line in the list: " << line.toStdString();
        }
        // Counts every line seen, unreadable ones included.
        ++checked;
    }
    // Guards against the list being cut short or read as nothing, in which case the loop above
    // would pass without checking anything.
    EXPECT_GT(checked, 60);
}

// The type reader itself must reject what it should, or the test above proves nothing.
TEST(SchemaTypeTokens, RejectWrongTypes) {
    struct Case {
        const char* token;
        FieldType f;
        bool ok;
    };
    // Each FieldType is built as {type, scale, subType, charLength}; most false rows are near
    // misses, such as money at scale -4 (which is rate) or date against code 35 (which is ts).
    const Case cases[] = {
        {"int", {8, 0, 0, 0}, true},       {"int", {7, 0, 0, 0}, false},
        {"money", {16, -2, 1, 0}, true},   {"money", {27, 0, 0, 0}, false}, // double
        {"money", {16, -4, 1, 0}, false},  {"text10", {37, 0, 0, 10}, true},
        {"text10", {14, 0, 0, 10}, false}, // CHAR
        {"text10", {37, 0, 0, 12}, false}, {"text", {37, 0, 0, 255}, true},
        {"num6", {16, -6, 1, 0}, true},    {"num", {16, 0, 0, 0}, false},
        {"memo", {261, 0, 1, 0}, true},    {"memo", {261, 0, 0, 0}, false},
        {"date", {35, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        QString why;
        // Prints the token and the found type with any case that comes out wrong.
        EXPECT_EQ(matches(QString::fromLatin1(c.token), c.f, why), c.ok)
            << c.token << " " << why.toStdString();
    }
}

// Character data sorts and upper-cases as a Russian reader expects.
TEST_F(SchemaTest, TextColumnsUseUnicodeCollation) {
    // The three names are chosen so that byte order and the collation order give different
    // results.
    exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (1, 'ёж')");
    exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (2, 'Жук')");
    exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (3, 'Ель')");
    // ID_ORGANIZ > 0 leaves out the seeded row 0, which SeedRows requires to exist.
    const auto rs =
        query("SELECT UPPER(NAME_ORGANIZ) FROM ORGANIZ WHERE ID_ORGANIZ > 0 ORDER BY NAME_ORGANIZ");
    ASSERT_EQ(rs.rowCount(), 3);
    // Byte order would put "ёж" last (and "Ель" first).
    EXPECT_EQ(rs.value(0, 0).toString(), QStringLiteral("ЁЖ"));
    // The collation treats ё as е at the first level, so "ёж" against "Ель" is decided by ж before
    // л, regardless of case.
    EXPECT_EQ(rs.value(1, 0).toString(), QStringLiteral("ЕЛЬ"));
    // The order also needs UPPER to turn ё into Ё and not leave it unchanged.
    EXPECT_EQ(rs.value(2, 0).toString(), QStringLiteral("ЖУК"));
}

// Rows the creation scripts must put in place before the program can start on a new database.
TEST_F(SchemaTest, SeedRows) {
    // Exactly one version row: none or several would make reading the version ambiguous.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZZSYSINFO").toInt(), 1);
    EXPECT_FALSE(scalar("SELECT DB_VERSION FROM ZZSYSINFO").toString().isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 0").toInt(), 1);
    // All four listed currency codes must be present; IN counts each distinct row found, so 4
    // means none is missing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM VALUTA WHERE ID_VAL IN ('643', '810', '840', '978')").toInt(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZZDOGSTATE WHERE ID IN ('02', '03')").toInt(), 2);
    // These lookup tables need at least one row each; their contents are not checked.
    for (const char* t : {"ZZDOGTYPE", "ZZTRANSPORT", "ZZPAYTYPE", "ZZGTDTYPES"})
        EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t)).toInt(), 0) << t;
}

} // namespace
} // namespace orv::dbtest
