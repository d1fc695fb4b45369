// Blanks and words of the batch language.
#include "batchsh/blanks_and_words.h"

namespace tunecut::batchsh {

// Cuts blanks and words off a text without copying: each result is a view into the caller's text
// and must not outlive it. The loops test the bound before the character, so an empty or all-blank
// text gives an empty view.
std::string_view trim_leading_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

std::string_view trim_trailing_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_blank(text[n - 1])) --n;
  return text.substr(0, n);
}

std::string_view first_word(std::string_view text) {
  text = trim_leading_blanks(text);
  std::size_t n = 0;
  while (n < text.size() && !is_blank(text[n])) ++n;
  return text.substr(0, n);
}

std::string_view after_first_word(std::string_view text) {
  text = trim_leading_blanks(text);
  std::size_t n = 0;
  while (n < text.size() && !is_blank(text[n])) ++n;
  return trim_leading_blanks(text.substr(n));
}

}  // namespace tunecut::batchsh
