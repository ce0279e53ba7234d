#include "system/updater.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace quenderlin::sys {

std::optional<UpdateInfo> UpdateSlot::get() const {
  std::lock_guard lock(update_info_lock_);
  return info_;
}

void UpdateSlot::set(std::optional<UpdateInfo> info) {
  std::lock_guard lock(update_info_lock_);
  info_ = std::move(info);
}

void check_for_update(UpdateSlot&) noexcept {}

void update_loop(UpdateSlot& slot) {
  for (;;) {
    check_for_update(slot);
    std::this_thread::sleep_for(std::chrono::seconds(UPDATE_INTERVAL_S));
  }
}

std::string download_and_install_update(const UpdateInfo&) {
  throw std::runtime_error("updates are not available in this build");
}

}  // namespace quenderlin::sys
