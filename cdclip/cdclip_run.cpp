// cdclip from its arguments to its exit status.
#include "cdclip/cdclip_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdclip/accuraterip/accuraterip_lookup.h"
#include "cdclip/cdclip_args.h"
#include "cdclip/cdclip_usage.h"
#include "cdclip/copy/rip_track.h"
#include "cdclip/disc/failure.h"
#include "cdclip/drive_settings.h"
#include "cdclip/open_disc.h"
#include "cdclip/settings_check.h"
#include "cdclip/stop_signal.h"

namespace tunecut::cdclip {
namespace {

int report_failure(const std::string& reason) {
  std::fprintf(stderr, "cdclip: %s\n", reason.c_str());
  return 1;
}

void note(const std::string& text) { std::fprintf(stderr, "cdclip: %s\n", text.c_str()); }

void copy_track(const CdclipArgs& args) {
  const SecureOptions drive_options = read_drive_settings(std::getenv, args.wav_name);
  const char* device = std::getenv("CDCLIP_DEVICE");
  const auto disc = open_disc(device ? device : "", stop_signal);
  const TrackSpan track = select_track(*disc, args.track);
  if (disc->is_image() && drive_options.read_offset_samples)
    note("CDCLIP_READ_OFFSET is not applied to a disc image, which holds the disc's own samples");
  if (!disc->is_image() && !drive_options.read_offset_samples)
    note(
        "warning: no read offset for this drive (CDCLIP_READ_OFFSET); the copy may be shifted "
        "against copies from other drives");
  if (args.speed && !disc->is_image()) disc->set_speed(*args.speed);  // the drive may round it
  if (const int signal_number = stop_signal()) throw CopyStopped{signal_number};

  AccurateRipSettings lookup_settings = accuraterip_settings(disc->is_image(), std::getenv);
  lookup_settings.limits.stop = stop_signal;
  AccurateRipLookup lookup(*disc, std::move(lookup_settings));
  SecureOptions options = drive_options;
  options.first_pass_confirmed = [&](const Sums& sums) {
    return lookup.verdict_for(track, sums).is_verified();
  };
  const auto file = create_track_file(args.wav_name);
  const auto progress = stderr_progress(track.number, track.length_sectors);
  const auto started = std::chrono::steady_clock::now();
  try {
    TrackDone done;
    done.copy = rip_track(*disc, track, *file, *progress, stop_signal, options);
    // The copy's own time: the database may be asked only below.
    done.elapsed_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    done.track = track.number;
    done.wav_name = args.wav_name;
    done.sectors = track.length_sectors;
    done.verdict = verdict_text(lookup.verdict_for(track, done.copy.sums));
    for (const std::string& text : done.copy.notes) note(text);
    progress->finish(done);
  } catch (...) {
    file->discard();
    throw;
  }
}

}  // namespace

int cdclip_main(int argc, char** argv) {
  catch_stop_signals();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ArgsOutcome outcome = read_cdclip_args(arguments);
  if (outcome.request != ArgsRequest::copy) {
    const std::string text = outcome.request == ArgsRequest::usage ? usage_text() : version_text();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout)
               ? 0
               : report_failure("cannot write to standard output");
  }
  if (!outcome.args) {
    return report_failure(outcome.error + " (use: cdclip FILE.wav /track=N [/wav] [/speed=N])");
  }
  // Every setting is checked before the disc or the file is touched.
  if (const std::string refused = refused_setting(std::getenv); !refused.empty())
    return report_failure(refused);
  try {
    copy_track(*outcome.args);
    return 0;
  } catch (const CdclipFailure& failure) {
    // A stop signal cuts a wait short (no call is restarted); what failed by it was stopped.
    if (const int signal_number = stop_signal()) {
      report_failure("stopped; " + outcome.args->wav_name + " not written");
      end_by_signal(signal_number);
    }
    return report_failure(failure.reason);
  } catch (const CopyStopped& stopped) {
    report_failure("stopped; " + outcome.args->wav_name + " not written");
    end_by_signal(stopped.signal_number);
  } catch (const std::exception& e) {
    return report_failure(e.what());
  }
}

}  // namespace tunecut::cdclip
