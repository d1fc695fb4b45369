// The folder and the temporary name of a WAV file, for names with and without a folder.
#include "outside/cdclip/track_file_name.h"

#include <gtest/gtest.h>

namespace tunecut::cdclip {
namespace {

TEST(TrackFileName, FolderAndTemporaryName) {
  const struct {
    std::string final_name, folder, pattern;
  } cases[] = {
      {"T.wav", ".", ".T.wav.XXXXXX"},
      {"music/TRACK05.wav", "music", "music/.TRACK05.wav.XXXXXX"},
      {"/tmp/a/T.wav", "/tmp/a", "/tmp/a/.T.wav.XXXXXX"},
      {"/T.wav", "/", "/.T.wav.XXXXXX"},
      {"music/", "music", ""},  // names no file
      {"", ".", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_of(c.final_name), c.folder) << c.final_name;
    EXPECT_EQ(temporary_name_pattern(c.final_name), c.pattern) << c.final_name;
  }
}

}  // namespace
}  // namespace tunecut::cdclip
