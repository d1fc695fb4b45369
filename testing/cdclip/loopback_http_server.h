// A small HTTP server on 127.0.0.1 for the tests, at a port of its own choosing: it
// answers each path with what the test put there (404 for any other), counts the requests,
// and can cut a body short or hold a request without an answer. It serves from a thread
// of the test, so programs that the test starts can ask it too.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tunecut::testing {

class LoopbackHttpServer {
 public:
  enum class Delivery {
    whole,      // the body, its length announced
    truncated,  // the body, then the connection closed before the 100 more bytes announced
    stall,      // no answer at all; the connection stays open until the server stops
  };
  struct Reply {
    int status = 200;
    std::string body;
    Delivery delivery = Delivery::whole;
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // 'http://127.0.0.1:PORT'
  std::string url() const;
  // What a GET of `path` (such as '/db/a/9/8/x.bin') gets from now on.
  void put(const std::string& path, Reply reply);
  // The paths asked for so far, in order.
  std::vector<std::string> requests() const;

 private:
  void serve();
  void answer(int connection);

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::vector<int> stalled_;
  std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections at once: bound, never listened on, for as
// long as the object lives, so no other program takes it meanwhile.
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort();
  ~RefusingLoopbackPort();
  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;
  std::string url() const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace tunecut::testing
