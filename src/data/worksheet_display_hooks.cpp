/*
 * Holds the one global hook set, empty until the worksheet fills it.
 */
#include "data/worksheet_display_hooks.h"

namespace zk {

WorksheetDisplayHooks WorksheetDisplay;

}  // namespace zk
