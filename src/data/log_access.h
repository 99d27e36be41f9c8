// The log window that reports are written to: LogFrm, made on first use where no
// window has been created (headless runs, tests).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/log.h"
#include "data/series_store.h"
#include "platform/file_services.h"

namespace zk {

TLogFrm& EnsureLogFrm();

// A notice of a script (one line): in the log window when it has a view,
// which is then shown, else as a note of the Ui (standard error headless).
void LogScriptNotice(std::string_view line);

// A script statement gave up unsaved data without asking (a script asks no
// questions): one line naming it ("the drawing", "column B"), as a notice.
void LogDiscardedData(std::string_view what);
// How many of those lines have gone to a log window with a view so far: a run
// compares it before and after.
std::uint64_t DiscardedDataLogged();
// The same for worksheet columns: "column B", "columns C, AK".
void LogDiscardedColumns(const std::vector<int>& columns);
// The columns from first to last that hold changes not saved yet.
std::vector<int> UnsavedColumns(int first = 0, int last = kColumnCount - 1);
// After a statement that loads, reads or erases series: the columns of before
// (UnsavedColumns) that no longer hold their unsaved series are named. A loaded
// series comes in saved, so a column still marked modified kept its own.
void NameReplacedColumns(const std::vector<int>& before);

// The cause of a failed file operation, on a line of its own after the message
// that reports the failure ("Permission denied: /data/x.GRD"); nothing when the
// cause is not known. In the log window when it has a view, else a note; it is
// the operation's failure cause as well (report.h).
void LogFileProblem(const FileProblem& problem);
// Any other cause the same way ("libjpeg.so.62 cannot be loaded: ..."); nothing
// for an empty line.
void LogFailureCause(std::string_view line);

}  // namespace zk
