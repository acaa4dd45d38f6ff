#pragma once
// The reference tables of the program's NSI folder, as the program ships them: customs payment
// codes with their payment classes (Tamplat.db; TAMPLAT.DBF in the editions of 01.01.1997 and
// 22.04.2003), customs offices (Ktam.DB) and declaration types (Types.db, PTypes.db).

#include <QDate>
#include <QList>
#include <QString>

namespace orv::load::nsi {

struct PaymentKind {
    QString code;
    QString name;
    int paymentClass;
};

// The payment kinds of Tamplat.db.
QList<PaymentKind> currentPaymentKinds();
// The payment kinds of one edition of TAMPLAT.DBF.
QList<PaymentKind> paymentKindsOfEdition(const QDate& edition);
QDate edition1997();
QDate edition2003();

struct CustomsOffice {
    QString code;
    QString name;
};
QList<CustomsOffice> customsOffices();

struct DeclarationType {
    QString type;
    QString abbreviation;
    int condition; // 3: temporary import or export; 7: ДКД
};
QList<DeclarationType> declarationTypes();

// Writes the five tables into the folder (replacing files of the same names).
void writeNsiTables(const QString& folder);

} // namespace orv::load::nsi
