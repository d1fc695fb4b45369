// cdclip's libraries: the program starts without libFLAC, libcdio_cdda, libcdio_paranoia
// and zlib, so a copy from a BIN/cue image needs none of them; a copy that needs one
// that cannot be loaded fails with the reason, which names it, and leaves no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "cdclip/formats/wav_header.h"
#include "testing/cdclip/disc_image_writer.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace tunecut::cdclip {
namespace {

namespace fs = std::filesystem;
using tunecut::testing::ProgramResult;
using tunecut::testing::ProgramRun;
using tunecut::testing::TempDir;

TEST(CdclipLibraries, TheProgramNeedsNoneOfTheLibrariesItLoadsItself) {
  ProgramRun run;
  run.argv = {CDCLIP_TEST_READELF, "--dynamic", tunecut::testing::program_path("cdclip").string()};
  run.env["LC_ALL"] = "C";
  const ProgramResult r = run_program(run);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_NE(r.out.find("Shared library: [libcdio.so"), std::string::npos) << r.out;
  for (const char* soname : {CDCLIP_TEST_FLAC_SONAME, CDCLIP_TEST_CDDA_SONAME,
                             CDCLIP_TEST_PARANOIA_SONAME, CDCLIP_TEST_ZLIB_SONAME, "libcurl"}) {
    EXPECT_EQ(r.out.find(std::string("Shared library: [") + soname), std::string::npos)
        << soname << " in\n"
        << r.out;
  }
}

struct Case {
  const char* name;
  DataFileFormat format;
  bool toc;         // the image as a TOC file, which is read through the drive layer
  std::string err;  // how standard error begins on a refusal; empty: an exact copy
};

TEST(CdclipLibraries, CopiesAnImageWithoutThemAndNamesTheOneACopyLacks) {
  const std::string flac_reason =
      std::string("cannot load ") + CDCLIP_TEST_FLAC_SONAME + " (not found)";
  const Case cases[] = {
      {"a BIN/cue image", DataFileFormat::binary, false, ""},
      {"a cue image of WAVE files", DataFileFormat::wave, false, ""},
      {"a cue image of FLAC files", DataFileFormat::flac, false, flac_reason},
      {"a TOC file", DataFileFormat::binary, true, ""},
  };
  const std::string refused = std::string(CDCLIP_TEST_FLAC_SONAME) + " " + CDCLIP_TEST_CDDA_SONAME +
                              " " + CDCLIP_TEST_PARANOIA_SONAME + " " + CDCLIP_TEST_ZLIB_SONAME;
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (const Case& c : cases) {
    TempDir dir;
    DiscImageLayout layout{{150, 120}, {}, "disc.cue", ""};
    layout.format = c.format;
    const DiscImageFiles files = write_disc_image(dir.path(), layout);
    const fs::path device = c.toc ? write_toc_file(files, layout, "disc.toc") : files.cue;
    const std::set<fs::path> before(fs::directory_iterator(dir.path()), fs::directory_iterator());
    ProgramRun run;
    run.argv = {tunecut::testing::program_path("cdclip").string(), "T.wav", "/track=2"};
    run.cwd = dir.path();
    run.env["CDCLIP_DEVICE"] = device.string();
    run.env["LD_PRELOAD"] = CDCLIP_TEST_REFUSING_PRELOAD;
    run.env["CDCLIP_TEST_REFUSED_LIBRARIES"] = refused;
    // In a sanitized build the sanitizer's runtime comes after the preload library.
    run.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    const ProgramResult r = run_program(run);
    if (c.err.empty()) {
      EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
      const auto header = wav_header(static_cast<std::uint32_t>(sector_bytes(120)));
      const auto audio = track_audio(2, 120);
      EXPECT_TRUE(dir.read("T.wav") == std::string(header.begin(), header.end()) +
                                           std::string(audio.begin(), audio.end()))
          << c.name;
    } else {
      EXPECT_EQ(r.exit_code, 1) << c.name << ": " << r.err;
      EXPECT_TRUE(r.err.starts_with("cdclip: ")) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(c.err + "\n"), std::string::npos) << c.name << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
      const std::set<fs::path> after(fs::directory_iterator(dir.path()), fs::directory_iterator());
      EXPECT_EQ(after, before) << c.name << ": a file was left";
    }
  }
}

}  // namespace
}  // namespace tunecut::cdclip
