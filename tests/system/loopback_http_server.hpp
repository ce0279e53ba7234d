/*
 * Serves real HTTP requests from a background thread inside the test process. The constructor
 * opens the listener and starts serve(), which hands each accepted connection to handle(); that
 * reads the request, looks up its path and sends the answer. The test's thread and the server's
 * thread share answers_ and requested_ under mutex_. A test must call answer() before the request,
 * or the client gets the 404.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for the updater tests: canned answers by path, one connection
// at a time, and a record of the paths asked for.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quenderlin::test {

struct CannedAnswer {
  int status = 200;
  std::string body;
  std::string extra_headers;  // each ending in "\r\n"
  bool stall = false;         // send the head and part of the body, then nothing more
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero, so the kernel picks a free one; getsockname below reads it back for
    // url().
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackHttpServer() {
    // The order matters: serve() sees the flag within one 50 ms poll, and only after the join is
    // the listener no longer in use and free to close. A stalled connection delays the join until
    // its client closes.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void answer(const std::string& path, CannedAnswer canned) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(canned);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::vector<std::string> requested_paths() const {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  void serve() {
    while (!stopping_) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      handle(connection);
      ::close(connection);
    }
  }

  // Reads byte by byte to stop exactly after the blank line; a client that closes early yields a
  // shorter head.
  static std::string read_head(int connection) {
    std::string head;
    char byte = 0;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(connection, &byte, 1, 0) == 1) head += byte;
    return head;
  }

  static void send_all(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // would end the test process.
      const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  void handle(int connection) {
    const std::string head = read_head(connection);
    // For "GET /slow HTTP/1.1" the blanks are at 3 and 9, so the path is the 5 characters from 4.
    const auto first_blank = head.find(' ');
    const auto second_blank = head.find(' ', first_blank + 1);
    if (first_blank == std::string::npos || second_blank == std::string::npos) return;
    const std::string path = head.substr(first_blank + 1, second_blank - first_blank - 1);
    CannedAnswer canned{404, "not here", "", false};
    {
      std::lock_guard lock(mutex_);
      requested_.push_back(path);
      if (const auto it = answers_.find(path); it != answers_.end()) canned = it->second;
    }
    // A stalled answer promises 100 bytes too many: "partial" has 7, the header says 107, so the
    // client keeps waiting.
    const std::string length = std::to_string(canned.body.size() + (canned.stall ? 100 : 0));
    send_all(connection, "HTTP/1.1 " + std::to_string(canned.status) + " Canned\r\nContent-Length: " + length +
                             "\r\nConnection: close\r\n" + canned.extra_headers + "\r\n" + canned.body);
    if (canned.stall) {
      char byte = 0;
      while (::recv(connection, &byte, 1, 0) > 0) {
      }  // until the client gives up and closes
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, CannedAnswer> answers_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

}  // namespace quenderlin::test
