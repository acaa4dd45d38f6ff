#pragma once
// One declaration of the older-layout Мирдекс database as a value: the row of "Decl.Db" and its
// rows in the detail tables, the client of box 2, 8 or 9 (or of the box "Broker.Db" names), the
// contract of box 14 or box 44, the header with its declarant, the payments of box B, the goods
// lines with the payments of box 47 and the control sums. It reads the tables it is given and
// asks the main database only through the functions of MirdexOldSources.

#include "accounting/rates/CrossRate.h"
#include "import/framework/Declaration.h"
#include "import/framework/LoadErrors.h"
#include "platform/dbf/OutsideTable.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orv::mirdexold {

// One declaration of "Decl.Db".
struct MirdexDeclaration {
    orv::OutsideRow head;
    QString number; // G07, whole: the declaration's key in the main database
    QString nd;     // ND, Мирдекс's own key that links the detail tables
    QDate date;     // the registration date of box 7

    // A field of the declaration row as trimmed text.
    QString text(const char* field) const;
    QString direction() const { return text("G011"); }
    QString type() const { return text("G012"); }
    bool isImport() const;
};

// The look-ups below, given one, find the rows of a number or key in the tables it was given
// through an index made once for each, instead of by a pass over the whole table for every
// declaration: a batch reads many declarations from tables that stay open through it. The tables
// must stay open and unchanged while it lives. Numbers and keys go by the layouts' key rule.
class BatchRowIndex {
public:
    BatchRowIndex(const orv::OutsideTable* decl, const QList<const orv::OutsideTable*>& details);
    BatchRowIndex(const BatchRowIndex&) = delete;
    BatchRowIndex& operator=(const BatchRowIndex&) = delete;

    // The rows of `table` whose field reads `key`, or nullptr when the index does not hold that
    // table.
    const QList<int>* rowsOf(const orv::OutsideTable& table, bool byNumber, const QString& key) const;

private:
    const orv::OutsideTable* m_decl;
    QHash<QString, QList<int>> m_byNumber;
    QHash<const orv::OutsideTable*, QHash<QString, QList<int>>> m_byKey;
};

// The row of "Decl.Db" whose G07 is the number; nullopt when there is none.
std::optional<orv::OutsideRow> FindDeclarationRow(const orv::OutsideTable& decl, const QString& number,
                                                  const BatchRowIndex* index = nullptr);
MirdexDeclaration DeclarationOf(const orv::OutsideRow& head);
// The rows of a detail table that belong to the declaration ND, in the table's order.
QList<orv::OutsideRow> RowsOf(const orv::OutsideTable& table, const QString& nd,
                              const BatchRowIndex* index = nullptr);
// The goods lines of the declaration, in goods-number order.
QList<orv::OutsideRow> GoodsOf(const orv::OutsideTable& dobList, const QString& nd,
                               const BatchRowIndex* index = nullptr);

// A payment-code field: empty, or its whole number (nullopt when it is filled but is not one).
struct CodeField {
    bool empty = true;
    std::optional<int> value;
    QString text;
};
CodeField ReadCode(const orv::OutsideRow& row, const QString& field);

// The client and contract rules of the two loads that create declarations.
enum class HeadRules { Automatic, Dkd };

// The detail tables of one Мирдекс database.
struct MirdexOldTables {
    const orv::OutsideTable* goods = nullptr;  // "DobList.Db"
    const orv::OutsideTable* box47 = nullptr;  // "decl_g47.DB"
    const orv::OutsideTable* boxB = nullptr;   // "Decl_GB.Db"
    const orv::OutsideTable* box44 = nullptr;  // "Decl_g44.Db"
    const orv::OutsideTable* broker = nullptr; // "Broker.Db"; null when the database has none
    // The names messages give the goods, box 47 and box B tables.
    QString goodsName = QStringLiteral("DobList.Db");
    QString box47Name = QStringLiteral("decl_g47.DB");
    QString boxBName = QStringLiteral("Decl_GB.Db");
    // "Decl.Db", where the declarations' rows are; null when the caller gives none (a header's
    // refusal then names no record).
    const orv::OutsideTable* decl = nullptr;
    QString declName = QStringLiteral("Decl.Db");
    // The batch's index of these tables; null outside a batch.
    const BatchRowIndex* index = nullptr;
};

// The number and date of a contract as box 14 writes them ("123/45 от 01.02.03").
struct ContractText {
    QString number;
    QDate date;
};

// What reading needs besides the tables: answers of the main database, the settings, and where
// its messages and the step it is at go.
struct MirdexOldSources {
    // The cross rate of two currencies on a date (an error ends the declaration).
    orv::load::CrossRateFunction rate;
    // The units a ДКД's rate of box 23 is given per, by currency and date: nullopt when the main
    // database has no rate of that currency.
    std::function<std::optional<orv::Decimal>(const QString& currency, const QDate& date)> rateUnits;
    // Whether the main database holds a client of the INN (the store's INN rule), and an
    // organisation of the name.
    std::function<bool(const QString& inn)> clientOfInn;
    std::function<bool(const QString& name)> organizationNamed;
    // Box 14 read as number and date.
    std::function<ContractText(const QString& text)> contractText;
    // A coded message that does not end the declaration, with its goods number (0: none).
    std::function<void(int code, int goods)> record;
    // The step reading is at, for the text of an error that ends the declaration; empty: none.
    std::function<void(const QString& phase)> phase;
    // Told as reading begins each goods line, so that what the loader does for the line (its
    // blank written off) and the messages of reading it stand in the order they arise.
    std::function<void(const orv::OutsideRow& goods)> goodsLine;

    bool contractByBox44 = false; // the contract is named among the documents of box 44
    QString box44Code;            // the document code that names it
    QDate today;                  // how a declaration number's one-digit year is read
};

// The reading steps the automatic load, the goods-only load and the ДКД share.
class MirdexOldReader {
public:
    MirdexOldReader(MirdexOldTables tables, MirdexOldSources sources);

    // The whole declaration of the automatic load: client, contract, header with the declarant
    // and the date of box 7 (also set in `decl`), control sums, box B and the goods. Codes 10,
    // 20, 30, 31, 40, 85 end it; the others are recorded as they arise.
    orv::load::Declaration read(MirdexDeclaration& decl);
    // `read` in two halves: the client, contract, header and control sums...
    orv::load::Declaration readHead(MirdexDeclaration& decl);
    // ... and the body of the declaration readHead gave: box B and the goods.
    void readBody(const MirdexDeclaration& decl, orv::load::Declaration& d);
    // The goods of a stored declaration (decl.date set by the caller): the payment class always
    // from the reference table, and no steps told.
    QList<orv::load::DeclarationGoods> readGoods(const MirdexDeclaration& decl);

    // ---- the steps ----
    orv::load::DeclarationClient client(const MirdexDeclaration& decl, HeadRules rules);
    orv::load::DeclarationContract contract(const MirdexDeclaration& decl, HeadRules rules);
    // Sets decl.date from box 7 (a number whose date part is no date ends the declaration).
    orv::load::DeclarationHeader header(MirdexDeclaration& decl, HeadRules rules);
    // The goods lines (code 40 when there are none).
    QList<orv::OutsideRow> goodsLines(const MirdexDeclaration& decl);
    // The goods row's own columns: number, name (cut to 250 characters, code 203), commodity
    // code (150 when empty), statistical value and transport kind (151 when none); no payments.
    orv::load::DeclarationGoods goodsRow(const MirdexDeclaration& decl, const orv::OutsideRow& goods);
    // SetPay into amounts being made: `currencyColumn` of `currencyRow`, `roubleColumn` of
    // `roubleRow` (either may be absent: null).
    void addPay(const QString& currency, const QString& sourceCurrency, const QVariant& amount,
                orv::load::AmountRow* currencyRow, const char* currencyColumn,
                orv::load::AmountRow* roubleRow, const char* roubleColumn, const QDate& date) const;
    // A text longer than `width` cut to it, with `code` recorded.
    QString cut(const QString& text, int width, int code, int goods) const;
    void record(int code, int goods) const;
    void phase(const char* text) const;
    void clearPhase() const;
    void beginGoodsLine(const orv::OutsideRow& goods) const;

    const MirdexOldTables& tables() const { return m_tables; }
    const MirdexOldSources& sources() const { return m_sources; }

private:
    orv::load::BoxBPayments boxB(const MirdexDeclaration& decl);
    orv::load::DeclarationGoods goods(const MirdexDeclaration& decl, const orv::OutsideRow& row,
                                      bool goodsOnly);
    // The goods read with each step's place told to `at`.
    orv::load::DeclarationGoods goodsOf(const MirdexDeclaration& decl, const orv::OutsideRow& row,
                                        bool goodsOnly, orv::load::RowReading& at);

    MirdexOldTables m_tables;
    MirdexOldSources m_sources;
};

// Whether the row's amount in that column is above 0.
bool Positive(const orv::load::AmountRow& row, const char* column);

} // namespace orv::mirdexold
