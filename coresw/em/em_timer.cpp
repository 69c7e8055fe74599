/*
 * Forwards each timer call through one table pointer, the kernel's table until another is
 * installed. A replacement is kept by address, so it must outlive its use.
 */
#include "em_timer.h"

#include "os.h"

namespace {

// Only the running test looks into the record array, hence its bound on the id.
const em_timer_ops kernel_ops = {
    [](std::uint16_t id, std::uint16_t ticks) { os_timer_start(id, ticks); },
    [](std::uint16_t id) { return os_timer_stop(id); },
    [](std::uint16_t id) { return os_timer_read(id); },
    [](std::uint16_t id) { return id < OS_TIMER_AMOUNT && os_timer_records[id].state == OS_TIMER_RUNNING; },
};
const em_timer_ops* ops = &kernel_ops;

}  // namespace

void em_timer_start(std::uint16_t id, std::uint16_t ticks) { ops->start(id, ticks); }
std::uint16_t em_timer_stop(std::uint16_t id) { return ops->stop(id); }
std::uint16_t em_timer_read(std::uint16_t id) { return ops->read(id); }
bool em_timer_running(std::uint16_t id) { return ops->running(id); }
void em_timer_ops_set(const em_timer_ops* replacement) { ops = replacement ? replacement : &kernel_ops; }
