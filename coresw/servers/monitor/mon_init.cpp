#include "mon_init.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "http_server.h"
#include "hw_board.h"
#include "kmf_msg.h"
#include "mon_link_trace.h"
#include "mon_ppc.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "pmm.h"
#include "zn.h"

namespace {

bool LinkSend(const std::uint8_t* message, std::uint32_t bytes) {
    (void)bytes;
    // zn_send copies a message that is not a phone memory block.
    return zn_send(const_cast<std::uint8_t*>(message)) == ZN_OK;
}

void FastBlock(std::uint32_t bytes, std::uint8_t type, const std::uint8_t* data) {
    fast_mon_spy_trace(bytes, type, data);
}

void LinkHook(bool on) { zn_set_trace_hook(on ? &mon_link_trace_filter : nullptr); }

std::uint16_t Timer16() {
    // A free-running 16-bit count of 100-microsecond steps.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint16_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() / 100);
}

void ApplyLoaded() {
    mon_trace_config* live = mon_trace_config_live();
    if (mon_config_checksum(live, 152) != live->checksum) mon_config_default();
    mon_output_select(live->header[0]);
    mon_spy_masks_update();
    mon_link_spy_install();
}

constexpr std::uint8_t kSocketResource = 0x2B;
constexpr std::uint8_t kOpenLink = 38, kPppAuthentication = 18, kPppSubBlock = 17;

// The socket messages' PPP authentication sub-blocks: {17, length, type,
// user name length U, password length P, U + P bytes}.
void SocketCredentialsBlank(std::uint8_t* header, std::uint32_t bytes) {
    if (bytes < KMF_HEADER_SIZE || zn_resource(header) != kSocketResource) return;
    std::uint8_t* p = header + KMF_HEADER_SIZE;
    const std::uint32_t n = bytes - KMF_HEADER_SIZE;
    const std::uint8_t id = zn_msg_id(header);
    std::uint32_t at = 0;
    if (id == kOpenLink) at = 8;
    else if (id == kPppAuthentication) at = 4;
    else return;
    if (n < at) return;
    const unsigned count = p[3];
    for (unsigned i = 0; i < count && at + 2 <= n; ++i) {
        const std::uint32_t length = p[at + 1];
        if (length < 2) break;
        if (p[at] == kPppSubBlock && at + 5 <= n) {
            const std::uint32_t end = std::min(n, at + std::max<std::uint32_t>(length, 5));
            const std::uint32_t secret = std::min<std::uint32_t>(p[at + 3] + p[at + 4], end - (at + 5));
            std::memset(p + at + 5, 0, secret);
        }
        at += length;
    }
}

constexpr std::uint8_t kSimResource = 9;

// The SIM server's code requests (verify, change, enable or disable,
// unblock) carry PIN and PUK digits from byte 4 on: the copy keeps the
// transaction, the message id, the service type and byte 3.
void SimCodesBlank(std::uint8_t* header, std::uint32_t bytes) {
    if (bytes <= KMF_HEADER_SIZE + 4 || zn_resource(header) != kSimResource) return;
    const std::uint8_t id = zn_msg_id(header);
    if (id != 0x01 && id != 0x03 && id != 0x05 && id != 0x07) return;
    std::memset(header + KMF_HEADER_SIZE + 4, 0, bytes - (KMF_HEADER_SIZE + 4));
}

}  // namespace

void mon_spy_credentials_blank(std::uint8_t* header, std::uint32_t bytes) {
    if (!header) return;
    SocketCredentialsBlank(header, bytes);
    SimCodesBlank(header, bytes);
    http_msg_trace_blank(header, bytes);
}

void mon_trace_sinks_install() {
    MonTraceSinks s;
    s.link_send = &LinkSend;
    s.fast_block = &FastBlock;
    s.link_hook = &LinkHook;
    s.timer16 = &Timer16;
    s.payload_available = &kmf_payload_available;
    s.spy_blank = &mon_spy_credentials_blank;
    mon_trace_sinks_set(s);
}

void mon_init() {
    mon_trace_sinks_install();
    mon_trace_start(mon_product_mode_query(2) != 0);
    if ((hw_startup_flags_get() & 0x1C0) == 0) {
        os_heap_counters_clear();
        os_error_record_clear();
    }
    mon_ppc_ram_layout();
}

void mon_config_load() {
    mon_trace_config* live = mon_trace_config_live();
    mon_trace_config stored;
    const std::uint8_t r = pmm_record_read(MON_PMM_GROUP, MON_CONFIG_RECORD, 0, MON_CONFIG_SIZE, &stored);
    if (r != PMM_MISSING) {
        if (r == PMM_OK) std::memcpy(live, &stored, sizeof stored);
        // A stored configuration governs one start only.
        pmm_record_delete(MON_PMM_GROUP, MON_CONFIG_RECORD);
        ApplyLoaded();
    }
    std::uint8_t set[32];
    if (pmm_record_read(MON_PMM_GROUP, MON_MSG_SPY_RECORD, 0, 32, set) == PMM_OK)
        std::memcpy(mon_spy_set(MonSpySet::message), set, 32);
    if (pmm_record_read(MON_PMM_GROUP, MON_LINK_SPY_RECORD, 0, 32, set) == PMM_OK)
        std::memcpy(mon_spy_set(MonSpySet::link), set, 32);
}


