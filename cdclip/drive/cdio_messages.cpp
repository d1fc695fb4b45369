// Keeps libcdio's last warning or error.
#include "cdclip/drive/cdio_messages.h"

#include <cdio/logging.h>

namespace tunecut::cdclip {
namespace {

// cdclip reads one disc at a time; the log handler has no room for a pointer of ours.
std::string kept_message;

void keep_message(cdio_log_level_t level, const char* message) {
  if (level >= CDIO_LOG_WARN && message) {
    kept_message = message;
    while (!kept_message.empty() && (kept_message.back() == '\n' || kept_message.back() == ' '))
      kept_message.pop_back();
  }
}

}  // namespace

void keep_library_messages() {
  kept_message.clear();
  cdio_log_set_handler(keep_message);
}

void clear_library_message() { kept_message.clear(); }

const std::string& last_library_message() { return kept_message; }

std::string with_library_message(std::string reason) {
  if (!kept_message.empty()) reason += " (" + kept_message + ")";
  return reason;
}

}  // namespace tunecut::cdclip
