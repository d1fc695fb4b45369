// A TOC file read into what a disc image is made of, in cdrdao(1)'s grammar: the disc's
// type, catalog number and CD-TEXT, and its tracks in order, each the concatenation of its
// sources (parts of audio files, silence, data files, zeros) with its pregap and indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunecut::cdclip {

// True for a name that a TOC file is known by: one that ends in ".toc" in any case, or in
// "toc" or "TOC" (the names that libcdio took for TOC files).
bool has_toc_ending(std::string_view path);

enum class TocSourceKind {
  audio_file,  // FILE or AUDIOFILE: samples of an audio file
  silence,     // SILENCE, or PREGAP in an audio track: zero samples
  data_file,   // DATAFILE: the bytes of a data track
  zero,        // ZERO, or PREGAP in a data track: zero bytes
};

struct TocSource {
  TocSourceKind kind = TocSourceKind::silence;
  std::string file;   // as the line names it, for audio_file and data_file
  bool swap = false;  // SWAP: the samples in the other byte order than the file's kind has
  std::uint64_t offset_bytes = 0;  // #offset: bytes of the file before its audio or data
  std::uint64_t start_bytes = 0;   // where the part begins in the file's audio
  // How many bytes the part holds; none (or a length of 0 in the file): to the file's end.
  std::optional<std::uint64_t> length_bytes;
  int line = 0;
};

struct TocTrack {
  std::string mode;         // AUDIO, MODE1, MODE1_RAW, MODE2, MODE2_FORM1, ...
  std::string sub_channel;  // RW, RW_RAW or empty
  int block_bytes = 0;      // the bytes of one sector in the track's data, sub-channel included
  bool is_audio = true;
  bool copy_permitted = false;
  bool pre_emphasis = false;
  int audio_channels = 2;
  std::string isrc;
  std::string cd_text;  // the track's CD_TEXT block as written, kept for later
  std::vector<TocSource> sources;
  // The pregap (index 0) ends and index 1 begins this many bytes into the track; none: the
  // track has no pregap. A START without a time ends it after `pregap_sources` sources.
  std::optional<std::uint64_t> pregap_bytes;
  std::optional<std::size_t> pregap_sources;
  std::vector<std::int32_t> indexes;  // INDEX 2, 3...: sectors after index 1
  int line = 0;
};

struct TocFile {
  std::string disc_type = "CD_DA";  // CD_DA, CD_ROM, CD_ROM_XA or CD_I (the last given)
  std::string catalog;
  std::string cd_text;  // the disc's CD_TEXT block as written, kept for later
  std::vector<TocTrack> tracks;
};

// Reads a TOC file's text (`name` names it in reasons). Keywords in capitals, as cdrdao
// has them; comments from // to the line's end; strings in double quotes with backslash
// escapes; CD_TEXT blocks kept as written, never refused for what they hold. A
// CdclipFailure beginning "the TOC file `name`" and giving the line when the file says
// something cdclip cannot follow.
TocFile read_toc_file(std::string_view text, const std::string& name);

}  // namespace tunecut::cdclip
