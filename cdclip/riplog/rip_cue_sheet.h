// cdclip.cue: a cue sheet of the rip that restores the disc's layout over the tracks' WAV
// files, one FILE for each audio track and a remark for each data track, and that cdclip
// reads back as the same disc (the same tracks, sums and ids); and its writing beside the
// WAV files.
#pragma once

#include <functional>
#include <string>

#include "cdclip/disc/disc.h"

namespace tunecut::cdclip {

struct RipCueSheet {
  std::string text;     // empty when the disc's layout cannot be written as one
  std::string problem;  // why not
};

// The sheet of `disc`, each track's copy named by `file_of(number)` (a name in the
// sheet's folder). A track's file holds it from its INDEX 01 to the next track's: the
// next track's INDEX 00 lies near its end, as the disc's pregaps lie in the copies; the
// disc's sectors in no copy (before track 1, between copies, after the last) are PREGAP
// and POSTGAP. The disc's metadata gives CATALOG, TITLE, PERFORMER, SONGWRITER, its REM
// lines, and per track ISRC and FLAGS; REM DISCID is the CDDB id. A data track, whose
// data is in no WAV file, is a line 'REM DATA TRACK nn mm:ss:ff' (its length) where it
// lies, after 'REM SESSION 02' when it opens an enhanced CD's second session; the pregap
// of an audio track after it is PREGAP. A disc whose data tracks lie where the sheet
// cannot place them (too close to the audio for a session of their own) has no sheet.
RipCueSheet rip_cue_sheet(const Disc& disc, const std::function<std::string(int)>& file_of);

// The names of the other tracks' copies beside `wav_name`, the copy of `track`: its file
// name with the track's number, where it stands as the last digits of the name
// ("TRACK001.wav", "07 x.wav"), set to the other track's number in as many digits;
// TRACKnnn.wav when the name holds no such number.
std::function<std::string(int)> rip_file_names(const std::string& wav_name, int track);

// Writes `text` to `path` under a temporary name in its folder, then renames it over the
// old file; an old file stays whole when the write fails. Empty when done, else why not.
std::string replace_file(const std::string& path, const std::string& text);

}  // namespace tunecut::cdclip
