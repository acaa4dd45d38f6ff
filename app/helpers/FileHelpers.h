#pragma once
// Temporary files, header-byte repair of dBASE files, the program's version.

#include <QString>
#include <cstdint>

namespace orv {

// A new, empty, uniquely named file in the system's temporary folder, its name made from at most
// the first three characters of `prefix`. Throws std::runtime_error when no file can be made.
QString GetTempFile(const QString& prefix);

// Writes one byte 0 at `offset` of an existing file. False (never an exception) when the file
// cannot be opened for writing, is not the user's own plain file of one name (a link, a pipe,
// another account's file), the offset lies outside the file or the write fails.
bool WriteZeroByteAt(const QString& fileName, std::int64_t offset);

// Flag 1 clears the language-driver byte (offset 29) of a dBASE header, flag 2 the table-flags
// byte (offset 28). True only when every requested write succeeded (true for flags 0).
bool ClearDbfHeaderBytes(const QString& fileName, std::uint8_t flags);

// The program's version as compiled in by the build; empty when the build gave none.
QString GetProductVersion();

} // namespace orv
