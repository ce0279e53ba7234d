#include "app/quit_request.hpp"

namespace quenderlin::app {

// No setup program here: packages replace the files without asking the running program.
void on_quit_request(std::function<void()>) {}

}  // namespace quenderlin::app
