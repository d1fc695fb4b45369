// The case-blind name rule: the exact spelling first, then the case variants in byte order.
#include "base/sys/name_rule.h"

#include <algorithm>

#include "base/sys/ascii_case.h"

namespace tunecut::sys {

std::vector<std::string> names_in_rule_order(const std::vector<std::string>& entries,
                                             std::string_view name) {
  bool exact = false;
  std::vector<std::string> variants;
  for (const std::string& entry : entries) {
    if (entry == name) {
      exact = true;
    } else if (equal_ignoring_case(entry, name)) {
      variants.push_back(entry);
    }
  }
  std::sort(variants.begin(), variants.end());
  if (exact) variants.insert(variants.begin(), std::string(name));
  return variants;
}

}  // namespace tunecut::sys
