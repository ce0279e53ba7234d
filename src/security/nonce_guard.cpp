#include "security/nonce_guard.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/atomic_file.hpp"
#include "security/append_file.hpp"
#include "security/hmac.hpp"
#include "security/random.hpp"

namespace quenderlin::security {
namespace {

std::string digest_of(const std::string& nonce) {
  const Sha256 md = sha256(nonce);
  return std::string(md.begin(), md.end());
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

// The file's last `most` bytes from the start of a line (all of it when it is no longer), and
// the size of the whole file.
std::string read_tail(const std::filesystem::path& file, std::size_t most, std::uintmax_t& size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    size = 0;
    if (!std::filesystem::exists(file, ec) && !ec) return {};
    throw std::system_error(std::make_error_code(std::errc::io_error), "read " + file.string());
  }
  in.seekg(0, std::ios::end);
  size = static_cast<std::uintmax_t>(in.tellg());
  const std::uintmax_t start = size > most ? size - most : 0;
  in.seekg(static_cast<std::streamoff>(start));
  std::string content(static_cast<std::size_t>(size - start), '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  if (start > 0) content.erase(0, std::min(content.size(), content.find('\n') + 1));  // a partial line
  return content;
}

}  // namespace

std::string nonce_journal_line(const std::string& digest, std::int64_t expiry_ms) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string line = std::to_string(expiry_ms);
  line.reserve(line.size() + 2 + 2 * digest.size());
  line += ' ';
  for (const char c : digest) {
    const auto byte = static_cast<unsigned char>(c);
    line += DIGITS[byte >> 4];
    line += DIGITS[byte & 0x0F];
  }
  line += '\n';
  return line;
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

void NonceGuard::set_reporter(Reporter report) {
  std::lock_guard guard(nonce_lock_);
  report_ = std::move(report);
}

void NonceGuard::keep_in(const std::filesystem::path& file, std::int64_t now_ms) {
  std::unique_lock guard(nonce_lock_);
  std::uintmax_t size = 0;
  const std::string content = read_tail(file, NONCE_FILE_READ_BYTES, size);
  std::int64_t expiry = 0;
  Digest digest;
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t end = std::min(content.find('\n', at), content.size());
    if (parse_line(std::string_view(content).substr(at, end - at), expiry, digest) && expiry >= now_ms) {
      remember(digest, expiry);
    }
    at = end + 1;
  }
  file_ = file;
  base::remove_stale_temporaries(file_);
  rewrite_journal();
  const Reporter report = report_;
  guard.unlock();
  if (size > NONCE_FILE_READ_BYTES && report) {
    report("  [replay] " + file.filename().string() + " held " + std::to_string(size) + " bytes; only its newest " +
           std::to_string(NONCE_FILE_READ_BYTES) + " were read");
  }
}

void NonceGuard::refuse_stamped_before(std::int64_t start_ms) {
  std::lock_guard guard(nonce_lock_);
  not_before_ms_ = start_ms;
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

std::optional<std::string> NonceGuard::journal(const Digest& digest, std::int64_t expiry_ms) {
  if (!journal_) return std::nullopt;
  try {
    if (journal_lines_ >= NONCE_FILE_REWRITE_LINES && journal_lines_ > 2 * seen_nonces_.size()) {
      rewrite_journal();  // holds the new entry already
      return std::nullopt;
    }
    journal_->append(nonce_journal_line(digest, expiry_ms));
    ++journal_lines_;
  } catch (const std::exception& e) {
    // A full disk: the memory goes on in the process, and the next accepted nonce tries again.
    if (append_failed_) return std::nullopt;
    append_failed_ = true;
    return "  [replay] cannot write " + file_.filename().string() + " (" + e.what() +
           "): requests accepted from now on may replay after a restart";
  }
  return std::nullopt;
}

bool NonceGuard::nonce_is_fresh(const std::string& nonce, std::int64_t ts_ms, std::int64_t now_ms) {
  const Digest digest = digest_of(nonce);
  std::unique_lock guard(nonce_lock_);
  if (ts_ms < not_before_ms_) return false;
  forget_before(now_ms);
  if (seen_nonces_.contains(digest)) return false;
  const std::int64_t expiry = std::max(ts_ms, now_ms) + CLOCK_SKEW_MS;
  remember(digest, expiry);
  if (const auto note = journal(digest, expiry)) {
    const Reporter report = report_;
    guard.unlock();
    if (report) report(*note);
  }
  return true;
}

// Under nonce_lock. Every entry whose expiry lies before now_ms goes, whatever order the clock
// gave them in.
std::size_t NonceGuard::forget_before(std::int64_t now_ms) {
  std::size_t forgotten = 0;
  while (!by_expiry_.empty() && by_expiry_.begin()->first < now_ms) {
    seen_nonces_.erase(*by_expiry_.begin()->second);
    by_expiry_.erase(by_expiry_.begin());
    ++forgotten;
  }
  return forgotten;
}

std::size_t NonceGuard::forget_expired(std::int64_t now_ms) {
  std::lock_guard guard(nonce_lock_);
  const std::size_t forgotten = forget_before(now_ms);
  // A map keeps its buckets when its entries go: after a burst the table would hold them for
  // good. Rebuilt at its new size, it gives them back.
  if (forgotten > 0 && seen_nonces_.bucket_count() > 4 * (seen_nonces_.size() + 16)) seen_nonces_.rehash(0);
  return forgotten;
}

std::size_t NonceGuard::size() const {
  std::lock_guard guard(nonce_lock_);
  return seen_nonces_.size();
}

}  // namespace quenderlin::security
