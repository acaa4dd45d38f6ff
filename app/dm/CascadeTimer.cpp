/*
 * Wraps a single-shot QTimer as a CascadeTimer; a timeout with no handler set does nothing, and a
 * handler's error goes through runGuarded, named by the timer.
 */
#include "app/dm/CascadeTimer.h"

#include "app/AppException.h"

namespace orv::dm {

QtCascadeTimer::QtCascadeTimer(const QString& name) {
    m_timer.setSingleShot(true);
    m_timer.setObjectName(name);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (!onTimeout) return;
        orv::app::runGuarded(orv::app::ErrorSender::named(QStringLiteral("TDM"), m_timer.objectName()),
                             onTimeout);
    });
}

CascadeTimerFactory qtCascadeTimers() {
    return [](const QString& name) { return std::unique_ptr<CascadeTimer>(new QtCascadeTimer(name)); };
}

} // namespace orv::dm
