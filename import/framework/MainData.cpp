#include "import/framework/MainData.h"

#include "app/dm/LoadSession.h"
#include "platform/data/Query.h"

namespace orv::load {

std::unique_ptr<LoadSession> MainData::newLoadSession() const {
    auto session = std::make_unique<LoadSession>(*db);
    for (orv::data::Query* q : {qPayRub, qPayVal, qGTDTov})
        if (q) session->enlist(q);
    return session;
}

} // namespace orv::load
