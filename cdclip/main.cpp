// cdclip: copies one audio track of a CD, or of a CD image, to a WAV file.
#include "cdclip/cdclip_run.h"

int main(int argc, char** argv) { return tunecut::cdclip::cdclip_main(argc, argv); }
