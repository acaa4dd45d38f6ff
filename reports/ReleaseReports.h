#pragma once
// The release reports (declarations and accounting cards released in a period or not yet
// released), the declarations of a period with the codes of their cards, the number of
// declarations per declarant and customs procedure, and the printout of one accounting card.
// They only read the database.

#include <QString>

namespace orv::reports {

class ReportSession;

// Tag 1: the declarations released in the period; 2: every declaration without a release date,
// whatever the period ("ppOutGTD").
void PrepareOutGTD(ReportSession& session, int tag);
// Tag 3: the cards released in the period; 4: every card not yet released, with the places and
// weight columns ("ppOutUC").
void PrepareOutUC(ReportSession& session, int tag);
// The declarations dated in the period with their release dates and under each the codes of its
// card ("ppOutGTDWithCodes").
void PrepareOutGTDWithCodes(ReportSession& session);
// The printout of the card `idUchCard`: its organisation, note, weight, places, delivery address
// and codes, titled `caption` or "Учетная карточка" when that is empty ("ppUchCard").
void PrepareUchCard(ReportSession& session, const QString& idUchCard, const QString& caption);
// The number of declarations of the period per declarant and procedure ("ppDeclFIO").
void PrepareDeclFIO(ReportSession& session);

} // namespace orv::reports
