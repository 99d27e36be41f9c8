// Libraries that only some runs need (system fonts, JPEG, printing) are loaded
// when a run first needs them, so that a run without them maps none of them.
// Each caller names the functions it needs in one table; what cannot be had is
// said in one line that names the library or the function, and the caller
// fails the statement that needed it with that line.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace zk {

// One function of a table: its name and the pointer that receives it.
class LibraryFunction {
 public:
  template <class F>
    requires std::is_function_v<std::remove_pointer_t<F>>
  LibraryFunction(const char* name, F& slot)
      : name_(name), slot_(&slot), set_([](void* s, void* address) { *static_cast<F*>(s) = reinterpret_cast<F>(address); }) {}

  const char* Name() const { return name_; }
  // The pointer := the address (null to clear it).
  void Set(void* address) const { set_(slot_, address); }

 private:
  const char* name_;
  void* slot_;
  void (*set_)(void* slot, void* address);
};

// The outcome of loading a library with its table.
class SharedLibrary {
 public:
  bool Loaded() const { return problem_.empty(); }
  // "libjpeg.so.62 cannot be loaded: cannot open shared object file: No such
  // file or directory", or "libjpeg.so.62 has no function jpeg_std_error";
  // empty when loaded.
  const std::string& Problem() const { return problem_; }

 private:
  friend SharedLibrary LoadSharedLibrary(const char* soname, std::initializer_list<LibraryFunction> functions);
  std::string problem_;
};

// Loads the library by its soname and resolves every function of the table; the
// library stays for the rest of the run. When the library or any function is
// missing, every pointer of the table is null and Problem() says which.
SharedLibrary LoadSharedLibrary(const char* soname, std::initializer_list<LibraryFunction> functions);

// The problems of several libraries one needs together, in one line ("; "
// between them); empty when none has one.
std::string LibraryProblems(std::initializer_list<const SharedLibrary*> libraries);

}  // namespace zk
