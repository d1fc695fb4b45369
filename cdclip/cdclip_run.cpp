// cdclip from its arguments to its exit status.
#include "cdclip/cdclip_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdclip/accuraterip/accuraterip_lookup.h"
#include "cdclip/accuraterip/drive_offset_lookup.h"
#include "cdclip/cdclip_args.h"
#include "cdclip/cdclip_usage.h"
#include "cdclip/copy/disc_frames.h"
#include "cdclip/copy/rip_track.h"
#include "cdclip/copy_log.h"
#include "cdclip/disc/drive_readers.h"
#include "cdclip/disc/failure.h"
#include "cdclip/drive_settings.h"
#include "cdclip/find_offset.h"
#include "cdclip/open_disc.h"
#include "cdclip/rip_cue.h"
#include "cdclip/riplog/disc_gaps.h"
#include "cdclip/riplog/disc_listing.h"
#include "cdclip/riplog/log_file.h"
#include "cdclip/riplog/rip_log.h"
#include "cdclip/settings_check.h"
#include "cdclip/stop_signal.h"

namespace tunecut::cdclip {
namespace {

// Takes one command line through to an exit status: stop signals are caught first, then the
// arguments are read and the settings checked, and only then does a command run. A copy settles
// the disc, the read offset and the database lookup before reading, and hands the reading a
// callback that can ask for a verdict before it ends. Failures of the disc commands travel as
// exceptions to cdclip_main, which logs them, prints one line and returns 1 or ends by the signal.
int report_failure(const std::string& reason) {
  std::fprintf(stderr, "cdclip: %s\n", reason.c_str());
  return 1;
}

void note(const std::string& text) { std::fprintf(stderr, "cdclip: %s\n", text.c_str()); }

// All three sums must agree before a verdict kept for one reading is reused for another.
bool same_sums(const Sums& a, const Sums& b) {
  return a.crc32 == b.crc32 && a.accuraterip_v1 == b.accuraterip_v1 &&
         a.accuraterip_v2 == b.accuraterip_v2;
}

void copy_track(const CdclipArgs& args, CopyLog& log) {
  const SecureOptions drive_options = read_drive_settings(std::getenv, args.wav_name);
  // getenv gives null for an unset variable, and a string cannot be built from null, so the uses
  // below fall back to an empty one.
  const char* device = std::getenv("CDCLIP_DEVICE");
  const auto disc = open_disc(device ? device : "", stop_signal);
  AccurateRipSettings lookup_settings = accuraterip_settings(disc->is_image(), std::getenv);
  lookup_settings.limits.stop = stop_signal;
  SecureOptions options = drive_options;
  // A drive without a setting takes the offset that the drive offset list gives its model.
  DriveReaders* drive = disc->drive_readers();
  // The test is whether a value is present, not whether it is nonzero: an offset set to 0 still
  // wins over the list.
  if (drive && !options.read_offset_samples) {
    options.read_offset_samples =
        drive_list_offset(lookup_settings, drive->vendor(), drive->model());
    options.offset_from_drive_list = options.read_offset_samples.has_value();
  }
  // Logged once the offset is settled and before the track is chosen, so a failure in choosing
  // finds the disc already recorded.
  log.disc_opened(*disc, device ? device : "", options.read_offset_samples,
                  options.offset_from_drive_list);
  const TrackSpan track = select_track(*disc, args.track);
  log.track_selected(track);
  if (disc->is_image() && options.read_offset_samples)
    note("CDCLIP_READ_OFFSET is not applied to a disc image, which holds the disc's own samples");
  if (!disc->is_image() && !options.read_offset_samples)
    note(
        "warning: no read offset for this drive (CDCLIP_READ_OFFSET); the copy may be shifted "
        "against copies from other drives");
  if (args.speed && !disc->is_image()) disc->set_speed(*args.speed);  // the drive may round it
  // A stop that arrived during the opening ends the run here, before the lookup or the output file
  // exists.
  if (const int signal_number = stop_signal()) throw CopyStopped{signal_number};

  // lookup_settings is moved from here and must not be read afterwards.
  AccurateRipLookup lookup(*disc, std::move(lookup_settings));
  const TrackPlace place = track_place(*disc, track);
  // The verdict on the last sums judged with the copy's audio: the copy asks for it, with
  // the file's audio, before it ends.
  std::optional<std::pair<Sums, TrackVerdict>> judged;
  // The database keeps no sums of hidden track one audio: its copy is verified by the
  // copy alone, with two passes from a drive.
  const bool in_database = track.number != 0;
  // Captures locals by reference, so it may be called only while this function runs. Asking twice
  // about the same sums costs one lookup; different sums replace the kept verdict. A verified
  // match at offset 0 is at its place, while one at offset 6 counts as another offset.
  options.first_pass_confirmed = [&](const Sums& sums, const FrameSource& frames) {
    if (!in_database) return DatabaseConfirms::no;
    if (!judged || !same_sums(judged->first, sums))
      judged.emplace(sums, lookup.verdict_for(track, sums, place, frames));
    const TrackVerdict& verdict = judged->second;
    if (!verdict.is_verified()) return DatabaseConfirms::no;
    return verdict.offset == 0 ? DatabaseConfirms::at_its_place
                               : DatabaseConfirms::at_another_offset;
  };
  // Created only after the disc, track and lookup are ready, so an earlier failure leaves no new
  // file behind.
  const auto file = create_track_file(args.wav_name);
  const auto progress = stderr_progress(track.number, track.length_sectors);
  // The steady clock keeps the elapsed time right even if the system time is changed during a long
  // copy.
  const auto started = std::chrono::steady_clock::now();
  log.copy_started();
  // Verdict, log and cue stay inside the try along with the reading: an exception from any of them
  // discards the file, then goes on with its type intact for cdclip_main to sort.
  try {
    TrackDone done;
    done.copy = rip_track(*disc, track, *file, *progress, stop_signal, options);
    // The copy's own time: the database may be asked only below.
    done.elapsed_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    done.track = track.number;
    done.wav_name = args.wav_name;
    done.sectors = track.length_sectors;
    // Tried in order: track 0 is never looked up; a verdict from the callback is reused if it was
    // for the final sums; otherwise the database is asked now. Only an image supplies its frames
    // again here, through disc_frames; a drive is judged by its sums alone.
    const TrackVerdict verdict =
        !in_database ? TrackVerdict{TrackVerdict::Kind::not_in_database}
        : judged && same_sums(judged->first, done.copy.sums) ? judged->second
        : drive ? lookup.verdict_for(track, done.copy.sums)
                : lookup.verdict_for(track, done.copy.sums, place, disc_frames(*disc, track));
    done.verdict = verdict_text(verdict);
    for (const std::string& text : done.copy.notes) note(text);
    log.verified(done);
    write_rip_cue(*disc, track.number, args.wav_name, std::getenv("CDCLIP_CUE"));
    progress->finish(done);
  } catch (...) {
    file->discard();
    throw;
  }
}

// `cdclip /toc`: the disc's listing on standard output.
void list_disc() {
  const char* device = std::getenv("CDCLIP_DEVICE");
  const auto disc = open_disc(device ? device : "", stop_signal);
  const DriveReaders* drive = disc->drive_readers();
  const std::string source =
      drive ? "drive " + drive->identity() : std::string("image ") + (device ? device : "");
  // The whole listing is built before anything is printed, so a failed read leaves no partial
  // listing on standard output.
  const std::string listing = disc_listing(source, disc_toc(*disc), disc_gaps(*disc),
                                           disc->hidden_track_sectors(), disc->metadata());
  std::fputs(listing.c_str(), stdout);
  // Output is buffered, so a full disk may show only at the flush.
  if (std::fflush(stdout) != 0) fail("the listing could not be written");
}

// `cdclip /checklog FILE`: 0 when every record's seal holds and nothing follows the last.
int check_log_file(const std::string& path) {
  std::string text;
  // An empty string means success here, and text is then filled; the check below follows the same
  // convention.
  if (const std::string error = read_log(path, &text); !error.empty()) return report_failure(error);
  const LogCheck check = check_log(text);
  if (!check.problem.empty()) return report_failure(path + ": " + check.problem);
  std::printf("%s: %d %s, none changed since written\n", path.c_str(), check.records,
              check.records == 1 ? "record" : "records");
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int cdclip_main(int argc, char** argv) {
  catch_stop_signals();
  // Skips the program name, and copes with argc of 0, where the range is simply empty. With argc
  // of 3, two arguments remain.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ArgsOutcome outcome = read_cdclip_args(arguments);
  // Help and version are answered before the settings are checked, so a bad setting cannot block
  // them.
  if (outcome.request != ArgsRequest::command) {
    const std::string text = outcome.request == ArgsRequest::usage ? usage_text() : version_text();
    std::fputs(text.c_str(), stdout);
    // ferror catches a write that failed earlier, which a later successful flush would not report.
    return std::fflush(stdout) == 0 && !std::ferror(stdout)
               ? 0
               : report_failure("cannot write to standard output");
  }
  if (!outcome.args) {
    return report_failure(outcome.error +
                          " (use: cdclip FILE.wav /track=N [/wav] [/speed=N], cdclip /toc, "
                          "cdclip /checklog FILE, or cdclip /offset)");
  }
  // Every setting is checked before the disc or a file is touched.
  if (const std::string refused = refused_setting(std::getenv); !refused.empty())
    return report_failure(refused);
  const CdclipArgs& args = *outcome.args;
  // Returns before a CopyLog is made, so checking a log adds no record of its own.
  if (args.command == CdclipCommand::check_log) return check_log_file(args.wav_name);
  // Declared outside the try so that the handlers below can still record the failure.
  CopyLog log(std::getenv("CDCLIP_LOG"), args.track, args.wav_name);
  const std::string stopped_text = args.command == CdclipCommand::copy
                                       ? "stopped; " + args.wav_name + " not written"
                                       : std::string("stopped");
  try {
    if (args.command == CdclipCommand::list_disc)
      list_disc();
    else if (args.command == CdclipCommand::find_offset)
      find_drive_offset(args.speed);
    else
      copy_track(args, log);
    return 0;
  } catch (const CdclipFailure& failure) {
    // A stop signal cuts a wait short (no call is restarted); what failed by it was stopped.
    if (const int signal_number = stop_signal()) {
      // The record and the message come before end_by_signal, the last step of this path.
      log.failed(stopped_text);
      report_failure(stopped_text);
      end_by_signal(signal_number);
    }
    // The suspect sectors go to the log only; standard error gets just the reason.
    log.failed(failure.reason, failure.suspect_sectors);
    return report_failure(failure.reason);
  } catch (const CopyStopped& stopped) {
    log.failed(stopped_text);
    report_failure(stopped_text);
    end_by_signal(stopped.signal_number);
  } catch (const std::exception& e) {
    // Catches the remaining standard exceptions, such as std::bad_alloc.
    log.failed(e.what());
    return report_failure(e.what());
  }
}

}  // namespace tunecut::cdclip
