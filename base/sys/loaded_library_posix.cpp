// Loading a shared library at run time: dlopen and dlsym.
#include <dlfcn.h>

#include "base/sys/loaded_library.h"

namespace tunecut::sys {
namespace {

// What the dynamic loader said last, without the library's name that it may begin with.
std::string loader_error(const char* soname) {
  const char* text = ::dlerror();
  if (!text) return "not found";
  std::string said = text;
  const std::string prefix = std::string(soname) + ": ";
  if (said.starts_with(prefix)) said.erase(0, prefix.size());
  return said;
}

}  // namespace

std::string load_library(std::initializer_list<const char*> sonames,
                         std::initializer_list<LibrarySymbol> symbols) {
  std::string tried;
  std::string why;
  for (const char* soname : sonames) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      tried += (tried.empty() ? "" : " or ") + std::string(soname);
      why = loader_error(soname);
      continue;
    }
    for (const LibrarySymbol& symbol : symbols) {
      ::dlerror();
      void* address = ::dlsym(library, symbol.name());
      if (!address) return std::string(soname) + " lacks " + symbol.name();
      symbol.set(address);
    }
    return {};
  }
  return "cannot load " + tried + " (" + why + ")";
}

}  // namespace tunecut::sys
