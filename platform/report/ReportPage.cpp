/*
 * Compares two page items field by field, which lets ReportPage's defaulted equality compare whole
 * pages through their item lists.
 */
#include "platform/report/ReportPage.h"

namespace orv::report {

bool operator==(const PageItem& a, const PageItem& b) {
    return a.kind == b.kind && a.rect == b.rect && a.text == b.text && a.font == b.font &&
           a.alignment == b.alignment && a.wrap == b.wrap && a.color == b.color && a.fill == b.fill &&
           a.penWidth == b.penWidth && a.image == b.image;
}

} // namespace orv::report
