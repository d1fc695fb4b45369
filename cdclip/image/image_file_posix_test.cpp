// Image files on the real file system: any run of bytes read whole, fewer only at the
// end; a missing file, a folder and a FIFO without a writer refused at once with their
// reasons; a sheet read whole up to its limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "cdclip/disc/failure.h"
#include "cdclip/image/image_file.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

using tunecut::testing::TempDir;

TEST(PosixImageFile, ReadsAnyRunOfBytesAndFewerOnlyAtTheEnd) {
  TempDir temp;
  std::string content(100000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  const std::string path = temp.write("image.bin", content).string();
  const auto file = open_image_file(path, "the data file");
  EXPECT_EQ(file->size(), content.size());
  EXPECT_EQ(file->name(), path);
  EXPECT_EQ(open_image_file(path, "the disc image", "shown.toc")->name(), "shown.toc");
  struct Case {
    std::uint64_t offset;
    std::size_t count;
    std::size_t expected;
  };
  for (const Case& c : {Case{0, 100000, 100000}, Case{12345, 54321, 54321}, Case{99990, 10, 10},
                        Case{99990, 4096, 10}, Case{100000, 16, 0}, Case{200000, 16, 0}}) {
    std::vector<std::uint8_t> out(c.count, 0xEE);
    ASSERT_EQ(file->read_at(c.offset, out), c.expected) << c.offset << "+" << c.count;
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.expected)),
              content.substr(std::min<std::size_t>(c.offset, content.size()), c.expected))
        << c.offset << "+" << c.count;
  }
}

TEST(PosixImageFile, RefusesWhatIsNoRegularFileAtOnce) {
  TempDir temp;
  const std::string fifo = (temp / "fifo.bin").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // An open that waits for the FIFO's writer would never return: the alarm ends the test.
  ::alarm(10);
  const struct {
    std::string path, what, reason;
  } cases[] = {
      {(temp / "missing.bin").string(), "the data file",
       "cannot open the data file " + (temp / "missing.bin").string() +
           ": No such file or directory"},
      {temp.path().string(), "the disc image",
       "the disc image " + temp.path().string() + " is not a regular file"},
      {fifo, "the cue sheet", "the cue sheet " + fifo + " is not a regular file"},
  };
  for (const auto& c : cases) {
    try {
      open_image_file(c.path, c.what);
      ADD_FAILURE() << c.path << " was opened";
    } catch (const CdclipFailure& f) {
      EXPECT_EQ(f.reason, c.reason);
    }
  }
  ::alarm(0);
}

TEST(PosixImageFile, ReadsASheetWholeUpTo1MiB) {
  TempDir temp;
  const std::string most(1 << 20, 'x');
  EXPECT_EQ(read_image_text(temp.write("most.cue", most).string(), "the cue sheet"), most);
  const std::string over = temp.write("over.cue", most + "x").string();
  try {
    read_image_text(over, "the cue sheet");
    ADD_FAILURE() << over << " was read";
  } catch (const CdclipFailure& f) {
    EXPECT_EQ(f.reason, "the cue sheet " + over + " is too large for one (1048577 bytes)");
  }
}

}  // namespace
}  // namespace tunecut::cdclip
