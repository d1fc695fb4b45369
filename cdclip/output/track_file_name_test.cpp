// The folder and the temporary name of a WAV file, for names with and without a folder.
#include "cdclip/output/track_file_name.h"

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

TEST(TrackFileName, TemporaryWavNamesOfEarlierCopies) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {".TRACK005.wav.a1B2c3", true}, {".x.WAV.zzzzzz", true},
      {".T.wav.XXXXXX", true},        {"TRACK005.wav", false},  // a finished copy
      {".TRACK005.wav", false},                                 // no random part
      {".T.wav.abcde", false},                                  // five characters
      {".T.wav.abc-ef", false},                                 // not mkstemp's alphabet
      {".T.flac.abcdef", false},                                // not a WAV
      {"x.T.wav.abcdef", false},                                // not hidden
      {"..wav.abcdef", false},                                  // no name before .wav
  };
  for (const auto& c : cases) EXPECT_EQ(is_temporary_wav_name(c.name), c.temporary) << c.name;
}

}  // namespace
}  // namespace tunecut::cdclip
