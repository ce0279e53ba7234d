/*
 * Uses localtime_r, which fills the caller's struct and returns null on failure.
 */
#include <ctime>

namespace quenderlin::base {

bool to_local_time(std::time_t when, std::tm& out) noexcept { return ::localtime_r(&when, &out) != nullptr; }

}  // namespace quenderlin::base
