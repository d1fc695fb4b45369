// New texts on the heap; a failed allocation is the tool's "Out of string space".
#include "base/text/text_storage.h"

#include <new>
#include <stdexcept>

#include "base/error/error.h"

namespace tunecut {

std::string make_text(std::string_view a, std::string_view b) {
  try {
    std::string text;
    text.reserve(a.size() + b.size());
    text.append(a);
    text.append(b);
    return text;
  } catch (const std::bad_alloc&) {
    raise_error(14);
  } catch (const std::length_error&) {
    raise_error(14);
  }
}

}  // namespace tunecut
