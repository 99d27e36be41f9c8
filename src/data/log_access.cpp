#include "data/log_access.h"

#include <memory>

namespace zk {

TLogFrm& EnsureLogFrm() {
  static std::unique_ptr<TLogFrm> own;
  if (!LogFrm) {
    if (!own) own = std::make_unique<TLogFrm>();
    LogFrm = own.get();
  }
  return *LogFrm;
}

}  // namespace zk
