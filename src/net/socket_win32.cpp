#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <string>

#include "net/socket.hpp"

namespace quenderlin::net {
namespace {

constexpr DWORD ACCEPT_RETRY_MS = 200;

SOCKET as_socket(std::intptr_t handle) { return static_cast<SOCKET>(handle); }
WSAEVENT as_event(std::intptr_t handle) { return reinterpret_cast<WSAEVENT>(handle); }

// An accepted socket inherits the listener's event selection and with it non-blocking mode; the
// handlers read and write blocking, with time-outs. Like the listener, it is not inherited by
// programs that the process starts (an installer, the file opener).
SOCKET make_blocking(SOCKET s) {
  ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  ::WSAEventSelect(s, nullptr, 0);
  u_long non_blocking = 0;
  ::ioctlsocket(s, FIONBIO, &non_blocking);
  return s;
}

std::string winsock_error(const char* what) {
  return std::string(what) + " failed (" + std::to_string(::WSAGetLastError()) + ")";
}

}  // namespace

// Winsock 2.2, started once for the process and never cleaned up (the process ends through _Exit).
void init_sockets() {
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

void Connection::set_timeout_seconds(int seconds) {
  const DWORD ms = static_cast<DWORD>(seconds) * 1000;
  const char* value = reinterpret_cast<const char*>(&ms);
  ::setsockopt(as_socket(handle_), SOL_SOCKET, SO_RCVTIMEO, value, sizeof ms);
  ::setsockopt(as_socket(handle_), SOL_SOCKET, SO_SNDTIMEO, value, sizeof ms);
}

void Connection::set_read_timeout(std::chrono::milliseconds timeout) {
  const DWORD ms = timeout.count() < 1 ? 1 : static_cast<DWORD>(timeout.count());
  ::setsockopt(as_socket(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

long Connection::read_some(char* buffer, std::size_t size) {
  const int want = size > 1u << 30 ? 1 << 30 : static_cast<int>(size);
  const int n = ::recv(as_socket(handle_), buffer, want, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool Connection::write_all(std::string_view data) {
  while (!data.empty()) {
    const int chunk = data.size() > 1u << 30 ? 1 << 30 : static_cast<int>(data.size());
    const int n = ::send(as_socket(handle_), data.data(), chunk, 0);
    if (n == SOCKET_ERROR) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Connection::reset() {
  const linger abort{1, 0};
  ::setsockopt(as_socket(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
  close();
}

std::function<void()> Connection::interrupter() const {
  return [socket = as_socket(handle_)] { ::shutdown(socket, SD_BOTH); };
}

void Connection::close() {
  if (handle_ >= 0) {
    ::closesocket(as_socket(handle_));
    handle_ = -1;
  }
}

// The listener signals its event on every pending connection (WSAEventSelect); wake() signals a
// second, manual-reset event, and accept() waits for either. wake_read_ holds the accept event,
// wake_write_ the wake event.
Listener::Listener(int port) {
  init_sockets();
  if (port < 0 || port > 65535) throw BindError("port out of range");
  const SOCKET s =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) throw BindError(winsock_error("socket"));
  // No other socket may bind this port while we hold it, with or without address reuse.
  const BOOL exclusive = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<u_short>(port));
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, SOMAXCONN) != 0) {
    const std::string why = winsock_error("bind");
    ::closesocket(s);
    throw BindError(why);
  }
  int len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  const WSAEVENT accept_event = ::WSACreateEvent();
  const WSAEVENT wake_event = ::WSACreateEvent();
  if (accept_event == WSA_INVALID_EVENT || wake_event == WSA_INVALID_EVENT ||
      ::WSAEventSelect(s, accept_event, FD_ACCEPT) != 0) {
    const std::string why = winsock_error("event");
    ::closesocket(s);
    if (accept_event != WSA_INVALID_EVENT) ::WSACloseEvent(accept_event);
    if (wake_event != WSA_INVALID_EVENT) ::WSACloseEvent(wake_event);
    throw BindError(why);
  }
  handle_ = static_cast<std::intptr_t>(s);
  wake_read_ = reinterpret_cast<std::intptr_t>(accept_event);
  wake_write_ = reinterpret_cast<std::intptr_t>(wake_event);
}

Listener::~Listener() {
  ::closesocket(as_socket(handle_));
  ::WSACloseEvent(as_event(wake_read_));
  ::WSACloseEvent(as_event(wake_write_));
}

// The listener is non-blocking (WSAEventSelect made it so). Every round resets the accept event,
// then tries accept() and waits only when nothing is pending: a connection that arrives after the
// reset signals the event again, so none is left waiting in the backlog, however many arrive
// together. The wait is bounded all the same: Wine has been seen to leave a connection in the
// backlog without signalling the event, and the next round then takes it.
Connection Listener::accept(bool& woken) {
  woken = false;
  const WSAEVENT events[2] = {as_event(wake_write_), as_event(wake_read_)};
  for (;;) {
    if (::WSAWaitForMultipleEvents(1, &events[0], FALSE, 0, FALSE) == WSA_WAIT_EVENT_0) {
      woken = true;
      return Connection{};
    }
    ::WSAResetEvent(events[1]);
    sockaddr_in peer{};
    int peer_len = sizeof peer;
    const SOCKET client = ::accept(as_socket(handle_), reinterpret_cast<sockaddr*>(&peer), &peer_len);
    if (client != INVALID_SOCKET) {
      return Connection{static_cast<std::intptr_t>(make_blocking(client)), ntohl(peer.sin_addr.s_addr)};
    }
    const int error = ::WSAGetLastError();
    if (error == WSAECONNRESET || error == WSAEINTR) continue;
    if (error != WSAEWOULDBLOCK) {
      ::Sleep(50);  // out of resources: give the system a moment instead of spinning
      return Connection{};
    }
    if (::WSAWaitForMultipleEvents(2, events, FALSE, ACCEPT_RETRY_MS, FALSE) == WSA_WAIT_FAILED) return Connection{};
  }
}

void Listener::wake() { ::WSASetEvent(as_event(wake_write_)); }

void Listener::set_connection_timeout(std::chrono::seconds timeout) {
  connection_timeout_seconds_ = static_cast<int>(timeout.count());
}

// Several threads may wait here at once: one that loses a race for a connection sees
// WSAEWOULDBLOCK and waits again. An idle wait never ends on its own here.
Accepted Listener::accept_next() {
  bool woken = false;
  Connection conn = accept(woken);
  if (woken) return {Accepted::woken, {}};
  if (!conn.is_open()) return {Accepted::failed, {}};
  conn.set_timeout_seconds(connection_timeout_seconds_);
  return {Accepted::connection, std::move(conn)};
}

// Winsock sockets are kernel handles, with no per-process soft limit to raise.
void raise_descriptor_limit() noexcept {}

}  // namespace quenderlin::net
