// The setup program's helper, run from the installer and the uninstaller before they touch the
// program's files:
//
//   setup-helper.exe end EXE_PATH MUTEX_NAME QUIT_EVENT_NAME
//
// ends every running instance of the program at EXE_PATH, in three steps: ask it to quit (set
// the named event that the tray waits on) and wait until it has gone, at most 5 s (the wait lasts
// while the instance's named mutex exists, or while a process runs from EXE_PATH; an instance
// that is installing an update ends by itself right after it started the installer), then ask
// each such process to close (WM_CLOSE to its top-level windows), then end it.
//
// Exit status: 0 nothing was running; 3 an instance was running and has ended (the installer
// then starts the new version); 1 something still runs from EXE_PATH; 2 a usage error.
#include <windows.h>
#include <tlhelp32.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD WAIT_FOR_EXIT_MS = 5000;     // the instance quits when asked, or ends by itself
constexpr DWORD WAIT_AFTER_CLOSE_MS = 3000;  // after WM_CLOSE
constexpr DWORD WAIT_AFTER_END_MS = 5000;    // after TerminateProcess
constexpr DWORD POLL_MS = 100;

class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.h_;
      other.h_ = nullptr;
    }
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }

 private:
  void reset() {
    if (valid()) CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE h_;
};

// The long, absolute form of a path, so that two spellings of one file compare equal.
std::wstring canonical(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  std::wstring long_form(MAX_PATH, L'\0');
  n = GetLongPathNameW(full.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
  if (n >= long_form.size()) {
    long_form.resize(n);
    n = GetLongPathNameW(full.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
  }
  if (n == 0 || n >= long_form.size()) return full;
  long_form.resize(n);
  return long_form;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// A file's identity (volume and index), the same through every path that leads to it: another
// drive letter, a link, a short name.
struct FileId {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const std::wstring& path) {
  Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

struct Program {
  std::wstring path;  // canonical
  std::optional<FileId> id;

  bool is(const std::wstring& image) const {
    if (same_path(canonical(image), path)) return true;
    return id && file_id(image) == id;
  }
};

struct Instance {
  DWORD pid;
  Handle process;
};

// The processes, other than this one, whose image is the program's file.
std::vector<Instance> instances_of(const Program& exe) {
  std::vector<Instance> found;
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId() || entry.th32ProcessID == 0) continue;
    Handle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    if (!process.valid()) continue;
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, image.data(), &size)) continue;
    image.resize(size);
    if (exe.is(image)) found.push_back({entry.th32ProcessID, std::move(process)});
  }
  return found;
}

bool mutex_exists(const std::wstring& name) {
  Handle mutex(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
  return mutex.valid();
}

// Sets the event that a running tray waits on; an instance without it (none runs, or an older
// version) is not told.
void ask_to_quit(const std::wstring& event_name) {
  Handle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name.c_str()));
  if (event.valid()) SetEvent(event.get());
}

bool has_ended(const Instance& instance) { return WaitForSingleObject(instance.process.get(), 0) == WAIT_OBJECT_0; }

bool all_ended(const std::vector<Instance>& instances) {
  for (const Instance& instance : instances) {
    if (!has_ended(instance)) return false;
  }
  return true;
}

// Polls done() until it holds or ms have passed; gives its last answer.
template <typename Done>
bool wait_until(Done done, DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(POLL_MS);
  }
  return true;
}

BOOL CALLBACK close_window_of(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

constexpr int NONE_RUNS = 0;
constexpr int STILL_RUNNING = 1;
constexpr int USAGE = 2;
constexpr int ENDED = 3;

int end_instances(const std::wstring& exe_path, const std::wstring& mutex_name, const std::wstring& quit_event) {
  const Program exe{canonical(exe_path), file_id(exe_path)};
  const auto nothing_runs = [&] { return !mutex_exists(mutex_name) && instances_of(exe).empty(); };
  if (nothing_runs()) return NONE_RUNS;
  // The tray lets go of its mutex as it ends.
  ask_to_quit(quit_event);
  wait_until(nothing_runs, WAIT_FOR_EXIT_MS);

  std::vector<Instance> running = instances_of(exe);
  if (running.empty()) return ENDED;
  for (const Instance& instance : running) EnumWindows(close_window_of, static_cast<LPARAM>(instance.pid));
  if (!wait_until([&] { return all_ended(running); }, WAIT_AFTER_CLOSE_MS)) {
    for (const Instance& instance : running) {
      if (!has_ended(instance)) TerminateProcess(instance.process.get(), 1);
    }
    wait_until([&] { return all_ended(running); }, WAIT_AFTER_END_MS);
  }
  return instances_of(exe).empty() ? ENDED : STILL_RUNNING;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 || std::wstring(argv[1]) != L"end") return USAGE;
  return end_instances(argv[2], argv[3], argv[4]);
}
