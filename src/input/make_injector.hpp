#pragma once

#include <memory>

#include "input/clipboard.hpp"
#include "input/injector.hpp"

namespace quenderlin::input {

// The platform's injector over the process-wide keyboard; `clipboard` may be null (no GUI
// toolkit or no display), and then the clipboard path fails at once.
std::unique_ptr<Injector> make_injector(std::shared_ptr<Clipboard> clipboard);

}  // namespace quenderlin::input
