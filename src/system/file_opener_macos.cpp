/*
 * Names the macOS command that opens a file in its default application.
 */
#include "system/open_file.hpp"

namespace quenderlin::system {

const char* file_opener_program() { return "open"; }

}  // namespace quenderlin::system
