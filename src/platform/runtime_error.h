// The run time's error box: an input/output failure that the calling routine does
// not test is thrown as RunTimeError and caught at the event boundary (a GUI
// handler, a batch statement, main), which shows it and ends the command only.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace zk {

class RunTimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowIoError(const std::string& what, const std::filesystem::path& path);
// The same with the reason known: `what "path": reason`.
struct FileProblem;
[[noreturn]] void ThrowFileProblem(const std::string& what, const FileProblem& problem);

// What the error box says for an exception: "Out of memory" for a failed
// allocation, wherever it is caught.
std::string ErrorBoxText(const std::exception& e);

// Runs one command; a RunTimeError (or any other exception) is shown through the
// current Ui and the command ends. Returns false when it ended that way.
bool RunGuarded(const std::function<void()>& command);

}  // namespace zk
