/*
 * Connects the loading framework to the central data module. LocateGTD finds a declaration's
 * organisation, contract and card with one joined query and moves the module's browse cascade and
 * declaration list onto it. mainDataOf copies the module's connection and dataset pointers into a
 * MainData and wraps its box 44 default, LocateGTD and card payment insertion in lambdas that hold
 * the module by raw pointer, so the module must outlive every MainData and CardDocumentMaker made
 * from it.
 */
#include "import/framework/DmLinks.h"

#include "app/dm/LoadSession.h"
#include "app/dm/TDM.h"
#include "import/framework/TDM_F.h"

namespace orv::load {

bool LocateGTD(LoadSession& session, orv::dm::TDM& dm, const QString& gtdNumber) {
    const orv::fb::ResultSet r = session.query(
        QStringLiteral(
            "SELECT O.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G WHERE "
            "G.ID_GTD = :ID_GTD AND G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND "
            "D.ID_ORGANIZ=O.ID_ORGANIZ"),
        {{QStringLiteral("ID_GTD"), gtdNumber}});
    if (r.isEmpty()) {
        // With no match, the cascade is jumped to null keys so that the browse is not left on an
        // earlier declaration.
        dm.cascade().Jump(QVariant(), QVariant());
        return false;
    }
    const int levels =
        dm.cascade().Jump(r.value(0, 0).toVariant(), r.value(0, 1).toVariant(), r.value(0, 2).toVariant());
    // Jump returns how many levels it reached: fewer than 3 means the organisation, contract or
    // card was not reached, and the declaration list is then left alone.
    if (levels < 3) return false;
    return dm.qGetGTD->locate(QStringLiteral("ID_GTD"), gtdNumber);
}

MainData mainDataOf(orv::dm::TDM& dm) {
    MainData m;
    m.db = &dm.dbORV();
    m.qOrganiz = dm.qOrganiz;
    m.qUchCard = dm.qUchCard;
    m.qGetGTD = dm.qGetGTD;
    m.qGTD = dm.qGTD;
    m.qPP = dm.qPP;
    m.qZP = dm.qZP;
    m.qPayRub = dm.qPayRub;
    m.qPayVal = dm.qPayVal;
    m.qGTDTov = dm.qGTDTov;
    m.qGTDBlanksSost = dm.qGTDBlanksSost;
    m.qGTDBlanksCand = dm.qGTDBlanksCand;
    m.qGTDBlanksCandAll = dm.qGTDBlanksCandAll;
    orv::dm::TDM* module = &dm;
    m.defaultBox44Code = [module] { return module->DefaultDogG44Num(); };
    m.locateDeclaration = [module](LoadSession& session, const QString& gtdNumber) {
        return LocateGTD(session, *module, gtdNumber);
    };
    m.insertCardDocument = CardDocumentsOf(dm);
    return m;
}

CardDocumentMaker CardDocumentsOf(orv::dm::TDM& dm) {
    orv::dm::TDM* module = &dm;
    return [module](orv::fb::Transaction& tx, bool currency, const QString& idGtd,
                    const QList<orv::Decimal>& amounts) {
        // A currency payment makes a ZP document and a rouble one a PP document; the caller gets
        // back only the number and date.
        const auto kind = currency ? orv::dm::CardPaymentKind::ZP : orv::dm::CardPaymentKind::PP;
        const orv::dm::CardPayment p = module->InsertCardPayment(tx, kind, idGtd, amounts);
        return PaymentDocument{p.number, p.date};
    };
}

void CreateDM_F() {
    // Only the first call creates DM_F; later calls leave it as it is.
    if (!DM_F) DM_F = new TDM_F();
}

} // namespace orv::load
