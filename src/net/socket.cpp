#include "net/socket.hpp"

namespace quenderlin::net {

// Ownership of a connection moves; closing is the platform's (socket_posix.cpp, socket_win32.cpp).
Connection::Connection(Connection&& other) noexcept : handle_(other.handle_), peer_(other.peer_) { other.handle_ = -1; }

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    peer_ = other.peer_;
    other.handle_ = -1;
  }
  return *this;
}

Connection::~Connection() { close(); }

}  // namespace quenderlin::net
