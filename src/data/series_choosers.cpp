#include "data/series_choosers.h"

namespace zk {

// Placeholders until the choosers' forms exist: every question is cancelled.
std::optional<std::string> AskSeriesPath(std::string_view, std::string_view) { return std::nullopt; }
std::optional<std::string> ChooseSeriesOrDSDir(bool, std::string_view, std::string_view) { return std::nullopt; }

}  // namespace zk
