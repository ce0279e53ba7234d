/*
 * Places the program's directory directly under the home directory that home_dir gives.
 */
#include "app/paths.hpp"

namespace quenderlin::app {

std::filesystem::path config_dir() { return home_dir() / ".quenderlin"; }

}  // namespace quenderlin::app
