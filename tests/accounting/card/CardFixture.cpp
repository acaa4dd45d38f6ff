/*
 * Builds the card tests' world: a temporary config directory and settings file, a database seeded
 * with one organisation and one contract, and a data module over it with manual timers. Rows are
 * written straight through the attachment, and choose then moves the navigation chain onto them by
 * locating each dataset and firing the cascade timer that follows it.
 */
#include "CardFixture.h"

#include "accounting/card/CardDialogs.h"
#include "support/dm/ManualTimer.h"

#include <QFile>

namespace orv::card::test {

void CardDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Sets ORV_CONFIG_DIR to the temporary directory before the settings and the data module are
    // built.
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);
    errors = std::make_unique<ErrorRecorder>();
    org = addOrganiz(QStringLiteral("Вектор"));
    dog = addDogovor(org, QStringLiteral("В-1"));
    orv::dm::TDM::Context h;
    // With manual timers the cascade does not fire by itself; choose runs each step explicitly.
    h.timers = orv::test::manualTimers;
    dm = std::make_unique<orv::dm::TDM>(att(), *settings, std::move(h));
    orv::test::RecordingProgress progress;
    dm->DMCreate(progress);
    choose(org, dog);
}

void CardDb::TearDown() {
    dm.reset();
    errors.reset();
}

int CardDb::addOrganiz(const QString& name) {
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_ORGANIZATION, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:I, :N)"),
         {{"I", id}, {"N", name}});
    return id;
}

int CardDb::addDogovor(int idOrganiz, const QString& number, const QString& state) {
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_DOGOVOR, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (:I, :O, :N, :S)"),
         {{"I", id}, {"O", idOrganiz}, {"N", number}, {"S", state}});
    return id;
}

// An invalid out date, the default, stores UCHCARD_OUT as null; the card date is always 2 March
// 2026.
void CardDb::addCard(int idDog, const QString& number, const QDate& out, int archived) {
    exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, UCHCARD_OUT, ARCHIVED) "
                        "VALUES (:C, :D, DATE '2026-03-02', :O, :A)"),
         {{"C", number},
          {"D", idDog},
          {"O", out.isValid() ? orv::fb::Value(out) : orv::fb::Value()},
          {"A", archived}});
}

// Each timer is fired right after its dataset is located, so the next dataset in the chain is
// searched only after the cascade has followed the previous choice.
void CardDb::choose(int idOrganiz, int idDog, const QString& card) {
    dm->qOrganiz->reopen();
    ASSERT_TRUE(dm->qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), idOrganiz));
    dm->cascade().QTimerOrgTimer();
    ASSERT_TRUE(dm->qDogovor->locate(QStringLiteral("ID_DOG"), idDog));
    dm->cascade().QTimerDogTimer();
    dm->qUchCard->reopen();
    if (!card.isEmpty()) {
        ASSERT_TRUE(dm->qUchCard->locate(QStringLiteral("ID_UCHCARD"), card));
        dm->cascade().QTimerUchTimer();
    }
}

CardContext CardDb::context() {
    return CardContextOf(*dm, *settings, answers, hooks);
}

// A negative recNo means there is no current row, as in an empty dataset, and gives a null
// QVariant.
QVariant CardDb::current(orv::data::Dataset* ds, const char* field) const {
    return ds->recNo() < 0 ? QVariant() : ds->currentRecord().value(QString::fromLatin1(field));
}

} // namespace orv::card::test
