#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quenderlin::security {

inline constexpr std::int64_t CLOCK_SKEW_MS = 120000;

// The replay memory's file in CONFIG_DIR.
inline constexpr const char* NONCE_FILE = "nonces.txt";

// The journal is rewritten with the live entries alone once it holds this many lines and more
// than twice as many as are live.
inline constexpr std::size_t NONCE_FILE_REWRITE_LINES = 1024;

// The most of the journal that is read at start: its newest lines, about 49 000 of them, which
// take 200 requests a second for the whole window to be live. A longer journal (written by
// something else) is cut to them, with a note.
inline constexpr std::size_t NONCE_FILE_READ_BYTES = std::size_t{4} << 20;

class AppendFile;

// Remembers the nonce of every accepted request for as long as a request carrying it could pass
// the clock window: until its X-Ts plus CLOCK_SKEW_MS, and at least CLOCK_SKEW_MS after it was
// accepted. With a journal (keep_in) the memory outlives the process: a request captured before
// a restart is refused after it.
//
// Nonces are held as their SHA-256 digests, so an entry has the same size whatever the nonce.
class NonceGuard {
 public:
  NonceGuard();
  ~NonceGuard();
  NonceGuard(const NonceGuard&) = delete;
  NonceGuard& operator=(const NonceGuard&) = delete;

  // Gets the one-line notes about the journal: that it was cut at start, that an append failed
  // (the first time only). Called without the guard's lock held. Set before keep_in.
  using Reporter = std::function<void(const std::string&)>;
  void set_reporter(Reporter report);

  // Loads the journal at `file` (entries past expiry and unreadable lines are dropped, and of a
  // journal above NONCE_FILE_READ_BYTES only its newest lines are read), writes it back with the
  // live entries alone, and from now on appends each accepted nonce with its expiry. Called once,
  // before the first request. Throws std::system_error when the file cannot be read or written;
  // the memory then stays in the process only.
  void keep_in(const std::filesystem::path& file, std::int64_t now_ms);

  // Without a journal, nonces accepted before this process started are not known: from now on
  // every request stamped before start_ms is refused, so that none captured earlier replays.
  void refuse_stamped_before(std::int64_t start_ms);

  // True when the nonce is not remembered at now_ms (it is then remembered, and journalled);
  // false otherwise. ts_ms is the request's X-Ts. Forgets expired entries on every call. The test
  // and the insertion are one atomic step. A failed append (a full disk) is ignored: the memory
  // goes on in the process, and the next append tries again.
  bool nonce_is_fresh(const std::string& nonce, std::int64_t ts_ms, std::int64_t now_ms);

  // Forgets the entries past their expiry at now_ms without a request to check, so that the
  // memory of a burst goes back once its window has passed; returns how many went.
  std::size_t forget_expired(std::int64_t now_ms);

  std::size_t size() const;

 private:
  using Digest = std::string;  // 32 bytes

  void remember(const Digest& digest, std::int64_t expiry_ms);
  std::size_t forget_before(std::int64_t now_ms);
  // A note for the reporter when the append failed for the first time.
  std::optional<std::string> journal(const Digest& digest, std::int64_t expiry_ms);
  void rewrite_journal();

  mutable std::mutex nonce_lock_;
  std::unordered_map<Digest, std::int64_t> seen_nonces_;  // digest -> expiry (ms)
  // The same entries ordered by expiry, so forgetting visits only what it removes.
  std::multimap<std::int64_t, const Digest*> by_expiry_;
  std::filesystem::path file_;
  std::unique_ptr<AppendFile> journal_;  // null without a journal or after it failed
  std::size_t journal_lines_ = 0;
  bool append_failed_ = false;
  std::int64_t not_before_ms_ = 0;  // stamps earlier than this are refused
  Reporter report_;
};

// One journal line: the expiry in decimal milliseconds, a space, the digest in hexadecimal.
std::string nonce_journal_line(const std::string& digest, std::int64_t expiry_ms);

}  // namespace quenderlin::security
