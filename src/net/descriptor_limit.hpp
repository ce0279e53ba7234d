#pragma once

namespace quenderlin::net {

// Every connection holds a descriptor for up to its 15-second time-out, and many desktops start
// programs with a soft limit of 1024: a burst of silent peers would then leave no descriptor
// for a phone until they time out. Raises the soft limit to the hard one; where the system has
// no such limit, or refuses, nothing changes.
void raise_descriptor_limit() noexcept;

}  // namespace quenderlin::net
