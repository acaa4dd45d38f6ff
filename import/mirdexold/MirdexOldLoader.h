#pragma once
// The automatic load from the older-layout Мирдекс database (every declaration filed in the
// last days that the main database lacks becomes organisation, contract, accounting card,
// declaration with its box B payments, goods with their box 47 payments and written-off
// blanks), and the goods-only load of one declaration.

#include "app/ErrorWithHelp.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/mirdexold/MirdexOldContext.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace orv {
class OutsideRow;
}
namespace orv::load {
class LoadPhase;
class LoadSession;
} // namespace orv::load

namespace orv::mirdexold {

class MirdexOldReader;
struct MirdexDeclaration;

// "ГТД не найдена в базе данных программы "Мирдекс для Windows"" of the goods-only load, with
// the help topic the error handler offers.
class MirdexDeclarationNotFound : public orv::load::LoadError, public orv::app::ErrorWithHelp {
public:
    MirdexDeclarationNotFound();
    static constexpr int HelpContext = 59;
    int helpContext() const override { return HelpContext; }
};

class MirdexOldLoader {
public:
    explicit MirdexOldLoader(MirdexOldContext env);

    // The numbers of the declarations filed from `days` days before today up to today whose
    // number has its three parts and which the main database does not hold yet, in the order
    // of "Decl.Db".
    QStringList NewDeclarations(int days);

    // Each declaration of the list as a new chain, all or nothing, written in groups; the
    // summary and the protocol at the end. Returns how many were loaded.
    int LoadDeclarationHeadAuto(const QStringList& numbers);
    // When a group of the automatic load is committed.
    void setGroupLimits(orv::load::GroupedBatch::Limits limits) { m_groupLimits = limits; }

    // Appends the goods of the existing declaration `number` (with their box 47 payments and
    // blanks) in one transaction; any error rolls them all back and goes on to the caller.
    void LoadDeclarationGoods(const QString& number, const QDate& date);

private:
    // The body of the declaration whose header `d` is stored: read, then written.
    void LoadDeclarationBodyAuto(MirdexOldReader& reader, orv::load::DeclarationStore& store,
                                 const orv::load::StoreContext& ctx, const MirdexDeclaration& decl,
                                 orv::load::Declaration& d, orv::load::LoadPhase& phase);
    void reopenAfterGoods(const QString& number);

    MirdexOldContext m_env;
    orv::load::GroupedBatch::Limits m_groupLimits;
};

} // namespace orv::mirdexold
