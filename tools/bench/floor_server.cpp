// The floor of the benchmarks: the least an HTTP server can do per connection on this machine.
// Four threads block in accept() on one listener; each reads a request head up to its blank
// line, writes a fixed answer framed as the program frames its own (HTTP/1.0, no Content-Length,
// the end of the body is the close) and closes the connection. No parsing, no routing, no
// time-outs: whatever a real server spends beyond this is its own cost.
//
//   floor_server PORT [THREADS]
//
// Prints "listening PORT" once it accepts; runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void serve(int listener, const std::string& answer) {
  char buf[8192];
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::size_t have = 0;
    while (have < sizeof buf) {
      const ssize_t n = ::recv(fd, buf + have, sizeof buf - have, 0);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
      if (have >= 4 && std::memcmp(buf + have - 4, "\r\n\r\n", 4) == 0) break;
    }
    (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor_server PORT [THREADS]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1024) != 0) {
    std::perror("floor_server");
    return 1;
  }
  const std::string body = "{\"server_ms\": 1700000000000}";
  // The program's header lines, with a fixed date: the same bytes on the wire.
  const std::string answer =
      "HTTP/1.0 200 OK\r\nServer: floor\r\nDate: Mon, 21 Dec 2026 05:00:00 GMT\r\n"
      "Content-Type: application/json\r\n\r\n" +
      body;
  std::printf("listening %d\n", port);
  std::fflush(stdout);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(serve, listener, answer);
  for (auto& t : pool) t.join();
  return 0;
}
