#pragma once
// Runs one libcurl transfer on a worker thread while the calling (UI) thread spins a local
// event loop, so that windows keep painting and local servers in the same thread keep
// answering. Without a Qt application the transfer runs in the calling thread.

#include <QString>
#include <functional>

typedef void CURL;

namespace orv::net::detail {

// curl_global_init, once per process (called before any handle is made).
void ensureCurlInitialised();

// curl_easy_perform(handle) off the calling thread; returns its CURLcode.
int performOffThread(CURL* handle);

// The text of a failed transfer: the library's description, and its detail when it gave one.
QString curlErrorText(int code, const char* errorBuffer);

// Runs `work` on a worker thread and waits for it in a local event loop.
void runWithLocalLoop(const std::function<void()>& work);

} // namespace orv::net::detail
