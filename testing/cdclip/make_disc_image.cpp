// make_disc_image: writes a CD image (a cue sheet and its data files) of deterministic
// audio tracks for the tests, the benchmark and the demo.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "testing/cdclip/disc_image_writer.h"

namespace {

// Turns the command line into an image layout, has the image written and prints where each track
// lies. One pass reads the arguments; a repeated option replaces its earlier value, except
// --data-track, which adds to a list. Track lengths are worked out after that pass, since they
// need both the count and the seconds. A rejected argument ends the program with code 2, an
// exception while writing with code 1.
constexpr const char* usage =
    "usage: make_disc_image [--tracks N] [--seconds S] [--bin NAME] [--data-track K]...\n"
    "                       [--format binary|motorola|wave|flac] [--split index01|index00]\n"
    "                       [--pregap SECTORS] OUT.cue\n"
    "  writes OUT.cue and its data file (OUT.bin, .wav or .flac unless --bin names another):\n"
    "  N audio tracks (default 4) of about S seconds each (default 10); --data-track K makes\n"
    "  track K a data track. --format chooses the data files (raw little-endian by default);\n"
    "  --split writes one file per track, beginning at its INDEX 01 or at its INDEX 00;\n"
    "  --pregap puts each INDEX 00 but the first that many sectors before its INDEX 01.\n"
    "  Lists each track's start (in its file) and length in sectors on standard output.\n";

// It never returns, so callers go on as if the value had passed their check.
[[noreturn]] void usage_error(const std::string& why) {
  std::fprintf(stderr, "make_disc_image: %s\n%s", why.c_str(), usage);
  std::exit(2);
}

long whole_number(std::string_view option, const char* text, long low, long high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Empty text needs its own test, because strtol would give 0 with end at the terminator. '12x'
  // stops at the x, and a number too big for long is clamped to a limit of long, which the range
  // then rejects.
  if (*text == '\0' || *end != '\0' || value < low || value > high)
    usage_error(std::string(option) + " wants a whole number from " + std::to_string(low) + " to " +
                std::to_string(high));
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  int tracks = 4;
  double seconds = 10;
  tunecut::cdclip::DiscImageLayout layout;
  std::filesystem::path cue;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option given last without its value matches no branch that needs one and ends up as an
    // unexpected argument.
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--tracks" && has_value) {
      tracks = static_cast<int>(whole_number(arg, argv[++i], 1, 99));
    } else if (arg == "--seconds" && has_value) {
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      // The range is negated as a whole so that 'nan', which strtod accepts, fails as well. Empty
      // text gives 0 and fails too; the upper limit is 4800 seconds.
      if (*end != '\0' || !(seconds > 0 && seconds <= 80 * 60)) usage_error("bad --seconds");
    } else if (arg == "--bin" && has_value) {
      layout.data_file_name = argv[++i];
    } else if (arg == "--data-track" && has_value) {
      layout.data_tracks.push_back(static_cast<int>(whole_number(arg, argv[++i], 1, 99)));
    } else if (arg == "--format" && has_value) {
      const std::string_view format = argv[++i];
      using tunecut::cdclip::DataFileFormat;
      if (format == "binary")
        layout.format = DataFileFormat::binary;
      else if (format == "motorola")
        layout.format = DataFileFormat::motorola;
      else if (format == "wave")
        layout.format = DataFileFormat::wave;
      else if (format == "flac")
        layout.format = DataFileFormat::flac;
      else
        usage_error("--format wants binary, motorola, wave or flac");
    } else if (arg == "--split" && has_value) {
      const std::string_view split = argv[++i];
      using tunecut::cdclip::FileSplit;
      if (split == "index01")
        layout.split = FileSplit::at_index01;
      else if (split == "index00")
        layout.split = FileSplit::at_index00;
      else
        usage_error("--split wants index01 or index00");
    } else if (arg == "--pregap" && has_value) {
      layout.pregap_sectors = static_cast<std::int32_t>(whole_number(arg, argv[++i], 0, 4500));
    } else if (!arg.starts_with("--") && cue.empty()) {
      cue = arg;
    } else {
      usage_error("unexpected argument " + std::string(arg));
    }
  }
  if (cue.empty()) usage_error("no .cue file named");
  // The layout gets the bare file name, as the folder is passed separately.
  layout.cue_name = cue.filename().string();
  layout.track_sectors = tunecut::cdclip::track_lengths(tracks, seconds);
  try {
    // A bare name such as disc.cue has no parent path, so the current folder stands in for it.
    const auto folder = cue.has_parent_path() ? cue.parent_path() : std::filesystem::path(".");
    const auto files = tunecut::cdclip::write_disc_image(folder, layout);
    // Tracks count from 1 but both lists from 0. Starts are kept in bytes and printed in sectors:
    // at 2352 bytes a sector, 235200 prints as 100.
    for (int k = 1; k <= tracks; ++k)
      std::printf("track %d: start %llu, sectors %d\n", k,
                  static_cast<unsigned long long>(files.track_offset_bytes[k - 1] /
                                                  tunecut::cdclip::bytes_per_sector),
                  layout.track_sectors[k - 1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_disc_image: %s\n", e.what());
    return 1;
  }
  return 0;
}
