// The WAV file on the real file system: a temporary name until it is complete, nothing
// left behind by a failure or a discard, an earlier copy kept, leftovers of killed copies
// removed and files being written spared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "cdclip/disc/failure.h"
#include "cdclip/output/track_file.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::TempDir;

std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string reason_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const CdclipFailure& f) {
    return f.reason;
  }
  return "";
}

TEST(PosixTrackFile, TakesTheFinalNameOnlyWhenFinished) {
  TempDir dir;
  const std::string name = (dir / "TRACK001.wav").string();
  auto file = create_track_file(name);
  file->write(bytes_of("RIFF...."));
  file->write(bytes_of("data"));
  const auto before = names_in(dir);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(before.begin()->starts_with(".TRACK001.wav.")) << *before.begin();

  file->finish(12);
  file.reset();  // a finished file stays
  EXPECT_EQ(names_in(dir), std::set<std::string>{"TRACK001.wav"});
  EXPECT_EQ(dir.read("TRACK001.wav"), "RIFF....data");
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // the usual rights, not mkstemp's 0600
}

TEST(PosixTrackFile, AWrongSizeFailsAndLeavesNoFile) {
  TempDir dir;
  auto file = create_track_file((dir / "T.wav").string());
  file->write(bytes_of("0123456789"));
  EXPECT_EQ(reason_of([&] { file->finish(11); }),
            (dir / "T.wav").string() + " holds 10 bytes instead of 11");
  file->discard();
  EXPECT_TRUE(names_in(dir).empty());
}

TEST(PosixTrackFile, DiscardRemovesTheTemporaryFileAndKeepsAnEarlierWav) {
  // A failed or stopped copy takes nothing away: the earlier copy stays as it was.
  TempDir dir;
  dir.write("T.wav", "an earlier copy");
  {
    auto file = create_track_file((dir / "T.wav").string());
    file->write(bytes_of("partial"));
  }  // dropped unfinished: discarded
  EXPECT_EQ(names_in(dir), std::set<std::string>{"T.wav"});
  EXPECT_EQ(dir.read("T.wav"), "an earlier copy");
}

TEST(PosixTrackFile, ANewCopyRemovesUnlockedLeftoversAndSparesFilesBeingWritten) {
  TempDir dir;
  // Leftovers of killed copies: nobody holds them.
  dir.write(".TRACK003.wav.k1lled", "partial");
  dir.write(".T.wav.Abc123", "");
  // Not of the temporary pattern, or not a file: never touched.
  dir.write(".notes.txt.abcdef", "x");
  dir.write(".T.wav", "x");
  std::filesystem::create_directory(dir / ".D.wav.abcdef");
  // Another copy of this folder, still being written: it holds its file locked.
  auto other = create_track_file((dir / "TRACK004.wav").string());
  other->write(bytes_of("RIFF"));
  std::set<std::string> with_other = names_in(dir);

  auto file = create_track_file((dir / "T.wav").string());
  std::set<std::string> now = names_in(dir);
  EXPECT_FALSE(now.contains(".TRACK003.wav.k1lled"));
  EXPECT_FALSE(now.contains(".T.wav.Abc123"));
  for (const char* kept : {".notes.txt.abcdef", ".T.wav", ".D.wav.abcdef"})
    EXPECT_TRUE(now.contains(kept)) << kept;
  std::size_t others_file = 0;
  for (const auto& name : with_other)
    if (name.starts_with(".TRACK004.wav.")) others_file += now.contains(name);
  EXPECT_EQ(others_file, 1u) << "the file being written was removed";

  other->finish(4);
  EXPECT_EQ(dir.read("TRACK004.wav"), "RIFF");
}

TEST(PosixTrackFile, AFolderThatIsNotThereIsAFailure) {
  TempDir dir;
  const std::string reason = reason_of([&] { create_track_file((dir / "no/T.wav").string()); });
  EXPECT_EQ(reason, "cannot create a file beside " + (dir / "no/T.wav").string() +
                        ": No such file or directory");
}

}  // namespace
}  // namespace tunecut::cdclip
