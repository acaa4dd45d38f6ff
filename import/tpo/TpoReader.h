#pragma once
// One customs receipt order (ТПО) of the order program's tables read as a declaration of the
// kind ТПО: its payer as the client, the contract its documents name, the header, the declared
// items with their fee and duties in roubles, and the one rouble payment of box B. The reader
// only reads the tables the caller opened; what it needs of the main database (the cross rates)
// it is given.

#include "accounting/rates/CrossRate.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/Declaration.h"
#include "import/tpo/TpoTables.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>

namespace orv {
class OutsideRow;
class SettingsIni;
} // namespace orv

namespace orv::tpo {

// The order's date from DAY_TPO, MON_TPO and the four-digit JAR_TPO; invalid when they form none.
QDate TpoOrderDate(const orv::OutsideRow& order);

// The settings an order is read by.
struct TpoReadSettings {
    // Decl\SpravTPO: the number of a Paradox order is made of its parts, not its full number.
    bool builtNumber = false;
    // Decl\TPODocNum: the contract is the order's first document; otherwise the first document
    // of the kind `contractDocumentKind` (Decl\TPODogNumberKeyWord, see ContractFromDocument).
    bool contractOfFirstDocument = true;
    int contractDocumentKind = 0;

    static TpoReadSettings of(const orv::SettingsIni& settings);
};

class TpoReader {
public:
    // `tables` holds the open set(s) the orders are read from; `today` dates the contracts whose
    // document gives no date.
    TpoReader(const TpoTables& tables, TpoReadSettings settings, orv::load::CrossRateFunction rate,
              QDate today);

    // ---- an order of a batch: a whole new declaration ----

    // The row of the order `number` (TPO_NUMBER; blanks around it and case aside) in the set
    // `form`; nothing when the set has no such order.
    std::optional<int> findOrder(TpoForm form, const QString& number) const;
    // The declaration number of the order at `row`: made of the office code, the date as ddmmyy
    // and the order number for the ТПО-Т set and with Decl\SpravTPO, otherwise the order's full
    // number. EGTDexception 86 when it is empty.
    QString declarationNumber(TpoForm form, int row) const;
    // The office code (CODE) of the order at `row`, which its load errors name.
    QString officeCode(TpoForm form, int row) const;
    // The order at `row` as a declaration numbered declarationNumber(): the organisation (by
    // the order's key, or by IDPAYER in the ТПО-Т set) or private person ("Ф" in ORDER_TYPE) as
    // the client, EGTDexception 88 when there is none; the contract of its documents,
    // EGTDexception 89 when they name none; the header of the kind "1" with the regime's type
    // (ИМ40, ЭК10 or none) and the order's date (LoadError "'d.m.y' не является правильной датой"
    // when it forms none); each declared item with its share of the fee, its duties in roubles,
    // transport "40" and its statistical value in dollars at the order's rate (0 without a rate,
    // with the message "<number>: <text of error 181>"); one rouble payment of the client, each
    // kind of it the order's payments of that kind or else the items' total, the penalty the
    // order's own, the surcharge 0.
    orv::load::Declaration read(TpoForm form, int row) const;

    // ---- the single load: the body of a declaration already stored ----

    // The goods and rouble payment of the Paradox order whose number is the serial part of
    // `idGtd` (from its 17th character): LoadError "ТПО с номером "<idGtd>" нет в базе ТПО" when
    // the order or its goods are missing. Each declared item with its statistical value (0 and
    // the message "Не найден курс доллара на дату ГТД. Статистическая стоимость будет равна "0""
    // once for the order without a rate) and, when it has a duty row, its fee and duties; the
    // header's kind is "1" when the order has a declared item, else null. The payment: the fee
    // row's sum (else the items' fees), duties, excise and VAT; paid by the client, or by the
    // broker from the chosen payment order (from the customs card: the document is left for the
    // caller to make).
    // The damage of the set `form`'s goods, duties, documents and payments: a row whose NUM_TPO
    // is empty or cannot be read may be any order's, and refuses each (refusalOf with the order's
    // TPO_NUMBER names its table, record and field); one whose NUM_TPO names no order of the set
    // belongs to none.
    orv::load::DamagedSet damageOf(TpoForm form) const;
    // Why the order `number` that findOrder does not find may be in the set: a record of the
    // orders without its number, or else the first row of its goods, duties or payments under
    // that number (its own record's number damaged into another), named by its table, record
    // and field; empty when there is none.
    QString whyNotFound(TpoForm form, const QString& number) const;
    // The rows of the set's goods, duties, documents and payments whose NUM_TPO names no order of
    // the set `form` (their key damaged, they belong to none): each as a line naming its table,
    // record and field, for the load's list; `damage` is what damageOf(form) gave.
    QStringList leftOut(TpoForm form, const orv::load::DamagedSet& damage) const;

    orv::load::Declaration readSingle(const QString& idGtd, const orv::load::WriteOffChoice& choice) const;

private:
    struct Order;
    // Refuses the order at `row` (numbered `idGtd`) whose date's parts are not whole numbers,
    // whose date the number cannot say, or whose full number gives another date.
    void refuseUndatable(TpoForm form, int row, const QString& idGtd) const;
    // The goods and duty rows of the orders (`orderOfKey`: each order's number by its comparable
    // key) whose link between them leads nowhere.
    void linkDamage(TpoForm form, const QHash<QString, QString>& orderOfKey,
                    orv::load::DamagedSet& damage) const;
    orv::load::DeclarationClient clientOf(const Order& order) const;
    orv::load::DeclarationContract contractOf(const Order& order) const;

    const TpoTables& m_tables;
    TpoReadSettings m_settings;
    orv::load::CrossRateFunction m_rate;
    QDate m_today;
};

} // namespace orv::tpo
