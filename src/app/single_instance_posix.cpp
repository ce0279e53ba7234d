#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/single_instance.hpp"

namespace quenderlin::app {

std::unique_ptr<TrayInstance> TrayInstance::claim(const std::filesystem::path& config_dir) {
  auto file = config_dir / TRAY_LOCK_FILE;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unique_ptr<TrayInstance>(new TrayInstance(std::move(file), -1));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    if (taken) return nullptr;
    return std::unique_ptr<TrayInstance>(new TrayInstance(std::move(file), -1));
  }
  (void)!::ftruncate(fd, 0);  // an earlier run's record; ours follows once the port is bound
  return std::unique_ptr<TrayInstance>(new TrayInstance(std::move(file), fd));
}

// Written in place: the lock belongs to this file's inode, so it is never replaced.
void TrayInstance::record_port(int port) noexcept {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  const std::string text = std::to_string(port) + " " + std::to_string(::getpid());
  if (::ftruncate(fd, 0) != 0) return;
  (void)!::pwrite(fd, text.data(), text.size(), 0);
}

bool process_running(long long pid) noexcept {
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

TrayInstance::~TrayInstance() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace quenderlin::app
