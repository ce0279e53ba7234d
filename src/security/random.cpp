/*
 * Draws bytes from OpenSSL directly or through a locked pool, and turns them into evenly spread
 * whole numbers or hexadecimal text.
 */
#include "security/random.hpp"

#include <openssl/rand.h>

#include <stdexcept>

namespace quenderlin::security {

std::vector<std::uint8_t> random_bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("secure random source failed");
  }
  return out;
}

std::vector<std::uint8_t> RandomPool::take(std::size_t count) {
  if (count > BLOCK) throw std::invalid_argument("a draw larger than the pool's block");
  std::lock_guard guard(lock_);
  // Too short a rest is dropped, not joined to the next block: with 1020 bytes used, a draw of 12
  // skips the last 4. The initial used_ = BLOCK makes the first draw fill the pool.
  if (BLOCK - used_ < count) {
    if (RAND_bytes(block_.data(), static_cast<int>(BLOCK)) != 1)
      throw std::runtime_error("secure random source failed");
    used_ = 0;
  }
  std::vector<std::uint8_t> out(block_.begin() + static_cast<std::ptrdiff_t>(used_),
                                block_.begin() + static_cast<std::ptrdiff_t>(used_ + count));
  used_ += count;
  return out;
}

std::uint32_t random_below(std::uint32_t bound) {
  // Reject draws from the incomplete last block of 2^32 so every value is equally likely.
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound + 1) % bound;
  // The bound must not be zero. For 1000000 the limit is 4293999999, so the top 967296 values are
  // drawn again; a power of two rejects nothing.
  for (;;) {
    const auto b = random_bytes(4);
    const std::uint32_t v =
        (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    if (v <= limit) return v % bound;
  }
}

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

}  // namespace quenderlin::security
