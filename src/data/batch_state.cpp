#include "data/batch_state.h"

namespace zk {

bool BatchStatementRunning = false;

}  // namespace zk
