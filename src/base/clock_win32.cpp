/*
 * Uses localtime_s, which takes the output first here and returns zero on success.
 */
#include <ctime>

namespace quenderlin::base {

bool to_local_time(std::time_t when, std::tm& out) noexcept { return ::localtime_s(&out, &when) == 0; }

}  // namespace quenderlin::base
