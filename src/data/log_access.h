// The log window that reports are written to: LogFrm, made on first use where no
// window has been created (headless runs, tests).
#pragma once

#include "data/log.h"

namespace zk {

TLogFrm& EnsureLogFrm();

}  // namespace zk
