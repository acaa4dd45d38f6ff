#pragma once
// libzint is opened at the first barcode (ZintLibrary.cpp), not with the program.

namespace orv::report {

// The file name the library is opened by.
const char* zintLibraryName();
// Opens the library if it is not open yet; false when it cannot be found.
bool zintLibraryLoaded();

} // namespace orv::report
