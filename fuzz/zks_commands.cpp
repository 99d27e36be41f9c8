// ZKS scripts through the real GW, DW and @ commands on the headless windows.
// Files stay in a scratch folder: a file name that is absolute or climbs out
// fails its statement, the others are taken inside the folder; DWPRINT writes to
// a sink that keeps nothing. The current folder stays where libFuzzer started,
// so that relative corpus folders and crash files work.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/page.h"
#include "graphics/printing.h"
#include "platform/file_services.h"
#include "platform/raw_print.h"
#include "platform/ui.h"
#include "shell/at_commands.h"
#include "shell/batch_commands.h"
#include "shell/drawing_commands.h"
#include "shell/graph_commands.h"
#include "shell/startup.h"
#include "silent_ui.h"

using namespace zk;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

class NullSink : public RawPrintTarget {
 public:
  bool Begin(std::string_view) override { return true; }
  bool Write(const void*, std::size_t) override { return true; }
  bool End() override { return true; }
  void Cancel() override {}
  std::string LastError() const override { return {}; }
};

bool InsideScratch(const std::filesystem::path& p) {
  if (p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

// The family's table with every file-name command kept inside the scratch folder.
CommandFamily Confined(std::string prefix, const std::vector<ScriptCommand>& commands) {
  CommandFamily family{std::move(prefix), commands};
  for (ScriptCommand& c : family.Commands) {
    std::vector<std::size_t> names;
    for (std::size_t i = 0; i < c.Params.size(); ++i)
      if (c.Params[i].Kind == ParamKind::FileName) names.push_back(i);
    if (names.empty()) continue;
    c.Action = [action = c.Action, names](std::vector<ParamValue> v) {
      for (std::size_t i : names) {
        if (i >= v.size() || !InsideScratch(v[i].Path)) return false;
        v[i].Path = PathFromName(ScratchFolder() + "/" + v[i].Text);
      }
      return action(v);
    };
  }
  return family;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SilentUi ui;
  static bool ready = [] {
    SetCurrentUi(&ui);
    char pattern[] = "/tmp/zk_fuzz_zksXXXXXX";
    Check(mkdtemp(pattern) != nullptr);
    ScratchFolder() = pattern;
    // One page for all inputs: making it anew took a third of the time.
    PageRaster::KeepStorageWhenFreed(true);
    SetRawPrintTargetFactory([](const PrintDestination&) { return std::make_unique<NullSink>(); });
    return true;
  }();
  (void)ready;
  ResetProgramState();
  CreateProgramWindows();
  RegisterCommandFamily(Confined("GW", GraphCommands()));
  RegisterCommandFamily(Confined("DW", DrawingCommands()));
  RegisterCommandFamily(Confined("@", AtCommands()));
  UnregisterCommandFamily("WW");

  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> rows{"Value", "%1", "a,b)'c", "", "", "", "", "", "", ""};
  ScriptScanner scan;
  scan.Attach(&text, &rows);
  scan.ResetScript();
  std::size_t statements = 0;
  while (!scan.ScriptEnded && !App().Terminated()) {
    const std::int32_t before = scan.ScanPos;
    ExecuteStatement(scan);
    Check(scan.ScriptEnded || scan.ScanPos > before);
    Check(++statements <= size + 2);
  }
  ResetProgramState();
  return 0;
}
