// The transport-stage history of a card: stages added with keys of their own sequence, the
// services shown for the card or for the stage's organisation, and a service made out of a
// stage at the rate of its currency.
#include "StorageFixture.h"

#include "accounting/storage/TfPayStOrg.h"
#include "accounting/storage/TfUchCardTrans.h"
#include "accounting/storage/TfUchCardTransGrid.h"
#include "ui_TfPayStOrg.h"
#include "ui_TfUchCardTrans.h"
#include "ui_TfUchCardTransGrid.h"

#include "platform/data/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace orv::accounting::test {
namespace {

// Adds two outside organisations, one service kind, and a rate for currency '840' dated today.
class StagesDb : public StorageDb {
protected:
    void SetUp() override {
        StorageDb::SetUp();
        sklad = addStorOrg(QStringLiteral("Склад"));
        avto = addStorOrg(QStringLiteral("Автобаза"));
        usl = addUsl(QStringLiteral("Перевозка"));
        // The rate is dated CURRENT_DATE because a service made out of a stage uses today's rate.
        exec(QStringLiteral(
            "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (CURRENT_DATE, '840', 90.5, 1)"));
    }
    // Each stage takes its key from GEN_UCHCARD_TRANS and goes on card1, dated 2024-03-04, with
    // service kind `usl`. Tests pass an empty QVariant for a stage without organisation or rate.
    int addStage(const QVariant& org, const QString& kodval, const QVariant& stavka) {
        const int id = count(QStringLiteral("SELECT GEN_ID(GEN_UCHCARD_TRANS, 1) FROM RDB$DATABASE"));
        exec(QStringLiteral("INSERT INTO UCHCARD_TRANS (ID, ID_UCHCARD, DATA, STAVKA, KODVAL, "
                            "ID_STOR_ORGANIZ, ID_POSSIB_USL) "
                            "VALUES (:I, :C, DATE '2024-03-04', :S, :K, :O, :U)"),
             {{"I", id},
              {"C", card1},
              {"S", orv::fb::Value::fromVariant(stavka)},
              {"K", kodval},
              {"O", orv::fb::Value::fromVariant(org)},
              {"U", usl}});
        return id;
    }
    // Returns the service numbers in the grid's qUchUsl, in record order.
    QStringList shownServices(TfUchCardTransGrid& grid) {
        QStringList out;
        for (int r = 0; r < grid.qUchUsl()->recordCount(); ++r)
            out << grid.qUchUsl()->record(r).value(QStringLiteral("NUM_BF_STORG")).toString();
        return out;
    }
    int sklad = 0, avto = 0, usl = 0;
};

TEST_F(StagesDb, NewStageTakesKeyAndBecomesCurrent) {
    // A stage already exists, so the added one makes two.
    addStage(sklad, QString(), QVariant());
    TfUchCardTransGrid grid(storage, nullptr);
    onNextModal<TfUchCardTrans>([this](TfUchCardTrans& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление этапа перевозки груза"));
        // A new stage has no key at all until OK.
        EXPECT_TRUE(d.dataset()->fieldByName(QStringLiteral("ID")).isNull());
        EXPECT_EQ(d.dataset()->fieldByName(QStringLiteral("ID_UCHCARD")).asString(), card1);
        EXPECT_TRUE(d.tValName()->isActive());
        QComboBox* val = d.ui()->cbKODVAL;
        // findData gives -1 when the code is not listed, so the test stops rather than selecting
        // nothing.
        ASSERT_GE(val->findData(QStringLiteral("840")), 0);
        val->setCurrentIndex(val->findData(QStringLiteral("840")));
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's
        // choice would.
        emit val->activated(val->currentIndex());
        // The comma decimal is read as 250.5, which the count below checks.
        typeText(d.ui()->edSTAVKA, QStringLiteral("250,5"));
        typeText(d.ui()->edTR_DOC_NUM, QStringLiteral("CMR 123"));
        d.bOKClick();
    });
    // The modal handler is registered before the click that opens the dialog.
    grid.pmUchCardTransAddClick();
    ASSERT_EQ(grid.qUchCardTrans()->recordCount(), 2);
    const orv::data::Record r = grid.qUchCardTrans()->currentRecord();
    EXPECT_EQ(r.value(QStringLiteral("TR_DOC_NUM")).toString(), QStringLiteral("CMR 123"));
    EXPECT_GT(r.value(QStringLiteral("ID")).toInt(), 0);
    // The stored row is matched by its new key, currency and parsed rate.
    EXPECT_EQ(
        count(QStringLiteral(
                  "SELECT COUNT(*) FROM UCHCARD_TRANS WHERE KODVAL = '840' AND STAVKA = 250.5 AND ID = :I"),
              {{"I", r.value(QStringLiteral("ID")).toInt()}}),
        1);

    // With the confirmation answered yes, the delete goes through and one stage is left.
    answers.confirmAnswer = true;
    grid.pmUchCardTransDelClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_TRANS")), 1);
}

// The services list shows the card's services, or those of the current stage's organisation;
// a stage without organisation shows none. Moving to another stage changes only the caption.
TEST_F(StagesDb, ServicesOfTheCardOrOfTheStagesOrganisation) {
    const int withOrg = addStage(sklad, QString(), QVariant());
    const int without = addStage(QVariant(), QString(), QVariant());
    addService(QStringLiteral("S1"), QDate(2024, 3, 5), sklad, card1);
    addService(QStringLiteral("A1"), QDate(2024, 3, 5), avto, card1);
    addService(QStringLiteral("A2"), QDate(2024, 3, 5), avto, card2);
    TfUchCardTransGrid grid(storage, nullptr);
    EXPECT_TRUE(grid.ui()->BitCheckBoxUslUK->isChecked());
    // Two services are shown: S1 and A1 are linked to card1, while A2 belongs to card2.
    EXPECT_EQ(shownServices(grid).size(), 2);

    grid.qUchCardTrans()->locate(QStringLiteral("ID"), withOrg);
    EXPECT_EQ(grid.ui()->BitCheckBoxUslOrg->text(), QStringLiteral("Услуги Склад"));
    grid.ui()->BitCheckBoxUslOrg->click();
    EXPECT_FALSE(grid.ui()->BitCheckBoxUslUK->isChecked());
    // Only S1 is shown, because it is the one service of the stage's organisation Склад.
    EXPECT_EQ(shownServices(grid), QStringList{QStringLiteral("S1")});

    grid.qUchCardTrans()->locate(QStringLiteral("ID"), without);
    EXPECT_EQ(grid.ui()->BitCheckBoxUslOrg->text(), QStringLiteral("Услуги "));
    EXPECT_EQ(shownServices(grid), QStringList{QStringLiteral("S1")});
    // The first click unchecks the box and the second checks it again. That re-applies the filter
    // for the organisation-less stage, which empties the list.
    grid.ui()->BitCheckBoxUslOrg->click();
    grid.ui()->BitCheckBoxUslOrg->click();
    EXPECT_TRUE(grid.ui()->BitCheckBoxUslOrg->isChecked());
    EXPECT_TRUE(shownServices(grid).isEmpty());

    // Checking the card box unchecks the organisation box and brings back the card's two services.
    grid.ui()->BitCheckBoxUslUK->click();
    EXPECT_FALSE(grid.ui()->BitCheckBoxUslOrg->isChecked());
    EXPECT_EQ(shownServices(grid).size(), 2);
}

// `stavka` is null for a stage without a rate; `sum` is the expected SUMMA_BF_STORG.
struct MakeOutCase {
    const char* name;
    const char* kodval;
    QVariant stavka;
    const char* sum;
};

// The service made out of a stage takes its organisation and operation, today's date and the
// stage's rate in roubles at today's rate of its currency (an empty currency is roubles, no
// rate gives 0).
TEST_F(StagesDb, ServiceMadeOutOfAStage) {
    // For Dollars, 100.10 × 90.5 = 9059.05. An empty currency keeps the rate as it is, and a
    // missing rate gives 0.00.
    const MakeOutCase cases[] = {
        {"Dollars", "840", QStringLiteral("100.10"), "9059.05"},
        {"EmptyCurrencyIsRoubles", "", QStringLiteral("100.10"), "100.10"},
        {"NoRateGivesZero", "840", QVariant(), "0.00"},
    };
    int n = 0;
    for (const MakeOutCase& c : cases) {
        // Date and organisation are the same in every case, so only the numbers СФ-1, СФ-2 and
        // СФ-3 keep the services' keys apart.
        const QString number = QStringLiteral("СФ-%1").arg(++n);
        const int stage = addStage(
            avto, QString::fromLatin1(c.kodval),
            c.stavka.isNull() ? QVariant() : QVariant::fromValue(orv::Decimal::parse(c.stavka.toString())));
        // A fresh grid for each case reads the stage just added.
        TfUchCardTransGrid grid(storage, nullptr);
        grid.qUchCardTrans()->locate(QStringLiteral("ID"), stage);
        onNextModal<TfPayStOrg>([&](TfPayStOrg& d) {
            const orv::data::Dataset* s = d.dataset();
            EXPECT_EQ(s->fieldByName(QStringLiteral("ID_STOR_ORGANIZ")).asInteger(), avto) << c.name;
            EXPECT_EQ(s->fieldByName(QStringLiteral("ID_POSSIB_USL")).asInteger(), usl) << c.name;
            EXPECT_EQ(s->fieldByName(QStringLiteral("DATE_BF_STORG")).asDate(), QDate::currentDate())
                << c.name;
            EXPECT_EQ(s->fieldByName(QStringLiteral("SUMMA_BF_STORG")).asDecimal(),
                      orv::Decimal::parse(QString::fromLatin1(c.sum)))
                << c.name;
            EXPECT_TRUE(d.ui()->edNUM_BF_STORG->text().isEmpty());
            typeText(d.ui()->edNUM_BF_STORG, number);
            d.bOKClick();
        });
        grid.pmUchCardTransUslClick();
        // The saved service is linked to card1 under today's date and appears in the grid's
        // service list.
        EXPECT_TRUE(linked(number, QDate::currentDate(), avto, card1)) << c.name;
        EXPECT_TRUE(grid.qUchUsl()->locate(QStringLiteral("NUM_BF_STORG"), number)) << c.name;
    }
    // None of the cases reported an error.
    EXPECT_TRUE(errors->messages.isEmpty());
}

// A currency without a rate stops the command with the rate error; no service is left pending.
TEST_F(StagesDb, MissingRateLeavesNoPendingService) {
    // KURS holds no rate for '978', only for '840'.
    const int stage =
        addStage(avto, QStringLiteral("978"), QVariant::fromValue(orv::Decimal::parse(QStringLiteral("10"))));
    TfUchCardTransGrid grid(storage, nullptr);
    grid.qUchCardTrans()->locate(QStringLiteral("ID"), stage);
    grid.show();
    // runGuarded returns false when the command fails; the message it caught is the one in
    // `errors`.
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::plain(QStringLiteral("test")),
                                         [&] { grid.pmUchCardTransUslClick(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors->messages, QStringList{QStringLiteral("Не найден курс валюты с кодом 978")});
    // After the failure no edit of qStorOrg is open and no service row was written.
    EXPECT_FALSE(qStorOrg->isEditing());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OKAZALA_USLUGU")), 0);
}

} // namespace
} // namespace orv::accounting::test
