#pragma once

namespace quenderlin::ui {

// The platform list that Qt is started with when the user chose none: on X11 the X11 platform
// with an off-screen stand-in behind it, so that a display that refuses Qt's connection after
// all gives no desktop instead of an aborted process. Null where Qt's own choice stands
// (Windows, macOS, a Wayland session).
const char* qt_platforms_with_fallback();

// The platform that the list above wants; any other one that started means no desktop.
inline constexpr const char* WANTED_QT_PLATFORM = "xcb";

}  // namespace quenderlin::ui
