// Where new texts come from: the heap. A text that cannot be stored raises 14 "Out of
// string space"; no text is ever longer than 32,767 characters.
#pragma once

#include <string>
#include <string_view>

namespace tunecut {

// A new text holding the bytes of a; with b, a followed by b. Raises 14 when the storage
// has no room for it.
std::string make_text(std::string_view a, std::string_view b = {});

}  // namespace tunecut
