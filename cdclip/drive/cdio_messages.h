// libcdio's own warnings and errors, kept (never printed) for the reason of a failure.
#pragma once

#include <string>

namespace tunecut::cdclip {

// Routes libcdio's log to the kept message; call once before opening a disc.
void keep_library_messages();
// Forgets the kept message, before a call whose own message is wanted.
void clear_library_message();
const std::string& last_library_message();
// `reason`, with the kept message in brackets when there is one.
std::string with_library_message(std::string reason);

}  // namespace tunecut::cdclip
