#pragma once
// How many requests the sheet layer has sent to the office in this process: each fetch of a
// cell, range, row or column, each property read or written, each number-format lookup, each
// cell value and each block of data counts one. The office runs in a process of its own, so
// every request is a round trip; tests compare two runs of the same work by this count.

#include <cstdint>

namespace orv::office {

std::int64_t officeCallCount();

} // namespace orv::office
