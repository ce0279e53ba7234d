// Which client window gets the keyboard's events on X11, and its WM_CLASS.
#include "input/focused_window_x11.hpp"

#include <X11/Xutil.h>

#include <utility>

namespace quenderlin::input {
namespace {

// The two halves of WM_CLASS (instance and class name) of a window, or nothing.
std::vector<std::string> window_classes(Display* display, Window window) {
  std::vector<std::string> out;
  if (window == None) return out;
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return out;
  for (char* part : {hint.res_name, hint.res_class}) {
    if (part != nullptr) {
      out.emplace_back(part);
      XFree(part);
    }
  }
  return out;
}

bool has_class_hint(Display* display, Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return false;
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return true;
}

// The nearest window at or above `window` that carries WM_CLASS (the client's top level, where
// the focus sits on a child of it); None when none does.
Window client_above(Display* display, Window window) {
  for (int depth = 0; window != None && depth < 64; ++depth) {
    if (has_class_hint(display, window)) return window;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return None;
    if (children != nullptr) XFree(children);
    if (window == root) return None;
    window = parent;
  }
  return None;
}

// The first window at or below `window` that carries WM_CLASS (a client inside the window
// manager's frame), searched breadth first; None when none does.
Window client_below(Display* display, Window window) {
  std::vector<Window> level{window};
  for (int depth = 0; !level.empty() && depth < 4; ++depth) {
    std::vector<Window> next;
    for (const Window w : level) {
      if (has_class_hint(display, w)) return w;
      Window root = None, parent = None;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display, w, &root, &parent, &children, &count) == 0) continue;
      for (unsigned i = count; i > 0; --i) next.push_back(children[i - 1]);  // topmost first
      if (children != nullptr) XFree(children);
    }
    level = std::move(next);
  }
  return None;
}

// The client window that gets the keyboard's events: the one holding the input focus, or, when
// the focus follows the pointer (PointerRoot), the top-level window under the pointer.
Window focused_client(Display* display) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None) return None;
  if (focus != PointerRoot) {
    if (const Window client = client_above(display, focus); client != None) return client;
  }
  Window root = None, child = None;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &mask) == False ||
      child == None) {
    return None;
  }
  return client_below(display, child);
}

}  // namespace

std::vector<std::string> focused_client_classes(Display* display) {
  return window_classes(display, focused_client(display));
}

}  // namespace quenderlin::input
