// The verified copy of a track from a drive.
#include "cdclip/copy/secure_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cdclip/copy/c2_check.h"
#include "cdclip/copy/read_alignment.h"
#include "cdclip/copy/secure_read.h"
#include "cdclip/copy/wav_start.h"
#include "cdclip/disc/cd_audio.h"
#include "cdclip/disc/failure.h"
#include "cdclip/formats/wav_header.h"

namespace tunecut::cdclip {
namespace {

// A run of this many sectors whose two clean reads differ is a stream that slipped, not
// a scratch.
constexpr std::int32_t unsteady_run_sectors = 16;
// Tries of the two passes with paranoia's overlap checks. Paranoia aligns its output with
// the first read it makes after a start, so a pass whose first read slipped is shifted
// as a whole; another try starts afresh.
constexpr int corrected_tries = 4;
constexpr std::int64_t frames_per_sector = bytes_per_sector / frame_bytes;
// The sectors at the start of the disc's first audio track and at the end of its last that
// the AccurateRip sums leave out (five sectors' worth of samples, less one sample).
constexpr std::int32_t unseen_sectors = 5;

// The track sectors up to the last one that `first` read: from the deadline on the drive
// gives nothing.
std::int32_t sectors_reached(const FirstPass& first) {
  const auto last = std::find_if(first.states.rbegin(), first.states.rend(),
                                 [](SectorState s) { return s != SectorState::unreadable; });
  return static_cast<std::int32_t>(first.states.rend() - last);
}

std::string offset_text(int samples) { return (samples > 0 ? "+" : "") + std::to_string(samples); }

// 'm:ss.cc' into the track.
std::string track_time(std::int32_t index) {
  const std::int64_t centis = static_cast<std::int64_t>(index) * 100 / sectors_per_second;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(centis / 6000),
                static_cast<long long>(centis / 100 % 60), static_cast<long long>(centis % 100));
  return text;
}

std::string suspects_text(const TrackSpan& track, const TrackWindow& window,
                          const std::vector<std::int32_t>& suspects, const std::string& fault) {
  const std::int32_t index = suspects.front();
  std::string text = std::to_string(suspects.size()) +
                     (suspects.size() == 1 ? " suspect sector" : " suspect sectors") +
                     " in track " + std::to_string(track.number) + ", the first at sector " +
                     std::to_string(track.first_sector + index) + " (" + track_time(index) +
                     " into the track";
  if (window.read_offset_samples != 0)
    text += ", read from sector " + std::to_string(disc_sector_of(window, index));
  text += ")";
  if (!fault.empty()) text += " (" + fault + ")";
  return text;
}

// The readers of a copy in the order they are tried: the drive's `stream` when it holds
// steady over the track, then paranoia's corrected reads, each try a fresh start.
std::vector<SectorReader*> readers_in_turn(DriveReaders& drive, SectorReader* stream,
                                           const TrackSpan& track) {
  std::vector<SectorReader*> readers;
  if (stream && stream_holds_steady(*stream, track.first_sector, track.length_sectors))
    readers.push_back(stream);
  for (int i = 0; i < corrected_tries; ++i) readers.push_back(&drive.corrected_reader());
  return readers;
}

// The copy of one track whose WAV header is written: the readers in turn, each with the
// two passes (or a first pass the database confirms), until one verifies the track; any
// other end is a failure, after which the unverified copy is kept on request.
class SecureCopier {
 public:
  SecureCopier(DriveReaders& drive, const TrackSpan& track, const TrackPlace& place,
               TrackFile& file, Progress& progress, const std::function<int()>& stop_signal,
               const SecureOptions& options, std::uint64_t data_bytes)
      : drive_(drive),
        track_(track),
        place_(place),
        file_(file),
        progress_(progress),
        stop_signal_(stop_signal),
        options_(options),
        data_bytes_(data_bytes),
        window_{track.first_sector, track.length_sectors, options.read_offset_samples.value_or(0),
                options.overread},
        limit_(options.time_limit.value_or(time_limit_for(track.length_sectors))),
        deadline_(std::chrono::steady_clock::now() + limit_) {}
  SecureCopier(const SecureCopier&) = delete;
  SecureCopier& operator=(const SecureCopier&) = delete;

  CopyResult copy() {
    drive_.set_deadline(deadline_);
    stream_ = drive_.stream_reader();
    readers_ = readers_in_turn(drive_, stream_, track_);
    for (std::size_t r = 0; r < readers_.size(); ++r) {
      SectorReader& reader = *readers_[r];
      if (std::optional<Verified> verified = read_with(reader, r + 1 == readers_.size()))
        return finish(reader, std::move(*verified));
    }
    fail("no reader");  // not reached: the last reader verifies or fails
  }

 private:
  // The track's audio as it is in the file, verified.
  struct Verified {
    Sums sums;
    std::optional<std::uint32_t> test_crc32;  // none when the database confirmed the first pass
    std::vector<std::string> notes;
    std::int32_t reread_sectors = 0;
    std::int32_t replaced_sectors = 0;
  };

  // The passes with `reader`: the verified audio, or none when the drive's stream slipped
  // or its reads did not agree on where the audio lies, and the next reader is to start
  // afresh.
  std::optional<Verified> read_with(SectorReader& reader, bool last_reader) {
    const FirstPass first =
        read_first_pass(reader, window_, place_, to_file_, limits_for(reader, first_pass));
    if (first.ran_out_of_time)
      fail(time_limit_reached() + " on track " + std::to_string(track_.number) +
           " in the first pass, " + std::to_string(sectors_reached(first)) + " of " +
           std::to_string(track_.length_sectors) + " sectors read; copy not verified");
    // The database knows these sums from other copies of the disc: the first pass is the
    // disc's audio where the sums see it, at the disc's own alignment, and a second pass
    // would only read it again. The sums leave out the first sectors of the disc's first
    // audio track and the last ones of its last: those are read again and must agree.
    // Sums known at another offset show the audio but not where the copy has it (a pass
    // whose reads all slipped alike holds the audio shifted): the drive's reads must show it.
    if (first.not_clean() == 0) {
      const DatabaseConfirms confirms = database_confirms(first.sums);
      if (confirms != DatabaseConfirms::no &&
          (confirms == DatabaseConfirms::at_its_place || alignment_shown(reader)) &&
          unseen_sectors_agree(reader, first))
        return Verified{first.sums, std::nullopt, notes(first, reader), 0, 0};
    }
    const SecondPass second =
        read_second_pass(reader, window_, place_, first, to_file_, limits_for(reader, second_pass));
    if (!second_pass_holds(second, last_reader)) return std::nullopt;
    // Reads that may have come from the drive's cache agree with the first pass anyway.
    if (!reader.defeats_cache()) cache_not_defeated();
    if (&reader != stream_) check_c2_flags();
    // Sums the database knows fix the alignment; without them the drive's reads must show it.
    if (database_confirms(second.sums) != DatabaseConfirms::at_its_place &&
        !alignment_holds(reader, last_reader))
      return std::nullopt;
    return Verified{second.sums, second.test_crc32, notes(first, reader), second.reread_sectors,
                    second.replaced_sectors};
  }

  [[noreturn]] void cache_not_defeated() {
    keep_and_fail("the drive's cache could not be read past on track " +
                  std::to_string(track_.number) + "; copy not verified");
  }

  DatabaseConfirms database_confirms(const Sums& sums) {
    if (!options_.first_pass_confirmed) return DatabaseConfirms::no;
    return options_.first_pass_confirmed(
        sums, [this](std::int64_t first, std::span<std::uint8_t> out) { frames_at(first, out); });
  }

  // The frames of the stream from `first` (counted from the track's first frame): the file's
  // within the track, the margins' around it.
  void frames_at(std::int64_t first, std::span<std::uint8_t> out) {
    const std::int64_t total = static_cast<std::int64_t>(track_.length_sectors) * frames_per_sector;
    const auto count = static_cast<std::int64_t>(out.size() / frame_bytes);
    for (std::int64_t i = 0; i < count;) {
      const std::int64_t frame = first + i;
      const auto rest = out.subspan(static_cast<std::size_t>(i) * frame_bytes);
      std::int64_t n = 0;
      if (frame < 0) {
        n = std::min(count - i, -frame);
        const std::vector<std::uint8_t>& head = margin(true);
        std::memcpy(rest.data(), head.data() + head.size() + frame * frame_bytes,
                    static_cast<std::size_t>(n) * frame_bytes);
      } else if (frame >= total) {
        n = count - i;
        const std::vector<std::uint8_t>& tail = margin(false);
        std::memcpy(rest.data(), tail.data() + (frame - total) * frame_bytes,
                    static_cast<std::size_t>(n) * frame_bytes);
      } else {
        n = std::min(count - i, total - frame);
        file_.read_at(wav_header_bytes + static_cast<std::uint64_t>(frame) * frame_bytes,
                      rest.first(static_cast<std::size_t>(n) * frame_bytes));
      }
      i += n;
    }
  }

  // The sectors of the stream before the track (`before`) or after it that a shift can bring
  // in, read once through the window of the copy; silence where they cannot be read.
  const std::vector<std::uint8_t>& margin(bool before) {
    std::optional<std::vector<std::uint8_t>>& kept = before ? head_margin_ : tail_margin_;
    if (!kept) {
      kept.emplace(sector_bytes(shift_margin_sectors), 0);
      SectorReader* plain = drive_.plain_reader();
      SectorReader& reader = plain ? *plain : drive_.corrected_reader();
      const std::int32_t first = before ? -shift_margin_sectors : track_.length_sectors;
      if (!read_window(reader, window_, first, shift_margin_sectors, *kept).ok)
        std::fill(kept->begin(), kept->end(), 0);
    }
    return *kept;
  }

  // The sectors that the database's sums leave out, read again past the cache: whether they
  // agree with the first pass.
  bool unseen_sectors_agree(SectorReader& reader, const FirstPass& first) {
    if (!place_.first_audio && !place_.last_audio) return true;
    const std::int32_t unseen = std::min(unseen_sectors, track_.length_sectors);
    const std::int32_t end = track_.length_sectors;
    const std::int32_t count = unseen + (unseen < end);
    if (place_.first_audio && !unseen_agree(reader, first, 0, count)) return false;
    if (place_.last_audio && !unseen_agree(reader, first, end - count, count)) return false;
    // Read again from the drive's cache, they prove nothing.
    return reader.defeats_cache();
  }

  // Track sectors [from, from + count) read again: by the drive's stream, whose C2 pointers
  // it gives, as the first pass read them; after paranoia's reads, which give none and may
  // read a sector wrong alike, by the drive's plain reads, as for the copy's third read.
  bool unseen_agree(SectorReader& reader, const FirstPass& first, std::int32_t from,
                    std::int32_t count) {
    SectorReader* plain = drive_.plain_reader();
    if (&reader == stream_ || !plain) return rereads_agree(reader, window_, first, from, count);
    TrackWindow part = window_;
    part.first_sector += from;
    part.length_sectors = count;
    const C2Check check = check_c2(
        *plain, part,
        [this, from](std::int32_t index, std::span<std::uint8_t> audio) {
          copy_sector_(from + index, audio);
        },
        limits_for(*plain, second_pass));
    return !check.ran_out_of_time && check.suspects.empty() && plain->defeats_cache();
  }

  // Paranoia's reads give no C2 pointers, and its two passes may read a sector wrong alike:
  // the track is read a third time through the drive's plain reads (with C2 pointers where
  // the drive gives them), and a sector flagged, or read otherwise than the copy, on every
  // read again fails the copy.
  void check_c2_flags() {
    SectorReader* plain = drive_.plain_reader();
    if (!plain) return;
    const C2Check check = check_c2(*plain, window_, copy_sector_, limits_for(*plain, second_pass));
    if (!plain->defeats_cache()) cache_not_defeated();
    if (check.ran_out_of_time)
      keep_and_fail(time_limit_reached() + " on track " + std::to_string(track_.number) +
                    " while checking C2 pointers; copy not verified");
    if (!check.suspects.empty())
      keep_and_fail(
          "copy not verified: " +
              suspects_text(track_, window_, check.suspects,
                            plain->gives_c2() ? "no read without C2 flags holds the copy's audio"
                                              : "no third read holds the copy's audio"),
          check.suspects.size());
  }

  // Whether the drive's reads, made apart from the pass, find the copy's audio where the
  // copy has it; false, and no failure, when they do not.
  bool alignment_shown(SectorReader& reader) {
    SectorReader* plain = drive_.plain_reader();
    SectorReader& prober = plain ? *plain : reader;
    const AlignmentVote vote =
        vote_on_alignment(prober, window_, copy_sector_, limits_for(prober, second_pass));
    return !vote.ran_out_of_time && prober.defeats_cache() && vote.established;
  }

  // Whether the drive's reads, made apart from the passes, find the copy's audio where the
  // copy has it; fails on the last reader when they do not.
  bool alignment_holds(SectorReader& reader, bool last_reader) {
    SectorReader* plain = drive_.plain_reader();
    SectorReader& prober = plain ? *plain : reader;
    const AlignmentVote vote =
        vote_on_alignment(prober, window_, copy_sector_, limits_for(prober, second_pass));
    if (vote.ran_out_of_time)
      keep_and_fail(time_limit_reached() + " on track " + std::to_string(track_.number) +
                    " while checking where the drive's reads land; copy not verified");
    if (!prober.defeats_cache()) cache_not_defeated();
    if (vote.established) return true;
    const std::string seen = vote.seen_text();
    if (last_reader)
      keep_and_fail("the drive's reads do not agree on where the audio lies on track " +
                    std::to_string(track_.number) + ": " + seen + "; copy not verified");
    return false;
  }

  // Fails unless `second` verified the whole track; gives false instead when the drive's
  // stream slipped and a reader after this one, not the last, is to correct the slip.
  bool second_pass_holds(const SecondPass& second, bool last_reader) {
    if (second.unsteady && last_reader) {
      keep_and_fail("the drive's stream kept slipping on track " + std::to_string(track_.number) +
                    " (" + std::to_string(corrected_tries) +
                    " tries with overlap checks); copy not verified");
    }
    if (second.unsteady) return false;  // the next reader, or a fresh start, corrects the slip
    if (second.ran_out_of_time) {
      const std::string where =
          " on track " + std::to_string(track_.number) + " in the second pass" +
          (second.suspects.empty()
               ? ""
               : ": " + suspects_text(track_, window_, second.suspects, second.first_fault));
      keep_and_fail(time_limit_reached() + where + "; copy not verified", second.suspects.size());
    }
    if (!second.suspects.empty())
      keep_and_fail("copy not verified: " +
                        suspects_text(track_, window_, second.suspects, second.first_fault),
                    second.suspects.size());
    return true;
  }

  enum Pass { first_pass, second_pass };

  // The limits of a pass with `reader`: the one deadline of the copy, and progress that
  // counts each pass as half the track.
  PassLimits limits_for(const SectorReader& reader, Pass pass) const {
    PassLimits limits;
    limits.deadline = deadline_;
    limits.stop = stop_signal_;
    limits.unsteady_run = unsteady_run_sectors;
    // Paranoia retries a bad sector itself before it gives its audio: fewer re-reads.
    limits.most_rereads =
        &reader == stream_ ? options_.most_rereads : std::max(1, options_.most_rereads / 4);
    const std::int32_t before = pass == first_pass ? 0 : track_.length_sectors;
    limits.progress = [this, before](std::int32_t done) { progress_.update((before + done) / 2); };
    return limits;
  }

  // For standard error: silence where the read offset leaves the program area, and a
  // stream that slipped.
  std::vector<std::string> notes(const FirstPass& first, const SectorReader& reader) const {
    std::vector<std::string> notes;
    if (first.silent_samples > 0) {
      const char* why = first.overread_refused ? " (the drive refused to read there)"
                        : !options_.overread ? " (CDCLIP_OVERREAD=1 reads them where the drive can)"
                        : reader.can_overread() ? ""
                                                : " (paranoia's reads do not reach there)";
      notes.push_back(std::to_string(first.silent_samples) +
                      " samples of the track lie outside the disc's program area for the "
                      "read offset and are silence" +
                      why);
    }
    if (readers_.front() == stream_ && &reader != stream_)
      notes.push_back("the drive's stream slipped; read again with overlap checks");
    return notes;
  }

  // The file finished under the suspect name, when there is one, and the copy failed.
  [[noreturn]] void keep_and_fail(const std::string& reason, std::size_t suspect_sectors = 0) {
    std::string kept;
    if (!options_.suspect_name.empty()) {
      file_.finish_as(options_.suspect_name, wav_header_bytes + data_bytes_);
      kept = "; the unverified copy is kept as " + options_.suspect_name;
    }
    throw CdclipFailure{reason + kept, static_cast<std::int64_t>(suspect_sectors)};
  }

  // The one end of a verified copy: the file finished unless a stop came first.
  CopyResult finish(const SectorReader& reader, Verified verified) {
    if (const int signal_number = stop_signal_()) throw CopyStopped{signal_number};
    file_.finish(wav_header_bytes + data_bytes_);
    CopyResult copy;
    copy.data_bytes = data_bytes_;
    copy.sums = verified.sums;
    copy.test_crc32 = verified.test_crc32;
    copy.reader = "drive " + drive_.identity() + ", read offset ";
    if (!options_.read_offset_samples)
      copy.reader += "none";
    else
      copy.reader += offset_text(window_.read_offset_samples) +
                     (options_.offset_from_drive_list ? " from the drive list" : " set");
    copy.notes = std::move(verified.notes);
    copy.sectors_asked = reader.sectors_asked();
    copy.reread_sectors = verified.reread_sectors;
    copy.replaced_sectors = verified.replaced_sectors;
    return copy;
  }

  std::string time_limit_reached() const {
    return "time limit of " + std::to_string(limit_.count()) + " s reached";
  }

  DriveReaders& drive_;
  const TrackSpan& track_;
  const TrackPlace& place_;
  TrackFile& file_;
  Progress& progress_;
  const std::function<int()>& stop_signal_;
  const SecureOptions& options_;
  const std::uint64_t data_bytes_;
  const TrackWindow window_;
  const std::chrono::seconds limit_;
  const std::chrono::steady_clock::time_point deadline_;
  SectorReader* stream_ = nullptr;  // the drive's, tried first if it holds steady; or none
  std::optional<std::vector<std::uint8_t>> head_margin_, tail_margin_;
  std::vector<SectorReader*> readers_;
  const AudioSink to_file_ = [this](std::int32_t index, std::span<const std::uint8_t> audio) {
    file_.write_at(wav_header_bytes + sector_bytes(index), audio);
  };
  const CopySector copy_sector_ = [this](std::int32_t index, std::span<std::uint8_t> audio) {
    file_.read_at(wav_header_bytes + sector_bytes(index), audio);
  };
};

}  // namespace

std::chrono::seconds time_limit_for(std::int32_t length_sectors) {
  return std::chrono::seconds(300 +
                              3 * static_cast<std::int64_t>(length_sectors) / sectors_per_second);
}

bool stream_holds_steady(SectorReader& reader, std::int32_t first_sector,
                         std::int32_t length_sectors) {
  constexpr std::int32_t span = 4;
  constexpr int reads = 3;
  constexpr int spans = 5;
  if (length_sectors < spans * span + 2) return true;  // too short to tell; the passes compare
  // Each span is read several times from the disc and must come back the same every time.
  // A read that lands elsewhere moves every sector of it; a bad sector on the disc leaves
  // the others alike, and such a span tells nothing either way. The spans are read in
  // rounds, one defeat of the cache before each.
  std::vector<std::vector<std::uint8_t>> first(spans);
  std::vector<bool> faulty(spans, false);
  std::vector<std::uint8_t> again(sector_bytes(span));
  std::vector<std::uint8_t> c2(reader.gives_c2() ? span * c2_bytes_per_sector : 0);
  auto start_of = [&](int k) {
    return first_sector + (length_sectors - span - 1) * (2 * k + 1) / (2 * spans);
  };
  const ReadingFrom disc(reader, ReadFrom::disc_audio);
  for (int round = 0; round < reads; ++round) {
    reader.defeat_cache(start_of(0));
    for (int k = 0; k < spans; ++k) {
      if (faulty[static_cast<std::size_t>(k)]) continue;
      std::vector<std::uint8_t>& into = round == 0 ? first[static_cast<std::size_t>(k)] : again;
      into.resize(sector_bytes(span));
      if (!reader.read(start_of(k), span, into, c2).ok ||
          std::find_if(c2.begin(), c2.end(), [](std::uint8_t b) { return b != 0; }) != c2.end()) {
        faulty[static_cast<std::size_t>(k)] = true;
        continue;
      }
      if (round == 0 || again == first[static_cast<std::size_t>(k)]) continue;
      bool any_alike = false;
      for (std::int32_t s = 0; s < span && !any_alike; ++s) {
        const auto x = std::span(first[static_cast<std::size_t>(k)])
                           .subspan(sector_bytes(s), bytes_per_sector);
        const auto y = std::span(again).subspan(sector_bytes(s), bytes_per_sector);
        any_alike = std::equal(x.begin(), x.end(), y.begin());
      }
      if (!any_alike) return false;
      faulty[static_cast<std::size_t>(k)] = true;
    }
  }
  return std::find(faulty.begin(), faulty.end(), false) != faulty.end();
}

CopyResult copy_securely(DriveReaders& drive, const TrackSpan& track, const TrackPlace& place,
                         TrackFile& file, Progress& progress,
                         const std::function<int()>& stop_signal, const SecureOptions& options) {
  const std::uint64_t data_bytes = start_wav_file(file, track);
  SecureCopier copier(drive, track, place, file, progress, stop_signal, options, data_bytes);
  return copier.copy();
}

}  // namespace tunecut::cdclip
