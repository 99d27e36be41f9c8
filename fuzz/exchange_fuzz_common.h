// Shared set-up of the TXT and WKS fuzz targets: the input becomes a file that a
// reader is pointed at, over a worksheet holding one known series. A refused file
// must leave that worksheet exactly as it was; an accepted one must leave sound series.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/series_store.h"
#include "platform/scripted_ui.h"

namespace zk::fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline std::filesystem::path WriteInput(const std::uint8_t* data, std::size_t size, const char* extension) {
  static const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path p = dir / ("zk_fuzz_" + std::to_string(::getpid()) + extension);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return p;
}

inline void PrepareWorksheet() {
  static ScriptedUi ui;
  static ScopedUi scope(ui);
  ui.Clear();
  ResetSeriesStore();
  RowUseLow = -3;
  RowUseHigh = 40;
  ColumnRecord& keep = ColumnTable[3];
  NewSeries(keep, "kept");
  for (int i = -5; i < 50; i += 3) PUTVAL(keep, static_cast<std::int16_t>(i), i * 0.5);
}

inline bool KeptSeriesIntact() {
  const ColumnRecord& keep = ColumnTable[3];
  if (!keep.StoreLink || RowUseLow != -3 || RowUseHigh != 40) return false;
  for (int i = -5; i < 50; i += 3)
    if (GETVAL(keep, static_cast<std::int16_t>(i)) != static_cast<float>(i * 0.5)) return false;
  return true;
}

inline void CheckStoreSound() {
  for (const ColumnRecord& r : ColumnTable)
    if (r.StoreLink) Check(SeriesLayoutValid(r));
  Check(RowUseHigh <= 12000 && RowUseLow <= RowUseHigh + 1);
}

}  // namespace zk::fuzz
