#pragma once
// The states of a dial-up connection as the remote-access service numbers them, and the status
// text the dialer shows for each.

#include <QString>

namespace orv::dialup {

namespace rasstate {
inline constexpr int OpenPort = 0;
inline constexpr int PortOpened = 1;
inline constexpr int ConnectDevice = 2;
inline constexpr int Connected = 8192;
inline constexpr int Disconnected = 8193;
} // namespace rasstate

// The status text of a connection state; "Статус соединения # " and the number for a state the
// table does not know.
QString rasStateText(int state);

} // namespace orv::dialup
