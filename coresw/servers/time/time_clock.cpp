#include "time_srv.h"

#include <array>
#include <atomic>
#include <cstring>

#include "kavo_rtc.h"
#include "os_mem.h"
#include "pmm.h"
#include "zn.h"

std::uint8_t time_srv_time_flags = 0;
std::uint8_t& time_srv_state_flags = time_srv_time_flags;
TimeClockRecord time_srv_clock_record{0, 0, TIME_CLOCK_FACTORY, {0, 0, 0}};
std::uint32_t time_srv_work_seconds = 0;

namespace {

std::atomic<bool> g_started{false};

bool PmmRead(std::uint8_t group, std::uint16_t record, std::vector<std::uint8_t>* out) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, record, &size) != PMM_OK) return false;
    out->assign(size, 0);
    return size == 0 || pmm_record_read(group, record, 0, static_cast<std::int32_t>(size), out->data()) == PMM_OK;
}

void PmmWrite(std::uint8_t group, std::uint16_t record, const void* data, std::uint32_t length) {
    // The record goes in a fresh block; without one the write is skipped.
    void* block = os_block_alloc(length ? length : 1);
    if (!block) return;
    if (length) std::memcpy(block, data, length);
    pmm_record_write(group, record, block, static_cast<std::int32_t>(length));
}

const TimeStorePorts kPmm = {PmmRead, PmmWrite};
std::atomic<const TimeStorePorts*> g_store{&kPmm};

}  // namespace

void time_store_ports_set(const TimeStorePorts* ports) { g_store.store(ports ? ports : &kPmm); }
bool time_store_read(std::uint8_t group, std::uint16_t record, std::vector<std::uint8_t>* out) {
    return g_store.load()->read(group, record, out);
}
namespace {
// The state of the clock record as last written, for readers on other
// threads (the server's own state is its task's alone).
std::atomic<std::uint8_t> g_written_clock_state{TIME_CLOCK_FACTORY};
}  // namespace

void time_store_write(std::uint8_t group, std::uint16_t record, const void* data, std::uint32_t length) {
    if (group == TIME_GROUP && record == 0 && data && length >= sizeof(TimeClockRecord))
        g_written_clock_state.store(static_cast<const TimeClockRecord*>(data)->state, std::memory_order_release);
    g_store.load()->write(group, record, data, length);
}

std::uint8_t time_server_written_clock_state() { return g_written_clock_state.load(std::memory_order_acquire); }

bool time_srv_rtc_present() { return g_started.load(std::memory_order_acquire); }
void time_srv_rtc_present_set(bool started) { g_started.store(started, std::memory_order_release); }

void time_srv_clock_record_write() { time_store_write(TIME_GROUP, 0, &time_srv_clock_record, sizeof(TimeClockRecord)); }

void time_srv_rtc_day_restart() {
    time_srv_time_flags |= TIME_FLAG_ROLLOVER;
    kavo_rtc_pending_clear();
    time_srv_post(TIME_ROLLOVER_STARTED);
}

std::int32_t time_srv_base_seconds() { return static_cast<std::int32_t>(time_srv_clock_record.date); }

void time_srv_post(std::uint8_t id) {
    // Header: media 0, receiver device 0, sender device 0, resource 0x19,
    // length 4 (little-endian), receiver object 0, sender object 0; then the
    // payload. The router copies a message that is not a phone block.
    std::array<std::uint8_t, 10> message = {0, 0, 0, TIME_RESOURCE, 4, 0, 0, 0, 1, id};
    zn_send(message.data());
}
