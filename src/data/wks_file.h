// WKS worksheet files (release-1A records; WK1 cell records are the same): every
// column that holds a series written as a label and number cells, and a file's
// cells read back into the worksheet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zk {

inline constexpr std::size_t kWksHeaderSize = 632;
// The largest file of a worksheet: the header, and for each of the 510 columns
// its label (a record of 4 + 94 bytes) and 12,401 number cells of 17 bytes, then
// the end record. A larger file is refused before it is read.
inline constexpr std::uint64_t kLargestWksFileSize = kWksHeaderSize + 510ull * (4 + 94 + 12401ull * 17) + 4;

// The fixed records written in front of the cells.
const std::string& WksHeader();

// Writes every column that holds a series. ErrorFlag := the file could not be written.
bool WriteWKSPath(const std::filesystem::path& path);
bool WriteWKSFile(std::string_view name);  // "\\" or "/", any case
// Replaces the whole worksheet by the file's cells. The file is checked and read
// whole first: one that cannot be used leaves the worksheet as it was, with
// "File error" and ErrorFlag.
bool ReadWKSPath(const std::filesystem::path& path);
bool ReadWKSFile(std::string_view name);

// Fills the worksheet's WKS slots (its "File" menu).
void RegisterWksFileCommands();

}  // namespace zk
