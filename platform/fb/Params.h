#pragma once
// Named parameters of a statement: {{"ID_GTD", 12}, {"NAME", QStringLiteral("Иванов")}}.

#include "platform/fb/Value.h"

#include <QList>
#include <QString>

namespace orv::fb {

struct Param {
    QString name; // without the colon; case-insensitive
    Value value;
};

using Params = QList<Param>;

} // namespace orv::fb
