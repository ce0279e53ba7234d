#include "system/autostart.hpp"

namespace quenderlin::sys {

bool autostart_enabled() noexcept { return false; }

bool autostart_set(bool, long long) noexcept { return false; }

}  // namespace quenderlin::sys
