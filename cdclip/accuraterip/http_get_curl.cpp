// HTTP GET through libcurl's easy interface. libcurl is loaded when the first request is
// made, not when cdclip starts: it brings some thirty libraries with it, whose loading
// costs every start several milliseconds, and most copies (every disc image) never ask.
#include <curl/curl.h>

#include <memory>

#include "base/sys/loaded_library.h"
#include "cdclip/accuraterip/http_get.h"

namespace tunecut::cdclip {
namespace {

struct Receiver {
  std::vector<std::uint8_t>* body;
  std::size_t most_bytes;
  bool too_large = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* receiver = static_cast<Receiver*>(user);
  const std::size_t bytes = size * count;
  if (bytes > receiver->most_bytes - receiver->body->size()) {
    receiver->too_large = true;
    return 0;  // libcurl ends the transfer
  }
  receiver->body->insert(receiver->body->end(), data, data + bytes);
  return bytes;
}

// Ctrl-C ends the wait at once, as it ends a read.
int stop_requested(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const StopCheck*>(user);
  return *stop && (*stop)() != 0 ? 1 : 0;
}

// The functions of libcurl that a request uses, from the library loaded at run time.
struct Curl {
  decltype(&::curl_global_init) curl_global_init = nullptr;
  decltype(&::curl_easy_init) curl_easy_init = nullptr;
  decltype(&::curl_easy_setopt) curl_easy_setopt = nullptr;
  decltype(&::curl_easy_perform) curl_easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) curl_easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) curl_easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) curl_easy_strerror = nullptr;
  bool ready = false;
};

// libcurl as Debian ships it (the OpenSSL build, else the GnuTLS one), loaded once and
// initialised; not ready when neither is installed.
const Curl& curl_library() {
  static const Curl curl = [] {
    Curl c;
    const std::string error = sys::load_library(
        {"libcurl.so.4", "libcurl-gnutls.so.4"},
        {TUNECUT_LIBRARY_SYMBOL(c, curl_global_init), TUNECUT_LIBRARY_SYMBOL(c, curl_easy_init),
         TUNECUT_LIBRARY_SYMBOL(c, curl_easy_setopt), TUNECUT_LIBRARY_SYMBOL(c, curl_easy_perform),
         TUNECUT_LIBRARY_SYMBOL(c, curl_easy_getinfo), TUNECUT_LIBRARY_SYMBOL(c, curl_easy_cleanup),
         TUNECUT_LIBRARY_SYMBOL(c, curl_easy_strerror)});
    // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): a load without error set them all
    c.ready = error.empty() && c.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return c;
  }();
  return curl;
}

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_library().curl_easy_cleanup(handle); }
};

HttpAnswer failure(std::string detail) {
  HttpAnswer answer;
  answer.detail = std::move(detail);
  return answer;
}

}  // namespace

HttpAnswer http_get(const std::string& url, const HttpLimits& limits) {
  const Curl& lib = curl_library();
  if (!lib.ready) return failure("libcurl is not installed");
  const auto curl_easy_setopt = lib.curl_easy_setopt;
  const auto curl_easy_getinfo = lib.curl_easy_getinfo;
  const std::unique_ptr<CURL, CurlCleanup> handle(lib.curl_easy_init());
  if (!handle) return failure("libcurl cannot start");
  CURL* curl = handle.get();

  HttpAnswer answer;
  Receiver receiver{&answer.body, limits.most_bytes};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count()));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.most_bytes));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "cdclip");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stop_requested);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<StopCheck*>(&limits.stop));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = lib.curl_easy_perform(curl);
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    answer.outcome = HttpAnswer::Outcome::stopped;
    answer.body.clear();
    return answer;
  }
  if (receiver.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return failure("the answer is larger than " + std::to_string(limits.most_bytes) + " bytes");
  if (code != CURLE_OK) return failure(error[0] ? error : lib.curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status == 404) {
    answer.outcome = HttpAnswer::Outcome::not_found;
    answer.body.clear();
    return answer;
  }
  if (status != 200) return failure("HTTP status " + std::to_string(status));
  answer.outcome = HttpAnswer::Outcome::body;
  return answer;
}

}  // namespace tunecut::cdclip
