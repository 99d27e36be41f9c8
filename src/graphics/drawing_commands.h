// Commands of the Drawing window that other units call too: the graph with its
// data check, and the point symbols.
#pragma once

#include <cstdint>

namespace zk {

// True when every defined curve has its Y and X series and a valid range (true
// without curves).
bool GraphDataReady();
// Checks every curve afresh, then draws the graph, or reports "Error in graph
// data specifications." and draws nothing. True when the graph was drawn; a
// refusal or a failure sets ErrorFlag, so script commands fail on it.
bool DrawGraphChecked();
// Point symbol `shape` (0..11) at cursor A in the current point size code.
void PlacePointSymbol(std::uint8_t shape);
// The text angles the angle entry takes: -360..360.
bool IsAcceptedTextAngle(double degrees);

}  // namespace zk
