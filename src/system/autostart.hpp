#pragma once

#include <string>
#include <vector>

namespace quenderlin::sys {

// True when the "Start with Windows" logon entry exists. Always false on other systems.
bool autostart_enabled() noexcept;

// Creates (enable) or removes the logon entry for this executable and port; false on failure
// and on every system other than Windows.
bool autostart_set(bool enable, long long port) noexcept;

}  // namespace quenderlin::sys
