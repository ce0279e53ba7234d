#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quenderlin::net {

// Starts the socket library where the platform needs it (Winsock); safe to call repeatedly.
void init_sockets();

// Every connection holds a descriptor for up to its 15-second time-out, and many desktops start
// programs with a soft limit of 1024: a burst of silent peers would then leave no descriptor
// for a phone until they time out. Raises the soft limit to the hard one; where the system has
// no such limit, or refuses, nothing changes.
void raise_descriptor_limit() noexcept;

class BindError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A connected TCP socket, closed when destroyed.
class Connection {
 public:
  Connection() = default;
  explicit Connection(std::intptr_t handle, std::uint32_t peer = 0) : handle_(handle), peer_(peer) {}
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Every later read or write that waits longer than this fails.
  void set_timeout_seconds(int seconds);

  // Every later read that waits longer than this fails (at least a millisecond).
  void set_read_timeout(std::chrono::milliseconds timeout);

  // Bytes read (0 at the end of the stream), or -1 on an error or a time-out.
  long read_some(char* buffer, std::size_t size);

  // False when the peer is gone or a write timed out.
  bool write_all(std::string_view data);

  void close();
  bool is_open() const { return handle_ >= 0; }

  // Closes with a reset instead of the orderly end: for a peer that has gone without a word, so
  // that the end costs one segment and neither side keeps the connection in TIME_WAIT.
  void reset();

  // Ends the connection's blocked and later reads and writes from another thread (the socket
  // stays open until close). Valid only while this connection is open.
  std::function<void()> interrupter() const;

  // The peer's IPv4 address in host byte order (0 when not known).
  std::uint32_t peer() const { return peer_; }

 private:
  std::intptr_t handle_ = -1;
  std::uint32_t peer_ = 0;
};

// What Listener::accept_next() found.
struct Accepted {
  enum Outcome { connection, idle, woken, failed } outcome = failed;
  Connection conn;
};

// A listening TCP socket on the IPv4 wildcard address. No other socket may hold its port at the
// same time: on Linux, address reuse only lets it bind over connections left in TIME_WAIT (so a
// restart keeps its port); on Windows it binds for exclusive use. Its sockets are not inherited
// by programs that the process starts.
class Listener {
 public:
  // Throws BindError when the port cannot be bound (in use, not permitted, out of range).
  explicit Listener(int port);
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener();

  int port() const { return port_; }

  // Waits for the next connection, which carries its peer's address; returns an empty Connection
  // when woken by wake().
  Connection accept(bool& woken);

  // Makes a pending or later accept() or accept_next() return woken; callable from any thread.
  void wake();

  // The read and write time-out of every connection that accept_next() returns; it is also how
  // long accept_next() may wait before it returns idle.
  void set_connection_timeout(std::chrono::seconds timeout);

  // Waits for the next connection, which carries its peer's address; many threads may wait at
  // once, and each connection wakes one of them. Returns woken once wake() has been called.
  Accepted accept_next();

 private:
  std::intptr_t handle_ = -1;
  std::intptr_t wake_read_ = -1;
  std::intptr_t wake_write_ = -1;
  int port_ = 0;
  int connection_timeout_seconds_ = 0;
};

}  // namespace quenderlin::net
