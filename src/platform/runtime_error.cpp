/*
 * Builds the run time's error texts and throws them as RunTimeError. RunGuarded runs a command so
 * that any std::exception it throws ends in the current Ui's error box.
 */
#include "platform/runtime_error.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/file_services.h"
#include "platform/ui.h"

namespace zk {

void ThrowIoError(const std::string& what, const std::filesystem::path& path) {
  std::string text = what;
  if (!path.empty()) text += " \"" + ShownPath(path) + "\"";
  // errno is read as it stands at the throw. Zero adds no reason, so the text then ends after the
  // path.
  if (errno != 0) text += std::string(": ") + std::strerror(errno);
  throw RunTimeError(text);
}

void ThrowFileProblem(const std::string& what, const FileProblem& problem) {
  std::string text = what;
  if (!problem.Path.empty()) text += " \"" + ShownPath(problem.Path) + "\"";
  if (problem.Known()) text += ": " + problem.Reason;
  throw RunTimeError(text);
}

std::string ErrorBoxText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out of memory";
  if (dynamic_cast<const RunTimeError*>(&e)) return e.what();
  return std::string("Internal error: ") + e.what();
}

// Only std::exception is caught; anything else passes through RunGuarded.
bool RunGuarded(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& e) {
    CurrentUi().ShowError(ErrorBoxText(e));
  }
  return false;
}

}  // namespace zk
