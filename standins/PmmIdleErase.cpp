/*
 * Counts calls in an atomic, so threads need no lock.
 */
#include "PmmIdleErase.h"

#include <atomic>

namespace {
std::atomic<unsigned long> steps{0};
}

void pmm_idle_erase_step() { steps.fetch_add(1); }
unsigned long pmm_idle_erase_step_count() { return steps.load(); }
