#include "system/autostart.hpp"

namespace quenderlin::system {

bool autostart_enabled() noexcept { return false; }

bool autostart_set(bool, long long) noexcept { return false; }

}  // namespace quenderlin::system
