#pragma once
// Internal to the office layer: what a Workbook and a Worksheet handle hold.

#include "platform/office/UnoSupport.h"
#include "platform/office/Workbook.h"
#include "platform/office/Worksheet.h"

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

namespace orv::office {

struct Workbook::Impl {
    std::shared_ptr<OfficeInstance> office;
    Reference<css::lang::XComponent> doc;
    Reference<css::sheet::XSpreadsheetDocument> spreadsheetDoc() const;
};

struct Worksheet::Impl {
    std::shared_ptr<Workbook::Impl> book;
    Reference<css::sheet::XSpreadsheet> sheet;
};

} // namespace orv::office
