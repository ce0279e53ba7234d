// A window with one focused multi-line EDIT control, the target that the Windows black-box tests
// type into. Usage: receiver.exe OUTPUT_FILE [TITLE]
//
// Whenever the control's text differs from what OUTPUT_FILE last received, the text is written
// there as UTF-8 (to a temporary beside it, then renamed over it), so a test reads the control's
// whole content at any moment. The file is first written, empty, once the control has the focus.
// OUTPUT_FILE.active holds "1" while the window is the active one and "0" once another took over,
// so a test knows where keys that it sends now will go.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

constexpr UINT_PTR DUMP_TIMER = 1;
constexpr UINT DUMP_EVERY_MS = 50;

struct Receiver {
  std::wstring output;
  HWND edit = nullptr;
  std::wstring last;
  bool written = false;
};

std::string to_utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring edit_text(HWND edit) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
  const int n = ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return text;
}

// Writes bytes to a temporary beside path, then renames it over path, so a reader never sees half.
bool replace_file(const std::wstring& path, const std::string& bytes) {
  const std::wstring temp = path + L".part";
  const HANDLE file =
      ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
  ::CloseHandle(file);
  return ok && ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void dump(Receiver& r) {
  const std::wstring text = edit_text(r.edit);
  if (r.written && text == r.last) return;
  if (replace_file(r.output, to_utf8(text))) {
    r.last = text;
    r.written = true;
  }
}

void note_activation(const Receiver& r, bool active) { replace_file(r.output + L".active", active ? "1" : "0"); }

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* r = reinterpret_cast<Receiver*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (r != nullptr && r->edit != nullptr) ::MoveWindow(r->edit, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_ACTIVATE:
      if (r != nullptr) note_activation(*r, LOWORD(wparam) != WA_INACTIVE);
      return ::DefWindowProcW(window, message, wparam, lparam);
    case WM_SETFOCUS:
      if (r != nullptr && r->edit != nullptr) ::SetFocus(r->edit);
      return 0;
    case WM_TIMER:
      if (r != nullptr && wparam == DUMP_TIMER && ::GetFocus() == r->edit) dump(*r);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

HWND create_window(HINSTANCE instance, const std::wstring& title, Receiver& r) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = window_proc;
  cls.hInstance = instance;
  cls.lpszClassName = L"QuenderlinTestReceiver";
  cls.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  ::RegisterClassW(&cls);
  HWND window = ::CreateWindowExW(0, cls.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 480, 320, nullptr,
                                  nullptr, instance, nullptr);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&r));
  r.edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0,
                             0, 480, 320, window, nullptr, instance, nullptr);
  // The control's default limit is 32767 characters; a long dictation must not be cut.
  ::SendMessageW(r.edit, EM_SETLIMITTEXT, 0, 0);
  return window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return 2;
  Receiver r;
  r.output = argv[1];
  const std::wstring title = argc > 2 ? argv[2] : L"Receiver";
  ::LocalFree(argv);

  HWND window = create_window(instance, title, r);
  ::ShowWindow(window, show == SW_HIDE ? SW_SHOW : show);
  ::UpdateWindow(window);
  ::SetForegroundWindow(window);
  ::SetFocus(r.edit);
  ::SetTimer(window, DUMP_TIMER, DUMP_EVERY_MS, nullptr);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
