// The log window: a plain list of text lines that reports are written to
// (DSF listings, series details, regression results) and that the user can save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form.h"
#include "platform/ui.h"

namespace zk {

class TLogFrm : public Form {
 public:
  TLogFrm();

  void ClearLog();
  void AddLine(std::string_view text);
  void AppendToLine(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }

  // "&File": asks for a file and writes every line, each with a line end.
  void File1Click();
  // "&Close": hides the window; its lines stay.
  void Close1Click();

  // Writes the lines to the file; throws RunTimeError when it cannot be created
  // or written (checking on); what was written so far stays in the file.
  void SaveToFile(const std::filesystem::path& path) const;

  static FileChoice SaveDialog1();

 private:
  std::vector<std::string> lines_;
  std::int32_t CurrentLine = -1;
};

extern TLogFrm* LogFrm;

}  // namespace zk
