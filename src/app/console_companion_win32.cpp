// quenderlin.com, the console companion of quenderlin.exe. The program itself is built for the
// GUI subsystem, so that tray mode never opens a console window; but cmd and PowerShell do not
// wait for a GUI program, so its output would land in the middle of the next prompt and its exit
// status would be lost. This small console program sits beside it; a shell that is told
// `quenderlin` finds quenderlin.com before quenderlin.exe (PATHEXT lists .COM first), and it
// runs quenderlin.exe with the same arguments and the same standard handles, waits for it and
// ends with its exit status. Tray mode is not waited for: it starts the tray and ends at once,
// as typing the GUI program's name does.
//
// Built with its own main (cmake/floors.cmake keeps this file out of the app floor's library).
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/cli.hpp"
#include "app/platform.hpp"
#include "base/utf16.hpp"

namespace {

using namespace quenderlin;

// The command line after the program's own name, as it was typed, so that every argument reaches
// the program unchanged. The first argument ends at the closing quote, or at white space when it
// is not quoted (the rule of CommandLineToArgvW for the program name).
const wchar_t* arguments_of(const wchar_t* command_line) {
  const wchar_t* p = command_line;
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
  }
  return p;
}

// quenderlin.exe beside this file.
std::wstring program_beside_this_one() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"quenderlin.exe";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto dot = path.find_last_of(L".\\/");
  if (dot != std::wstring::npos && path[dot] == L'.') path.resize(dot);
  return path + L".exe";
}

// A standard handle that the program can inherit; as it is when there is none.
HANDLE handed_on(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    (void)::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

// Ctrl+C and Ctrl+Break reach every process of the console: the program decides (console mode
// stops and ends with status 0), and this one waits for it to do so.
BOOL WINAPI leave_interrupts_to_the_program(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

void report_start_failure(const std::wstring& exe, DWORD error) {
  std::fprintf(stderr, "quenderlin: could not start %s (error %lu)\n", base::narrow(exe).c_str(),
               static_cast<unsigned long>(error));
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const app::ParseResult parsed = app::parse_command_line(app::command_line_arguments(argc, argv));
  const bool tray = parsed.options && app::is_tray_mode(*parsed.options);
  const std::wstring exe = program_beside_this_one();
  std::wstring command = L"\"" + exe + L"\"" + arguments_of(::GetCommandLineW());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!tray) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handed_on(STD_INPUT_HANDLE);
    startup.hStdOutput = handed_on(STD_OUTPUT_HANDLE);
    startup.hStdError = handed_on(STD_ERROR_HANDLE);
    ::SetConsoleCtrlHandler(leave_interrupts_to_the_program, TRUE);
  }
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, tray ? FALSE : TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
    report_start_failure(exe, ::GetLastError());
    return 1;
  }
  ::CloseHandle(started.hThread);
  DWORD status = 0;
  if (!tray) {
    ::WaitForSingleObject(started.hProcess, INFINITE);
    if (!::GetExitCodeProcess(started.hProcess, &status)) status = 1;
  }
  ::CloseHandle(started.hProcess);
  std::fflush(stdout);
  ::ExitProcess(status);
}
