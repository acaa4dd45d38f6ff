#pragma once
// TDM_F: the data module of the outside tables in their newer layouts: the ULMEX exchange
// tables through the dBASE connection DbN and the Мирдекс tables through the Paradox connection
// DbD. Its users set the connections' folders and open and close its tables; every newer-layout
// dBASE table is read as cp866 whatever the language byte of its header says, the files left as
// the declarants' program wrote them.

#include "import/framework/OutsideTables.h"

#include <QObject>
#include <QPointer>

class TDM_F : public QObject {
    Q_OBJECT
public:
    explicit TDM_F(QObject* parent = nullptr);

    orv::load::OutsideConnection DbN{QStringLiteral("ULMEXN"), QStringLiteral("базы УЛМЕКС")};
    orv::load::OutsideConnection DbD{QStringLiteral("DeclN"), QStringLiteral("базы Мирдекса")};

    // ULMEX, newer layout.
    orv::load::OutsideTableSlot tDbrHead, tDbrTovar, tDbrPlatr, tDbrPlatv, tDbrTrans, tDbrTechd;
    orv::load::OutsideTableSlot tKbrHead, tKbrToviz, tKbrPltiz;
    // Мирдекс, newer layout (read-only).
    orv::load::OutsideTableSlot tDecl, tDoblist, tDecl_GB, tDecl_DKD, tDecl_Reg, tKts, tKts_47, tFactura,
        tKts_Dob;
    orv::load::OutsideTableSlot tDecl_G47, tDecl_G44;

    // The ULMEX tables in the order they are opened (the КТС three last).
    QList<orv::load::OutsideTableSlot*> ulmexTables(bool withKts);
    QList<orv::load::OutsideTableSlot*> declTables();
};

// The module of the running program, created once at start-up.
extern QPointer<TDM_F> DM_F;
