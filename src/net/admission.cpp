#include "net/admission.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_map>

namespace quenderlin::net {
namespace {

// How long a connection waits for the room that others gave way to make for it.
constexpr auto GIVE_WAY_WAIT = std::chrono::seconds(5);

}  // namespace

struct Admission::Ticket::State {
  struct Peer {
    std::size_t connections = 0;
    std::size_t bytes = 0;
  };
  struct Entry {
    std::uint32_t peer = 0;
    std::size_t held = 0;
    bool read = false;     // the request is in: it never gives way
    bool leaving = false;  // has given way; its bytes count until its connection has let them go
    Interrupt interrupt;
  };
  using Entries = std::map<std::uint64_t, Entry>;  // by id, so the oldest first

  explicit State(Limits l) : limits(l) {}

  // Takes the connection out of the count of connections and interrupts it; its bytes count
  // until its ticket is given back, since only then are its buffers freed.
  void give_way(Entries::iterator victim) {
    Entry& entry = victim->second;
    entry.leaving = true;
    leaving_bytes += entry.held;
    --staying;
    --peers.at(entry.peer).connections;
    Interrupt interrupt = std::move(entry.interrupt);
    if (interrupt) interrupt();
    freed.notify_all();  // it may itself be waiting for room
  }

  void forget(Entries::iterator entry) {
    const auto peer = peers.find(entry->second.peer);
    peer->second.bytes -= entry->second.held;
    bytes -= entry->second.held;
    if (entry->second.leaving) {
      leaving_bytes -= entry->second.held;
    } else {
      --staying;
      --peer->second.connections;
    }
    if (peer->second.connections == 0 && peer->second.bytes == 0) peers.erase(peer);
    entries.erase(entry);
    freed.notify_all();
  }

  // The oldest connection still reading of the peer that holds the most connections, when that
  // peer holds at least `at_least`.
  Entries::iterator newcomer_victim(std::size_t at_least) {
    auto victim = entries.end();
    std::size_t most = 0;
    for (auto e = entries.begin(); e != entries.end(); ++e) {
      if (e->second.read || e->second.leaving) continue;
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
      if (e == asker || e->second.read || e->second.leaving) continue;
      if (e->second.held > most) {
        most = e->second.held;
        victim = e;
      }
    }
    return victim;
  }

  const Limits limits;
  mutable std::mutex lock;
  std::condition_variable freed;  // a ticket was given back
  Entries entries;
  std::unordered_map<std::uint32_t, Peer> peers;  // connections that stay, bytes of all
  std::size_t bytes = 0;                          // held by all, those leaving too
  std::size_t leaving_bytes = 0;                  // held by connections that gave way
  std::size_t promised = 0;                       // room that waiting connections were promised
  std::size_t staying = 0;                        // connections that have not given way
  std::uint64_t next_id = 1;
};

Admission::Admission(Limits limits) : state_(std::make_shared<Ticket::State>(limits)) {}

std::optional<Admission::Ticket> Admission::admit(std::uint32_t peer, Interrupt interrupt) {
  std::lock_guard guard(state_->lock);
  const auto known = state_->peers.find(peer);
  const std::size_t has = known == state_->peers.end() ? 0 : known->second.connections;
  if (has >= state_->limits.per_peer) return std::nullopt;
  if (state_->staying >= state_->limits.max_connections) {
    const auto victim = state_->newcomer_victim(has + 1);
    if (victim == state_->entries.end()) return std::nullopt;
    state_->give_way(victim);
  }
  const std::uint64_t id = state_->next_id++;
  state_->entries.emplace(id, Ticket::State::Entry{peer, 0, false, false, std::move(interrupt)});
  ++state_->peers[peer].connections;
  ++state_->staying;
  return Ticket(state_, id);
}

std::size_t Admission::buffered_bytes() const {
  std::lock_guard guard(state_->lock);
  return state_->bytes;
}

std::size_t Admission::connections() const {
  std::lock_guard guard(state_->lock);
  return state_->staying;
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
  std::unique_lock guard(state_->lock);
  auto me = state_->entries.find(id_);
  if (me == state_->entries.end() || me->second.leaving) return false;
  if (bytes > me->second.held) {
    const std::size_t more = bytes - me->second.held;
    if (state_->peers.at(me->second.peer).bytes + more > state_->limits.peer_share_bytes) return false;
    const std::size_t budget = state_->limits.budget_bytes;
    // Room that is neither held (once the connections that gave way have let go) nor promised.
    while (state_->bytes - state_->leaving_bytes + state_->promised + more > budget) {
      const auto victim = state_->budget_victim(me, bytes);
      if (victim == state_->entries.end()) return false;
      state_->give_way(victim);
    }
    if (state_->bytes + state_->promised + more > budget) {
      // The room comes once they have let their buffers go, which an interrupted connection does
      // at once; until then it is promised to this one, so that no newcomer takes it first.
      state_->promised += more;
      const bool room = state_->freed.wait_for(guard, GIVE_WAY_WAIT, [&] {
        const auto now = state_->entries.find(id_);
        return state_->bytes + state_->promised <= budget || now == state_->entries.end() || now->second.leaving;
      });
      state_->promised -= more;
      me = state_->entries.find(id_);
      if (!room || me == state_->entries.end() || me->second.leaving) return false;
    }
  }
  State::Entry& entry = me->second;
  auto& peer = state_->peers.at(entry.peer);
  peer.bytes = peer.bytes - entry.held + bytes;
  state_->bytes = state_->bytes - entry.held + bytes;
  entry.held = bytes;
  return true;
}

void Admission::Ticket::mark_read() {
  if (!state_) return;
  std::lock_guard guard(state_->lock);
  const auto me = state_->entries.find(id_);
  if (me != state_->entries.end() && !me->second.leaving) me->second.read = true;
}

bool Admission::Ticket::in_place() const {
  if (!state_) return true;
  std::lock_guard guard(state_->lock);
  const auto me = state_->entries.find(id_);
  return me != state_->entries.end() && !me->second.leaving;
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
