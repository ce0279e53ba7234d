#include "net/admission.hpp"

namespace quenderlin::net {

struct Admission::Ticket::State {
  struct Peer {
    std::size_t connections = 0;
    std::size_t bytes = 0;
  };

  explicit State(Limits l) : limits(l) {}

  const Limits limits;
  mutable std::mutex lock;
  std::unordered_map<std::uint32_t, Peer> peers;
  std::size_t bytes = 0;
};

Admission::Admission(Limits limits) : state_(std::make_shared<Ticket::State>(limits)) {}

std::optional<Admission::Ticket> Admission::admit(std::uint32_t peer) {
  {
    std::lock_guard guard(state_->lock);
    if (state_->bytes >= state_->limits.budget_bytes) return std::nullopt;
    auto& use = state_->peers[peer];
    if (use.connections >= state_->limits.per_peer) return std::nullopt;
    ++use.connections;
  }
  return Ticket(state_, peer);
}

std::size_t Admission::buffered_bytes() const {
  std::lock_guard guard(state_->lock);
  return state_->bytes;
}

Admission::Ticket::Ticket(Ticket&& other) noexcept
    : state_(std::move(other.state_)), peer_(other.peer_), held_(other.held_) {
  other.held_ = 0;
}

Admission::Ticket& Admission::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    peer_ = other.peer_;
    held_ = other.held_;
    other.held_ = 0;
  }
  return *this;
}

Admission::Ticket::~Ticket() { release(); }

bool Admission::Ticket::hold(std::size_t bytes) {
  if (!state_ || bytes == held_) return true;
  std::lock_guard guard(state_->lock);
  auto& use = state_->peers[peer_];
  if (bytes > held_) {
    const std::size_t more = bytes - held_;
    if (state_->bytes + more > state_->limits.budget_bytes || use.bytes + more > state_->limits.peer_share_bytes) {
      return false;
    }
  }
  use.bytes = use.bytes - held_ + bytes;
  state_->bytes = state_->bytes - held_ + bytes;
  held_ = bytes;
  return true;
}

void Admission::Ticket::release() noexcept {
  if (!state_) return;
  {
    std::lock_guard guard(state_->lock);
    const auto found = state_->peers.find(peer_);
    if (found != state_->peers.end()) {
      found->second.bytes -= held_;
      state_->bytes -= held_;
      if (--found->second.connections == 0) state_->peers.erase(found);
    }
  }
  state_.reset();
  held_ = 0;
}

}  // namespace quenderlin::net
