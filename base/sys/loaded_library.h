// Shared libraries loaded when a program first needs them instead of at its start (every
// library loaded at the start costs each start, and cdclip starts once per track while
// most copies never use them): a library found by its soname, and a table of typed
// pointers to what it defines filled by name.
#pragma once

#include <initializer_list>
#include <string>

namespace tunecut::sys {

// One entry of a table: a name the library defines and the pointer that receives its
// address. The pointer's type is meant to be decltype(&name) of the library's own header,
// so a table that disagrees with the header does not compile.
class LibrarySymbol {
 public:
  template <typename T>
  LibrarySymbol(const char* name, T*& pointer)
      : name_(name), pointer_(&pointer), set_([](void* to, void* address) {
          *static_cast<T**>(to) = reinterpret_cast<T*>(address);
        }) {}

  const char* name() const { return name_; }
  void set(void* address) const { set_(pointer_, address); }

 private:
  const char* name_;
  void* pointer_;
  void (*set_)(void* to, void* address);
};

// The table entry for `symbol`, a member of `table` named after it.
#define TUNECUT_LIBRARY_SYMBOL(table, symbol) ::tunecut::sys::LibrarySymbol(#symbol, (table).symbol)

// Loads the first of `sonames` that the system has, its symbols bound at once and kept to
// itself (nothing it defines stands in for a name of the program or of another library; what
// it needs, libcdio for one, binds to the copy already loaded), and sets every pointer of
// `symbols`. Loading a library again gives the one already loaded. Empty when all is
// set; otherwise the one-line reason, which names the library, and the table is not to be
// used.
std::string load_library(std::initializer_list<const char*> sonames,
                         std::initializer_list<LibrarySymbol> symbols);

}  // namespace tunecut::sys
