// The worksheet's display operations that the data layer calls after it has
// changed a column (loading series). The worksheet sets them when it is created;
// unset, nothing is shown.
#pragma once

#include <functional>

namespace zk {

struct WorksheetDisplayHooks {
  std::function<void(int column)> ClearColumnDisplay;
  std::function<void(int column)> RefreshColumn;
};

extern WorksheetDisplayHooks WorksheetDisplay;

inline void CallClearColumnDisplay(int column) {
  if (WorksheetDisplay.ClearColumnDisplay) WorksheetDisplay.ClearColumnDisplay(column);
}
inline void CallRefreshColumn(int column) {
  if (WorksheetDisplay.RefreshColumn) WorksheetDisplay.RefreshColumn(column);
}

}  // namespace zk
