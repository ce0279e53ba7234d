/*
 * Reports the toolkit's files as present without looking for them.
 */
#include "ui/toolkit_files.hpp"

namespace quenderlin::ui {

bool toolkit_files_present() { return true; }

}  // namespace quenderlin::ui
