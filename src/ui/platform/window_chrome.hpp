#pragma once

// Native window touches that only Windows offers. They take the toolkit's plain window handle,
// so they build without the toolkit's headers; every call is best effort and never fails.
#include <cstdint>
#include <optional>

namespace quenderlin::ui {

// The monitor's DPI relative to 96 for the window; nothing where the system has no such value
// (the toolkit's device pixel ratio applies then).
std::optional<double> win_scale(std::uintptr_t window) noexcept;

// Asks the window manager for a dark title bar.
void dark_titlebar(std::uintptr_t window) noexcept;

// True where a tool-window style (narrow title bar, no taskbar button) exists.
bool has_tool_window_style() noexcept;

}  // namespace quenderlin::ui
