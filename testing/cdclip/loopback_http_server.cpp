// The tests' HTTP server: one connection at a time, one request per connection.
#include "testing/cdclip/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "base/sys/write_all.h"

namespace tunecut::testing {
namespace {

// A socket of 127.0.0.1 at a port that the system chooses, and that port.
int bound_loopback_socket(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for a free port; getsockname then puts the chosen one into address.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind a socket of 127.0.0.1");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// The request's head, up to its blank line; "" when the client sends none within a second.
std::string read_request_head(int connection) {
  std::string head;
  char chunk[1024];
  // The search covers all that has arrived, so a blank line split between two reads is still
  // found. The size limit ends the loop for a client that never sends one.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    pollfd p{connection, POLLIN, 0};
    // The second starts afresh for each chunk.
    if (::poll(&p, 1, 1000) <= 0) return "";
    const ssize_t n = ::read(connection, chunk, sizeof chunk);
    if (n <= 0) return "";
    head.append(chunk, static_cast<std::size_t>(n));
  }
  return head;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = bound_loopback_socket(&port_);
  if (::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  // The thread starts last because serve uses the listener and the pipe at once. Clients may
  // connect as soon as the constructor returns, since the listening socket queues them.
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  const char stop = 's';
  // The byte wakes serve from its endless poll. The join must come before the closes, as the
  // thread may still be answering on these descriptors or adding to stalled_.
  sys::write_all(wake_[1], std::string_view(&stop, 1));
  thread_.join();
  for (const int fd : stalled_) ::close(fd);
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string LoopbackHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::put(const std::string& path, Reply reply) {
  const std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::vector<std::string> LoopbackHttpServer::requests() const {
  // The serving thread appends to this list, so the copy is made under the lock.
  const std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // The stop is looked at before the listener, so connections still waiting then go unanswered.
    if (fds[1].revents) return;
    sockaddr_in peer{};
    socklen_t peer_size = sizeof peer;
    const int connection =
        ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &peer_size, SOCK_CLOEXEC);
    if (connection >= 0) answer(connection);
  }
}

void LoopbackHttpServer::answer(int connection) {
  const std::string head = read_request_head(connection);
  // 'GET /path HTTP/1.1'
  const std::size_t start = head.find(' ');
  // With no first space, end is npos too, so an empty head closes the connection without being
  // recorded. For 'GET /a HTTP/1.1' the spaces are at 3 and 6, which gives the 2 characters '/a'.
  const std::size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
  if (end == std::string::npos) {
    ::close(connection);
    return;
  }
  const std::string path = head.substr(start + 1, end - start - 1);
  Reply reply{404, "not here\n", Delivery::whole};
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(path);
    // The reply is copied under the lock, so a put during the sending cannot change it.
    if (const auto found = replies_.find(path); found != replies_.end()) reply = found->second;
  }
  if (reply.delivery == Delivery::stall) {
    // Only this thread touches stalled_ until the destructor has joined it, so it needs no lock.
    // The request has already been recorded.
    stalled_.push_back(connection);
    return;
  }
  // A truncated body of 9 bytes is announced as 109, so the client sees the connection end too
  // early.
  const std::size_t announced =
      reply.body.size() + (reply.delivery == Delivery::truncated ? 100 : 0);
  const std::string response =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) +
      "\r\nContent-Length: " + std::to_string(announced) +
      "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + reply.body;
  sys::write_all(connection, response);
  ::close(connection);
}

// With no listen call, the system itself refuses connections, and holding the socket keeps the
// port taken.
RefusingLoopbackPort::RefusingLoopbackPort() { socket_ = bound_loopback_socket(&port_); }

RefusingLoopbackPort::~RefusingLoopbackPort() { ::close(socket_); }

std::string RefusingLoopbackPort::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace tunecut::testing
