#pragma once

// Windows only: included by *_win32.cpp files alone.
#include <windows.h>

#include <vector>

#include "input/unicode_inputs.hpp"

namespace quenderlin::input {

// The platform's record for one keyboard event (type INPUT_KEYBOARD, time 0, no extra info).
INPUT to_platform_input(const UnicodeInput& event);

// Sends the records in one SendInput call; throws an InputError ("WindowsError", with the error
// code and its system message) when fewer were inserted than sent.
void send_inputs(std::vector<INPUT>& records);

}  // namespace quenderlin::input
