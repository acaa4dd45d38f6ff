#pragma once
// One declaration of the Мирдекс database in its newer layout, read out of its tables as a
// declaration value: the client (the importer for an import, else the sender), the contract
// (from the registration row or from box 44), the header with its declarant and act, the
// payment rows of box B, the goods with the payments of their box 47 and the customs fee spread
// over them, the control sums, and the latest customs value correction (КТС). It reads the
// tables only: the cross rates come through the function it is given.

#include "import/framework/DamagedSet.h"
#include "import/framework/Declaration.h"
#include "import/framework/LoadErrors.h"
#include "import/mirdex/MirdexNDatabase.h"
#include "import/ulmex/UlmexPayments.h"

#include <QDate>
#include <QString>

namespace orv::mirdex {

// What the settings say about reading a declaration.
struct MirdexReadRules {
    // The contract is the box-44 document of the kind `contractKind` instead of the one of the
    // registration row.
    bool contractFromBox44 = false;
    QString contractKind;
};

// What a command reads of a declaration.
struct MirdexReadOptions {
    // Only the payments of box B, the goods and the control sums, as they are added to a
    // declaration already stored; the client, contract and header are left empty.
    bool bodyOnly = false;
    // Its latest КТС too, when KTS.db holds one for the declaration.
    bool withKts = false;
    // The latest КТС alone: nothing else is read, and a declaration Decl.db does not hold (or the
    // damage of the set may concern) is no error.
    bool ktsOnly = false;
};

// A declaration of this layout: the value, and the sheet number (NPP) of the КТС read into it,
// which the message list names.
struct MirdexDeclaration : orv::load::Declaration {
    QString ktsSheet;
};

// Decl.db holds no declaration of the number asked for.
class DeclarationNotFound : public orv::load::LoadError {
public:
    using orv::load::LoadError::LoadError;
};

class MirdexNReader {
public:
    // The open tables of `tables`; `damage` (kept by the caller) refuses the declarations it may
    // concern.
    MirdexNReader(const MirdexNDatabase& tables, orv::ulmex::RateFunction rateOf, MirdexReadRules rules = {},
                  const orv::load::DamagedSet* damage = nullptr);

    // The declaration numbered `idGtd` (G07) dated `date` (the date of its rates), its rows
    // gathered once. A number Decl.db does not hold throws DeclarationNotFound "ГТД №<n> не
    // найдена"; a declaration the damage of the set may concern throws LoadError with the
    // damage's message; a goods item that cannot be read throws LoadError "Ошибка загрузки
    // товара №<n>(<message>)", and so does one the store cannot write. A name or address cut to
    // its column's width is noted when the client is added.
    //
    // With the КТС asked for and KTS.db holding one of the declaration, its latest is read into
    // `kts` (for each of its goods rows the values given and the amounts its box 47 and the
    // customs fee spread over them add, foreign amounts at the declaration's rate of box 23),
    // with its sheet in `ktsSheet`. A КТС that cannot be read loses the КТС alone: `ktsError`
    // says why, and `kts` holds its mark only when the sheet was found (a goods row without a
    // number is "ГТД №<nd> (или товары по ней) не найдена в БД Ливорта...").
    MirdexDeclaration read(const QString& idGtd, const QDate& date,
                           const MirdexReadOptions& options = {}) const;

    // The mark an applied КТС of that sheet leaves on its declaration (eight characters at most).
    static QString ktsMark(const QString& sheet);

private:
    // The cross rate at the declaration's date.
    struct RateOn;

    orv::load::DeclarationClient client(const DeclarationRows& rows) const;
    orv::load::DeclarationContract contract(const DeclarationRows& rows) const;
    orv::load::DeclarationHeader header(const QString& idGtd, const DeclarationRows& rows,
                                        const QDate& date) const;
    QString declarationType(const DeclarationRows& rows) const;
    orv::load::BoxBPayments payments(const DeclarationRows& rows, const RateOn& rateOn) const;
    QList<orv::load::DeclarationGoods> goods(const DeclarationRows& rows, const RateOn& rateOn) const;
    QString transportOf(const DeclarationRows& rows) const;
    void controlSums(orv::load::Declaration& d, const DeclarationRows& rows, const RateOn& rateOn) const;
    void readKts(MirdexDeclaration& d, const DeclarationRows& rows, const RateOn& rateOn) const;
    // The box 47 of the КТС `npp` for its goods `item`: the amounts of every class but the
    // customs fee added to `change`, the lines returned (the fee is spread over the goods).
    QList<orv::ulmex::Box47Line> ReadKtsGoodsBox47(const DeclarationRows& rows, const QString& npp,
                                                   const QString& item, const orv::Decimal& rate,
                                                   const RateOn& rateOn,
                                                   orv::load::KtsGoodsChange& change) const;
    orv::Decimal declarationRate(const DeclarationRows& rows) const;

    const MirdexNDatabase& m_tables;
    orv::ulmex::RateFunction m_rateOf;
    MirdexReadRules m_rules;
    const orv::load::DamagedSet* m_damage;
};

} // namespace orv::mirdex
