/*
 * Plays one input as a whole life of the security server: stored records first, then a mode byte,
 * then a server built on both that gets messages and timer expiries until the bytes run out. All
 * of it is drawn through one Reader, so the order of the draws is the input's format, and changing
 * it gives saved inputs another meaning. The port's functions check what the server sends and free
 * it.
 */
#include "security_server_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "cm_timer.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "security_server.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    // Gives 0 past the end, so an input that stops inside a record or a message is filled up with
    // zeros.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

// Every message the server sends: a live block of at least the id.
void Sent(std::uint8_t* m) {
    Check(m != nullptr && kmf_payload_available(m) >= 2);
    CM_KMFMes_Free(m);
}
void Indicate(void*, std::uint8_t* m) {
    Check(kmf_payload_available(m) == 8 && m[1] == SEC_EVENT_IND);
    Sent(m);
}
void ToClient(void*, void* requester, std::uint8_t* m) {
    Check(requester != nullptr);
    Sent(m);
}
void ToSim(void*, std::uint8_t* m) { Sent(m); }
std::uint32_t TimerCreate(void*) { return 77; }
// 77 is the handle TimerCreate gave out; a start with another handle or another time aborts.
void TimerStart(std::uint32_t t, std::uint16_t ticks) { Check(t == 77 && ticks == SEC_LOCKOUT_TICKS); }
void TimerNothing(std::uint32_t) {}
const SecurityServerPort kPort = {Indicate, ToClient, ToSim, TimerCreate, TimerStart, TimerNothing, TimerNothing};

ConnLayer g_requesters[2] = {{&ConnLayer_Class, 0x61, 0, COMMMGR_NOT_REGISTERED_INDEX},
                             {&ConnLayer_Class, 0x62, 0, COMMMGR_NOT_REGISTERED_INDEX}};

// The records the server keeps, each of a length and bytes of the input's
// (length 0: none).
void Records(Reader& r) {
    static const struct {
        std::uint8_t group;
        std::uint16_t record;
    } kRecords[] = {{SEC_PMM_CODE, 0}, {SEC_PMM_KNOWN_SIMS, 0}, {SEC_PMM_SETTINGS, 0}, {SEC_PMM_SETTINGS, 1},
                    {SEC_PMM_WRONG_CODES, 0}};
    for (const auto& k : kRecords) {
        // At most 47, so it fits b: a drawn 50 gives 2. Length 0 deletes the record, so that one
        // written by an earlier input does not stay behind.
        const std::uint8_t n = r.byte() % 48;
        std::uint8_t b[48] = {};
        for (std::uint8_t i = 0; i < n; ++i) b[i] = r.byte();
        if (n) pmm_record_write(k.group, k.record, b, n);
        else pmm_record_delete(k.group, k.record);
    }
}

std::uint8_t g_mode = 0;
std::uint8_t Mode() { return g_mode; }
std::uint8_t MtcState() { return g_mode >> 4; }

}  // namespace

int security_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    Records(r);
    g_mode = r.byte();
    static const SecurityServerSources kSources = {Mode, MtcState, MtcState};
    security_server_sources_set(&kSources);
    security_server_port_set(&kPort);
    static SecurityServer server;
    security_server_init(&server);
    static const std::uint8_t kResources[] = {ZN_SECURITY, SEC_SIM_RESOURCE, SEC_FACTORY_RESOURCE, 0x11};
    while (r.more()) {
        const std::uint8_t pick = r.byte();
        // 0xFF is the timer expiry. Otherwise bits 0 and 1 pick the resource, bit 2 the requester,
        // and bit 7 means no sender: 0x05 is SEC_SIM_RESOURCE from the second requester.
        if (pick == 0xFF) {
            ooc_send1(&server, CM_TIMER_EXPIRY, server.timer);
            continue;
        }
        const std::uint8_t resource = kResources[pick & 3];
        const std::uint8_t length = r.byte() % 40;
        // An empty message still gets a block of one byte; its length is set to 0 below.
        std::uint8_t* m = CM_KMFMes_Alloc(length ? length : 1);
        Check(m != nullptr);
        std::memset(m, 0, length ? length : 1);
        for (std::uint8_t i = 0; i < length; ++i) m[i] = r.byte();
        CM_KMFMes_SetLength(m, length);
        const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | (length >= 2 ? m[1] : 0));
        void* sender = (pick & 0x80) ? nullptr : &g_requesters[(pick >> 2) & 1];
        ooc_send(&server, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(m), key);
    }
    // Finalized while the port is still set, so that calls made by the clean-up find it.
    ooc_send0(&server, OOC_FINALIZE);
    security_server_port_set(nullptr);
    security_server_sources_set(nullptr);
    return 0;
}
