#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quenderlin::net {

// A phone opens one connection per request, a few at a time; this is far above that.
inline constexpr std::size_t MAX_CONNECTIONS_PER_PEER = 32;
// Connections served at once, each on a thread of its own. Hundreds of phones could not use
// them all; a peer that holds more connections than it finishes loses its oldest ones.
inline constexpr std::size_t MAX_CONNECTIONS = 512;
// Bytes that all connections together may hold in heads and bodies not yet handled.
inline constexpr std::size_t BUFFER_BUDGET_BYTES = std::size_t{64} << 20;
// No peer address may hold more than this share of the budget, so one address never fills it.
inline constexpr std::size_t PEER_BUFFER_SHARE = BUFFER_BUDGET_BYTES / 4;

// Decides which connections are served and which give way, before and while their bytes are
// read. A new connection is never refused for want of buffer room: every connection may buffer
// its first bytes (what a phone's request needs) outside the budget. Only a peer address that
// already holds `per_peer` connections is refused. When `max_connections` are open, the newcomer
// takes the place of the oldest connection of the peer that holds the most, provided that peer
// holds at least as many as the newcomer's would; connections that have read their request whole
// never give way. When a connection's buffers would take all connections past the budget, the
// ones holding the most give way to it, as long as each holds more than it asks for; otherwise it
// is refused itself. A connection that gives way is interrupted (its reads and writes fail at
// once). Copies of an Admission share one set of counts.
class Admission {
 public:
  struct Limits {
    std::size_t per_peer = MAX_CONNECTIONS_PER_PEER;
    std::size_t budget_bytes = BUFFER_BUDGET_BYTES;
    std::size_t peer_share_bytes = PEER_BUFFER_SHARE;
    std::size_t max_connections = MAX_CONNECTIONS;
  };

  // Makes the connection's blocked and later reads and writes fail; callable from any thread
  // while the connection is open, and only then (its ticket is given back before it is closed).
  using Interrupt = std::function<void()>;

  // One admitted connection: its place among the connections and the buffer bytes that it holds,
  // both given back when the ticket is destroyed. A default ticket counts nothing.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket();

    // Declares that the connection now buffers `bytes` in all (more or less than before). False,
    // with nothing changed, when that would take its peer over its share or all connections over
    // the budget and no bigger holder could give way, or when this connection has given way.
    bool hold(std::size_t bytes);

    // The request has been read whole: the connection no longer gives way to newcomers.
    void mark_read();

    // False once this connection has given way to another.
    bool in_place() const;

   private:
    friend class Admission;
    struct State;
    Ticket(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    void release() noexcept;

    std::shared_ptr<State> state_;
    std::uint64_t id_ = 0;
  };

  Admission() : Admission(Limits{}) {}
  explicit Admission(Limits limits);

  // A ticket for a new connection from `peer` (an IPv4 address), or nothing when it is refused.
  // `interrupt` is called when the connection has to give way.
  std::optional<Ticket> admit(std::uint32_t peer, Interrupt interrupt = {});

  // Buffer bytes held by all connections together (for tests and reports).
  std::size_t buffered_bytes() const;

  // Connections holding a ticket (for tests and reports).
  std::size_t connections() const;

 private:
  std::shared_ptr<Ticket::State> state_;  // outlives this object while tickets still use it
};

}  // namespace quenderlin::net
