#include "platform/net/NetError.h"

namespace orv::net {

NetError::NetError(Kind kind, int curlCode, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_curlCode(curlCode), m_message(message) {}

bool NetError::connectionLost() const {
    // A transfer ended half-way leaves the connection in no state to go on with.
    return m_kind == Kind::Connect || m_kind == Kind::Timeout || m_kind == Kind::Login ||
           m_kind == Kind::TooLarge || m_kind == Kind::Cancelled;
}

} // namespace orv::net
