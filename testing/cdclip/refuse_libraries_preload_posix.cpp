// For the tests: a library loaded with LD_PRELOAD that makes dlopen fail for the sonames
// named (separated by spaces) in CDCLIP_TEST_REFUSED_LIBRARIES, as on a system where
// those libraries are not installed. Every other name goes to the dynamic loader.
#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace {

bool refused(std::string_view soname) {
  const char* list = std::getenv("CDCLIP_TEST_REFUSED_LIBRARIES");
  std::string_view names = list ? list : "";
  while (!names.empty()) {
    const std::size_t end = names.find(' ');
    if (names.substr(0, end) == soname) return true;
    names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
  }
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file,
                                                               int mode) noexcept {
  using Dlopen = void* (*)(const char*, int);
  static const auto loader = reinterpret_cast<Dlopen>(::dlsym(RTLD_NEXT, "dlopen"));
  if (file && refused(file)) return nullptr;
  return loader(file, mode);
}
