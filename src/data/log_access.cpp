/*
 * Sends report lines to the log window when it has a view, and otherwise to the Ui's notes. It
 * also builds the notices for unsaved data that a script gives up. LogFileProblem and
 * LogFailureCause also record their line as the failure cause. A caller takes UnsavedColumns
 * before a statement and passes it to NameReplacedColumns after it, which names the columns that
 * lost their unsaved series.
 */
#include "data/log_access.h"

#include <algorithm>
#include <memory>
#include <string>

#include "data/report.h"
#include "data/worksheet_columns.h"
#include "platform/ui.h"

namespace zk {

TLogFrm& EnsureLogFrm() {
  // The window made here is kept in a function static and reused if LogFrm is set back to null; a
  // LogFrm set elsewhere is used as it is.
  static std::unique_ptr<TLogFrm> own;
  if (!LogFrm) {
    if (!own) own = std::make_unique<TLogFrm>();
    LogFrm = own.get();
  }
  return *LogFrm;
}

namespace {

std::uint64_t discardedDataLogged = 0;

void LogLine(const std::string& line) {
  if (LogFrm && LogFrm->View()) {
    LogFrm->AddLine(line);
    return;
  }
  // Nobody sees a log window without a view.
  CurrentUi().Note(line);
}

}  // namespace

void LogScriptNotice(std::string_view line) {
  LogLine(std::string(line));
  // Shown as it is: the menu ways to the log clear it before they show it.
  if (LogFrm && LogFrm->View()) LogFrm->Show();
}

void LogDiscardedData(std::string_view what) {
  std::string line = "Script discarded unsaved data: ";
  line += what;
  // Counts only lines that go to a window with a view, the same test LogLine makes.
  if (LogFrm && LogFrm->View()) ++discardedDataLogged;
  LogScriptNotice(line);
}

std::uint64_t DiscardedDataLogged() { return discardedDataLogged; }

void LogFileProblem(const FileProblem& problem) {
  if (!problem.Known()) return;
  LogLine(problem.Line());
  NoteFailureCause(problem.Line());
}

void LogFailureCause(std::string_view line) {
  if (line.empty()) return;
  LogLine(std::string(line));
  // A script statement that fails here gives it as its reason.
  NoteFailureCause(std::string(line));
}

void LogDiscardedColumns(const std::vector<int>& columns) {
  if (columns.empty()) return;
  std::string what = columns.size() == 1 ? "column " : "columns ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string letters = ColumnLetters(columns[i]);
    while (!letters.empty() && letters.back() == ' ') letters.pop_back();
    if (i > 0) what += ", ";
    what += letters;
  }
  LogDiscardedData(what);
}

std::vector<int> UnsavedColumns(int first, int last) {
  std::vector<int> columns;
  // Clamped to 0..kColumnCount-1; a first above last gives an empty list.
  for (int c = std::max(first, 0); c <= last && c < kColumnCount; ++c) {
    const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    if (r.StoreLink && r.Modified) columns.push_back(c);
  }
  return columns;
}

void NameReplacedColumns(const std::vector<int>& before) {
  std::vector<int> gone;
  for (int c : before) {
    const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    // A column that is no longer both linked and modified lost its unsaved series; when none did,
    // LogDiscardedColumns logs nothing.
    if (!(r.StoreLink && r.Modified)) gone.push_back(c);
  }
  LogDiscardedColumns(gone);
}

}  // namespace zk
