// Reads cdclip's drive settings from the environment.
#include "cdclip/drive_settings.h"

#include <charconv>

namespace tunecut::cdclip {
namespace {

// Read offsets beyond two seconds are no drive's.
constexpr int most_offset_samples = 88200;
constexpr long long most_time_limit_seconds = 7LL * 24 * 3600;

std::string quoted(const char* name, const std::string& value) {
  return std::string(name) + " is '" + value + "'";
}

bool read_switch(const char* name, const char* value, bool* on, std::string* error) {
  const std::string v = value ? value : "";
  if (v.empty() || v == "0") return true;
  if (v == "1") return *on = true;
  *error = quoted(name, v) + "; it takes 1 or 0";
  return false;
}

bool read_whole(const std::string& text, long long* number) {
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, *number);
  return ec == std::errc() && p == end;
}

}  // namespace

DriveSettings read_drive_settings(const std::function<const char*(const char*)>& lookup,
                                  const std::string& wav_name) {
  DriveSettings settings;
  SecureOptions& o = settings.options;
  if (const char* offset = lookup("CDCLIP_READ_OFFSET"); offset && *offset) {
    std::string digits = offset;
    if (digits[0] == '+') digits.erase(0, 1);
    long long samples = 0;
    if (digits.empty() || (offset[0] == '+' && (digits[0] == '+' || digits[0] == '-')) ||
        !read_whole(digits, &samples) || samples < -most_offset_samples ||
        samples > most_offset_samples) {
      settings.error = quoted("CDCLIP_READ_OFFSET", offset) +
                       "; it takes the drive's read offset in samples, such as +667 or -1164";
      return settings;
    }
    o.read_offset_samples = static_cast<int>(samples);
  }
  bool keep = false;
  if (!read_switch("CDCLIP_OVERREAD", lookup("CDCLIP_OVERREAD"), &o.overread, &settings.error) ||
      !read_switch("CDCLIP_KEEP_SUSPECT", lookup("CDCLIP_KEEP_SUSPECT"), &keep, &settings.error))
    return settings;
  if (keep) o.suspect_name = suspect_name_for(wav_name);
  if (const char* limit = lookup("CDCLIP_TIME_LIMIT"); limit && *limit) {
    long long seconds = 0;
    if (!read_whole(limit, &seconds) || seconds < 1 || seconds > most_time_limit_seconds) {
      settings.error =
          quoted("CDCLIP_TIME_LIMIT", limit) + "; it takes a number of seconds, 1 or more";
      return settings;
    }
    o.time_limit = std::chrono::seconds(seconds);
  }
  return settings;
}

std::string suspect_name_for(const std::string& wav_name) {
  const std::size_t slash = wav_name.rfind('/');
  const std::size_t dot = wav_name.rfind('.');
  // A dot that opens the file's name starts no ending.
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const bool has_ending = dot != std::string::npos && dot > name_start;
  if (!has_ending) return wav_name + ".suspect";
  return wav_name.substr(0, dot) + ".suspect" + wav_name.substr(dot);
}

}  // namespace tunecut::cdclip
