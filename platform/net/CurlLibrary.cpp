// libcurl loaded when the first transfer needs it rather than with the program: the library and
// the two dozen it brings (TLS, Kerberos, LDAP, SSH) would otherwise be mapped and relocated at
// every start, though most sessions download nothing. The functions this folder calls are
// defined here under libcurl's own names and forward to the library, opened on the first call;
// the program is not linked with it (the package names it as a dependency of its own).
//
// Without the library a transfer fails as libcurl fails to start: curl_global_init gives
// CURLE_FAILED_INIT, curl_easy_init no handle.

#include "platform/core/LateLibrary.h"

#include <cstdarg>
#include <curl/curl.h>

#undef curl_easy_setopt
#undef curl_easy_getinfo

namespace {

orv::LateLibrary& curlLibrary() {
    static orv::LateLibrary library("libcurl.so.4");
    return library;
}

#define ORV_CURL_FUNCTION(name) ORV_LATE_FUNCTION(curlLibrary(), name)

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    ORV_CURL_FUNCTION(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    ORV_CURL_FUNCTION(curl_easy_init);
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    ORV_CURL_FUNCTION(curl_easy_cleanup);
    if (real && handle) real(handle);
}

CURLcode curl_easy_perform(CURL* handle) {
    ORV_CURL_FUNCTION(curl_easy_perform);
    return real ? real(handle) : CURLE_FAILED_INIT;
}

// The option's number tells the type of its value, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    ORV_CURL_FUNCTION(curl_easy_setopt);
    if (!real) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = real(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = real(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = real(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = real(handle, option, va_arg(args, curl_off_t));
    else
        code = real(handle, option, va_arg(args, void*));
    va_end(args);
    return code;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    ORV_CURL_FUNCTION(curl_easy_getinfo);
    if (!real) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode code = real(handle, info, va_arg(args, void*));
    va_end(args);
    return code;
}

const char* curl_easy_strerror(CURLcode code) {
    ORV_CURL_FUNCTION(curl_easy_strerror);
    return real ? real(code) : "библиотека libcurl не установлена";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    ORV_CURL_FUNCTION(curl_slist_append);
    return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    ORV_CURL_FUNCTION(curl_slist_free_all);
    if (real) real(list);
}

} // extern "C"
