#pragma once
// Payment classes from the reference files of the folder NSI: Tamplat.db (Paradox, by code)
// and TAMPLAT.DBF (dBASE, by code and dated edition).
//
// Classes: 1 customs fees, 2 import duty, 3 excise, 4 value-added tax, 8 penalties; the
// loaders skip or report the others. The reference tables stay in memory between calls.

#include <QDate>
#include <QString>

namespace orv::load {

// The folder of the reference tables; by default "NSI" of the folder of the shipped files.
void setNsiFolder(const QString& folder);
QString nsiFolder();
// Forgets the tables read so far (the next lookup reads its file again).
void resetPaymentClassCache();

// The class of a payment code from Tamplat.db (field Code compared exactly, PR_PLAT). Class 7
// is refined by the code: "61" gives 2, "62" 4, "63" 3. A code missing from the table throws
// LoadError "Обнаружен неизвестный код платежа (<code>)".
int GetPaymentClass(const QString& code);

// The class of a payment code from TAMPLAT.DBF: the edition of 01.01.1997 for declarations
// dated up to 21.04.2003, else that of 22.04.2003 (fields SHIFR, two digits, and DATBEG).
// In the 1997 edition codes 30 and 37 give 3, 32 and 38 give 4, 40, 41, 44 and 45 give 5.
// A missing code, file or any other failure ends in load error 85 for the declaration and
// goods given.
int GetPaymentClassDbf(int code, const QString& gtdNumber, int tovarNumber, const QDate& declarationDate);

// Where an older-layout goods payment of class `paymentClass` and code `code` goes: the goods
// row's amount column and its own-method flag (null when the column has none). Class 2 with
// code 23 is the 3 % charge (T_DOP3); 2 duty, 3 excise, 4 VAT. Null target for any other class.
struct GoodsPaymentTarget {
    const char* amount = nullptr;
    const char* flag = nullptr;
};
GoodsPaymentTarget GoodsPaymentTargetOf(int paymentClass, int code);

// Where an older-layout box B payment of class `paymentClass` and code `code` goes: the pair of
// currency and rouble columns, or the rouble column alone (fees for clearance and escort, codes
// 10 and 12 of class 1); the 3 % charge (class 2, code 23), duty, excise, VAT and penalties
// (class 8, code 95). The ДКД's table differs in its last classes: class 9 code 98 is duty and
// 95 penalties, any other of class 9 goes nowhere, and class 8 is unknown. An unknown class or
// code is the layouts' load error 112.
struct BoxBTarget {
    enum Kind { Pair, RoubleOnly, Nowhere, Unknown } kind = Unknown;
    const char* currency = nullptr;
    const char* rouble = nullptr;
};
BoxBTarget BoxBTargetOf(int paymentClass, int code, bool dkd);

} // namespace orv::load
