// Shared body of the DSF fuzz targets: the input becomes a file, which is
// attached and then worked on through the DSF layer. Every outcome but damage
// reports and refusals is a finding: an I/O error (RunTimeError) on a plain
// temporary file means a link was followed without being checked, so it aborts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/log.h"
#include "data/series_store.h"
#include "platform/runtime_error.h"
#include "platform/scripted_ui.h"

namespace zk::fuzz {

inline const std::filesystem::path& FuzzFilePath() {
  static const std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("zk_fuzz_dsf_" + std::to_string(::getpid()) + ".dsf");
  return p;
}

inline void RunDsfInput(const std::string& bytes) {
  static ScriptedUi ui;
  static ScopedUi scope(ui);
  static TLogFrm log;
  LogFrm = &log;
  ui.Clear();
  ResetSeriesStore();
  ResetDsfState();
  ErrorFlag = false;
  const auto& path = FuzzFilePath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  try {
    AttachDSF(path);
    if (!ErrorFlag) {
      LookUpDsfPath(".A.S2");
      LookUpDsfPath("A.B.C");
      IsDSDirEmpty(RootDirEntry);
      const DsfPathLookup a = LookUpDsfPath(".A");
      if (a.Entry.IsDirectory()) IsDSDirEmpty(a.Entry);
      // The walks and the transfers over whatever the tree holds.
      log.ClearLog();
      ListSeriesToLog("&");
      ShowSeriesDetails("&");
      ListDSFTree();
      LoadSeriesToColumns(0, "&");
      ErrorFlag = false;
      ColumnRecord& c = ColumnTable[500];
      NewSeries(c, "fuzz");
      for (int i = -40; i < 80; i += 7) PUTVAL(c, static_cast<std::int16_t>(i), 1.5);
      SaveColumnAsSeries(c, ".A.S2");
      SaveColumnAsSeries(c, ".Z");
      ReplaceLoadedSeries("&");
      SetXSeriesLink(".Z", "&.S?");
      LoadSeriesToColumns(0, "&");
      EraseSeries("&.S1");
      EraseDSDir("&");
      DsfTreeNode tree;
      FillDSFTreeView(true, tree);
      MakeDSDir(".A.NEW");
      MakeDSDir(".N1");
      RemoveDirEntry(RootDirEntry, "S1", 0);
      MakeDSDir(".N2");
      MakeDSDir("N3.X");
    }
  } catch (const RunTimeError& e) {
    std::fprintf(stderr, "I/O error on a fuzz file: %s\n", e.what());
    std::abort();
  }
  ResetDsfState();
  ResetSeriesStore();
  log.ClearLog();
  ui.Clear();
  // libFuzzer ends without running exit handlers: leave nothing behind per run.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace zk::fuzz
