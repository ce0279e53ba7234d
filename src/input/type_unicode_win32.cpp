/*
 * Chains event building, conversion and sending so that the whole text goes out as one batch; an
 * InputError from send_inputs reaches the caller.
 */
#include <vector>

#include "input/send_input_win32.hpp"
#include "input/sendinput_typing.hpp"

namespace quenderlin::input {

void type_unicode_win(const std::u32string& text) {
  const std::vector<UnicodeInput> events = build_unicode_inputs(text);
  std::vector<INPUT> records;
  records.reserve(events.size());
  for (const UnicodeInput& event : events) records.push_back(to_platform_input(event));
  send_inputs(records);
}

}  // namespace quenderlin::input
