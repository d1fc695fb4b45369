// The examples of the built manual pages as their readers see them, so a test runs the very
// command that a page shows: a block `.EX` ... `.EE` that follows a comment line
// `.\" example: NAME`, roff's escapes undone, held to what groff renders of the page.
#pragma once

#include <string>

namespace tunecut::testing {

// The example NAME of the built page `page` ("cdclip.1"), its lines ended by '\n'. Throws
// std::runtime_error when the page or the example is missing, when it holds an escape other
// than \e, \(rs, \-, \(aq, \(dq and \&, or when a line of it is not a line of the page as
// groff renders it.
std::string man_page_example(const std::string& page, const std::string& name);

}  // namespace tunecut::testing
