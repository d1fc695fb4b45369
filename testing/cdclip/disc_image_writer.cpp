// Writes the test and demo CD images: deterministic audio per track, data files in the
// formats that cue sheets name, and the sheet.
#include "testing/cdclip/disc_image_writer.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace tunecut::cdclip {
namespace {

// Mixes a counter into 64 bits without keeping any state, so the bytes of a frame or sector can be
// made alone and in any order. The unsigned arithmetic is meant to wrap.
std::uint64_t random_from_counter(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Limits the value before narrowing it, as a plain cast would wrap a loud peak to the other sign:
// 95 + 42 = 137 becomes 127, not -119.
std::int8_t clamp_to_int8(int v) { return static_cast<std::int8_t>(std::clamp(v, -128, 127)); }

// One stereo frame of track `track`: left low, left high, right low, right high.
std::array<std::uint8_t, frame_bytes> track_frame(int track, std::uint64_t frame) {
  // The track number sits above bit 48 and the frame below it, so two tracks do not share a
  // counter value.
  const std::uint64_t random =
      random_from_counter((static_cast<std::uint64_t>(track) << 48) ^ frame);
  // A sawtooth of the track's own pitch under noise, in the high byte.
  const int period = 37 + 11 * track;
  // Rises from -100 towards 100 over one period. Track 1 has a period of 48 frames: frame 0 gives
  // -100, frame 24 gives 0 and frame 47 gives 95.
  const int saw = static_cast<int>(frame % period) * 200 / period - 100;
  // The byte is taken as signed, so the noise runs from -42 to 42. Noise and low bytes use
  // separate bits of the random value.
  const int noise_left = static_cast<std::int8_t>(random & 0xff) / 3;
  const int noise_right = static_cast<std::int8_t>((random >> 8) & 0xff) / 3;
  const std::int8_t left_high = clamp_to_int8(saw + noise_left);
  const std::int8_t right_high = clamp_to_int8(-saw / 2 + noise_right);
  return {static_cast<std::uint8_t>((random >> 16) & 0x0f), static_cast<std::uint8_t>(left_high),
          static_cast<std::uint8_t>((random >> 20) & 0x0f), static_cast<std::uint8_t>(right_high)};
}

// Takes the place of a sector as a cue sheet writes it: 4510 sectors are 60 seconds and 10
// sectors, so 01:00:10. Minutes run on past 59.
std::string minutes_seconds_frames(std::int64_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d",
                static_cast<int>(sectors / (std::int64_t{60} * sectors_per_second)),
                static_cast<int>(sectors / sectors_per_second % 60),
                static_cast<int>(sectors % sectors_per_second));
  return text;
}

// Compares the sheet's track number, not the position: with track_numbers {5, 6}, data_tracks {6}
// marks the second track.
bool is_data_track(const DiscImageLayout& layout, int track) {
  return std::find(layout.data_tracks.begin(), layout.data_tracks.end(), track) !=
         layout.data_tracks.end();
}

}  // namespace

// May start and stop inside a frame, so a track filled in pieces has the same bytes as one filled
// at once. With frames of 4 bytes, first_byte 6 starts at frame 1 and skips its left sample.
void fill_track_audio(int track, std::uint64_t first_byte, std::span<std::uint8_t> out) {
  std::uint64_t frame = first_byte / frame_bytes;
  std::size_t skip = first_byte % frame_bytes;
  std::size_t at = 0;
  while (at < out.size()) {
    const auto bytes = track_frame(track, frame++);
    for (std::size_t i = skip; i < bytes.size() && at < out.size(); ++i) out[at++] = bytes[i];
    // Only the first frame can be cut at its front.
    skip = 0;
  }
}

// Gives the same bytes that DiscStream writes for a track of this number, so sums taken over them
// hold for a copy of the image.
std::vector<std::uint8_t> track_audio(int track, std::int32_t length_sectors) {
  std::vector<std::uint8_t> bytes(sector_bytes(length_sectors));
  fill_track_audio(track, 0, bytes);
  return bytes;
}

void fill_data_sector(int track, std::int32_t sector,
                      std::span<std::uint8_t, bytes_per_sector> out) {
  // One random value fills eight bytes. The byte offset stays below 2352 and so fits under the
  // sector number, which starts at bit 16, with the track number from bit 56.
  for (std::size_t i = 0; i < out.size(); i += 8) {
    const std::uint64_t random = random_from_counter(
        (static_cast<std::uint64_t>(track) << 56) ^ (static_cast<std::uint64_t>(sector) << 16) ^ i);
    for (std::size_t b = 0; b < 8 && i + b < out.size(); ++b)
      out[i + b] = (random >> (8 * b)) & 0xff;
  }
}

std::vector<std::int32_t> track_lengths(int tracks, double seconds) {
  std::vector<std::int32_t> lengths;
  const auto base = static_cast<std::int32_t>(seconds * sectors_per_second);
  // Adds -11 to 11 sectors in an order that repeats after 23 tracks. For 10 seconds the base is
  // 750, and the first lengths are 746, 753, 760 and 744. The lower bound of 1 keeps very short
  // tracks valid.
  for (int k = 1; k <= tracks; ++k) lengths.push_back(std::max(1, base + (k * 7) % 23 - 11));
  return lengths;
}

namespace {

// The disc as one stream of sectors, track after track.
struct DiscStream {
  // A reference, so the layout has to outlive the stream.
  const DiscImageLayout& layout;
  std::vector<int> track_numbers;
  std::vector<std::int64_t> track_starts;  // where each track starts on the disc

  explicit DiscStream(const DiscImageLayout& l) : layout(l) {
    std::int64_t at = 0;
    for (std::size_t i = 0; i < l.track_sectors.size(); ++i) {
      // An empty track_numbers counts from 1. Otherwise it needs an entry for every track, which
      // write_disc_image checks before it makes the stream.
      track_numbers.push_back(l.track_numbers.empty() ? static_cast<int>(i) + 1
                                                      : l.track_numbers.at(i));
      track_starts.push_back(at);
      at += l.track_sectors[i];
    }
    // One entry more than there are tracks, the end of the disc, so that track_starts[k + 1]
    // exists for the last track too. Lengths 300 and 1500 give 0, 300, 1800.
    track_starts.push_back(at);
  }

  // The bytes of `count` sectors from disc sector `first`, samples little-endian.
  std::vector<std::uint8_t> sectors(std::int64_t first, std::int64_t count) const {
    // The range has to lie within the disc, as the search for the track below stops only at a
    // start beyond the sector.
    std::vector<std::uint8_t> out(sector_bytes(count));
    for (std::int64_t s = first; s < first + count;) {
      std::size_t k = 0;
      while (track_starts[k + 1] <= s) ++k;
      // Stops at the end of the track or of the request, whichever comes first. With starts 0,
      // 300, 1800, a request for 40 sectors from 280 takes 20 from the end of track 1, then 20
      // from the start of track 2.
      const std::int64_t n = std::min(first + count, track_starts[k + 1]) - s;
      const auto sector_in_track = static_cast<std::int32_t>(s - track_starts[k]);
      std::span<std::uint8_t> part(out.data() + sector_bytes(s - first), sector_bytes(n));
      // Data is made sector by sector, since its bytes depend on the sector number; audio runs on
      // through the whole part.
      if (is_data_track(layout, track_numbers[k])) {
        for (std::int64_t i = 0; i < n; ++i)
          fill_data_sector(track_numbers[k], sector_in_track + static_cast<std::int32_t>(i),
                           std::span<std::uint8_t, bytes_per_sector>(part.data() + sector_bytes(i),
                                                                     bytes_per_sector));
      } else {
        fill_track_audio(track_numbers[k], sector_bytes(sector_in_track), part);
      }
      s += n;
    }
    return out;
  }
};

// Appends the low `bytes` bytes of the value, at most 4: 44100 in four bytes is 44 AC 00 00.
void put_little_endian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Leaves out the terminating zero, which has no place in a chunk name.
void put_text(std::vector<std::uint8_t>& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<std::uint8_t>(*text));
}

// A WAVE header for `data_bytes` of CD audio, with an odd-sized chunk before the data.
std::vector<std::uint8_t> wave_header(std::uint64_t data_bytes) {
  std::vector<std::uint8_t> header;
  put_text(header, "RIFF");
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk, 12 for LIST with
  // its pad byte, 8 for the head of the data chunk, then the audio.
  put_little_endian(header, static_cast<std::uint32_t>(4 + 24 + 12 + 8 + data_bytes), 4);
  put_text(header, "WAVEfmt ");
  put_little_endian(header, 16, 4);
  // Format 1 is plain PCM.
  put_little_endian(header, 1, 2);
  put_little_endian(header, channels, 2);
  put_little_endian(header, sample_rate_hz, 4);
  put_little_endian(header, sample_rate_hz * frame_bytes, 4);
  put_little_endian(header, frame_bytes, 2);
  put_little_endian(header, bits_per_sample, 2);
  put_text(header, "LIST");
  // The size says 3 although the chunk takes 4 bytes of content with its padding. A reader that
  // does not skip the pad byte looks for the data chunk one byte too early.
  put_little_endian(header, 3, 4);
  put_text(header, "abc");
  header.push_back(0);  // the pad byte of an odd chunk
  put_text(header, "data");
  put_little_endian(header, static_cast<std::uint32_t>(data_bytes), 4);
  return header;
}

struct DeleteEncoder {
  void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};
struct DeleteMetadata {
  void operator()(FLAC__StreamMetadata* m) const { FLAC__metadata_object_delete(m); }
};

// Encodes little-endian 16-bit stereo bytes. Any failure throws, and the two holders then free the
// libFLAC objects.
void write_flac(const std::filesystem::path& path, const std::vector<std::uint8_t>& audio) {
  const std::uint64_t frames = audio.size() / frame_bytes;
  std::unique_ptr<FLAC__StreamEncoder, DeleteEncoder> encoder(FLAC__stream_encoder_new());
  std::unique_ptr<FLAC__StreamMetadata, DeleteMetadata> seek_table(
      FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE));
  if (!encoder || !seek_table) throw std::runtime_error("cannot make a FLAC encoder");
  FLAC__stream_encoder_set_channels(encoder.get(), channels);
  FLAC__stream_encoder_set_bits_per_sample(encoder.get(), bits_per_sample);
  FLAC__stream_encoder_set_sample_rate(encoder.get(), sample_rate_hz);
  FLAC__stream_encoder_set_compression_level(encoder.get(), 5);
  FLAC__stream_encoder_set_total_samples_estimate(encoder.get(), frames);
  // A seek point every second, as the usual encoders write them.
  FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(seek_table.get(),
                                                                           sample_rate_hz, frames);
  FLAC__StreamMetadata* metadata[] = {seek_table.get()};
  FLAC__stream_encoder_set_metadata(encoder.get(), metadata, 1);
  // The settings and the seek table have to be in place by now, because an initialised encoder
  // refuses them.
  if (FLAC__stream_encoder_init_file(encoder.get(), path.c_str(), nullptr, nullptr) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    throw std::runtime_error("cannot create " + path.string());
  // Room for 4096 frames, refilled for each call so that a long track is not widened to 32 bits
  // all at once.
  std::vector<FLAC__int32> samples(std::size_t{4096} * channels);
  for (std::uint64_t f = 0; f < frames;) {
    const std::uint64_t n = std::min<std::uint64_t>(4096, frames - f);
    for (std::uint64_t i = 0; i < n * channels; ++i) {
      // Counts samples from the start of the audio, two bytes each: the second round starts at f =
      // 4096, byte 16384.
      const std::size_t at = (f * channels + i) * 2;
      // The cast to 16 bits restores the sign before the value is widened: bytes 05 9C are 0x9C05,
      // which is -25595 and not 39941.
      samples[i] = static_cast<std::int16_t>(audio[at] | (audio[at + 1] << 8));
    }
    if (!FLAC__stream_encoder_process_interleaved(encoder.get(), samples.data(),
                                                  static_cast<std::uint32_t>(n)))
      throw std::runtime_error("cannot encode " + path.string());
    f += n;
  }
  // Finishing writes the last block and completes the header and the seek points, so its result
  // counts as much as that of the calls before.
  if (!FLAC__stream_encoder_finish(encoder.get()))
    throw std::runtime_error("cannot write " + path.string());
}

// Takes the bytes little-endian and by value, because the motorola case swaps them in place.
void write_data_file(const std::filesystem::path& path, DataFileFormat format,
                     std::vector<std::uint8_t> bytes) {
  if (format == DataFileFormat::flac) {
    write_flac(path, bytes);
    return;
  }
  // Swaps the whole file, sectors of data tracks included.
  if (format == DataFileFormat::motorola)
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (format == DataFileFormat::wave) {
    const auto header = wave_header(bytes.size());
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
  }
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The state is tested after closing, so that an error in the last flush is seen.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

const char* extension(DataFileFormat format) {
  switch (format) {
    case DataFileFormat::wave:
      return ".wav";
    case DataFileFormat::flac:
      return ".flac";
    // Both raw formats share this name; the sheet's FILE type tells them apart.
    default:
      return ".bin";
  }
}

const char* cue_type(DataFileFormat format) {
  switch (format) {
    case DataFileFormat::binary:
      return "BINARY";
    case DataFileFormat::motorola:
      return "MOTOROLA";
    default:
      return "WAVE";
  }
}

}  // namespace

DiscImageFiles write_disc_image(const std::filesystem::path& folder,
                                const DiscImageLayout& layout) {
  const std::size_t tracks = layout.track_sectors.size();
  // Track numbers have two digits in a cue sheet.
  if (tracks == 0 || tracks > 99) throw std::runtime_error("a disc holds 1 to 99 tracks");
  if (!layout.track_numbers.empty() && layout.track_numbers.size() != tracks)
    throw std::runtime_error("a track number for every track, or none");
  // The pregap is taken from the end of the track before, which must keep at least one sector of
  // its own: with a pregap of 20, a length of 20 is refused and 21 is accepted. The test covers
  // all tracks, the last one too.
  for (std::int32_t length : layout.track_sectors)
    if (length < 1 || length <= layout.pregap_sectors)
      throw std::runtime_error("a track holds at least one sector, and more than a pregap");
  const bool raw =
      layout.format == DataFileFormat::binary || layout.format == DataFileFormat::motorola;
  if (!raw && !layout.data_tracks.empty())
    throw std::runtime_error("data tracks are written to raw files only");
  const DiscStream disc(layout);

  // Where each data file starts on the disc, and its name.
  std::vector<std::int64_t> file_starts;
  // Names run parallel to file_starts, which gets one entry more at the end.
  std::vector<std::string> file_names;
  if (layout.split == FileSplit::one_file) {
    file_starts.push_back(0);
    file_names.push_back(layout.data_file_name.empty()
                             ? std::filesystem::path(layout.cue_name)
                                   .replace_extension(extension(layout.format))
                                   .string()
                             : layout.data_file_name);
  } else {
    for (std::size_t k = 0; k < tracks; ++k) {
      // The first track has nothing before it to take a pregap from.
      const bool from_pregap = layout.split == FileSplit::at_index00 && k > 0;
      // For lengths 300, 1500, 1800 and a pregap of 20, at_index00 starts the files at 0, 280 and
      // 1780, and at_index01 at 0, 300 and 1800.
      file_starts.push_back(disc.track_starts[k] - (from_pregap ? layout.pregap_sectors : 0));
      char name[32];
      std::snprintf(name, sizeof name, "track%02d%s", disc.track_numbers[k],
                    extension(layout.format));
      file_names.emplace_back(name);
    }
  }
  // The end of the disc closes the last file, so that a file's length is the next start minus its
  // own.
  file_starts.push_back(disc.track_starts.back());

  DiscImageFiles files;
  files.cue = folder / layout.cue_name;
  for (std::size_t f = 0; f + 1 < file_starts.size(); ++f) {
    files.data_files.push_back(folder / file_names[f]);
    write_data_file(files.data_files.back(), layout.format,
                    disc.sectors(file_starts[f], file_starts[f + 1] - file_starts[f]));
  }
  // There is always a first file, as a layout without tracks was refused above.
  files.bin = files.data_files.front();

  // The sheet: a FILE line wherever a data file begins, before the index that lies there.
  std::string cue;
  std::size_t next_file = 0;
  std::int64_t file_start = 0;
  // Writes the FILE lines of the files that begin at or before `sector` and makes the last one the
  // base for the index times that follow. The closing entry of file_starts is not a file, hence
  // the + 1.
  auto files_up_to = [&](std::int64_t sector) {
    while (next_file + 1 < file_starts.size() && file_starts[next_file] <= sector) {
      cue += "FILE \"" + file_names[next_file] + "\" " + cue_type(layout.format) + "\n";
      file_start = file_starts[next_file++];
    }
  };
  for (std::size_t k = 0; k < tracks; ++k) {
    const std::int64_t start = disc.track_starts[k];
    const bool has_pregap = k > 0 && layout.pregap_sectors > 0;
    // With at_index00 this opens the track's file before its TRACK line. With at_index01 it opens
    // nothing for a track that has a pregap, so INDEX 00 still counts from the file before.
    files_up_to(has_pregap ? start - layout.pregap_sectors : start);
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02d %s\n", disc.track_numbers[k],
                  is_data_track(layout, disc.track_numbers[k]) ? "MODE1/2352" : "AUDIO");
    cue += line;
    if (has_pregap)
      cue += "    INDEX 00 " + minutes_seconds_frames(start - layout.pregap_sectors - file_start) +
             "\n";
    // With at_index01 the new file begins here, between the two indexes. For a track at sector 300
    // after a pregap of 20, INDEX 00 is 00:03:55 in the old file and INDEX 01 is 00:00:00 in the
    // new one; with at_index00 they are 00:00:00 and 00:00:20 in one file.
    files_up_to(start);
    cue += "    INDEX 01 " + minutes_seconds_frames(start - file_start) + "\n";
    // Counts sector bytes from the file's first sector; a WAVE header is not included. 20 sectors
    // give 47040.
    files.track_offset_bytes.push_back(sector_bytes(start - file_start));
  }

  // Binary mode keeps the line ends as plain newlines on every platform.
  std::ofstream cue_file(files.cue, std::ios::binary | std::ios::trunc);
  cue_file << cue;
  cue_file.close();
  if (!cue_file) throw std::runtime_error("cannot write " + files.cue.string());
  return files;
}

std::filesystem::path write_toc_file(const DiscImageFiles& files, const DiscImageLayout& layout,
                                     const std::string& name) {
  std::string toc = "CD_DA\n";
  // A raw file in a TOC file holds big-endian samples unless SWAP says otherwise.
  const std::string swap = layout.format == DataFileFormat::motorola ? "" : "SWAP ";
  // Offsets are whole sectors, so the division is exact: 705600 bytes are sector 300. A pregap
  // stays in the length of the track before and gets no entry of its own.
  for (std::size_t i = 0; i < layout.track_sectors.size(); ++i)
    toc += "TRACK AUDIO\nFILE \"" + files.bin.filename().string() + "\" " + swap +
           minutes_seconds_frames(
               static_cast<std::int64_t>(files.track_offset_bytes[i] / bytes_per_sector)) +
           " " + minutes_seconds_frames(layout.track_sectors[i]) + "\n";
  auto path = files.cue.parent_path() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << toc;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

}  // namespace tunecut::cdclip
