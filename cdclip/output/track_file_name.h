// The names around a track's WAV file: the folder that holds it and the temporary name
// that it is written under until it is complete.
#pragma once

#include <string>
#include <string_view>

namespace tunecut::cdclip {

// The folder of the final name; "." for a name without one.
std::string folder_of(const std::string& final_name);

// The mkstemp pattern beside the final name: "dir/T.wav" gives "dir/.T.wav.XXXXXX", a
// hidden name that no later WAV name can take. Empty when final_name names no file (it
// ends in a slash, or is empty).
std::string temporary_name_pattern(const std::string& final_name);

// True for a file name (no folder) that the pattern of a WAV name makes: ".X.wav.abcdef",
// ".wav" in any case, six letters or digits at its end. A later copy in the folder removes
// such files when no copy holds them any more.
bool is_temporary_wav_name(std::string_view file_name);

}  // namespace tunecut::cdclip
