#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quenderlin::system {

// Seconds between the end of one update check and the start of the next.
inline constexpr long long UPDATE_INTERVAL_S = 86400;

// One published release, as read from the update manifest.
struct UpdateInfo {
  std::string version, url, sha256;
  nlohmann::ordered_json notes;
};

// UPDATE_INFO: the latest update record, or nothing. Written whole by the update check, read as
// a copy by the tray menu; the lock is held only for the copy or the replacement.
class UpdateSlot {
 public:
  std::optional<UpdateInfo> get() const;
  void set(std::optional<UpdateInfo> info);

 private:
  mutable std::mutex update_info_lock_;
  std::optional<UpdateInfo> info_;
};

// Fetches the manifest and publishes or empties the record; a failed check changes nothing.
// Never throws.
void check_for_update(UpdateSlot& slot) noexcept;

// The body of the update thread: a check at once, then one every UPDATE_INTERVAL_S seconds
// counted from the end of the previous check.
[[noreturn]] void update_loop(UpdateSlot& slot);

// The same loop with its check and its pause supplied by the caller (tests).
struct UpdateLoopSteps {
  std::function<void(UpdateSlot&)> check;
  std::function<void(std::chrono::seconds)> sleep;
};
[[noreturn]] void update_loop(UpdateSlot& slot, const UpdateLoopSteps& steps);

// Downloads the installer, verifies its SHA-256 against the record and starts it without waiting.
// Gives the path of the started file; throws std::runtime_error with a message for the user.
std::string download_and_install_update(const UpdateInfo& info);

}  // namespace quenderlin::system
