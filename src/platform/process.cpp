#include "platform/process.h"

#include <sys/auxv.h>

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace zk {

namespace {
#ifdef ZK_TEST_HOOKS
fs::path testExecutable;
#endif
std::vector<std::string> arguments;

fs::path ReadProcSelfExe() {
  // The absolute name the program was started by, its links followed, is the
  // file /proc/self/exe names, without a new process's first look into /proc,
  // which costs it more than the rest of its file system calls together. A
  // relative name would depend on the current folder, which may have changed.
  const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started && started[0] == '/') {
    if (char* real = ::realpath(started, nullptr)) {
      fs::path p(real);
      std::free(real);
      return p;
    }
  }
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return fs::absolute("zkvor", ec);
  return p;
}
}  // namespace

const fs::path& ExecutablePath() {
  static const fs::path real = ReadProcSelfExe();
#ifdef ZK_TEST_HOOKS
  if (!testExecutable.empty()) return testExecutable;
#endif
  return real;
}

fs::path ExecutableFolder() { return ExecutablePath().parent_path(); }

#ifdef ZK_TEST_HOOKS
void SetExecutablePathForTests(const fs::path& path) { testExecutable = path; }
#endif

void SetCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetCommandLine(std::move(args));
}

void SetCommandLine(std::vector<std::string> args) { arguments = std::move(args); }

int ParamCount() { return static_cast<int>(arguments.size()); }

std::string ParamStr(int i) {
  if (i < 1 || i > ParamCount()) return {};
  return arguments[static_cast<std::size_t>(i - 1)];
}

}  // namespace zk
