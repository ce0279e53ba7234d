#pragma once

// What Qt's accessibility bridge (AT-SPI on Linux, UI Automation on Windows) is told about the
// widgets of ours that Qt cannot describe by itself: the page tabs and their bar, and the
// pairing window itself (a plain top-level widget, which Qt would call a client area).
namespace quenderlin::ui {

// Installs the interfaces once per process; every widget that needs them calls it when made.
void install_accessible_interfaces();

}  // namespace quenderlin::ui
