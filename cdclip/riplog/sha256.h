// SHA-256 (FIPS 180-4), fed in pieces: the seal at the end of each record of cdclip.log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tunecut::cdclip {

class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // The digest of everything added so far; the object may be added to afterwards.
  std::array<std::uint8_t, 32> digest() const;
  // The digest in lowercase hex, 64 digits.
  std::string hex() const;

 private:
  void block(const std::uint8_t* bytes);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes added
};

}  // namespace tunecut::cdclip
