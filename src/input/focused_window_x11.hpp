#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace quenderlin::input {

// WM_CLASS (instance and class name) of the client window that gets the keyboard's events: the
// one holding the input focus, or, when the focus follows the pointer, the top-level window
// under the pointer. Empty when there is none or it carries no WM_CLASS.
std::vector<std::string> focused_client_classes(Display* display);

}  // namespace quenderlin::input
