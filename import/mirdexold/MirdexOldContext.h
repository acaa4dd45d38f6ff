#pragma once
// What the loaders of the older Мирдекс layout work with: the data module whose connection they
// write to and whose navigation datasets they move, the dbDecl connection with its Paradox tables,
// the settings, and the windows a batch reports to.

#include "import/framework/MainData.h"

#include <QDate>
#include <functional>

namespace orv {
class SettingsIni;
}
namespace orv::load {
class OldLayoutTables;
class LoadProgress;
class LoadQuestions;
class ProtocolViewer;
} // namespace orv::load

namespace orv::mirdexold {

struct MirdexOldContext {
    orv::load::MainData dm;
    // The dbDecl connection (folder Decl\Path) and its use-counted tables.
    orv::load::OldLayoutTables* tables = nullptr;
    orv::SettingsIni* settings = nullptr;
    // The batch's progress window, its summary message and the protocol.
    orv::load::LoadProgress* progress = nullptr;
    orv::load::LoadQuestions* questions = nullptr;
    orv::load::ProtocolViewer* protocol = nullptr;
    // Today: the date of new accounting cards and the end of the automatic load's period.
    std::function<QDate()> today;

    QDate currentDate() const { return today ? today() : QDate::currentDate(); }
};

} // namespace orv::mirdexold
