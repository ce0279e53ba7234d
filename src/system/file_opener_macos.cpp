#include "system/open_file.hpp"

namespace quenderlin::sys {

const char* file_opener_program() { return "open"; }

}  // namespace quenderlin::sys
