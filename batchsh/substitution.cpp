// Replacing %0 to %9 and %% in a batch line.
#include "batchsh/substitution.h"

namespace tunecut::batchsh {

// Goes through the line once and does not look again at what it inserted, so a % inside an
// argument stays. With args {"run", "a"}, "%1-%2-%%1" becomes "a--%1".
std::string substitute_arguments(std::string_view line, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c != '%' || i + 1 == line.size()) {
      out += c;
      continue;
    }
    char next = line[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '0' && next <= '9') {
      std::size_t n = static_cast<std::size_t>(next - '0');
      if (n < args.size()) out += args[n];
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tunecut::batchsh
