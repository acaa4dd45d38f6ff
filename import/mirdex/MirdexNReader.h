#pragma once
// One declaration of the Мирдекс database in its newer layout, read out of its tables as a
// declaration value: the client (the importer for an import, else the sender), the contract
// (from the registration row or from box 44), the header with its declarant and act, the
// payment rows of box B, the goods with the payments of their box 47 and the customs fee spread
// over them, the control sums, and the latest customs value correction (КТС). It reads the
// tables only: the cross rates come through the function it is given.

#include "import/framework/DamagedSet.h"
#include "import/framework/Declaration.h"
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

class MirdexNReader {
public:
    // The open tables of `tables`; `damage` (kept by the caller) refuses the declarations it may
    // concern.
    MirdexNReader(const MirdexNDatabase& tables, orv::ulmex::RateFunction rateOf, MirdexReadRules rules = {},
                  const orv::load::DamagedSet* damage = nullptr);

    // The key (ND) of the declaration numbered `idGtd` (G07); throws LoadError
    // "ГТД №<n> не найдена" when Decl.db has no such declaration.
    QString keyOf(const QString& idGtd) const;

    // The whole declaration `idGtd` dated `date` (the date of its rates). A declaration the
    // damage of the set may concern throws LoadError with the damage's message; a goods item
    // that cannot be read throws LoadError "Ошибка загрузки товара №<n>(<message>)", and so
    // does one the store cannot write. A name or address cut to its column's width is noted
    // when the client is added.
    orv::load::Declaration read(const QString& idGtd, const QDate& date) const;
    // Only the payments of box B, the goods and the control sums, as they are added to a
    // declaration already stored; the client, contract and header are left empty.
    orv::load::Declaration readBody(const QString& idGtd, const QDate& date) const;

    // The sheet number (NPP) of the latest КТС of the declaration whose key is `nd`; empty when
    // there is none or the КТС tables are not open.
    QString ktsSheet(const QString& nd) const;
    // The mark an applied КТС of that sheet leaves on its declaration (eight characters at most).
    static QString ktsMark(const QString& sheet);
    // The latest КТС of `nd` (its sheet must exist): for each of its goods rows the values given
    // and the amounts its box 47 and the customs fee spread over them add, foreign amounts at the
    // declaration's rate (box 23) when Decl.db has it. A goods row without a number throws
    // LoadError "ГТД №<nd> (или товары по ней) не найдена в БД Ливорта...".
    orv::load::KtsAdjustment readKts(const QString& nd, const QDate& date) const;

private:
    int rowOf(const QString& idGtd) const;
    orv::load::DeclarationClient client(int declRow) const;
    orv::load::DeclarationContract contract(const QString& nd) const;
    orv::load::DeclarationHeader header(const QString& idGtd, const QString& nd, int declRow,
                                        const QDate& date) const;
    QString declarationType(const QString& idGtd, int declRow) const;
    orv::load::BoxBPayments payments(const QString& nd, const QDate& date) const;
    QList<orv::load::DeclarationGoods> goods(const QString& nd, const QDate& date,
                                             const orv::Decimal& rate) const;
    QString transportOf(const QString& nd) const;
    void controlSums(orv::load::Declaration& d, const QDate& date) const;
    void readBody(orv::load::Declaration& d, const QString& nd, int declRow, const QDate& date) const;

    const MirdexNDatabase& m_tables;
    orv::ulmex::RateFunction m_rateOf;
    MirdexReadRules m_rules;
    const orv::load::DamagedSet* m_damage;
};

} // namespace orv::mirdex
