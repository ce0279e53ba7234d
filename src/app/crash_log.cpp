#include "app/crash_log.hpp"

namespace quenderlin::app {

std::FILE* enable_crash_log(const std::filesystem::path&) { return nullptr; }

void write_unhandled(std::exception_ptr) noexcept {}

void set_dpi_awareness() noexcept {}
void set_app_user_model_id() noexcept {}

}  // namespace quenderlin::app
