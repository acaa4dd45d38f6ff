/*
 * NoDialer keeps setup's events only so that Dial can report through onError that it cannot dial.
 */
#include "platform/net/Dialer.h"

namespace orv::net {

void NoDialer::setup(const DialerSettings&, const DialerEvents& events) {
    m_events = events;
}

bool NoDialer::Dial() {
    if (m_events.onError) m_events.onError(QStringLiteral("Ошибка загрузки сервиса удаленного доступа"));
    return false;
}

} // namespace orv::net
