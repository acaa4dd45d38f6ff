/*
 * Maps layout fonts to Qt fonts sized in 0.01 mm units and measures text with them. resolveFamily
 * swaps some family names for Liberation families, toQFont applies it with a size taken from
 * points, textFlags turns alignment and wrap into Qt text flags, and textHeight combines these to
 * measure a text.
 */
#include "platform/report/PageFonts.h"

#include <QFontMetricsF>
#include <cmath>

namespace orv::report::PageFonts {

QString resolveFamily(const QString& family) {
    const QString f = family.trimmed();
    if (f.isEmpty() || f.compare(u"Arial", Qt::CaseInsensitive) == 0 ||
        f.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0 ||
        f.compare(u"Tahoma", Qt::CaseInsensitive) == 0 || f.compare(u"Verdana", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (f.compare(u"Courier New", Qt::CaseInsensitive) == 0 ||
        f.compare(u"Courier", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    if (f.compare(u"Times New Roman", Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Serif");
    return f;
}

QFont toQFont(const PageFont& pf) {
    QFont f(resolveFamily(pf.family));
    // Points become units: 10 pt gives 10 × 25.4 / 72 × 100 ≈ 352.8, which rounds to 353 pixels,
    // and never less than 1.
    f.setPixelSize(std::max(1, int(std::lround(pf.pointSize * 25.4 / 72.0 * UnitsPerMm))));
    f.setBold(pf.bold);
    f.setItalic(pf.italic);
    f.setUnderline(pf.underline);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int textFlags(int alignment, PageItem::Wrap wrap) {
    int flags = alignment;
    if (wrap == PageItem::Wrap::Words)
        flags |= Qt::TextWordWrap;
    else if (wrap == PageItem::Wrap::Anywhere)
        flags |= Qt::TextWrapAnywhere;
    else
        flags |= Qt::TextSingleLine;
    return flags;
}

double textHeight(const PageFont& font, double widthMm, PageItem::Wrap wrap, int alignment,
                  const QString& text) {
    const QFontMetricsF fm(toQFont(font));
    // An empty text still takes one line's height.
    if (text.isEmpty()) return fm.height() / UnitsPerMm;
    // The height of 1e9 leaves the box unbounded, and the width is floored at 0.01 mm. Only the
    // horizontal alignment bits are passed.
    const QRectF box(0, 0, std::max(widthMm, 0.01) * UnitsPerMm, 1e9);
    return fm.boundingRect(box, textFlags(alignment & Qt::AlignHorizontal_Mask, wrap), text).height() /
           UnitsPerMm;
}

} // namespace orv::report::PageFonts
