#pragma once
// Code 128 through libzint: the bars of a symbol as filled rectangles in millimetres.

#include <QRectF>
#include <QString>
#include <stdexcept>
#include <vector>

namespace orv::report {

class BarcodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Barcode128 {
public:
    // The bars of `data` (no human-readable line) with the narrowest bar `barWidth` mm wide,
    // placed in `box` by `alignment` (left, right or centre; the bars fill the box's height).
    // When the symbol is wider than the box it is narrowed to fit. Throws BarcodeError when the
    // data cannot be encoded.
    static std::vector<QRectF> bars(const QString& data, const QRectF& box, double barWidth, int alignment);
    // Width of the symbol in modules (narrowest bars).
    static int modules(const QString& data);
};

} // namespace orv::report
