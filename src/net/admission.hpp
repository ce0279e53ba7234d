#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace quenderlin::net {

// A phone opens one connection per request, a few at a time; this is far above that.
inline constexpr std::size_t MAX_CONNECTIONS_PER_PEER = 32;
// Bytes that all connections together may hold in heads and bodies not yet handled.
inline constexpr std::size_t BUFFER_BUDGET_BYTES = std::size_t{64} << 20;
// No peer address may hold more than this share of the budget, so one address never fills it:
// 32 connections that each buffer the largest head and body would hold more than the budget.
inline constexpr std::size_t PEER_BUFFER_SHARE = BUFFER_BUDGET_BYTES / 4;

// Decides which connections are served, before any of their bytes is read: a peer address holds
// at most `per_peer` connections at once, and while the buffers of all connections together have
// reached the budget no new connection is taken. A refused connection is closed at once, so that
// a peer that floods the server cannot starve a phone on another address. Copies of an Admission
// share one set of counts.
class Admission {
 public:
  struct Limits {
    std::size_t per_peer = MAX_CONNECTIONS_PER_PEER;
    std::size_t budget_bytes = BUFFER_BUDGET_BYTES;
    std::size_t peer_share_bytes = PEER_BUFFER_SHARE;
  };

  // One admitted connection: its place among the peer's connections and the buffer bytes that it
  // holds, both given back when the ticket is destroyed. A default ticket counts nothing.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket();

    // Declares that the connection now buffers `bytes` in all (more or less than before). False,
    // with nothing changed, when that would take its peer or all connections over their budget.
    bool hold(std::size_t bytes);

   private:
    friend class Admission;
    struct State;
    Ticket(std::shared_ptr<State> state, std::uint32_t peer) : state_(std::move(state)), peer_(peer) {}
    void release() noexcept;

    std::shared_ptr<State> state_;
    std::uint32_t peer_ = 0;
    std::size_t held_ = 0;
  };

  Admission() : Admission(Limits{}) {}
  explicit Admission(Limits limits);

  // A ticket for a new connection from `peer` (an IPv4 address), or nothing when it is refused.
  std::optional<Ticket> admit(std::uint32_t peer);

  // Buffer bytes held by all connections together (for tests and reports).
  std::size_t buffered_bytes() const;

 private:
  std::shared_ptr<Ticket::State> state_;  // outlives this object while tickets still use it
};

}  // namespace quenderlin::net
