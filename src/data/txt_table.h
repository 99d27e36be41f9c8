// TXT tables: worksheet columns as plain text, one line per row, numbers separated
// by blanks, optionally preceded by one header line per column naming it.
#pragma once

#include <filesystem>
#include <string_view>

namespace zk {

// Reads a table into the columns from startColumn on, at rows from RowUseLow, and
// sets RowUseHigh to the last complete row; the numbers of a short last line stay
// in their columns in the row after it. The file is read line by line, in
// memory of the order of the columns it fills, and every row is read before a
// column changes: a file that cannot be used leaves the worksheet as it was.
// ErrorFlag := a message was shown; true is returned when columns were replaced.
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
