#pragma once
// A seeded database, a settings file and a data module whose timers the test fires by hand.

#include "app/dm/TDM.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/dm/ManualTimer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace orv::dmtest {

using orv::test::ManualTimer;
using orv::test::RecordingProgress;

// Organisations (by name order): Альфа (1; contracts D10 with cards K10-1, K10-2 and D11 with
// card K11-1), Бета (2; D20 with K20-1), Гамма (3; no contracts), the broker (0).
// Declarations: G1 on K10-1 with a rouble payment, G3 on K10-2, G2 on K20-1.
void seed(orv::fb::Attachment& db);
// Removes the invoice procedure the module prepares (to make its creation fail).
void dropDoBF(orv::fb::Attachment& db);
// A user with every grant except on the tables given (which the procedures may still read).
void grantAllBut(orv::fb::Attachment& db, const QString& user, const QStringList& withheld);

inline const QString kG1 = QStringLiteral("10001010/010124/0000001");
inline const QString kG2 = QStringLiteral("10002020/010124/0000002");
inline const QString kG3 = QStringLiteral("10001010/020124/0000003");

class DmFixture {
public:
    DmFixture();
    // A module on `db` (the fixture's SYSDBA attachment unless given).
    std::unique_ptr<orv::dm::TDM> makeModule(orv::fb::Attachment* db = nullptr);
    ManualTimer& timer(orv::dm::CascadeTimer& t) { return static_cast<ManualTimer&>(t); }

    orv::test::TestDatabase database;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    QStringList traceLines;
    int bindCalls = 0;
    int rateMissingCalls = 0;
    QDate today{2024, 3, 15};
};

// Values of one column of every row.
QStringList columnTexts(const orv::data::Dataset& ds, const QString& field);

} // namespace orv::dmtest
