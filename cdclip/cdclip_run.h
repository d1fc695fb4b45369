// The extractor's course: read the arguments, open the disc named by CDCLIP_DEVICE (or
// the default drive), copy the track into its WAV file, and end with 0 only for a complete
// copy; any failure ends with 1 and one line on standard error.
#pragma once

namespace tunecut::cdclip {

int cdclip_main(int argc, char** argv);

}  // namespace tunecut::cdclip
