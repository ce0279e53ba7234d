#include "base/atomic_file.hpp"
#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quenderlin::base {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

void write_all(int fd, std::string_view content, const std::filesystem::path& path) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

void sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename itself has happened; a lost directory sync is not an error
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Failures name the target, not the temporary file: that is the file the caller asked for.
void write_file_atomically(const std::filesystem::path& target, std::string_view content) {
  remove_stale_temporaries(target);
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600 from creation
  if (fd < 0) fail("cannot create", target);
  try {
    write_all(fd, content, target);
    if (::fsync(fd) != 0) fail("cannot flush", target);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0) {  // closed even when it fails: never closed twice
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    fail("cannot close", target);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    fail("cannot replace", target);
  }
  sync_directory(target.parent_path());
}

}  // namespace quenderlin::base
