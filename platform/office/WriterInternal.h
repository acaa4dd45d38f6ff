#pragma once
// Internal to the office layer: what a TextDocument and a TextTable handle hold.

#include "platform/office/TextDocument.h"
#include "platform/office/TextTable.h"
#include "platform/office/UnoSupport.h"

#include <com/sun/star/text/XTextTable.hpp>

namespace orv::office {

struct TextDocument::Impl {
    std::shared_ptr<OfficeInstance> office;
    Reference<css::lang::XComponent> doc;
};

struct TextTable::Impl {
    std::shared_ptr<TextDocument::Impl> doc;
    Reference<css::text::XTextTable> table;
};

} // namespace orv::office
