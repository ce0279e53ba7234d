// The focused application under Xwayland: WM_CLASS of the X11 window that holds the input focus
// on the Xwayland display. The compositor gives X11 the focus only while one of its windows has
// it (wlroots sets it to None otherwise), so a native window is never mistaken for an X11 one.
#include <X11/Xlib.h>

#include <cstdlib>

#include "input/focused_window_x11.hpp"
#include "input/wayland_focus.hpp"

namespace quenderlin::input {
namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }  // a window that went meanwhile

// Xlib ends the process when the server goes away unless an exit handler returns: then the
// connection is only dead, and the next lookup opens a new one. Nothing is printed on the way.
int quiet_io_error(Display*) { return 0; }
void note_lost_connection(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

class XwaylandFocus : public FocusedApp {
 public:
  XwaylandFocus() = default;
  XwaylandFocus(const XwaylandFocus&) = delete;
  XwaylandFocus& operator=(const XwaylandFocus&) = delete;
  ~XwaylandFocus() override { close(); }

  std::vector<std::string> names() override {
    if (display_ != nullptr && lost_) close();
    if (display_ == nullptr && !open()) return {};
    std::vector<std::string> classes = focused_client_classes(display_);
    if (lost_) return {};
    return classes;
  }

 private:
  bool open() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    XSetErrorHandler(ignore_x_error);
    XSetIOErrorHandler(quiet_io_error);
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return false;
    lost_ = false;
    XSetIOErrorExitHandler(display_, note_lost_connection, &lost_);
    return true;
  }

  void close() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
  }

  Display* display_ = nullptr;
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<FocusedApp> make_xwayland_focus() { return std::make_unique<XwaylandFocus>(); }

}  // namespace quenderlin::input
