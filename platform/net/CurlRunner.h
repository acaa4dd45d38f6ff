#pragma once
// Runs one libcurl transfer on a worker thread while the calling (UI) thread spins a local
// event loop, so that windows keep painting and local servers in the same thread keep
// answering. Without a Qt application the transfer runs in the calling thread.

#include "platform/net/HttpGet.h"
#include "platform/net/NetError.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

typedef void CURL;

namespace orv::net::detail {

// curl_global_init, once per process (called before any handle is made).
void ensureCurlInitialised();

// curl_easy_perform(handle) off the calling thread; returns its CURLcode.
int performOffThread(CURL* handle);

// The text of a failed transfer: what failed in Russian, then in brackets the library's
// description and its detail when it gave one.
QString curlErrorText(int code, const char* errorBuffer);

// A curl code that one protocol maps to a kind of its own.
struct CodeKind {
    int code;
    NetError::Kind kind;
};

// The error of a failed transfer: a local file that could not be written when `writeFailed`
// (with `localError`); otherwise the kind of `code`, the protocol's own codes in `own` first,
// then those every transfer shares (no connection or a broken one, a timeout, a refused local
// write), else Other, with the library's text.
NetError transferError(int code, bool writeFailed, const QString& localError, const char* errorBuffer,
                       std::initializer_list<CodeKind> own);

// What a transfer's limits have seen so far (it lives as long as the transfer).
struct LimitState {
    TransferLimits limits;
    qint64 received = 0;
    bool tooLarge = false;
    // Counts `n` more bytes received: false (tooLarge set) when they pass the size limit; the
    // write callback then refuses them, which ends the transfer.
    bool take(qint64 n);
};

// Sets the time limit, the size limit and the cancel check of `state.limits` on the handle.
void applyLimits(CURL* handle, LimitState& state);

// The error of a transfer (of `handle`) that a limit ended; nothing when none did.
std::optional<NetError> limitError(CURL* handle, int code, const LimitState& state);

// Runs `work` on a worker thread and waits for it in a local event loop.
void runWithLocalLoop(const std::function<void()>& work);

} // namespace orv::net::detail
