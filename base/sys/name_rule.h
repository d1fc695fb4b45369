// Which entry of a folder a name means when case does not count, as on DOS: the exact
// spelling when it stands there, else the first case variant in byte order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tunecut::sys {

// The entries that name stands for when 'a' to 'z' count as 'A' to 'Z', in the order the
// rule tries them: name itself first when it is among entries, then the other spellings in
// byte order. Empty when none is there. A caller that also wants a kind of entry takes the
// first one of that kind.
std::vector<std::string> names_in_rule_order(const std::vector<std::string>& entries,
                                             std::string_view name);

}  // namespace tunecut::sys
