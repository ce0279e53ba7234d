#pragma once

#include <string>

namespace quenderlin::system {

// The full path of this program's executable file as UTF-8; empty when the system cannot say.
std::string own_executable_path();

}  // namespace quenderlin::system
