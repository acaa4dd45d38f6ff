// libzint loaded when the first barcode is drawn rather than with the program: few reports print
// one, and every start would otherwise map and relocate it. The three functions Barcode128 calls
// are defined here under libzint's own names and forward to the library, opened on the first
// call; the program is not linked with it (the package names it as a dependency of its own).
//
// Without the library ZBarcode_Create gives no symbol; zintLibraryLoaded tells why.

#include "platform/report/ZintLibrary.h"

#include "platform/core/LateLibrary.h"

#include <zint.h>

namespace {

orv::LateLibrary& zintLibrary() {
    static orv::LateLibrary library(ORV_ZINT_SONAME);
    return library;
}

#define ORV_ZINT_FUNCTION(name) ORV_LATE_FUNCTION(zintLibrary(), name)

} // namespace

namespace orv::report {

const char* zintLibraryName() {
    return ORV_ZINT_SONAME;
}

bool zintLibraryLoaded() {
    return zintLibrary().handle() != nullptr;
}

} // namespace orv::report

extern "C" {

zint_symbol* ZBarcode_Create(void) {
    ORV_ZINT_FUNCTION(ZBarcode_Create);
    return real ? real() : nullptr;
}

void ZBarcode_Delete(zint_symbol* symbol) {
    ORV_ZINT_FUNCTION(ZBarcode_Delete);
    if (real && symbol) real(symbol);
}

int ZBarcode_Encode_and_Buffer_Vector(zint_symbol* symbol, const unsigned char* source, int length,
                                      int rotate_angle) {
    ORV_ZINT_FUNCTION(ZBarcode_Encode_and_Buffer_Vector);
    return real ? real(symbol, source, length, rotate_angle) : ZINT_ERROR_ENCODING_PROBLEM;
}

} // extern "C"
