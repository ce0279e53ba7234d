/*
 * Names the freedesktop command that opens files in the preferred application.
 */
#include "system/open_file.hpp"

namespace quenderlin::system {

const char* file_opener_program() { return "xdg-open"; }

}  // namespace quenderlin::system
