// zkvor's math functions come from the C math library loaded at their first
// call, not at every start: most script runs compute nothing, and mapping and
// relocating the library would be a fifth of the start. Each function is the
// library's own (its default version, as the linker would bind it), so every
// result is the same bit for bit. Linked into zkvor only; the link drops the
// library once nothing else needs it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

struct MathLibrary {
  double (*atan)(double);
  double (*cos)(double);
  double (*exp)(double);
  double (*fmod)(double, double);
  double (*hypot)(double, double);
  double (*log)(double);
  double (*log10)(double);
  long (*lround)(double);
  double (*nearbyint)(double);
  double (*pow)(double, double);
  double (*sin)(double);
  void (*sincos)(double, double*, double*);
  double (*sqrt)(double);
  long double (*sqrtl)(long double);
  int (*fegetround)();
  int (*fesetround)(int);
};

// Nothing can go on without it; the library is part of the C library's own
// installation, so this is a broken system.
[[noreturn]] void Unavailable(const char* what) {
  const char* why = ::dlerror();
  const char* parts[] = {"zkvor: the math library ", what, ": ", why ? why : "no reason given", "\n"};
  for (const char* p : parts) {
    if (::write(STDERR_FILENO, p, std::strlen(p)) < 0) break;
  }
  std::abort();
}

template <typename F>
void Find(void* library, const char* name, F& function) {
  void* address = ::dlsym(library, name);
  if (!address) Unavailable(name);
  function = reinterpret_cast<F>(address);
}

MathLibrary Load() {
  void* library = ::dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!library) Unavailable("cannot be loaded");
  MathLibrary m{};
  Find(library, "atan", m.atan);
  Find(library, "cos", m.cos);
  Find(library, "exp", m.exp);
  Find(library, "fmod", m.fmod);
  Find(library, "hypot", m.hypot);
  Find(library, "log", m.log);
  Find(library, "log10", m.log10);
  Find(library, "lround", m.lround);
  Find(library, "nearbyint", m.nearbyint);
  Find(library, "pow", m.pow);
  Find(library, "sin", m.sin);
  Find(library, "sincos", m.sincos);
  Find(library, "sqrt", m.sqrt);
  Find(library, "sqrtl", m.sqrtl);
  Find(library, "fegetround", m.fegetround);
  Find(library, "fesetround", m.fesetround);
  return m;
}

const MathLibrary& Math() {
  static const MathLibrary m = Load();
  return m;
}

}  // namespace

extern "C" {
double atan(double x) noexcept { return Math().atan(x); }
double cos(double x) noexcept { return Math().cos(x); }
double exp(double x) noexcept { return Math().exp(x); }
double fmod(double x, double y) noexcept { return Math().fmod(x, y); }
double hypot(double x, double y) noexcept { return Math().hypot(x, y); }
double log(double x) noexcept { return Math().log(x); }
double log10(double x) noexcept { return Math().log10(x); }
long lround(double x) noexcept { return Math().lround(x); }
double nearbyint(double x) noexcept { return Math().nearbyint(x); }
double pow(double x, double y) noexcept { return Math().pow(x, y); }
double sin(double x) noexcept { return Math().sin(x); }
void sincos(double x, double* s, double* c) noexcept { Math().sincos(x, s, c); }
double sqrt(double x) noexcept { return Math().sqrt(x); }
long double sqrtl(long double x) noexcept { return Math().sqrtl(x); }
// The C++ run time's reading of numbers names these two.
int fegetround() noexcept { return Math().fegetround(); }
int fesetround(int mode) noexcept { return Math().fesetround(mode); }
}
