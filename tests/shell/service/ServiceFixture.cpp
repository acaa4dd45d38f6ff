/*
 * Sets up and tears down the service-command fixture: SetUp points ORV_CONFIG_DIR at a temporary
 * folder, builds and creates the data module, scripts the hooks, then builds the commands over
 * them. TearDown destroys these in reverse order before restoring the variable.
 */
#include "ServiceFixture.h"

#include "app/AppException.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

namespace orv::service::test {

void ServiceDb::SetUp() {
    oldConfigDir = qgetenv("ORV_CONFIG_DIR");
    qputenv("ORV_CONFIG_DIR", configDir.path().toUtf8());
    f = std::make_unique<orv::dmtest::DmFixture>();
    dm = f->makeModule();
    orv::dmtest::RecordingProgress progress;
    dm->DMCreate(progress);
    hooks.heavyDeletionWarning = [this] {
        ++heavyWarnings;
        return heavyAnswer;
    };
    hooks.showKursWindow = [this] { ++rateWindows; };
    hooks.today = [] { return QDate(2024, 3, 15); };
    commands = std::make_unique<ServiceCommands>(*dm, *f->settings, userQuestions, hooks, nullptr, &answers);
}

void ServiceDb::TearDown() {
    commands.reset();
    dm.reset();
    f.reset();
    // An empty saved value counts as unset, so a variable that was set but empty ends up removed.
    if (oldConfigDir.isEmpty())
        qunsetenv("ORV_CONFIG_DIR");
    else
        qputenv("ORV_CONFIG_DIR", oldConfigDir);
}

void ServiceDb::execAll(const QStringList& statements) {
    orv::fb::TransactionGuard tx(att());
    for (const QString& s : statements)
        att().exec(tx, s);
    tx.commit();
}

void ServiceDb::goToOrganiz(int id) {
    ASSERT_TRUE(dm->qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), id)) << id;
}

} // namespace orv::service::test
