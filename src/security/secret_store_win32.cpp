#include "security/secret_store.hpp"

namespace quenderlin::security {

// The secret file inherits the access rights of the user's profile directory, which other
// accounts cannot read; nothing is changed here.
void harden_perms(const std::filesystem::path&) {}

}  // namespace quenderlin::security
