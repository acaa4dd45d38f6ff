#pragma once
// Amounts: written in Russian words, rounded by the program's rounding rules, formatted for display.

#include "platform/core/Decimal.h"

#include <QString>

namespace orv {

// "(Одна тысяча двести тридцать четыре рубля 50 копеек)". The amount is first rounded to whole
// kopecks (ties to even), then split into roubles and kopecks. Empty for amounts under one rouble
// (negative ones included) and for more than 12 rouble digits.
QString SumInWords(const Decimal& amount);
QString SumInWords(double amount);

// Two decimals, halves of a cent away from zero for both signs. The amount is first taken to four
// decimals, then to two (both halves away from zero), so 0.12495 rounds like 0.125, to 0.13. The
// double form reads the value at four decimals, so 1.005 (stored a hair below) gives 1.01; it
// throws DecimalError for amounts beyond the decimal's range instead of giving a different amount.
Decimal Round2(const Decimal& x);
Decimal Round2(double x);

// x rounded to the power 10^digit (digit -2: hundredths), halves away from zero.
Decimal RoundToPower(int digit, const Decimal& x);
// x rounded to a whole number, halves away from zero.
Decimal RoundHalfUp(const Decimal& x);
double RoundHalfUp(double x);

// x to the integer power n by repeated multiplication (n > 0) or division (n < 0); 1 for n = 0.
// Throws std::domain_error for 0 to a negative power.
double PowerInt(int n, double x);

// Whole units from tenths: the hundredths and beyond are dropped first, then a tenths digit of
// 6 or more rounds up: 2.55 and 2.59 give 2, 2.6 gives 3. Symmetric for negative amounts.
Decimal RoundByTenths(const Decimal& x);

// With decimals below 0: the shortest general text of x. Otherwise x rounded (halves away from
// zero) to that many decimals and, when decimals > 0, trailing zeros and a bare separator dropped:
// 2.50 with 2 decimals is "2,5". A result "0" becomes empty unless showZero.
QString FloatToStrN(double x, int decimals, bool showZero, QChar decimalSeparator = QLatin1Char(','));
QString FloatToStrN(const Decimal& x, int decimals, bool showZero, QChar decimalSeparator = QLatin1Char(','));

} // namespace orv
