// pxlib loaded when the first Paradox table is written rather than with the program: the library
// brings GLib, GIO, libgsf and libxml2, which would otherwise be mapped, relocated and started at
// every start, though most sessions write no Paradox table. The functions the writer calls are
// defined here under pxlib's own names and forward to the library, opened on the first call; the
// program is not linked with it (the package names it as a dependency of its own).
//
// Without the library no document is made (PX_new3 gives none, which the writer reports).

#include "platform/core/LateLibrary.h"

// pxlib's header declares its C functions without extern "C".
extern "C" {
#include <paradox.h>
}

namespace {

orv::LateLibrary& pxLibrary() {
    static orv::LateLibrary library("libpx.so.0");
    return library;
}

#define ORV_PX_FUNCTION(name) ORV_LATE_FUNCTION(pxLibrary(), name)

} // namespace

extern "C" {

void PX_boot(void) {
    ORV_PX_FUNCTION(PX_boot);
    if (real) real();
}

pxdoc_t* PX_new3(void (*errorhandler)(pxdoc_t*, int, const char*, void*),
                 void* (*allocproc)(pxdoc_t*, size_t, const char*),
                 void* (*reallocproc)(pxdoc_t*, void*, size_t, const char*),
                 void (*freeproc)(pxdoc_t*, void*), void* errorhandler_user_data) {
    ORV_PX_FUNCTION(PX_new3);
    return real ? real(errorhandler, allocproc, reallocproc, freeproc, errorhandler_user_data) : nullptr;
}

// The functions below take a document PX_new3 made, so the library is there when they run.

int PX_create_file(pxdoc_t* pxdoc, pxfield_t* pxf, int numfields, const char* filename, int type) {
    ORV_PX_FUNCTION(PX_create_file);
    return real(pxdoc, pxf, numfields, filename, type);
}

int PX_set_value(pxdoc_t* pxdoc, const char* name, float value) {
    ORV_PX_FUNCTION(PX_set_value);
    return real(pxdoc, name, value);
}

int PX_get_recordsize(pxdoc_t* pxdoc) {
    ORV_PX_FUNCTION(PX_get_recordsize);
    return real(pxdoc);
}

pxblob_t* PX_new_blob(pxdoc_t* pxdoc) {
    ORV_PX_FUNCTION(PX_new_blob);
    return real(pxdoc);
}

int PX_create_blob_file(pxblob_t* pxblob, const char* filename) {
    ORV_PX_FUNCTION(PX_create_blob_file);
    return real(pxblob, filename);
}

int PX_put_data_blob(pxdoc_t* pxdoc, char* data, int len, char* value, int valuelen) {
    ORV_PX_FUNCTION(PX_put_data_blob);
    return real(pxdoc, data, len, value, valuelen);
}

void PX_put_data_double(pxdoc_t* pxdoc, char* data, int len, double value) {
    ORV_PX_FUNCTION(PX_put_data_double);
    real(pxdoc, data, len, value);
}

void PX_put_data_long(pxdoc_t* pxdoc, char* data, int len, int value) {
    ORV_PX_FUNCTION(PX_put_data_long);
    real(pxdoc, data, len, value);
}

void PX_put_data_short(pxdoc_t* pxdoc, char* data, int len, short int value) {
    ORV_PX_FUNCTION(PX_put_data_short);
    real(pxdoc, data, len, value);
}

void PX_put_data_byte(pxdoc_t* pxdoc, char* data, int len, char value) {
    ORV_PX_FUNCTION(PX_put_data_byte);
    real(pxdoc, data, len, value);
}

int PX_put_record(pxdoc_t* pxdoc, char* data) {
    ORV_PX_FUNCTION(PX_put_record);
    return real(pxdoc, data);
}

void PX_close(pxdoc_t* pxdoc) {
    ORV_PX_FUNCTION(PX_close);
    real(pxdoc);
}

void PX_delete(pxdoc_t* pxdoc) {
    ORV_PX_FUNCTION(PX_delete);
    real(pxdoc);
}

} // extern "C"
