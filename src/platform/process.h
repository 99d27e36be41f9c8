// The run time's process services: the executable's own path and the command
// line as the program was started with it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zk {

// The real executable (/proc/self/exe), whatever it is called and however it was
// started; known from the first call on, so any unit may ask at any time.
const std::filesystem::path& ExecutablePath();
// Its folder.
std::filesystem::path ExecutableFolder();
#ifdef ZK_TEST_HOOKS
// Tests point the program at another executable path; empty restores the real one.
void SetExecutablePathForTests(const std::filesystem::path& path);
#endif

// The arguments after the program name, as given (bytes, converted to the
// program's text at the point of use).
void SetCommandLine(int argc, char** argv);
void SetCommandLine(std::vector<std::string> arguments);
// The number of arguments; ParamStr(i) is argument i (1-based), "" beyond them.
int ParamCount();
std::string ParamStr(int i);

}  // namespace zk
