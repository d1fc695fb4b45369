// Loading a library at run time, against the system's dynamic loader: zlib's crc32
// found by name and called; a library that is not there, or lacks a name, refused with
// a reason that names it.
#include <gtest/gtest.h>
#include <zlib.h>

#include "base/sys/loaded_library.h"

namespace tunecut::sys {
namespace {

struct Zlib {
  decltype(&::crc32) crc32 = nullptr;
  decltype(&::zlibVersion) zlibVersion = nullptr;
};

TEST(LoadedLibrary, FindsTheFunctionsOfTheFirstLibraryThatIsThere) {
  Zlib z;
  ASSERT_EQ(
      load_library({"libnothing-of-the-name.so.7", TUNECUT_TEST_ZLIB_SONAME},
                   {TUNECUT_LIBRARY_SYMBOL(z, crc32), TUNECUT_LIBRARY_SYMBOL(z, zlibVersion)}),
      "");
  if (!z.crc32 || !z.zlibVersion) FAIL() << "a pointer was not set";
  const unsigned char check[] = "123456789";
  EXPECT_EQ(z.crc32(0, check, 9), 0xCBF43926u);
  EXPECT_STREQ(z.zlibVersion(), ::zlibVersion());
}

TEST(LoadedLibrary, NamesWhatIsMissing) {
  Zlib z;
  EXPECT_EQ(load_library({"libnothing-of-the-name.so.7"}, {TUNECUT_LIBRARY_SYMBOL(z, crc32)}),
            "cannot load libnothing-of-the-name.so.7 (cannot open shared object file: No such "
            "file or directory)");
  EXPECT_EQ(load_library({"libnothing-of-the-name.so.7", "libnor-this.so.1"},
                         {TUNECUT_LIBRARY_SYMBOL(z, crc32)})
                .substr(0, 55),
            "cannot load libnothing-of-the-name.so.7 or libnor-this.");
  void (*absent)() = nullptr;
  EXPECT_EQ(
      load_library({TUNECUT_TEST_ZLIB_SONAME}, {LibrarySymbol("no_such_function_here", absent)}),
      std::string(TUNECUT_TEST_ZLIB_SONAME) + " lacks no_such_function_here");
}

}  // namespace
}  // namespace tunecut::sys
