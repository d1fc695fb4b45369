// One HTTP GET with bounded waits and a bounded answer, over libcurl.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "cdclip/disc/failure.h"

namespace tunecut::cdclip {

struct HttpLimits {
  std::chrono::milliseconds connect{4000};           // to reach the server
  std::chrono::milliseconds whole{12000};            // for the whole request, the answer included
  std::size_t most_bytes = std::size_t{256} * 1024;  // a larger answer is given up
  StopCheck stop;  // a stop signal ends the wait (the answer: stopped); empty: none
};

struct HttpAnswer {
  enum class Outcome {
    body,       // status 200 and the whole body
    not_found,  // status 404
    failed,     // anything else: no connection, a timeout, another status, a short or
                // oversized body
    stopped,    // a stop signal (Ctrl-C) came while it waited
  };
  Outcome outcome = Outcome::failed;
  std::vector<std::uint8_t> body;
  std::string detail;  // what went wrong, for a failure
};

// Follows up to three redirects; speaks HTTP and HTTPS only, so a URL from the
// environment cannot make it read a local file or talk another protocol.
HttpAnswer http_get(const std::string& url, const HttpLimits& limits);

}  // namespace tunecut::cdclip
