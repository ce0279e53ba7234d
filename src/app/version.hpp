/*
 * Gives each including file the same compile-time version and name strings.
 */
#pragma once

namespace quenderlin {

inline constexpr const char* APP_VERSION = "1.3.0";
inline constexpr const char* APP_NAME = "Quenderlin";

}  // namespace quenderlin
