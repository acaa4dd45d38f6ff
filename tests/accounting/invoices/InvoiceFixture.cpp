/*
 * Sets up the invoice tests' world. The seed rows go into the test database in one transaction.
 * The data module is then built with hooks that bind nothing, trace nothing, fix today's date and
 * leave its timers to be fired by hand. It is loaded and stood on card K10-1. gotoCard repeats the
 * organisation, contract and card cascade that the timers would run. addInvoice inserts an invoice
 * row and moves the invoice list onto it.
 */
#include "InvoiceFixture.h"

#include "accounting/DmRecordLists.h"
#include "platform/fb/Attachment.h"
#include "support/dm/ManualTimer.h"

#include <QFile>

namespace orv::accounting::invoices::test {

namespace {

void seed(orv::fb::Attachment& db) {
    orv::fb::TransactionGuard tx(db);
    const char* statements[] = {
        "UPDATE ORGANIZ SET NAME_ORGANIZ = 'Брокер ООО', ADR_ORGANIZ = 'Москва, Тверская 1', INN = "
        "'7700000000',"
        " KPP = '770001001' WHERE ID_ORGANIZ = 0",
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, ADR_ADD, INN, KPP) VALUES (1, 'Альфа "
        "ЗАО',"
        " 'Тверь, Советская 5', 'Генеральный директор Петров П.П.', '6900000000', '690001001')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE, DOG_DATE) VALUES (10, 1, 'D10', '02', "
        "'2025-12-01')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K10-1', 10, '2026-03-01')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K10-2', 10, '2026-03-02')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001010/100326/0000001', 'K10-1', "
        "'2026-03-10')",
        "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC) VALUES (901, "
        "'10001010/100326/0000001', 0, 1000)",
        "INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (1, 0, 'Оформление', "
        "'шт', 10, '840')",
        "INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (2, 1, 'ГТД', 'шт', 10, "
        "'840')",
        "INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (3, 2, 'Доп. лист', "
        "'шт', 2, '978')",
        "INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (4, 0, 'Склад', 'сут', "
        "100, '810')",
        "INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL) VALUES (1, 'K10-1', 2, 50, "
        "'5')",
        "INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL) VALUES (2, 'K10-2', 4, 300, "
        "'3')",
        "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2026-03-10', '840', 90.5, 1)",
        "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2026-03-10', '978', 100, 1)",
    };
    // Run in the listed order, since later rows refer to earlier ones: the contract to
    // organisation 1, the cards to contract 10, the declaration to card K10-1, and the commission
    // items to cards and catalogue nodes.
    for (const char* s : statements)
        db.exec(tx, QString::fromUtf8(s));
    // Keys drawn from the sequences stay clear of the seeded ones.
    db.executeImmediate(tx, QStringLiteral("ALTER SEQUENCE GEN_COMISSION RESTART WITH 100"));
    tx.commit();
}

} // namespace

void InvoiceDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Set before the settings and the module are created, so that any configuration they read or
    // write stays in the temporary folder.
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    errors = std::make_unique<ErrorRecorder>();
    // Seeded before the module exists, so its datasets open onto the seeded rows.
    seed(att());
    orv::dm::TDM::Context hooks;
    hooks.bindDataSources = [](orv::dm::TDM&) {};
    hooks.rateMissingForToday = [] {};
    hooks.trace = [](const QString&) {};
    // Today is fixed to kRateDate, the date the dollar and euro rates are seeded for.
    hooks.today = [] { return kRateDate; };
    // With manual timers, the cascade runs only when a test calls its timer steps, as gotoCard
    // does.
    hooks.timers = orv::test::manualTimers;
    dm = std::make_unique<orv::dm::TDM>(att(), *settings, std::move(hooks));
    orv::test::RecordingProgress progress;
    dm->DMCreate(progress);
    context = orv::accounting::RecordContextOf(*dm, *settings, answers);
    gotoCard(1, 10, QStringLiteral("K10-1"));
}

void InvoiceDb::TearDown() {
    // Released here, before the fixture's members such as the test database are destroyed.
    dm.reset();
    errors.reset();
}

// Each locate is followed by its timer step so the child list reopens for the new parent before
// the next locate; without it, qDogovor would still hold the previous organisation's contracts.
void InvoiceDb::gotoCard(int idOrganiz, int idDog, const QString& card) {
    dm->qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), idOrganiz);
    dm->cascade().QTimerOrgTimer();
    dm->qDogovor->locate(QStringLiteral("ID_DOG"), idDog);
    dm->cascade().QTimerDogTimer();
    // With an empty card the card list keeps its position, but its timer step still runs.
    if (!card.isEmpty()) dm->qUchCard->locate(QStringLiteral("ID_UCHCARD"), card);
    dm->cascade().QTimerUchTimer();
}

void InvoiceDb::addInvoice(const QString& numBf, const QDate& date, int closed) {
    exec(
        QStringLiteral("INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, CLOSED, BEZNAL) VALUES (:N, :D, 10, :C, 0)"),
        {{"N", numBf}, {"D", date}, {"C", closed}});
    // Reopened so the new row is seen, then positioned on it by the composite key NUM_BF;DATE_BF,
    // since a number alone may repeat across dates.
    dm->qVirtBillCredit->reopenAndLocate(QStringLiteral("NUM_BF;DATE_BF"), QVariantList{numBf, date});
}

} // namespace orv::accounting::invoices::test
