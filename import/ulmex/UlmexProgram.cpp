#include "import/ulmex/UlmexProgram.h"

#include "app/LogProtocol.h"
#include "app/dm/TDM.h"
#include "import/framework/DmLinks.h"
#include "import/framework/TErrorListFrm.h"

#include <QDateTime>

#include <memory>

namespace orv::ulmex {

namespace {
// Today on this computer's clock, asked for each declaration of a batch. The local date (the
// time zone read) is worked out again only when the clock leaves the day found last: until its
// local midnight the clock's own reading tells that it still holds.
class LocalToday {
public:
    QDate operator()() {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (!m_day.isValid() || now < m_from || now >= m_until) {
            m_day = QDate::currentDate();
            m_from = QDateTime(m_day, QTime(0, 0)).toUTC();
            m_until = QDateTime(m_day.addDays(1), QTime(0, 0)).toUTC();
        }
        return m_day;
    }

private:
    QDate m_day;
    QDateTime m_from;
    QDateTime m_until;
};
} // namespace

void UlmexDialogs::showMessages(const QStringList& lines) {
    orv::load::ShowErrorList(lines);
}

UlmexContext programEnvironment(orv::dm::TDM& dm, orv::SettingsIni& settings, UlmexDialogs& dialogs) {
    UlmexContext env;
    env.db = &dm.dbORV();
    env.settings = &settings;
    env.questions = &dialogs;
    env.messageList = &dialogs;
    env.insertCardDocument = orv::load::CardDocumentsOf(dm);
    env.reopenOrganiz = [&dm] { orv::load::ReopenKeepingOrganization(dm.qOrganiz); };
    env.today = [today = std::make_shared<LocalToday>()] { return (*today)(); };
    env.debugLog = [](const QString& line) {
        if (orv::app::debugMode()) orv::app::LogProtocol(line);
    };
    return env;
}

} // namespace orv::ulmex
