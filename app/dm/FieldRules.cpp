/*
 * Pure conversions for field values: document-code mapping, declaration-number trimming, sum and
 * currency display, lookup labels and the balance debt test and its colour.
 */
#include "app/dm/FieldRules.h"

#include "platform/data/NumberFormat.h"

#include <QHash>

namespace orv::dm {

QString MapDocumentCode(const QString& code) {
    static const QHash<QString, QString> map = {
        {QStringLiteral("1011"), QStringLiteral("01011")}, {QStringLiteral("1015"), QStringLiteral("01017")},
        {QStringLiteral("1014"), QStringLiteral("01151")}, {QStringLiteral("1012"), QStringLiteral("01161")},
        {QStringLiteral("1016"), QStringLiteral("01171")}, {QStringLiteral("1013"), QStringLiteral("01251")},
        {QStringLiteral("2023"), QStringLiteral("09013")}, {QStringLiteral("2011"), QStringLiteral("02011")},
        {QStringLiteral("2012"), QStringLiteral("02013")}, {QStringLiteral("2013"), QStringLiteral("02013")},
        {QStringLiteral("2014"), QStringLiteral("02014")}, {QStringLiteral("2015"), QStringLiteral("02015")},
        {QStringLiteral("2016"), QStringLiteral("02016")}, {QStringLiteral("2017"), QStringLiteral("02017")},
        {QStringLiteral("2018"), QStringLiteral("02018")}, {QStringLiteral("2019"), QStringLiteral("02019")},
        {QStringLiteral("2020"), QStringLiteral("02020")}, {QStringLiteral("2021"), QStringLiteral("02021")},
        {QStringLiteral("2022"), QStringLiteral("02022")}, {QStringLiteral("6350"), QStringLiteral("01021")},
        {QStringLiteral("2024"), QStringLiteral("02024")}, {QStringLiteral("2025"), QStringLiteral("02025")},
        {QStringLiteral("2099"), QStringLiteral("02099")}, {QStringLiteral("4011"), QStringLiteral("03011")},
        {QStringLiteral("4012"), QStringLiteral("03012")}, {QStringLiteral("4021"), QStringLiteral("04021")},
        {QStringLiteral("6111"), QStringLiteral("01191")}, {QStringLiteral("6140"), QStringLiteral("01205")},
        {QStringLiteral("6212"), QStringLiteral("01154")}, {QStringLiteral("6351"), QStringLiteral("01021")},
    };
    // Codes not in the table come back unchanged. Several keys share a target (for example 2012
    // and 2013), so the map cannot be reversed.
    return map.value(code, code);
}

QString DefaultDogG44Num(bool g44HasGrDoc) {
    return g44HasGrDoc ? QStringLiteral("02017") : QStringLiteral("2017");
}

QString NumBfFromNumBf20(const QString& numBf20) {
    const int len = int(numBf20.size());
    // Texts shorter than 11 pass through unchanged. For 12 characters, "ABCD12345678" gives "ABCD"
    // + "345678" = "ABCD345678". Any other length keeps its last 10 characters.
    if (len < 11) return numBf20;
    if (len == 12) return numBf20.left(4) + numBf20.mid(6, 6);
    return numBf20.right(10);
}

QString FormatGTDSumIfKnown(const QString& value) {
    if (value.isEmpty() || value == QLatin1String("???")) return value;
    QString text = value.trimmed();
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    const auto number = orv::Decimal::tryParse(text);
    // A text that does not parse is returned in its original, untrimmed form.
    if (!number) return value;
    return orv::data::formatNumber(*number, QStringLiteral("#,0.00"));
}

QString CommissionCurrencyName(const QString& idVal) {
    if (idVal == QLatin1String("810")) return QStringLiteral("RUB");
    if (idVal == QLatin1String("840")) return QStringLiteral("USD");
    if (idVal == QLatin1String("978")) return QStringLiteral("EUR");
    // Any other code gives an empty name.
    return {};
}

QString OrganizLookupName(const QString& name, const QString& address) {
    return name + QLatin1Char(' ') + address;
}

bool BalanceIsDebt(const orv::Decimal& virtSumma) {
    // Any debt beyond half a kopeck; the balance is kept in whole kopecks, so one kopeck counts.
    return virtSumma < orv::Decimal::parse(QStringLiteral("-0.005"));
}

QColor BalanceLabelColor(const orv::Decimal& virtSumma, const QColor& windowText) {
    // Only a debt turns the label red; otherwise it keeps the window text colour.
    return BalanceIsDebt(virtSumma) ? QColor(255, 0, 0) : windowText;
}

} // namespace orv::dm
