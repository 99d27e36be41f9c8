// Libraries that only some runs need (system fonts, JPEG, printing) are loaded
// when a run first needs them, so that a run without them maps none of them.
#pragma once

#include <dlfcn.h>

namespace zk {

// The library by its soname, kept for the rest of the run; null when missing.
inline void* OpenSharedLibrary(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// fn := the library's function of that name; false when it has none.
template <class F>
bool ResolveSymbol(void* library, const char* name, F& fn) {
  fn = library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
  return fn != nullptr;
}

}  // namespace zk
