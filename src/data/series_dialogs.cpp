#include "data/series_dialogs.h"

#include <cstddef>

namespace zk {

bool IsValidSeriesName(std::string_view name) {
  name = name.substr(0, 87);
  std::size_t part = 0;
  for (char c : name) {
    if (c == '.') {
      part = 0;
    } else if (++part > 27) {
      return false;
    }
  }
  return name.find_first_of("&*?") == std::string_view::npos;
}

}  // namespace zk
