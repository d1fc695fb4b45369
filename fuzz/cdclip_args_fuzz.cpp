// Fuzzes the extractor's command-line reader. Input: arguments separated by NUL bytes.
// Invariants: an accepted copy holds one plain file name, a track from 0 (hidden track
// one) to 99 and a speed of 1 or more, and reads back the same from its own plain form;
// /toc, /checklog and /offset come from the words that ask for them, with no track (and
// /toc no file, /offset no file, /checklog its log's name); a refusal is one printable
// line; a request for the usage or the version comes from a word that asks for it and
// carries neither arguments nor an error.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cdclip/cdclip_args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      arguments.emplace_back();
    else
      arguments.back() += static_cast<char>(data[i]);
  }
  const tunecut::cdclip::ArgsOutcome got = tunecut::cdclip::read_cdclip_args(arguments);
  if (got.request != tunecut::cdclip::ArgsRequest::command) {
    if (got.args || !got.error.empty()) std::abort();
    bool asked = false;
    for (const std::string& argument : arguments)
      for (const char* word : {"--help", "-h", "/?", "--version"})
        asked = asked || argument.find(word) != std::string::npos;
    if (!asked) std::abort();
    return 0;
  }
  if (!got.args) {
    if (got.error.empty()) std::abort();
    for (unsigned char c : got.error)
      if (c < 0x20 || c == 0x7f) std::abort();
    return 0;
  }
  const tunecut::cdclip::CdclipArgs& a = *got.args;
  if (a.command != tunecut::cdclip::CdclipCommand::copy) {
    using tunecut::cdclip::CdclipCommand;
    const char* word = a.command == CdclipCommand::list_disc   ? "/toc"
                       : a.command == CdclipCommand::check_log ? "/checklog"
                                                               : "/offset";
    bool asked = false;
    for (const std::string& argument : arguments) {
      std::string lower = argument;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      asked = asked || lower.find(word) != std::string::npos;
    }
    if (!asked || a.track != 0) std::abort();
    if ((a.command == CdclipCommand::check_log) == a.wav_name.empty()) std::abort();
    if (a.command != CdclipCommand::find_offset && a.speed) std::abort();
    return 0;
  }
  if (a.wav_name.empty() || a.wav_name.front() == '/') std::abort();
  if (a.wav_name.find_first_of(" \t\r\n") != std::string::npos) std::abort();
  if (a.track < 0 || a.track > 99) std::abort();
  if (a.speed && (*a.speed < 1 || *a.speed > tunecut::cdclip::max_speed)) std::abort();

  std::vector<std::string> plain = {a.wav_name, "/track=" + std::to_string(a.track), "/wav"};
  if (a.speed) plain.push_back("/speed=" + std::to_string(*a.speed));
  const tunecut::cdclip::ArgsOutcome again = tunecut::cdclip::read_cdclip_args(plain);
  if (!again.args || again.args->wav_name != a.wav_name || again.args->track != a.track ||
      again.args->speed != a.speed)
    std::abort();

  // A track text is accepted exactly when it is digits whose value is 0 to 99.
  for (const std::string& argument : arguments) {
    const auto track = tunecut::cdclip::read_track_text(argument);
    if (track && (argument.find_first_not_of("0123456789") != std::string::npos ||
                  std::strtol(argument.c_str(), nullptr, 10) != *track))
      std::abort();
  }
  return 0;
}
