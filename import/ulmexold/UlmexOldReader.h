#pragma once
// Reads one declaration of the older ULMEX layout (Dclhead.dbf and its siblings) into a
// Declaration value: the client of box 2, 8 or 9, the contract of box 14 or box 44, the header,
// the control sums of the folder, the payment rows of box B and the goods with their box 47;
// and the customs value adjustment (КТС) of a declaration, from the ULMEX exchange tables or
// the older Мирдекс database. Problems worth telling are recorded as coded load errors in the
// load's error table as they are met; an error below 100, and a reading failure (LoadError),
// end the declaration. What it needs of the main database it is given as functions.

#include "accounting/rates/CrossRate.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/Declaration.h"
#include "import/framework/LoadErrors.h"
#include "platform/dbf/OutsideTable.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace orv::load {
class OldLayoutTables;
}

namespace orv::ulmexold {

// The contract number and date of a box-14 text "123/45 от 01.02.03": the first word, and the
// third word as a date when the second is "от" (two-digit years below 90 are 20xx). An
// invalid date is returned invalid.
struct ContractText {
    QString number;
    QDate date;
};
ContractText ParseContractText(const QString& text);

// The ULMEX folder does not hold the declaration asked for: "ГТД не найдена в базе УЛМЕКС".
class NotInUlmexFolder : public orv::load::LoadError {
public:
    NotInUlmexFolder();
};

// A declaration number of this layout is well-formed when its office (G071) is 8 digits, its
// registration date (G072) a date, and its serial (G073) one to seven characters, digits but for
// the first, which may be a Latin letter (ULMEX marks the serial of some declarations so).
orv::load::NumberPattern UlmexOldPattern(const QString& g071, const std::optional<QDate>& g072,
                                         const QString& g073);

struct UlmexOldReaderEnv {
    // Cross rates on a date (the main database's rates in the program).
    orv::load::CrossRateFunction rate;
    // Whether the main database holds a client of this INN by the store's INN rule: such a
    // client is taken as it is stored, so its name and address are neither checked nor cut.
    std::function<bool(const QString& inn)> clientStored;
    // The code of the box-44 document that names the contract, when the settings take the
    // contract from there (Decl\DogG44); otherwise box 14 of DECL.ccs names it.
    std::optional<QString> contractDocument;
    // Told the step being read, for the protocol of a batch ("Фаза: ...", empty between steps).
    std::function<void(const QString& phase)> phase;
    // Told as reading begins each goods line that opens a sheet with its blank (the goods'
    // number and blank set), so that what the loader does for it (the blank written off) stands
    // before the messages of reading the line.
    std::function<void(const QString& number, const orv::load::DeclarationGoods& goods)> goodsLine;
};

class UlmexOldReader {
public:
    // `tables` are the ULMEX tables (and for a Мирдекс adjustment the Мирдекс ones), open.
    UlmexOldReader(const orv::load::OldLayoutTables& tables, UlmexOldReaderEnv env);

    // The row of Dclhead.dbf of the declaration `number` (office and serial of the number)
    // registered on `date`; nothing when the folder does not hold it.
    std::optional<orv::OutsideRow> findHead(const QString& number, const QDate& date) const;

    // The declaration of `head` as a new one, numbered from its box 7: client, contract,
    // header, and the body as readBody gives it. The client pays box B. A row without its
    // registration date ends with LoadError "Неправильный формат даты в графе 7".
    orv::load::Declaration read(const orv::OutsideRow& head) const;
    // `read` without the body: client, contract, header and the folder's control sums. The body
    // follows by readBody.
    orv::load::Declaration readHead(const orv::OutsideRow& head) const;
    // The folder's control sums of the declaration of `head` (GB_RUB, G474_RUB).
    orv::load::ControlSums sumsOf(const orv::OutsideRow& head) const;
    // The body of the declaration `number` of `head`: the folder's control sums, box B with the
    // client paying, and the goods (load error 40 when it has none).
    orv::load::Declaration readBody(const orv::OutsideRow& head, const QString& number) const;

    // The adjustment of the declaration `number` from the ULMEX exchange tables (`fromUlmex`)
    // or the older Мирдекс database, rates and payment classes taken on `rateDate`: each final
    // goods row refilled (`refill`) with its statistical value, the customs fee from the
    // percentages of the fee rows and its duty, excise and VAT. `storedGoodsCode` gives the
    // goods code of a goods row as stored, and throws when the row is not. NotInUlmexFolder /
    // "Не найдена ГТД в базе Мирдекса..." when the source lacks the declaration;
    // load error 81 when the adjustment has no goods; a conditional goods row is told (180) and
    // left out.
    orv::load::KtsAdjustment readKts(const QString& number, const QDate& rateDate, bool fromUlmex,
                                     const std::function<QString(qint64 goods)>& storedGoodsCode) const;

    // Throws LoadError naming the table, record and field when a row of the set that the
    // declaration `number` may own has a key that cannot be read or is malformed, or a key that
    // that is malformed.
    void refuseDamaged(const QString& number) const;
    // The damaged rows that belong to none of `numbers` (the declarations of the set), each as
    // a protocol line naming its table, record and field.
    QStringList leftOut(const QStringList& numbers) const;

private:
    struct Head;
    const orv::load::DamagedSet& damage() const;
    void phase(const char* text) const;
    orv::load::DeclarationClient client(const Head& h) const;
    orv::load::DeclarationContract contract(const Head& h) const;
    void body(const Head& h, orv::load::Declaration& d) const;
    void boxB(const Head& h, orv::load::BoxBPayments& pays) const;
    void boxBRow(const Head& h, const orv::OutsideRow& row, orv::load::BoxBPayments& pays,
                 orv::load::RowReading& at) const;
    orv::load::DeclarationGoods goods(const Head& h, const orv::OutsideRow& row) const;
    // The goods read with each step's place told to `at`.
    orv::load::DeclarationGoods goodsOf(const Head& h, const orv::OutsideRow& row,
                                        orv::load::RowReading& at) const;

    const orv::load::OldLayoutTables& m_tables;
    UlmexOldReaderEnv m_env;
    mutable std::optional<orv::load::DamagedSet> m_damage; // worked out at the first read
};

} // namespace orv::ulmexold
