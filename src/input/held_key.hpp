#pragma once

#include "input/keyboard.hpp"

namespace quenderlin::input {

// A key that we hold down: pressed when made, released by release() or, on any other way out
// (a failing pause, press or release after it), by the destructor. A press that fails may
// still have put the key down, so it is released too before the failure goes on. A release
// that fails on the way out is tried once more.
class HeldKey {
 public:
  HeldKey(Keyboard& keyboard, Key key);
  ~HeldKey();
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

  // Lets the key go; a failure passes through, and the destructor tries again.
  void release();

 private:
  Keyboard& keyboard_;
  Key key_;
  bool held_ = true;
};

}  // namespace quenderlin::input
