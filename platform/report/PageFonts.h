#pragma once
// Fonts and text flags shared by the layout pass (which measures) and the renderer (which
// draws), so that both agree to the hundredth of a millimetre. Text is laid out in units of
// 0.01 mm; font families of the original layouts map to the installed metric twins.

#include "platform/report/ReportPage.h"

#include <QFont>

namespace orv::report::PageFonts {

inline constexpr double UnitsPerMm = 100.0;

QString resolveFamily(const QString& family);
// The font sized in 0.01 mm units.
QFont toQFont(const PageFont& font);
int textFlags(int alignment, PageItem::Wrap wrap);
// Height in mm that `text` takes in a box `widthMm` wide.
double textHeight(const PageFont& font, double widthMm, PageItem::Wrap wrap, int alignment,
                  const QString& text);

} // namespace orv::report::PageFonts
