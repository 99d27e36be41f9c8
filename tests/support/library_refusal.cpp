// Preloaded (LD_PRELOAD) into a program under test, as if some libraries were
// not installed or were of a version without the functions the program needs:
// dlopen of a soname that begins with an entry of ZK_REFUSE_LIBRARIES fails as
// for a missing file, and one that begins with an entry of ZK_HOLLOW_LIBRARIES
// gives this library instead, which has none of their functions. Entries are
// separated by ':'. Everything else goes to the real dlopen.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using OpenFunction = void* (*)(const char*, int);

OpenFunction RealOpen() {
  static const auto real = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "dlopen"));
  return real;
}

bool Listed(const char* variable, std::string_view soname) {
  const char* value = std::getenv(variable);
  if (!value) return false;
  std::string_view list(value);
  while (!list.empty()) {
    const std::size_t end = list.find(':');
    const std::string_view entry = list.substr(0, end);
    if (!entry.empty() && soname.starts_with(entry)) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

std::string ThisLibrary() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ThisLibrary), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) {
  if (file && *file) {
    const std::string_view name(file);
    const std::string_view soname = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
    // The real loader says what it says of a file that does not exist.
    if (Listed("ZK_REFUSE_LIBRARIES", soname)) return RealOpen()((std::string("/nonexistent/") + file).c_str(), mode);
    if (Listed("ZK_HOLLOW_LIBRARIES", soname)) return RealOpen()(ThisLibrary().c_str(), mode);
  }
  return RealOpen()(file, mode);
}
