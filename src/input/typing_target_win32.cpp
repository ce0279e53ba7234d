// The facts that judge_typing_target decides on, read from Windows: the input desktop and the
// integrity levels of this process and of the foreground window's.
#include <windows.h>

#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "input/typing_target.hpp"

namespace quenderlin::input {
namespace {

std::string failed(const char* call) {
  return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")";
}

std::wstring desktop_name(HDESK desktop) {
  wchar_t name[256] = {};
  DWORD needed = 0;
  if (desktop == nullptr ||
      !GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name - sizeof name[0], &needed)) {
    return {};
  }
  return name;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The desktop that receives input, compared with the one this thread runs on ("Default").
void read_desktop(TypingTarget& target) {
  HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (input == nullptr) {
    // The secure desktop (Winlogon) refuses to be opened by a program of the user's.
    if (GetLastError() == ERROR_ACCESS_DENIED) {
      target.desktop = InputDesktop::other;
    } else {
      target.desktop_error = failed("OpenInputDesktop");
    }
    return;
  }
  const std::wstring name = desktop_name(input);
  CloseDesktop(input);
  std::wstring own = desktop_name(GetThreadDesktop(GetCurrentThreadId()));
  if (own.empty()) own = L"Default";
  if (name.empty()) {
    target.desktop_error = "the input desktop has no name";
    return;
  }
  target.desktop_name = base::narrow(name);
  target.desktop = same_name(name, own) ? InputDesktop::users : InputDesktop::other;
}

// The RID of the process token's mandatory label; nothing (and the reason) when it cannot be read.
std::optional<std::uint32_t> integrity_level(HANDLE process, std::string& error) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
    error = failed("OpenProcessToken");
    return std::nullopt;
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::optional<std::uint32_t> level;
  if (size >= sizeof(TOKEN_MANDATORY_LABEL) &&
      GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    if (IsValidSid(sid) && *GetSidSubAuthorityCount(sid) > 0) {
      level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
    }
  }
  if (!level) error = failed("GetTokenInformation(TokenIntegrityLevel)");
  CloseHandle(token);
  return level;
}

void read_levels(TypingTarget& target) {
  HWND window = GetForegroundWindow();
  DWORD pid = 0;
  if (window == nullptr || GetWindowThreadProcessId(window, &pid) == 0 || pid == 0) return;  // none, or gone
  target.has_window = true;
  std::string own_error;
  target.own_level = integrity_level(GetCurrentProcess(), own_error);
  if (!target.own_level) {
    target.level_error = "this program: " + own_error;
    return;
  }
  if (pid == GetCurrentProcessId()) {
    target.window_level = target.own_level;
    return;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    target.level_error = "process " + std::to_string(pid) + ": " + failed("OpenProcess");
    return;
  }
  std::string error;
  target.window_level = integrity_level(process, error);
  CloseHandle(process);
  if (!target.window_level) target.level_error = "process " + std::to_string(pid) + ": " + error;
}

}  // namespace

TargetReader platform_target_reader() {
  return [] {
    TypingTarget target;
    read_desktop(target);
    read_levels(target);
    return target;
  };
}

}  // namespace quenderlin::input
