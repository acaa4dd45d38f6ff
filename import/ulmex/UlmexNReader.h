#pragma once
// One declaration of the newer ULMEX exchange tables as a value: its client (the consignee of
// an import, else the sender), contract, header with the declarant, the payments of box B, the
// goods with the payments of their box 47 and the customs fee spread over them, the control
// sums, and its final customs value adjustment. The tables are read through the connected
// set, the rows of a declaration looked up once; what only the main database knows (cross
// rates, payment classes) comes in as functions.

#include "import/framework/DamagedSet.h"
#include "import/framework/Declaration.h"
#include "import/ulmex/UlmexDeclaration.h"
#include "import/ulmex/UlmexNDatabase.h"
#include "import/ulmex/UlmexPayments.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::ulmex {

struct UlmexNReading {
    // The contract from the first box-44 document of `box44Kind`, else from G5411/G5411D.
    bool contractFromBox44 = false;
    QString box44Kind;
    RateFunction rate;
    PaymentClassFunction paymentClass;
    // The debug log in debug mode (nothing otherwise).
    std::function<void(const QString&)> debugLog;
};

// What `read` reads of a declaration.
struct UlmexNReadOptions {
    // Only what the body of a stored declaration needs: box B, goods and the control sums.
    bool bodyOnly = false;
    // Its final adjustment too, when the header says one follows.
    bool withKts = false;
};

// A declaration as the reader gives it, with the lines its adjustment adds to the message list
// once it is applied (one for each conditional row left out).
struct UlmexNDeclaration : orv::load::Declaration {
    QStringList ktsSkipped;
};

// " Ошибка загрузки КТС по ГТД №<number> (<why>)": an adjustment that could not be read or applied.
QString KtsFailure(const QString& number, const QString& why);

class UlmexNReader {
public:
    UlmexNReader(const UlmexNDatabase& tables, UlmexNReading reading)
        : m_db(tables), m_reading(std::move(reading)) {}

    // The damage of the set as it was connected: of its headers, and of its goods and payment rows.
    void setDamage(orv::load::DamagedSet heads, orv::load::DamagedSet rows);

    // The declaration of the header row. Refused before anything is read when the set's damage
    // may concern it or its header has no date (LoadError with the damage's message, or
    // "Неправильный формат даты в графе 7"). Whole: client, contract and header; then box B
    // (the client's payments: the loader settles who pays), the goods, and the control sums or
    // why they could not be worked out. With `withKts` and a header that says one follows, the
    // final adjustment in `kts` (nothing when there is no sheet) with its skipped lines, or in
    // `ktsError` why it could not be read: the declaration still reads.
    UlmexNDeclaration read(const DeclKey& key, int headRow, UlmexNReadOptions options = {}) const;
    // The final adjustment of a declaration alone (the adjustment commands): `kts` with its
    // skipped lines, nothing when it has no sheet, or `ktsError`. A final sheet that cannot be
    // told throws as FindFinalKts does.
    UlmexNDeclaration readKts(const DeclKey& key) const;
    // Whether the header row says an adjustment follows (VID_KTC 1).
    static bool hasKts(const OutsideRow& head);

private:
    void refuseDamaged(const DeclKey& key, int headRow) const;
    // The cross rate on the declaration's date.
    DatedRate rateOn(const QDate& date) const;
    void boxB(const DeclarationRows& rows, const DatedRate& rate, orv::load::Declaration& d) const;
    void goods(const DeclarationRows& rows, const DatedRate& rate, orv::load::Declaration& d) const;
    void sums(const DeclarationRows& rows, const DatedRate& rate, orv::load::Declaration& d) const;
    // The goods of the final sheet `sheet` into `kts`, or why they could not be read.
    void kts(const KtsRows& rows, int sheet, const DatedRate& rate, UlmexNDeclaration& d) const;

    const UlmexNDatabase& m_db;
    UlmexNReading m_reading;
    orv::load::DamagedSet m_headDamage, m_rowDamage;
};

} // namespace orv::ulmex
