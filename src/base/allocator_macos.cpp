/*
 * Asks all malloc zones to return unused memory; tuning does nothing here.
 */
#include <malloc/malloc.h>

#include "base/allocator.hpp"

namespace quenderlin::base {

void tune_allocator_for_long_life() noexcept {}

void release_free_memory() noexcept { malloc_zone_pressure_relief(nullptr, 0); }

}  // namespace quenderlin::base
