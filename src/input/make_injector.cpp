#include "input/make_injector.hpp"

namespace quenderlin::input {
namespace {

class NullInjector : public Injector {
 public:
  void type_text(const std::string&) override {}
  bool send_key(const std::string&) override { return false; }
  std::string active_window_title() override { return {}; }
};

}  // namespace

std::unique_ptr<Injector> make_injector(std::shared_ptr<Clipboard>) { return std::make_unique<NullInjector>(); }

}  // namespace quenderlin::input
