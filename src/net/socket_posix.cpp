#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/socket.hpp"

namespace quenderlin::net {
namespace {

constexpr int DEFER_ACCEPT_SECONDS = 1;

}  // namespace

void init_sockets() {}

void Connection::set_timeout_seconds(int seconds) {
  const timeval tv{seconds, 0};
  const int fd = static_cast<int>(handle_);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void Connection::set_read_timeout(std::chrono::milliseconds timeout) {
  const long long ms = timeout.count() < 1 ? 1 : timeout.count();
  const timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
  ::setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

long Connection::read_some(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(handle_), buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool Connection::write_all(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(static_cast<int>(handle_), data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Connection::reset() {
  const linger abort{1, 0};
  ::setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close();
}

std::function<void()> Connection::interrupter() const {
  return [fd = static_cast<int>(handle_)] { ::shutdown(fd, SHUT_RDWR); };
}

void Connection::close() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
}

Listener::Listener(int port) {
  if (port < 0 || port > 65535) throw BindError("port out of range");
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw BindError(std::strerror(errno));
  // Only skips connections in TIME_WAIT: a socket that holds the port still makes bind fail.
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw BindError(why);
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fd);
    throw BindError(std::strerror(errno));
  }
  // A connection is taken from the backlog once its first bytes (or its end) have come, so the
  // thread that takes it reads at once instead of sleeping again.
  ::setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &DEFER_ACCEPT_SECONDS, sizeof DEFER_ACCEPT_SECONDS);
  handle_ = fd;
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
}

Listener::~Listener() {
  ::close(static_cast<int>(handle_));
  ::close(static_cast<int>(wake_read_));
  ::close(static_cast<int>(wake_write_));
}

Connection Listener::accept(bool& woken) {
  woken = false;
  pollfd fds[2] = {{static_cast<int>(handle_), POLLIN, 0}, {static_cast<int>(wake_read_), POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Connection{};
    }
    if (fds[1].revents != 0) {
      woken = true;
      return Connection{};
    }
    sockaddr_in peer{};
    socklen_t peer_len = sizeof peer;
    const int client =
        ::accept4(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC);
    if (client >= 0) return Connection{client, ntohl(peer.sin_addr.s_addr)};
    if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
    // Out of descriptors or memory: give the system a moment instead of spinning.
    ::poll(nullptr, 0, 50);
    return Connection{};
  }
}

void Listener::wake() {
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(static_cast<int>(wake_write_), &byte, 1);
  // Wakes every thread blocked in accept_next() (they see EINVAL) and refuses later connections.
  ::shutdown(static_cast<int>(handle_), SHUT_RD);
}

void Listener::set_connection_timeout(std::chrono::seconds timeout) {
  // Linux gives an accepted socket the listener's time-outs, and applies the receive time-out of
  // a listening socket to accept(): set here, they cost no system call per connection.
  connection_timeout_seconds_ = static_cast<int>(timeout.count());
  const timeval tv{static_cast<time_t>(timeout.count()), 0};
  ::setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

Accepted Listener::accept_next() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t peer_len = sizeof peer;
    const int client =
        ::accept4(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC);
    if (client >= 0) return {Accepted::connection, Connection{client, ntohl(peer.sin_addr.s_addr)}};
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Accepted::idle, {}};
    if (errno == EINVAL) return {Accepted::woken, {}};
    // Out of descriptors or memory: give the system a moment instead of spinning.
    ::poll(nullptr, 0, 50);
    return {Accepted::failed, {}};
  }
}

void raise_descriptor_limit() noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace quenderlin::net
