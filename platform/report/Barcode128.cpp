/*
 * Encodes text as a Code 128 symbol through zint and turns zint's vector rectangles into bar
 * positions measured in modules. The modules method only reports the symbol's width, while bars
 * scales each bar to millimetres, shrinks it to fit the box and aligns it. Both call encode, so
 * every call encodes the data again and each failure comes out as a BarcodeError.
 */
#include "platform/report/Barcode128.h"

#include "platform/report/ZintLibrary.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace orv::report {

namespace {
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

struct Encoded {
    int modules = 0;
    std::vector<std::pair<double, double>> bars; // start and width, in modules
};

// Throws before touching zint when the library is not loaded. The Symbol holder frees the zint
// symbol on every exit, including each throw below.
Encoded encode(const QString& data) {
    if (!orv::report::zintLibraryLoaded())
        throw BarcodeError(std::string("библиотека штрихкодов ") + orv::report::zintLibraryName() +
                           " не установлена");
    Symbol sym(ZBarcode_Create());
    if (!sym) throw BarcodeError("cannot create a barcode symbol");
    sym->symbology = BARCODE_CODE128;
    sym->show_hrt = 0;
    sym->input_mode = UNICODE_MODE;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        sym.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (rc >= ZINT_ERROR) throw BarcodeError(std::string("cannot encode the barcode: ") + sym->errtxt);
    Encoded out;
    out.modules = sym->width;
    const zint_vector* v = sym->vector;
    if (!v || v->width <= 0 || out.modules <= 0) throw BarcodeError("empty barcode");
    // Converts zint's vector units back to modules. For example, a vector 140 wide for a 70-module
    // symbol gives 2 per module, so a rectangle at x 20, width 4, becomes start 10, width 2.
    const double perModule = double(v->width) / out.modules;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out.bars.emplace_back(double(r->x) / perModule, double(r->width) / perModule);
    // Sorting by start puts the bars left to right whatever order zint's linked list had.
    std::sort(out.bars.begin(), out.bars.end());
    return out;
}
} // namespace

int Barcode128::modules(const QString& data) {
    return encode(data).modules;
}

std::vector<QRectF> Barcode128::bars(const QString& data, const QRectF& box, double barWidth, int alignment) {
    const Encoded e = encode(data);
    double module = barWidth;
    // Example: 70 modules at 0.5 mm need 35 mm, so in a 30 mm box the module shrinks to 30/70 ≈
    // 0.43 mm.
    if (e.modules * module > box.width()) module = box.width() / e.modules;
    const double total = e.modules * module;
    double left = box.left();
    // Right alignment wins when both flags are set, and with neither flag the bars start at the
    // box's left edge. Centring 35 mm in 40 mm starts them 2.5 mm in.
    if (alignment & Qt::AlignRight)
        left = box.right() - total;
    else if (alignment & Qt::AlignHCenter)
        left = box.left() + (box.width() - total) / 2;
    std::vector<QRectF> out;
    out.reserve(e.bars.size());
    for (const auto& [start, width] : e.bars)
        out.emplace_back(left + start * module, box.top(), width * module, box.height());
    return out;
}

} // namespace orv::report
