/*
 * Builds the newer-layout data module: nine ULMEX dBASE slots on DbN and eleven Мирдекс Paradox
 * slots on DbD, plus the global pointer through which loaders reach it. Only text-field checks are
 * set up here; no slot gets a language-byte rule or required fields.
 */
#include "import/framework/TDM_F.h"

#include "import/framework/LoadRoutines.h"

using orv::load::OutsideTableSlot;

// A QPointer, so it becomes null once the module object is destroyed.
QPointer<TDM_F> DM_F;

namespace {
constexpr auto Dbf = OutsideTableSlot::Format::Dbf;
constexpr auto Px = OutsideTableSlot::Format::Paradox;
} // namespace

TDM_F::TDM_F(QObject* parent)
    : QObject(parent), tDbrHead(DbN, QStringLiteral("DBRHEAD.DBF"), Dbf),
      tDbrTovar(DbN, QStringLiteral("DBRTOVAR.DBF"), Dbf),
      tDbrPlatr(DbN, QStringLiteral("DBRPLATR.DBF"), Dbf),
      tDbrPlatv(DbN, QStringLiteral("DBRPLATV.DBF"), Dbf),
      tDbrTrans(DbN, QStringLiteral("DBRTRANS.DBF"), Dbf),
      tDbrTechd(DbN, QStringLiteral("DBRTECHD.DBF"), Dbf), tKbrHead(DbN, QStringLiteral("KBRHEAD.DBF"), Dbf),
      tKbrToviz(DbN, QStringLiteral("KBRTOVIZ.DBF"), Dbf),
      tKbrPltiz(DbN, QStringLiteral("KBRPLTIZ.DBF"), Dbf), tDecl(DbD, QStringLiteral("Decl.db"), Px),
      tDoblist(DbD, QStringLiteral("Doblist.db"), Px), tDecl_GB(DbD, QStringLiteral("Decl_GB.db"), Px),
      tDecl_DKD(DbD, QStringLiteral("Decl_DKD.db"), Px), tDecl_Reg(DbD, QStringLiteral("Decl_Reg.db"), Px),
      tKts(DbD, QStringLiteral("KTS.db"), Px), tKts_47(DbD, QStringLiteral("Kts_47"), Px),
      tFactura(DbD, QStringLiteral("Factura.db"), Px), tKts_Dob(DbD, QStringLiteral("Kts_Dob.db"), Px),
      tDecl_G47(DbD, QStringLiteral("Decl_G47.db"), Px), tDecl_G44(DbD, QStringLiteral("Decl_G44.db"), Px) {
    // The object name lets the module be found by name among its parent's children.
    setObjectName(QStringLiteral("DM_F"));
    // No language-byte rule is set, so every ULMEX table is read as cp866.
    for (OutsideTableSlot* t : ulmexTables(true)) {
        t->setTextFields(orv::load::UlmexTextFields());
    }
}

QList<OutsideTableSlot*> TDM_F::ulmexTables(bool withKts) {
    QList<OutsideTableSlot*> list{&tDbrHead, &tDbrTovar, &tDbrPlatr, &tDbrPlatv, &tDbrTrans, &tDbrTechd};
    // The three КТС tables are appended after the six declaration tables.
    if (withKts) list << &tKbrHead << &tKbrToviz << &tKbrPltiz;
    return list;
}

// Every Мирдекс slot, in the order they were declared.
QList<OutsideTableSlot*> TDM_F::declTables() {
    return {&tDecl,   &tDoblist, &tDecl_GB, &tDecl_DKD, &tDecl_Reg, &tKts,
            &tKts_47, &tFactura, &tKts_Dob, &tDecl_G47, &tDecl_G44};
}
