/*
 * Maps a connection state number to the status line the dialer shows: Russian text for the states
 * it reports most often, English names for the rest, and a numbered fallback for anything else.
 * TmvDialer calls it with rasstate::ConnectDevice, Connected and Disconnected.
 */
#include "platform/dialup/RasStatus.h"

namespace orv::dialup {

QString rasStateText(int state) {
    switch (state) {
    case 0:
        return QStringLiteral("Инициализация...");
    case 1:
        return QStringLiteral("Порт открыт");
    case 2:
        return QStringLiteral("Набор номера...");
    case 3:
        return QStringLiteral("Устройство подсоединено");
    case 4:
        return QStringLiteral("Все устройства подключены");
    case 5:
        return QStringLiteral("Проверка имени и пароля...");
    case 6:
        return QStringLiteral("Имя и пароль проверены");
    case 7:
        return QStringLiteral("Имя или пароль неверны");
    case 8:
        return QStringLiteral("Callback Requested");
    case 9:
        return QStringLiteral("Change Password Requested");
    case 10:
        return QStringLiteral("Projection Phase Started");
    case 11:
        return QStringLiteral("Link Speed Calculation");
    case 12:
        return QStringLiteral("Authentication Acknowledged");
    case 13:
        return QStringLiteral("Reauthentication Started");
    case 14:
        return QStringLiteral("Имя и пароль проверены");
    case 15:
        return QStringLiteral("Preparation For Callback");
    case 16:
        return QStringLiteral("Waiting For Modem Reset");
    case 17:
        return QStringLiteral("Waiting For Callback");
    case 18:
        return QStringLiteral("Projected");
    case 19:
        return QStringLiteral("Регистрация");
    case 20:
        return QStringLiteral("Callback Complete");
    case 21:
        return QStringLiteral("Вход в сеть");
    // Both states yield an empty string rather than the numbered fallback, so a caller that shows
    // the result shows no text for them.
    case 22:
    case 23:
        return QString();
    case 4096:
        return QStringLiteral("Interactive");
    case 4097:
        return QStringLiteral("Retry Authentication");
    case 4098:
        return QStringLiteral("Callback Set By Caller");
    case 4099:
        return QStringLiteral("Пароль устарел");
    // Connected and Disconnected are 8192 and 8193, so they cannot collide with the small literal
    // cases above.
    case rasstate::Connected:
        return QStringLiteral("Соединение установлено");
    case rasstate::Disconnected:
        return QStringLiteral("Соединение разорвано");
    // Any other number, negative ones included, falls here: 30 gives "Статус соединения # 30".
    default:
        return QStringLiteral("Статус соединения # ") + QString::number(state);
    }
}

} // namespace orv::dialup
