// ZKS scripts: any bytes run as a script through a table of every parameter
// kind with actions that do nothing. Every statement advances the scan or ends
// it, so every run ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui.h"
#include "shell/batch_commands.h"
#include "shell/worksheet_commands.h"
#include "silent_ui.h"

using namespace zk;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Inert(const std::vector<ParamValue>&) { return true; }

void RegisterInertFamily() {
  CommandFamily ww;
  ww.Prefix = "WW";
  ww.Commands = {
      {"WWD", {}, false, &Inert},
      {"WWT", {param::Text(), param::Text(25, false)}, false, &Inert},
      {"WWF", {param::FileName(".DSF")}, true, &Inert},
      {"WWC", {param::Column(), param::ColumnRange()}, false, &Inert},
      {"WWI", {param::Integer(0, 400), param::Integer(-32768, 32767)}, false, &Inert},
      {"WWN", {param::Real(-3E38, 3E38)}, false, &Inert},
      {"WWXY", {param::GraphXY(), param::GraphXY()}, false, &Inert},
      {"WWS", {param::PointShape()}, false, &Inert},
  };
  // The WW family's own words and parameter kinds, acting on nothing.
  for (ScriptCommand command : WorksheetCommands()) {
    command.Action = &Inert;
    ww.Commands.push_back(std::move(command));
  }
  RegisterCommandFamily(std::move(ww));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SilentUi ui;
  static bool ready = [] {
    SetCurrentUi(&ui);
    RegisterInertFamily();
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> rows{"Value", "%1", "a,b)'c", "", "", "", "", "", "", ""};
  ScriptScanner scan;
  // A UTF-8 script as the loader tells it, and every other input as one too
  // half of the time, for the bytes of no sequence.
  scan.Attach(&text, &rows, SurveyUtf8(text).Valid() || size % 2 == 1);
  scan.ResetScript();
  // Step through failures too, as a person pressing Step would.
  std::size_t statements = 0;
  while (!scan.ScriptEnded) {
    const std::int32_t before = scan.ScanPos;
    ExecuteStatement(scan);
    Check(scan.ScriptEnded || scan.ScanPos > before);
    Check(++statements <= size + 2);
    Check(scan.CurrentOffset() <= static_cast<std::int32_t>(CrLfSize(text)));
  }
  return 0;
}
