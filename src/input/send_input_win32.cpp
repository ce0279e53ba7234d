/*
 * Converts portable key events to Windows INPUT records and inserts a batch of them with one
 * SendInput call. The static assertions tie the portable constants to the platform's, so the
 * conversion can copy the fields unchanged. A count below the batch size becomes an InputError
 * built from the error code and the system's wording for it.
 */
#include "input/send_input_win32.hpp"

#include <string>

#include "input/typing_tools.hpp"

namespace quenderlin::input {
namespace {

static_assert(WIN_INPUT_KEYBOARD == INPUT_KEYBOARD);
static_assert(WIN_KEYEVENTF_KEYUP == KEYEVENTF_KEYUP);
static_assert(WIN_KEYEVENTF_UNICODE == KEYEVENTF_UNICODE);
static_assert(WIN_VK_RETURN == VK_RETURN);

std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD units =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (units > 0 && text != nullptr) {
    // This call only measures. With an explicit length the count includes no terminator, so out
    // gets exactly the size of the UTF-8 text.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      out.resize(static_cast<std::size_t>(bytes));
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), out.data(), bytes, nullptr, nullptr);
    }
  }
  // FormatMessageW allocated the buffer, so it has to go back through LocalFree; the pointer is
  // still null if nothing was allocated.
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "unknown error" : out;
}

}  // namespace

INPUT to_platform_input(const UnicodeInput& event) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = event.wVk;
  record.ki.wScan = event.wScan;
  record.ki.dwFlags = event.dwFlags;
  record.ki.time = 0;
  record.ki.dwExtraInfo = 0;
  return record;
}

void send_inputs(std::vector<INPUT>& records) {
  if (records.empty()) return;
  const UINT sent = SendInput(static_cast<UINT>(records.size()), records.data(), sizeof(INPUT));
  if (sent == records.size()) return;
  // A refusal by the integrity-level check (UIPI) sets no error code; report it as access denied.
  DWORD code = GetLastError();
  if (code == 0) code = ERROR_ACCESS_DENIED;
  // Code 5 with 3 of 8 records in starts with "[WinError 5]" and ends with "(3 of 8 events
  // inserted)".
  throw InputError("WindowsError", "[WinError " + std::to_string(code) + "] " + system_message(code) + " (" +
                                       std::to_string(sent) + " of " + std::to_string(records.size()) +
                                       " events inserted)");
}

}  // namespace quenderlin::input
