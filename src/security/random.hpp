#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quenderlin::security {

// Bytes from the operating system's secure random source (OpenSSL RAND_bytes). Throws on failure.
std::vector<std::uint8_t> random_bytes(std::size_t count);

// A whole number drawn uniformly from 0 to bound - 1, without modulo bias.
std::uint32_t random_below(std::uint32_t bound);

// Bytes from the same source drawn a block at a time and handed out in order, each byte once:
// for many short draws that are published anyway (the envelopes' GCM nonces), where a draw from
// the source costs more than the bytes. Not for keys. Usable from many threads at once.
class RandomPool {
 public:
  static constexpr std::size_t BLOCK = 1024;

  // count bytes, at most BLOCK; throws like random_bytes.
  std::vector<std::uint8_t> take(std::size_t count);

 private:
  std::mutex lock_;
  std::array<std::uint8_t, BLOCK> block_{};
  std::size_t used_ = BLOCK;  // bytes of block_ handed out already
};

// Lower-case hexadecimal text of the bytes.
std::string to_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace quenderlin::security
