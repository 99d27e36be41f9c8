// TXT tables: worksheet columns as plain text, one line per row, numbers separated
// by blanks, optionally preceded by one header line per column naming it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zk {

// The largest table worth reading: a header line for each of the 510 columns
// (an asterisk, four blanks and a path of 87) and the 12,399 rows that the
// row-use limits can span, of 510 fields of 14 characters. A larger file is
// refused before it is read.
inline constexpr std::uint64_t kLargestTxtFileSize = 510ull * (5 + 87 + 2) + 12399ull * (510 * 14 + 2);

// Reads a table into the columns from startColumn on, at rows from RowUseLow, and
// sets RowUseHigh to the last complete row. The file is read whole first: a file
// that cannot be used leaves the worksheet as it was. ErrorFlag := a message was
// shown; true is returned when columns were replaced.
bool ReadTXTPath(const std::filesystem::path& path, int startColumn);
// A name as scripts and the worksheet hold it ("\\" or "/", any case).
bool ReadTXTFile(std::string_view name, int startColumn);
// Writes the columns first..last that hold a series over the row-use range.
// ErrorFlag := the file could not be written.
bool WriteTXTPath(const std::filesystem::path& path, bool withHeaders, int first, int last);
bool WriteTXTFile(std::string_view name, bool withHeaders, int first, int last);

// Registers the worksheet's action codes 3 (read), 4 and 5 (write with and
// without headers), which work on TxtFileName and the selected columns.
void RegisterTxtTableCommands();

}  // namespace zk
