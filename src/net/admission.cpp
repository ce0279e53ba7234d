#include "net/admission.hpp"

#include <map>
#include <mutex>
#include <unordered_map>

namespace quenderlin::net {

struct Admission::Ticket::State {
  struct Peer {
    std::size_t connections = 0;
    std::size_t bytes = 0;
  };
  struct Entry {
    std::uint32_t peer = 0;
    std::size_t held = 0;
    bool read = false;  // the request is in: it never gives way
    Interrupt interrupt;
  };
  using Entries = std::map<std::uint64_t, Entry>;  // by id, so the oldest first

  explicit State(Limits l) : limits(l) {}

  // Takes the entry out with everything it counted, and interrupts its connection.
  void give_way(Entries::iterator victim) {
    Interrupt interrupt = std::move(victim->second.interrupt);
    forget(victim);
    if (interrupt) interrupt();
  }

  void forget(Entries::iterator entry) {
    const auto peer = peers.find(entry->second.peer);
    peer->second.bytes -= entry->second.held;
    bytes -= entry->second.held;
    if (--peer->second.connections == 0) peers.erase(peer);
    entries.erase(entry);
  }

  // The oldest connection still reading of the peer that holds the most connections, when that
  // peer holds at least `at_least`.
  Entries::iterator newcomer_victim(std::size_t at_least) {
    auto victim = entries.end();
    std::size_t most = 0;
    for (auto e = entries.begin(); e != entries.end(); ++e) {
      if (e->second.read) continue;
      const std::size_t count = peers.at(e->second.peer).connections;
      if (count > most) {
        most = count;
        victim = e;
      }
    }
    return most >= at_least ? victim : entries.end();
  }

  // The connection still reading that holds the most (the oldest of equals, which was the
  // slowest to get there), when it holds more than `more_than`; never `asker`.
  Entries::iterator budget_victim(Entries::iterator asker, std::size_t more_than) {
    auto victim = entries.end();
    std::size_t most = more_than;
    for (auto e = entries.begin(); e != entries.end(); ++e) {
      if (e == asker || e->second.read) continue;
      if (e->second.held > most) {
        most = e->second.held;
        victim = e;
      }
    }
    return victim;
  }

  const Limits limits;
  mutable std::mutex lock;
  Entries entries;
  std::unordered_map<std::uint32_t, Peer> peers;
  std::size_t bytes = 0;
  std::uint64_t next_id = 1;
};

Admission::Admission(Limits limits) : state_(std::make_shared<Ticket::State>(limits)) {}

std::optional<Admission::Ticket> Admission::admit(std::uint32_t peer, Interrupt interrupt) {
  std::lock_guard guard(state_->lock);
  const auto known = state_->peers.find(peer);
  const std::size_t has = known == state_->peers.end() ? 0 : known->second.connections;
  if (has >= state_->limits.per_peer) return std::nullopt;
  if (state_->entries.size() >= state_->limits.max_connections) {
    const auto victim = state_->newcomer_victim(has + 1);
    if (victim == state_->entries.end()) return std::nullopt;
    state_->give_way(victim);
  }
  const std::uint64_t id = state_->next_id++;
  state_->entries.emplace(id, Ticket::State::Entry{peer, 0, false, std::move(interrupt)});
  ++state_->peers[peer].connections;
  return Ticket(state_, id);
}

std::size_t Admission::buffered_bytes() const {
  std::lock_guard guard(state_->lock);
  return state_->bytes;
}

std::size_t Admission::connections() const {
  std::lock_guard guard(state_->lock);
  return state_->entries.size();
}

Admission::Ticket::Ticket(Ticket&& other) noexcept : state_(std::move(other.state_)), id_(other.id_) {}

Admission::Ticket& Admission::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    id_ = other.id_;
  }
  return *this;
}

Admission::Ticket::~Ticket() { release(); }

bool Admission::Ticket::hold(std::size_t bytes) {
  if (!state_) return true;
  std::lock_guard guard(state_->lock);
  const auto me = state_->entries.find(id_);
  if (me == state_->entries.end()) return false;
  State::Entry& entry = me->second;
  auto& peer = state_->peers.at(entry.peer);
  if (bytes > entry.held) {
    const std::size_t more = bytes - entry.held;
    if (peer.bytes + more > state_->limits.peer_share_bytes) return false;
    while (state_->bytes + more > state_->limits.budget_bytes) {
      const auto victim = state_->budget_victim(me, bytes);
      if (victim == state_->entries.end()) return false;
      state_->give_way(victim);
    }
  }
  peer.bytes = peer.bytes - entry.held + bytes;
  state_->bytes = state_->bytes - entry.held + bytes;
  entry.held = bytes;
  return true;
}

void Admission::Ticket::mark_read() {
  if (!state_) return;
  std::lock_guard guard(state_->lock);
  const auto me = state_->entries.find(id_);
  if (me != state_->entries.end()) me->second.read = true;
}

bool Admission::Ticket::in_place() const {
  if (!state_) return true;
  std::lock_guard guard(state_->lock);
  return state_->entries.contains(id_);
}

void Admission::Ticket::release() noexcept {
  if (!state_) return;
  {
    std::lock_guard guard(state_->lock);
    const auto me = state_->entries.find(id_);
    if (me != state_->entries.end()) state_->forget(me);
  }
  state_.reset();
}

}  // namespace quenderlin::net
