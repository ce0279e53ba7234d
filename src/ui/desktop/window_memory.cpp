#include "ui/desktop/window_memory.hpp"

#include <QPixmapCache>
#include <QThreadPool>

#include "base/allocator.hpp"

namespace quenderlin::ui {

void release_window_memory() {
  QPixmapCache::clear();
  // Waits for the conversions still running (none once the window is gone), then ends the pool's
  // threads; the pool starts new ones when something needs them again.
  QThreadPool::globalInstance()->waitForDone();
  base::release_free_memory();
}

}  // namespace quenderlin::ui
