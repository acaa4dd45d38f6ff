#pragma once
// One declaration of the newer ULMEX exchange tables as a value: its client (the consignee of
// an import, else the sender), contract, header with the declarant, the payments of box B, the
// goods with the payments of their box 47 and the customs fee spread over them, the control
// sums, and its final customs value adjustment. The tables are read through the connected
// set; what only the main database knows (cross rates, payment classes) comes in as functions.

#include "import/framework/DamagedSet.h"
#include "import/framework/Declaration.h"
#include "import/ulmex/UlmexDeclaration.h"
#include "import/ulmex/UlmexNDatabase.h"
#include "import/ulmex/UlmexPayments.h"

#include <QString>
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

class UlmexNReader {
public:
    UlmexNReader(const UlmexNDatabase& tables, UlmexNReading reading)
        : m_db(tables), m_reading(std::move(reading)) {}

    // The damage of the set as it was connected: of its headers, and of its goods and payment rows.
    void setDamage(orv::load::DamagedSet heads, orv::load::DamagedSet rows);
    // Refuses a declaration the set's damage may concern, or one whose header has no date
    // (LoadError with the damage's message, or "Неправильный формат даты в графе 7").
    void refuseDamaged(const DeclKey& key) const;

    // The whole declaration of the header row: refused when damaged; the box-B payments are the
    // client's (the loader settles who pays); the control sums or why they could not be worked out.
    orv::load::Declaration read(const DeclKey& key, int headRow) const;
    // Only what the body of a stored declaration needs: box B, goods and the control sums.
    orv::load::Declaration readBody(const DeclKey& key, int headRow) const;
    // The final adjustment of the declaration, or nothing when it has none. Its conditional rows
    // are left out, each with a line in `skipped`.
    std::optional<orv::load::KtsAdjustment> readKts(const DeclKey& key, QStringList& skipped) const;
    // Whether the header row says an adjustment follows (VID_KTC 1).
    bool hasKts(int headRow) const;

private:
    void boxB(const DeclKey& key, orv::load::Declaration& d) const;
    void goods(const DeclKey& key, int headRow, orv::load::Declaration& d) const;
    void sums(const DeclKey& key, orv::load::Declaration& d) const;

    const UlmexNDatabase& m_db;
    UlmexNReading m_reading;
    orv::load::DamagedSet m_headDamage, m_rowDamage;
};

} // namespace orv::ulmex
