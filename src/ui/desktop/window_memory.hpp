#pragma once

namespace quenderlin::ui {

// Gives back what drawing a window took once no window is left: Qt's pixmap cache, the worker
// threads of Qt's pool (its image conversions start one per CPU, which would otherwise idle on
// for half a minute), and the free memory the allocator holds. On the GUI thread.
void release_window_memory();

}  // namespace quenderlin::ui
