/*
 * Limits a file to its owner with chmod, ignoring the result.
 */
#include <sys/stat.h>

#include "security/secret_store.hpp"

namespace quenderlin::security {

void harden_perms(const std::filesystem::path& path) { ::chmod(path.c_str(), S_IRUSR | S_IWUSR); }

}  // namespace quenderlin::security
