/*
 * Fills a test database with a small, linked demo data set for the main window's screenshots. If
 * the schema has no DO_BF procedure, one is first created and committed with the expected
 * parameters and result columns but a body that returns no rows. Then one transaction inserts
 * organisations, contracts, cards with goods and documents, a declaration with its goods and
 * payments, payment and currency orders, a commission, an invoice and an incoming payment, and
 * commits them together. Rows that refer to others come after them in the list.
 */
#include "SheetsSeed.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QString>

namespace sheetsdemo {

void seed(orv::fb::Attachment& db) {
    // The invoice procedure is prepared at start-up; a schema without it gets an empty one.
    if (db.scalar(QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'DO_BF'"))
            .isNull()) {
        orv::fb::TransactionGuard tx(db);
        // The body's condition requires NUM_BF to be both null and not null, which never holds, so
        // SUSPEND is never reached and every call returns an empty result.
        db.executeImmediate(
            tx,
            QStringLiteral(
                "CREATE PROCEDURE DO_BF (NUM_BF VARCHAR(10), DATE_BF DATE, TAM_NDS INTEGER, STORG_NDS "
                "INTEGER,"
                " COMISS_NDS INTEGER, FULL_BF INTEGER, USE_PROCENT NUMERIC(15,4))"
                " RETURNS (NAME_TOV VARCHAR(250), OKDPKOD VARCHAR(20), ED_IZM VARCHAR(10), COL NUMERIC(18,3),"
                " TARIF NUMERIC(18,2), TARIF_AKCIZ NUMERIC(18,2), SUMMA NUMERIC(18,2), SUMMA_AKCIZ "
                "NUMERIC(18,2),"
                " NDS_STAV NUMERIC(18,2), SUMMA_NDS NUMERIC(18,2), ITOGO NUMERIC(18,2))"
                " AS BEGIN IF (NUM_BF IS NULL AND NUM_BF IS NOT NULL) THEN SUSPEND; END"));
        // The procedure is committed in its own transaction, before the data transaction starts.
        tx.commit();
    }
    orv::fb::TransactionGuard tx(db);
    // Keys tie the rows together: contracts 10 and 11 belong to organisation 1 and contract 12 to
    // organisation 2. Cards '0001/0124' and '0002/0124' hang on contract 10. Goods, documents, the
    // commission and the declaration hang on card '0001/0124'. The declaration's payment rows cite
    // orders '117' and '98', and invoice '14' points at contract 10. The UPDATE of ORGANIZ_VB
    // changes a row only if one already exists for organisation 1.
    const char* const statements[] = {
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN, ADR_ORGANIZ, PHONE_ORGANIZ) VALUES (1, 'ООО "
        "\"Северный терминал\"', '7801234567', 'Санкт-Петербург, ул. Портовая, 5', '812-555-01-01')",
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN, ADR_ORGANIZ, PHONE_ORGANIZ) VALUES (2, 'ЗАО "
        "\"Балтийская логистика\"', '7809876543', 'Санкт-Петербург, Морская наб., 17', '812-555-02-02')",
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN, ADR_ORGANIZ, PHONE_ORGANIZ) VALUES (3, 'ИП "
        "Кузнецов А. В.', '780111222333', 'Пушкин, ул. Садовая, 2', '812-555-03-03')",
        "UPDATE ORGANIZ_VB SET VIRT_SUMMA = -12500.50 WHERE ID_ORGANIZ = 1",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, STATE, SOTRUDNIK) VALUES (10, 1, "
        "'15/24', '2024-01-15', '02', 'Иванова')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, STATE, SOTRUDNIK) VALUES (11, 1, "
        "'03/23', '2023-03-01', '03', 'Иванова')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, STATE, SOTRUDNIK) VALUES (12, 2, "
        "'21/24', '2024-02-20', '02', 'Петров')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, SURNAME, ARCHIVED, PLACES, WEIGTH) VALUES "
        "('0001/0124', 10, '2024-01-18', 'ИВАНОВА', 0, 12, 5400)",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, SURNAME, ARCHIVED, PLACES, WEIGTH) VALUES "
        "('0002/0124', 10, '2024-01-25', 'ИВАНОВА', 0, 3, 800)",
        "INSERT INTO TOV_UCHCARD (ID_TOV, ID_UCHCARD, NAME_TOV, COL_MEST, COL_MEST_CUR) VALUES (1, "
        "'0001/0124', 'Оборудование насосное', 10, 10)",
        "INSERT INTO TOV_UCHCARD (ID_TOV, ID_UCHCARD, NAME_TOV, COL_MEST, COL_MEST_CUR) VALUES (2, "
        "'0001/0124', 'Запасные части', 2, 2)",
        "INSERT INTO DOCS_UCHCARD (ID_DOCS, ID_UCHCARD, NAMES_DOCS, COUNT_DOCS) VALUES (1, '0001/0124', "
        "'Инвойс', 2)",
        "INSERT INTO DOCS_UCHCARD (ID_DOCS, ID_UCHCARD, NAMES_DOCS, COUNT_DOCS) VALUES (2, '0001/0124', "
        "'CMR', 1)",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE, TPO, GTD_OUT, DECL_FIO) VALUES "
        "('10216100/190124/0001234', '0001/0124', '2024-01-19', 'ИМ40', '', '2024-01-20', 'Сидоров')",
        "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM) VALUES ('117', '2024-01-10', 250000, "
        "'10216100')",
        "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM) VALUES ('98', '2023-12-20', 48000, '10216100')",
        "INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, OSTATOK_VAL) VALUES ('5', '2024-01-12', 3000, 3000)",
        "INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_TAMPROC, R_IMPPOSHL, "
        "R_NDS) VALUES ('10216100/190124/0001234', 1, '117', '2024-01-10', 0, 5500, 41200.35, 96310.00)",
        "INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_TAMPROC) VALUES "
        "('10216100/190124/0001234', 2, '98', '2023-12-20', 0, 48000)",
        "INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV, T_TNVED, T_CUSTCOST, T_TAMPROC, T_IMPPOSHL, T_NDS, "
        "T_NDS_U) VALUES (1, '10216100/190124/0001234', 'Насосы центробежные', '8413708100', 412003.50, "
        "5500, 41200.35, 96310.00, 1)",
        "INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (1, NULL, "
        "'Декларирование', 'шт', 4500, '810')",
        "INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL) VALUES (1, '0001/0124', 1, "
        "4500, '1')",
        "INSERT INTO BF (NUM_BF, DATE_BF, SUM_FACT, ID_DOG, CLOSED) VALUES ('14', '2024-01-22', 4500, 10, 1)",
        "INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, ATTR_PP_PKO) VALUES ('301', "
        "'2024-01-16', 1, 10000, 'П/П')",
    };
    for (const char* sql : statements)
        db.executeImmediate(tx, QString::fromUtf8(sql));
    // All demo rows are committed together in this single commit.
    tx.commit();
}

} // namespace sheetsdemo
