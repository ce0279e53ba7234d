/*
 * Implements AppendFile on POSIX with one descriptor, opened by the constructor, written by append
 * and closed by the destructor.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "security/append_file.hpp"

namespace quenderlin::security {

AppendFile::AppendFile(const std::filesystem::path& path)
    : handle_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)) {
  // A throw here means the destructor does not run, so close never gets the negative descriptor.
  if (handle_ < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
}

AppendFile::~AppendFile() { ::close(static_cast<int>(handle_)); }

void AppendFile::append(std::string_view bytes) {
  // O_APPEND: the kernel places each write at the end, whole, even beside another writer.
  const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
  if (n < 0) throw std::system_error(errno, std::generic_category(), "write");
  // A short write sets no errno, so it is reported as a full disk.
  if (static_cast<std::size_t>(n) != bytes.size()) throw std::system_error(ENOSPC, std::generic_category(), "write");
}

}  // namespace quenderlin::security
