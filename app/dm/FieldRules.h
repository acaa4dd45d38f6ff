#pragma once
// The data module's field rules and small mappings, kept free of datasets so that the
// windows, the loaders and the tests share one version of each.

#include "platform/core/Decimal.h"

#include <QColor>
#include <QString>

namespace orv::dm {

// A 4-digit document code of box 44 in the older classifier to the 5-digit code of the newer
// one; any other code comes back unchanged.
QString MapDocumentCode(const QString& code);

// The default document code of the broker contract in box 44: "02017" when the outside
// declaration program's table of box 44 has the column GR_DOC (the newer classifier), else "2017".
QString DefaultDogG44Num(bool g44HasGrDoc);

// NUM_BF (10 characters) made from the 20-character invoice number NUM_BF20:
// shorter than 11: the whole value; 12: characters 1-4 and 7-12; 11 or longer than 12: the
// last 10 characters.
QString NumBfFromNumBf20(const QString& numBf20);

// The display of a declaration sum that Get_GTD returns as text: "???" and empty stay as they
// are; anything else is read as a number (point or comma) and shown with "#,0.00". A text that
// is not a number is shown as it came.
QString FormatGTDSumIfKnown(const QString& value);

// The currency name of a commission item: "RUB" for "810", "USD" for "840", "EUR" for "978".
QString CommissionCurrencyName(const QString& idVal);

// The receiver shown in the card dialog's choice: name, a blank, address.
QString OrganizLookupName(const QString& name, const QString& address);

// Red for any debt beyond half a kopeck, else the window-text colour given.
bool BalanceIsDebt(const orv::Decimal& virtSumma);
QColor BalanceLabelColor(const orv::Decimal& virtSumma, const QColor& windowText);

} // namespace orv::dm
