/*
 * Converts the stored search period between its settings form and QDate, and gives the open bounds
 * used in place of empty dates. Writing stores the day count from the epoch as a double's bit
 * pattern, little-endian; reading reverses this and turns a wrong size, a non-finite or huge
 * value, or day 0 into no date.
 */
#include "shell/search/SearchPeriod.h"

#include "app/LogProtocol.h"
#include "platform/settings/SettingsIni.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace orv::search {

QDate periodEpoch() {
    return QDate(1899, 12, 30);
}

QByteArray encodePeriodDate(const QDate& date) {
    // An invalid date is stored as day 0, which decoding reads back as no date; 31.12.1899, one
    // day after the epoch, is stored as 1.0.
    const double days = date.isValid() ? double(periodEpoch().daysTo(date)) : 0.0;
    quint64 bits = 0;
    std::memcpy(&bits, &days, sizeof bits);
    QByteArray out(8, '\0');
    qToLittleEndian(bits, out.data());
    return out;
}

QDate decodePeriodDate(const QByteArray& bytes) {
    if (bytes.size() != 8) return QDate();
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double days = 0;
    std::memcpy(&days, &bits, sizeof days);
    // The whole days; a time of day in the fraction is dropped. Beyond about 27 000 years
    // either way the value is no date.
    if (!std::isfinite(days) || std::fabs(days) > 1.0e7) return QDate();
    // floor keeps negative fractions on the earlier day: -1.5 becomes day -2, not -1.
    const qint64 day = qint64(std::floor(days));
    if (day == 0) return QDate();
    return periodEpoch().addDays(day);
}

QDate lowerBound(const QDate& start) {
    return start.isValid() ? start : QDate(1, 1, 1);
}
QDate upperBound(const QDate& end) {
    return end.isValid() ? end : QDate(9999, 12, 31);
}

SearchPeriod SearchPeriod::read(const orv::SettingsIni& settings) {
    return {decodePeriodDate(settings.readBinary(orv::cfg::UCDate::Datest)),
            decodePeriodDate(settings.readBinary(orv::cfg::UCDate::Dateend))};
}

void SearchPeriod::write(orv::SettingsIni& settings) const {
    settings.writeBinary(orv::cfg::UCDate::Datest, encodePeriodDate(start));
    settings.writeBinary(orv::cfg::UCDate::Dateend, encodePeriodDate(end));
}

QDate parseShortDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QDate();
    // The whole trimmed text must match the program's short date format; any mismatch gives an
    // invalid date.
    return QDate::fromString(t, orv::app::shortDateFormat());
}

} // namespace orv::search
