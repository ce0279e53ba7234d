/*
 * Starts the desktop's opener as a child process and blocks until that child has exited, which
 * also reaps it.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "system/open_file.hpp"

extern char** environ;

namespace quenderlin::system {

bool open_file(const std::filesystem::path& path) {
  std::string program = file_opener_program();
  std::string argument = path.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The opener gets no terminal input: a text-mode viewer must not wait on ours.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno, so only zero means that pid
  // names a child to wait for.
  const int started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  // A signal can interrupt the wait, which is then repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace quenderlin::system
