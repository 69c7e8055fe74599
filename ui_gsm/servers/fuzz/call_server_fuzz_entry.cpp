/*
 * Runs the base call server on one input: the first bytes lay out a call table, then up to 64
 * steps send it messages, network events and timer expiries. The port and network tables catch
 * what the server sends out. Live blocks are counted before and after, so a block allocated by a
 * step has to be freed by the server, by a catching function or by the destroy at the end.
 */
#include "call_server_fuzz_entry.h"

#include <cstring>

#include "call_msg.h"
#include "call_server.h"
#include "call_server_fuzz_support.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

using namespace csfuzz;

// The ids a step's message takes: every CALL id the server may receive,
// handled or not.
const std::uint8_t kIds[] = {CALL_CREATE_REQ,     CALL_ANSWER_REQ,     CALL_RELEASE_REQ,   CALL_OPERATION_REQ,
                             CALL_REPEAT_LIST_CLEAR_REQ, CALL_STATUS_REQ, CALL_HOLD_REQ,    CALL_RETRIEVE_REQ,
                             CALL_SWAP_REQ,       CALL_CONFERENCE_REQ, CALL_SPLIT_REQ,     CALL_TRANSFER_REQ,
                             CALL_DTMF_SEND_REQ,  CALL_MSG_55,         CALL_DTMF_STOP_REQ, CALL_DTMF_TONE_START_REQ,
                             CALL_DTMF_TONE_STOP_REQ, CALL_RELEASE_ALL_REQ, CALL_EMERGENCY_CHECK_REQ,
                             CALL_EMERGENCY_LIST_SET_REQ, CALL_EMERGENCY_LIST_GET_REQ, CALL_CREATE_NO_CC_REQ,
                             CALL_SAT_SETUP_DATA, CALL_COMMON_MSG,     0x03,               0x99};

std::uint32_t g_next_handle = 1000;
std::uint32_t g_handles[16];
unsigned g_handle_count = 0;

// Remembers the last 16 handles in a ring, so that Expiry can name one the server was really
// given; the 17th overwrites the first. The handle numbers keep counting from one input to the
// next.
std::uint32_t TimerCreate(CallServer*, std::uint8_t) {
    const std::uint32_t h = g_next_handle++;
    g_handles[g_handle_count++ % 16] = h;
    return h;
}
const CallServerPort kPort = {Indicate, Reply, TimerCreate, TimerStart, TimerDelete};

void NetSelect(const CsCallSetupRecord*) {}
const CallServerNetwork kNet = {NetId, NetId, NetRequest, NetOperation, NetSelect, NetConnected};

ConnLayer g_requester = {&ConnLayer_Class, 0x99, 0x20, COMMMGR_NOT_REGISTERED_INDEX};

// A count-prefixed diagnostic of up to 7 bytes, or none.
std::uint8_t* Diagnostic(Reader& r) {
    // 0 to 7 is the length of the text and 8 means none: a byte of 17 gives 17 % 9 = 8, so null.
    const std::uint8_t n = r.byte() % 9;
    if (n == 8) return nullptr;
    auto* t = static_cast<std::uint8_t*>(os_block_alloc(1u + n));
    t[0] = n;
    for (std::uint8_t i = 0; i < n; ++i) t[1 + i] = r.byte();
    return t;
}

void NetworkEvent(CallServer& s, Reader& r) {
    const std::uint32_t code = r.byte() % 25;
    // 0 to 10, so that ids of no call in the table come up as well.
    const std::uint8_t id = r.byte() % 11;
    void* record = nullptr;
    switch (code) {
    case CS_CODE_RELEASED: {
        auto* rec = NewRecord<CsReleaseRecord>();
        rec->call_id = id, rec->cause = r.byte(), rec->text = Diagnostic(r);
        record = rec;
        break;
    }
    case CS_CODE_DISCONNECT: {
        auto* rec = NewRecord<CsDisconnectRecord>();
        rec->call_id = id, rec->cause = r.byte(), rec->progress = r.byte() % 2, rec->text = Diagnostic(r);
        record = rec;
        break;
    }
    case CS_CODE_CLEARED: {
        auto* rec = NewRecord<CsClearRecord>();
        rec->call_id = id, rec->zero = r.byte(), rec->text = Diagnostic(r);
        record = rec;
        break;
    }
    case CS_CODE_INCOMING: {
        auto* rec = NewRecord<CsIncomingCallRecord>();
        rec->call_id = id, rec->number = Text(r), rec->name = Text(r), rec->extra = Text(r);
        record = rec;
        break;
    }
    case CS_CODE_REJECTED: {
        auto* rec = NewRecord<CsRejectRecord>();
        rec->call_id = id;
        record = rec;
        break;
    }
    case CS_CODE_ALERTING:
    case CS_CODE_CYCLE:
    case CS_CODE_CYCLE_OTHER: record = os_block_alloc(16); break;
    default: break;
    }
    // The record goes over with the event and is not freed here. The handler has to free it, or
    // the block count at the end differs.
    ooc_send(&s, CALL_SRV_EV_NETWORK, code, id, ooc_ptr(record));
}

void Message(CallServer& s, Reader& r) {
    const std::uint8_t id = kIds[r.byte() % sizeof kIds];
    // 0 to 39 bytes, so payloads too short to hold an id are sent too.
    const std::uint8_t length = r.byte() % 40;
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return;
    for (std::uint8_t i = 0; i < length; ++i) m[i] = r.byte();
    if (length >= 2) m[1] = id;
    // The key has the resource in its high byte and the id in its low byte, the same id as in byte
    // 1 of the payload.
    ooc_send(&s, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), 0x0100 | id);
}

void NetworkStatus(CallServer& s, Reader& r) {
    const std::uint8_t length = r.byte() % 40;
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return;
    for (std::uint8_t i = 0; i < length; ++i) m[i] = r.byte();
    // Byte 1 stays as the input gave it; here the key alone tells the server what the message is.
    ooc_send(&s, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), 0x0A02);
}

void Expiry(CallServer& s, Reader& r) {
    // Before the first timer the handle is 0. With 3 timers created, a byte of 7 picks slot 7 % 3
    // = 1. The timer picked may already be deleted.
    const std::uint32_t h = g_handle_count ? g_handles[r.byte() % (g_handle_count < 16 ? g_handle_count : 16)] : 0;
    ooc_send(&s, CM_TIMER_EXPIRY, h, r.byte(), 0);
}

}  // namespace

int call_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::size_t live = LiveBlocks();
    ConnLayer dtmf = {&ConnLayer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    // The tables go in before the init and come out after the destroy, so that whatever the server
    // sends in between is caught and freed.
    SeamsSet(&kPort, &kNet, &dtmf);
    g_handle_count = 0;
    CallServer s;
    call_server_init(&s, nullptr);
    Reader r{data, size, 0};
    // The calls, their states and the ids.
    const unsigned calls = r.byte() % 9;
    for (unsigned i = 0; i < calls; ++i) {
        const std::uint8_t id = call_server_call_alloc(&s);
        // At most 8 calls are asked for, and a fresh table must take them all.
        Check(id != 0);
        CallServerCall* c = s.calls[id];
        c->state = r.byte() % 9;
        c->call_mode = r.byte() % 14;
        const std::uint8_t flags = r.byte();
        c->multiparty = flags & 1;
        // Example for flags 0x0B: multiparty is 1, (0x0B >> 1) % 3 = 2 gives sub-state 0x0C, and
        // 0x0B >> 3 = 1 picks the second pending value, 1.
        c->sub_state = (flags >> 1) % 3 == 0 ? 0 : (flags >> 1) % 3 == 1 ? 0x10 : 0x0C;
        static const std::uint8_t kPending[] = {0, 1, 2, 3, 5, 10, 12, 14, 17, 18};
        c->pending = kPending[(flags >> 3) % 10];
    }
    // 0 to 9 independently of the table, so an id may name an empty slot or the same call as
    // another id.
    s.active_call = r.byte() % 10;
    s.held_call = r.byte() % 10;
    s.waiting_call = r.byte() % 10;
    const std::uint8_t flags = r.byte();
    s.network_cause_flag = flags & 1;
    s.phase = 1 + (flags >> 1) % 5;
    int steps = 0;
    // The step limit bounds the run time of long inputs. A step that runs out of input reads zeros
    // and still completes.
    while (r.more() && steps++ < 64) {
        switch (r.byte() % 5) {
        case 0:
        case 1: Message(s, r); break;
        case 2: NetworkEvent(s, r); break;
        case 3: NetworkStatus(s, r); break;
        default: Expiry(s, r); break;
        }
        Check(call_server_call_count(&s) <= CALL_SRV_CALLS);
    }
    call_server_destroy(&s);
    SeamsClear();
    Check(LiveBlocks() == live);
    return 0;
}
