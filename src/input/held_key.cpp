#include "input/held_key.hpp"

namespace quenderlin::input {
namespace {

// A refused release is tried once more; a second refusal is given up quietly.
void release_quietly(Keyboard& keyboard, Key key) noexcept {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      keyboard.release(key);
      return;
    } catch (...) {
    }
  }
}

}  // namespace

HeldKey::HeldKey(Keyboard& keyboard, Key key) : keyboard_(keyboard), key_(key) {
  try {
    keyboard_.press(key_);
  } catch (...) {
    release_quietly(keyboard_, key_);
    throw;
  }
}

HeldKey::~HeldKey() {
  if (held_) release_quietly(keyboard_, key_);
}

void HeldKey::release() {
  keyboard_.release(key_);
  held_ = false;
}

}  // namespace quenderlin::input
