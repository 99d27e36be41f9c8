#include "platform/runtime_error.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/ui.h"

namespace zk {

void ThrowIoError(const std::string& what, const std::filesystem::path& path) {
  std::string text = what;
  if (!path.empty()) text += " \"" + path.string() + "\"";
  if (errno != 0) text += std::string(": ") + std::strerror(errno);
  throw RunTimeError(text);
}

bool RunGuarded(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const RunTimeError& e) {
    CurrentUi().ShowError(e.what());
  } catch (const std::bad_alloc&) {
    CurrentUi().ShowError("Out of memory");
  } catch (const std::exception& e) {
    CurrentUi().ShowError(std::string("Internal error: ") + e.what());
  }
  return false;
}

}  // namespace zk
