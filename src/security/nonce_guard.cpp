#include "security/nonce_guard.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/atomic_file.hpp"
#include "security/append_file.hpp"
#include "security/random.hpp"

namespace quenderlin::security {
namespace {

std::string sha256(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(md), len);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "<expiry> <64 hex digits>"; nothing for any other line (a torn last line, say).
bool parse_line(std::string_view line, std::int64_t& expiry, std::string& digest) {
  const std::size_t space = line.find(' ');
  if (space == 0 || space > 18 || line.size() != space + 1 + 64) return false;
  expiry = 0;
  for (std::size_t i = 0; i < space; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    expiry = expiry * 10 + (line[i] - '0');
  }
  digest.assign(32, '\0');
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = hex_value(line[space + 1 + 2 * i]), lo = hex_value(line[space + 2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    digest[i] = static_cast<char>(hi * 16 + lo);
  }
  return true;
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) return {};
    throw std::system_error(std::make_error_code(std::errc::io_error), "read " + file.string());
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string nonce_journal_line(const std::string& digest, std::int64_t expiry_ms) {
  return std::to_string(expiry_ms) + " " + to_hex(std::vector<std::uint8_t>(digest.begin(), digest.end())) + "\n";
}

NonceGuard::NonceGuard() = default;
NonceGuard::~NonceGuard() = default;

void NonceGuard::remember(const Digest& digest, std::int64_t expiry_ms) {
  const auto [it, inserted] = seen_nonces_.emplace(digest, expiry_ms);
  if (inserted) {
    by_expiry_.emplace(expiry_ms, &it->first);
  } else if (expiry_ms > it->second) {
    // Read twice from a journal: the later expiry counts.
    for (auto e = by_expiry_.lower_bound(it->second); e != by_expiry_.end() && e->first == it->second; ++e) {
      if (e->second == &it->first) {
        by_expiry_.erase(e);
        break;
      }
    }
    it->second = expiry_ms;
    by_expiry_.emplace(expiry_ms, &it->first);
  }
}

void NonceGuard::keep_in(const std::filesystem::path& file, std::int64_t now_ms) {
  std::lock_guard guard(nonce_lock_);
  const std::string content = read_all(file);
  std::istringstream lines(content);
  std::int64_t expiry = 0;
  Digest digest;
  for (std::string line; std::getline(lines, line);) {
    if (parse_line(line, expiry, digest) && expiry >= now_ms) remember(digest, expiry);
  }
  file_ = file;
  base::remove_stale_temporaries(file_);
  rewrite_journal();
}

// Under nonce_lock: the file is replaced whole, so a crash leaves the old journal or the new one.
void NonceGuard::rewrite_journal() {
  std::string content;
  for (const auto& [expiry, digest] : by_expiry_) content += nonce_journal_line(*digest, expiry);
  journal_.reset();  // Windows replaces no file that is open
  try {
    base::write_file_atomically(file_, content);
    journal_lines_ = by_expiry_.size();
  } catch (...) {
    journal_ = std::make_unique<AppendFile>(file_);  // the old journal goes on
    throw;
  }
  journal_ = std::make_unique<AppendFile>(file_);
}

void NonceGuard::journal(const Digest& digest, std::int64_t expiry_ms) {
  if (!journal_) return;
  try {
    if (journal_lines_ >= NONCE_FILE_REWRITE_LINES && journal_lines_ > 2 * seen_nonces_.size()) {
      rewrite_journal();  // holds the new entry already
      return;
    }
    journal_->append(nonce_journal_line(digest, expiry_ms));
    ++journal_lines_;
  } catch (const std::exception&) {
    // A full disk: the memory goes on in the process, and the next accepted nonce tries again.
  }
}

bool NonceGuard::nonce_is_fresh(const std::string& nonce, std::int64_t ts_ms, std::int64_t now_ms) {
  const Digest digest = sha256(nonce);
  std::lock_guard guard(nonce_lock_);
  // Every entry whose expiry lies before now_ms goes, whatever order the clock gave them in.
  while (!by_expiry_.empty() && by_expiry_.begin()->first < now_ms) {
    seen_nonces_.erase(*by_expiry_.begin()->second);
    by_expiry_.erase(by_expiry_.begin());
  }
  if (seen_nonces_.contains(digest)) return false;
  const std::int64_t expiry = std::max(ts_ms, now_ms) + CLOCK_SKEW_MS;
  remember(digest, expiry);
  journal(digest, expiry);
  return true;
}

std::size_t NonceGuard::size() const {
  std::lock_guard guard(nonce_lock_);
  return seen_nonces_.size();
}

}  // namespace quenderlin::security
