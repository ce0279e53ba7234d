#include "net/discovery.hpp"

#include <algorithm>
#include <vector>

#include "base/utf8.hpp"

namespace quenderlin::net {
namespace {

// The characters that count as white space when a request is stripped: ASCII blanks, the
// information separators, and the Unicode space, line and paragraph separators.
bool is_white_space(std::uint32_t cp) {
  if ((cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20)) return true;
  if (cp == 0x85 || cp == 0xA0 || cp == 0x1680) return true;
  if (cp >= 0x2000 && cp <= 0x200A) return true;
  return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_discovery_request(std::string_view payload) {
  if (!base::is_valid_utf8(payload)) return false;
  std::vector<std::uint32_t> cps;
  for (std::size_t pos = 0; pos < payload.size();) cps.push_back(base::next_code_point(payload, pos));
  std::size_t first = 0, last = cps.size();
  while (first < last && is_white_space(cps[first])) ++first;
  while (last > first && is_white_space(cps[last - 1])) --last;
  const std::string_view magic = DISCOVERY_MAGIC;
  if (last - first != magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (cps[first + i] != static_cast<unsigned char>(magic[i])) return false;
  }
  return true;
}

std::string discovery_reply(const std::string& ip, int port, const std::string& hostname) {
  return std::string(DISCOVERY_RESPONSE) + ":" + ip + ":" + std::to_string(port) + ":" + hostname;
}

std::string discovery_reply_for(const std::string& ip, int port, const std::string& hostname, std::size_t query_size) {
  std::string reply = discovery_reply(ip, port, hostname);
  const std::size_t room = std::max(query_size, DISCOVERY_REPLY_ROOM);
  if (reply.size() <= room) return reply;
  std::size_t cut = room;
  const std::size_t name_start = reply.size() - hostname.size();
  // Back to the start of a character, and never into the address or port.
  while (cut > name_start && (static_cast<unsigned char>(reply[cut]) & 0xC0) == 0x80) --cut;
  reply.resize(std::max(cut, name_start));
  return reply;
}

std::optional<std::string> answer_datagram(std::string_view payload, const std::optional<std::string>& local_ip,
                                           int http_port, const std::string& hostname) {
  if (!is_discovery_request(payload)) return std::nullopt;
  return discovery_reply_for(local_ip ? *local_ip : get_local_ip(), http_port, hostname, payload.size());
}

std::vector<std::string> order_lan_addresses(const std::string& first, const std::vector<std::string>& interfaces) {
  std::vector<std::string> out;
  const auto add = [&out](const std::string& ip) {
    if (ip.empty() || ip.rfind("127.", 0) == 0 || std::find(out.begin(), out.end(), ip) != out.end()) return;
    out.push_back(ip);
  };
  add(first);
  for (const std::string& ip : interfaces) add(ip);
  if (out.empty()) out.push_back(first.empty() ? "127.0.0.1" : first);
  return out;
}

std::vector<std::string> lan_addresses() { return order_lan_addresses(get_local_ip(), interface_addresses()); }

ReplyBucket::ReplyBucket(base::SecondsClock clock, double rate, double burst)
    : clock_(std::move(clock)), rate_(rate), burst_(burst), tokens_(burst), last_(clock_()) {}

void ReplyBucket::refill() {
  const double now = clock_();
  // A clock that stands still or steps back adds nothing.
  if (now > last_) tokens_ = std::min(burst_, tokens_ + (now - last_) * rate_);
  last_ = std::max(last_, now);
}

bool ReplyBucket::take() {
  refill();
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

bool ReplyBucket::has_token() {
  refill();
  return tokens_ >= 1.0;
}

bool ReplyBucket::full() {
  refill();
  return tokens_ >= burst_;
}

ReplyBudget::ReplyBudget(base::SecondsClock clock)
    : clock_(std::move(clock)), total_(clock_, DISCOVERY_REPLIES_PER_SECOND, DISCOVERY_REPLY_BURST) {}

bool ReplyBudget::take(std::uint32_t sender) {
  auto found = senders_.find(sender);
  if (found == senders_.end()) {
    if (senders_.size() >= DISCOVERY_SOURCES_KEPT) {
      for (auto e = senders_.begin(); e != senders_.end();) e = e->second.full() ? senders_.erase(e) : std::next(e);
      if (senders_.size() >= DISCOVERY_SOURCES_KEPT) senders_.clear();  // a spoofed flood: the total holds it
    }
    found =
        senders_.emplace(sender, ReplyBucket(clock_, DISCOVERY_SOURCE_REPLIES_PER_SECOND, DISCOVERY_SOURCE_REPLY_BURST))
            .first;
  }
  if (!found->second.has_token() || !total_.take()) return false;
  return found->second.take();
}

std::string discovery_bind_failure_line(int udp_port, const std::string& reason) {
  return "  [discovery] could not bind UDP " + std::to_string(udp_port) + ": " + reason + "\n";
}

void run_discovery_server(int port, const std::string& hostname) {
  run_discovery_server_on(DISCOVERY_PORT, port, hostname, {});
}

}  // namespace quenderlin::net
