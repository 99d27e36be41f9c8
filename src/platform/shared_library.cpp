/*
 * Opens a library with dlopen and fills a table of function pointers with dlsym. Any failure
 * becomes one line of text kept in the returned SharedLibrary.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace zk {

namespace {

// dlerror's text without the file name it begins with, which the line names
// already: "libx.so.1: cannot open shared object file: ..." gives the rest.
std::string LoaderReason(std::string_view soname) {
  // For example, "libcups.so.2: cannot open shared object file: No such file or directory" loses
  // everything up to the first ": ", because that part ends with the soname.
  const char* raw = ::dlerror();
  std::string_view text = raw ? raw : "";
  const std::size_t colon = text.find(": ");
  if (colon != std::string_view::npos && text.substr(0, colon).ends_with(soname)) text.remove_prefix(colon + 2);
  return text.empty() ? std::string("the system gives no reason") : std::string(text);
}

}  // namespace

SharedLibrary LoadSharedLibrary(const char* soname, std::initializer_list<LibraryFunction> functions) {
  SharedLibrary result;
  // The pointers are cleared first so that every failure path leaves the whole table null. The
  // dlerror call after this drops any earlier loader message that LoaderReason would otherwise
  // read.
  for (const LibraryFunction& f : functions) f.Set(nullptr);
  ::dlerror();
  // RTLD_NOW resolves the library's own symbols at load time, so such a failure shows up here. On
  // success the handle is never closed.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    result.problem_ = std::string(soname) + " cannot be loaded: " + LoaderReason(soname);
    return result;
  }
  for (const LibraryFunction& f : functions) {
    void* address = ::dlsym(library, f.Name());
    if (!address) {
      result.problem_ = std::string(soname) + " has no function " + f.Name();
      for (const LibraryFunction& g : functions) g.Set(nullptr);
      ::dlclose(library);
      return result;
    }
    f.Set(address);
  }
  return result;
}

std::string LibraryProblems(std::initializer_list<const SharedLibrary*> libraries) {
  std::string line;
  for (const SharedLibrary* library : libraries) {
    if (library->Loaded()) continue;
    if (!line.empty()) line += "; ";
    line += library->Problem();
  }
  return line;
}

}  // namespace zk
