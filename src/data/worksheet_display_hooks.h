// The worksheet's display operations that the data layer calls after it has
// changed a column (loading series, formulas, TXT and WKS reads). The worksheet
// sets them when it is created; unset, nothing is shown. None of them writes
// ErrorFlag.
#pragma once

#include <functional>

namespace zk {

struct WorksheetDisplayHooks {
  std::function<void(int column)> ClearColumnDisplay;
  std::function<void(int column)> RefreshColumn;
  std::function<void()> RefreshColumnList;
  std::function<void()> ShowRowUseLimits;
  // Stores the text typed in the current cell; false when it was refused.
  std::function<bool()> CommitCurrentCell;
};

extern WorksheetDisplayHooks WorksheetDisplay;

inline void CallClearColumnDisplay(int column) {
  if (WorksheetDisplay.ClearColumnDisplay) WorksheetDisplay.ClearColumnDisplay(column);
}
inline void CallRefreshColumn(int column) {
  if (WorksheetDisplay.RefreshColumn) WorksheetDisplay.RefreshColumn(column);
}
inline void CallRefreshColumnList() {
  if (WorksheetDisplay.RefreshColumnList) WorksheetDisplay.RefreshColumnList();
}
inline void CallShowRowUseLimits() {
  if (WorksheetDisplay.ShowRowUseLimits) WorksheetDisplay.ShowRowUseLimits();
}
inline bool CallCommitCurrentCell() {
  return WorksheetDisplay.CommitCurrentCell ? WorksheetDisplay.CommitCurrentCell() : true;
}

}  // namespace zk
