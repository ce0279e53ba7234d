// Holds a file open the way a virus scanner or an indexer may, sharing reading only, so that
// nobody can write, rename or delete it: hold_file.exe FILE READY_FILE. Writes READY_FILE once
// the file is held and keeps it until its standard input ends.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  while (std::getchar() != EOF) {
  }
  CloseHandle(held);
  return 0;
}
