#include "MdiStart.h"

#include <atomic>

namespace {
std::atomic<unsigned long> mdi_steps{0};
}

void hw_mdi_start_step() { mdi_steps.fetch_add(1); }
void hw_sti_start_step() {}
unsigned long hw_mdi_start_step_count() { return mdi_steps.load(); }
