// Raw and WAVE data files, read straight from the file; what a file is, told from its first
// bytes.
#include "cdclip/image/data_file_audio.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/sys/ascii_case.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wave_file.h"
#include "cdclip/image/flac_audio.h"

namespace tunecut::cdclip {
namespace {

// Bytes `first` to `first + count` of a file, with every 16-bit sample swapped when the
// file holds them big-endian.
class StoredAudio final : public DataFileAudio {
 public:
  StoredAudio(std::unique_ptr<ImageBytes> file, std::uint64_t first, std::uint64_t count,
              bool big_endian, bool raw, std::string damage)
      : file_(std::move(file)),
        first_(first),
        count_(count),
        big_endian_(big_endian),
        raw_(raw),
        damage_(std::move(damage)) {}

  std::uint64_t bytes() const override { return count_; }
  std::string damaged_end() override { return damage_; }
  bool is_raw() const override { return raw_; }

  void read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // The offset is tested first, so the subtraction cannot wrap below zero. With 100 bytes held,
    // 8 bytes at offset 96 are refused, because only 4 remain. A file that gives fewer bytes than
    // asked fails in the same way.
    if (offset > count_ || out.size() > count_ - offset ||
        file_->read_at(first_ + offset, out) < out.size())
      fail(file_->name() + " ends before its byte " + std::to_string(offset + out.size()));
    // Swaps bytes in pairs from the start of `out`, so `offset` must fall on a sample's first
    // byte; an odd offset would pair halves of two samples.
    if (big_endian_)
      for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  }

 private:
  std::unique_ptr<ImageBytes> file_;
  std::uint64_t first_, count_;
  bool big_endian_, raw_;
  std::string damage_;
};

// `big_endian` is for a TOC file's swap; a cue sheet's WAVE files are read as they are.
std::unique_ptr<DataFileAudio> wave_audio(std::unique_ptr<ImageBytes> file,
                                          bool big_endian = false) {
  const WaveData data = find_wave_data(*file);
  // Bytes from the start of the data chunk to the end of the file; 0, not a wrapped difference,
  // when the chunk would start past the end.
  const std::uint64_t there = file->size() > data.offset ? file->size() - data.offset : 0;
  std::string damage;
  // A chunk that declares 7056 bytes in a file with 7000 left gives 7000 bytes and this reason.
  // The file still opens, and damaged_end() passes the reason on.
  if (there < data.declared_bytes)
    damage = "the data chunk of " + file->name() + " holds " + std::to_string(there) + " of its " +
             std::to_string(data.declared_bytes) + " bytes";
  // The smaller of the two also leaves out chunks that follow the audio.
  const std::uint64_t count = std::min(there, data.declared_bytes);
  return std::make_unique<StoredAudio>(std::move(file), data.offset, count, big_endian, false,
                                       std::move(damage));
}

// What the first bytes of a file say it is, for the formats a cue sheet's file may be in.
enum class Content { other, wave, flac, rf64, aiff, ogg, mp3, ape, wavpack, mp4 };

// Tells formats by their magic bytes, with the weakest test last.
Content content_of(ImageBytes& file) {
  std::array<std::uint8_t, 12> head{};
  const std::size_t n = file.read_at(0, head);
  auto is = [&](std::size_t at, const char* magic) {
    const std::size_t length = std::strlen(magic);
    // A file shorter than the magic never matches, though the rest of `head` is zeros.
    return n >= at + length && std::memcmp(head.data() + at, magic, length) == 0;
  };
  if (is(0, "RIFF") && is(8, "WAVE")) return Content::wave;
  if (is(0, "RF64") || is(0, "RIFX")) return Content::rf64;
  if (is(0, "fLaC")) return Content::flac;
  // Bytes 6 to 9 hold the tag's size, seven bits in each: 0, 0, 2, 1 is 2 * 128 + 1 = 257, and
  // with the 10 bytes of the tag's header the audio starts at byte 267.
  if (is(0, "ID3") && n >= 10) {
    // A tag in front of the audio: FLAC or MP3 behind it.
    const std::uint64_t tag = 10 + ((head[6] & 0x7Fu) << 21 | (head[7] & 0x7Fu) << 14 |
                                    (head[8] & 0x7Fu) << 7 | (head[9] & 0x7Fu));
    std::array<std::uint8_t, 4> behind{};
    if (file.read_at(tag, behind) == 4 && std::memcmp(behind.data(), "fLaC", 4) == 0)
      return Content::flac;
    // Whatever else follows the tag, or a tag that runs past the file's end, counts as MP3.
    return Content::mp3;
  }
  if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) return Content::aiff;
  if (is(0, "OggS")) return Content::ogg;
  if (is(0, "MAC ")) return Content::ape;
  if (is(0, "wvpk")) return Content::wavpack;
  if (is(4, "ftyp")) return Content::mp4;
  // An MP3 frame starts with eleven set bits, as in FF FB. Two bytes prove little, so the longer
  // magics are tried first.
  if (n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) return Content::mp3;
  return Content::other;
}

const char* content_name(Content content) {
  switch (content) {
    case Content::rf64:
      return "an RF64 or big-endian RIFF file";
    case Content::aiff:
      return "an AIFF file";
    case Content::ogg:
      return "an Ogg file";
    case Content::mp3:
      return "an MP3 file";
    case Content::ape:
      return "a Monkey's Audio file";
    case Content::wavpack:
      return "a WavPack file";
    case Content::mp4:
      return "an MP4 file";
    // Also takes in wave and flac, but both callers have dealt with those before they ask for a
    // name.
    default:
      return "no audio file cdclip knows";
  }
}

constexpr const char* what_is_read = "cdclip reads BINARY, MOTOROLA, WAVE and FLAC data files";

}  // namespace

std::unique_ptr<DataFileAudio> open_data_file_audio(std::unique_ptr<ImageBytes> file,
                                                    const std::string& cue_type) {
  // The type is checked before the content, so a type cdclip does not read is refused even when
  // the file is a WAVE file.
  const bool raw_type = cue_type == "BINARY" || cue_type == "MOTOROLA";
  if (!raw_type && cue_type != "WAVE" && cue_type != "FLAC")
    fail("the data file " + file->name() + " is of the type " + cue_type +
         ", which cdclip does not read (" + what_is_read + ")");
  const Content content = content_of(*file);
  // A WAVE or FLAC file is read as one whatever the sheet calls it: its header taken for
  // samples would shift every sample of the copy.
  if (content == Content::wave) return wave_audio(std::move(file));
  if (content == Content::flac) return open_flac_audio(std::move(file));
  // A sheet that promises WAVE or FLAC must get one of them; only BINARY and MOTOROLA allow
  // content that is not recognised.
  if (!raw_type)
    fail("the data file " + file->name() + " is " + content_name(content) + " (" + what_is_read +
         ")");
  const std::uint64_t size = file->size();
  // All of the file is samples or data sectors, from byte 0; MOTOROLA only adds the byte swap.
  return std::make_unique<StoredAudio>(std::move(file), 0, size, cue_type == "MOTOROLA", true,
                                       std::string());
}

std::unique_ptr<DataFileAudio> open_toc_audio_file(std::unique_ptr<ImageBytes> file, bool swap,
                                                   std::uint64_t offset) {
  // Here the name decides how a file is read, and the content only confirms it, unlike in
  // open_data_file_audio.
  if (sys::ends_with_ignoring_case(file->name(), ".wav")) {
    if (offset != 0)
      fail("the data file " + file->name() +
           " is given an #offset, which a WAVE file cannot have (its header tells where its "
           "samples are)");
    if (content_of(*file) != Content::wave)
      fail("the data file " + file->name() + " is no WAVE file (its name ends in .wav)");
    // WAVE samples are little-endian, so `swap` means that they are to be taken as big-endian.
    return wave_audio(std::move(file), swap);
  }
  const Content content = content_of(*file);
  if (content == Content::wave || content == Content::flac)
    fail("the data file " + file->name() + " is " +
         (content == Content::wave ? "a WAVE file" : "a FLAC file") +
         ", which a TOC file reads as raw samples, its header among them (only a name that "
         "ends in .wav is read as a WAVE file)");
  const std::uint64_t size = file->size();
  // An offset past the end leaves no audio: 5000 in a file of 4000 bytes gives first 4000 and a
  // count of 0, where the plain difference would wrap.
  const std::uint64_t first = std::min(offset, size);
  // Raw samples are big-endian unless `swap` is set, hence the negation.
  return std::make_unique<StoredAudio>(std::move(file), first, size - first, !swap, true,
                                       std::string());
}

}  // namespace tunecut::cdclip
