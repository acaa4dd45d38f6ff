#pragma once
// Display formats of report fields, in the notation of the layouts: numbers as "0.00",
// "#,0.00", "#,0.00;-#,0.00" (positive;negative;zero sections), dates and times as
// "dd/mm/yyyy hh:nn". Output follows Russian conventions: decimal comma, a no-break space
// between thousands, "." between the parts of a date.

#include "platform/core/Decimal.h"
#include "platform/report/ReportValue.h"

#include <QDateTime>
#include <QString>

namespace orv::report::DisplayFormat {

inline constexpr QChar DecimalSeparator = u',';
inline constexpr QChar ThousandSeparator = QChar(0x00A0);
inline constexpr QChar DateSeparator = u'.';

// The number in a numeric format; rounds half away from zero to the format's decimals.
QString formatNumber(const Decimal& value, const QString& format);
// The moment in a date/time format: d dd m mm yyyy yy h hh n nn s ss, "/" as the date
// separator, ":" as the time separator, quoted text kept.
QString formatDateTime(const QDateTime& value, const QString& format);
// The value in `format`, or its plain text when the format is empty or does not suit it.
QString formatValue(const ReportValue& value, const QString& format);

} // namespace orv::report::DisplayFormat
