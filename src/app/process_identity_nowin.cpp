#include "app/crash_log.hpp"

namespace quenderlin::app {

// DPI awareness and the application identity are Windows notions.
void set_dpi_awareness() noexcept {}
void set_app_user_model_id() noexcept {}

}  // namespace quenderlin::app
