/*
 * Keeps the log window's lines in memory and refreshes the view after each change. AddLine and
 * ClearLog set the current line that AppendToLine extends. File1Click asks the Ui for a path, then
 * SaveToFile writes each line followed by '\n'.
 */
#include "data/log.h"

#include <cstdio>

#include "platform/runtime_error.h"

namespace zk {

TLogFrm* LogFrm = nullptr;

TLogFrm::TLogFrm() : Form("LogFrm", "Log") {}

void TLogFrm::ClearLog() {
  lines_.assign(1, std::string());
  CurrentLine = 0;
  RefreshView();
}

void TLogFrm::AddLine(std::string_view text) {
  lines_.emplace_back(text);
  CurrentLine = static_cast<std::int32_t>(lines_.size()) - 1;
  RefreshView();
}

void TLogFrm::AppendToLine(std::string_view text) {
  // A list that was never cleared has no current line: the text starts one.
  if (CurrentLine < 0 || CurrentLine >= static_cast<std::int32_t>(lines_.size())) {
    AddLine(text);
    return;
  }
  lines_[static_cast<std::size_t>(CurrentLine)] += text;
  RefreshView();
}

FileChoice TLogFrm::SaveDialog1() {
  FileChoice c;
  c.Title = "Save log";
  c.Filter = "Log text file|*.TXT";
  c.DefaultExt = "TXT";
  c.OverwritePrompt = true;
  return c;
}

void TLogFrm::SaveToFile(const std::filesystem::path& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) ThrowIoError("Cannot create file", path);
  for (const auto& line : lines_) {
    // Closed before throwing so the handle is not left open; the lines already written stay in the
    // file.
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fputc('\n', f) < 0) {
      std::fclose(f);
      ThrowIoError("Write error", path);
    }
  }
  if (std::fclose(f) != 0) ThrowIoError("Write error", path);
}

void TLogFrm::File1Click() {
  auto path = CurrentUi().ChooseSaveFile(SaveDialog1());
  // A cancelled choice writes nothing.
  if (!path) return;
  SaveToFile(*path);
}

void TLogFrm::Close1Click() { Hide(); }

}  // namespace zk
