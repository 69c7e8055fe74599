/*
 * Runs the GSM call server on one input: flags and a call table are set from the first bytes, then
 * up to 64 steps bring CALL messages, messages of other servers, network events and repeat timer
 * expiries. What the server sends to the network, to its clients and to other servers ends in
 * catching functions that free it. The live block count must be the same after the teardown as
 * before the set-up, which makes a lost or doubly owned block show.
 */
#include "gsm_call_server_fuzz_entry.h"

#include <cstring>

#include "call_msg.h"
#include "call_server_fuzz_support.h"
#include "cm_timer.h"
#include "cs_call_event.h"
#include "gsm_call_server.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

using namespace csfuzz;

// Every CALL id the server may receive, and the other servers' keys.
const std::uint8_t kIds[] = {CALL_CREATE_REQ, CALL_ANSWER_REQ, CALL_REPEAT_LIST_CLEAR_REQ, CALL_HOLD_RESP,
                             CALL_RELEASE_ALL_REQ, CALL_EMERGENCY_CHECK_REQ, CALL_EMERGENCY_LIST_SET_REQ,
                             CALL_EMERGENCY_LIST_GET_REQ, CALL_RELEASE_REQ, CALL_STATUS_REQ, CALL_HOLD_REQ,
                             CALL_OPERATION_REQ, CALL_CREATE_NO_CC_REQ, CALL_COMMON_MSG, 0x99};
// Whole keys, with the resource in the high byte and the id in the low byte; Message writes the
// low byte into the payload.
const std::uint16_t kOtherKeys[] = {0x0308, 0x071C, 0x071D, 0x0810, 0x0812, 0x0930, 0x0932,
                                    0x093E, 0x0959, 0x09EF, 0x0A02, 0x0333};

std::uint32_t g_next_handle = 1000;
std::uint32_t TimerCreate(CallServer*, std::uint8_t) { return g_next_handle++; }
const CallServerPort kPort = {Indicate, Reply, TimerCreate, TimerStart, TimerDelete};
// Takes over the message as the real sending function would: Sent checks its length and frees it.
int SendToServer(std::uint8_t, void*, std::uint8_t* msg) {
    Sent(msg);
    return 0;
}

// The server must have put the call into its table before it asks the network for it, so the id
// has to be a valid one.
void NetSelect(const CsCallSetupRecord* setup) { Check(setup && setup->call_id >= 1 && setup->call_id <= 8); }
const CallServerNetwork kNet = {NetId, NetId, NetRequest, NetOperation, NetSelect, NetConnected};

// A fixed handle for each user, so that an expiry can be made up later without remembering what
// was created.
std::uint32_t RepeatCreate(std::uint8_t user, void*) { return 500u + user; }
int RepeatStart(std::uint32_t, std::uint16_t) { return 0; }
int RepeatRemove(std::uint32_t) { return 0; }
const CallRepeatTimerOps kRepeatTimers = {RepeatCreate, RepeatStart, RepeatRemove};

ConnLayer g_requester = {&ConnLayer_Class, 0x99, 0x20, COMMMGR_NOT_REGISTERED_INDEX};

void NetworkEvent(GSMCallServer& s, Reader& r) {
    static const std::uint32_t kCodes[] = {2, 3, 4, 6, 7, 8, 9, 16, 17, 18, 19, 20, 10, 12};
    const std::uint32_t code = kCodes[r.byte() % (sizeof kCodes / sizeof kCodes[0])];
    const std::uint8_t id = r.byte() % 10;
    void* record = nullptr;
    // The server casts the record by the code alone, so each code that carries one needs the
    // matching type here.
    switch (code) {
    case CS_CODE_RELEASED: {
        auto* rec = NewRecord<CsReleaseRecord>();
        rec->call_id = id, rec->cause = r.byte();
        record = rec;
        break;
    }
    case CS_CODE_DISCONNECT: {
        auto* rec = NewRecord<CsDisconnectRecord>();
        rec->call_id = id, rec->cause = r.byte();
        record = rec;
        break;
    }
    case CS_CODE_CLEARED: record = NewRecord<CsClearRecord>(); break;
    case CS_CODE_INCOMING: {
        auto* rec = NewRecord<CsIncomingCallRecord>();
        rec->call_id = id, rec->number = Text(r), rec->name = Text(r), rec->extra = Text(r);
        rec->name_absent = r.byte() % 2, rec->line = r.byte() % 2, rec->call_type = r.byte() % 14;
        record = rec;
        break;
    }
    case CS_CODE_NUMBER: {
        // The text lies in the record's own block.
        const std::uint8_t n = r.byte() % 8;
        // One block for record and text, so freeing the record frees the text with it. The extra
        // byte is the terminator, which the memset sets.
        auto* rec = static_cast<CsNumberRecord*>(os_block_alloc(sizeof(CsNumberRecord) + n + 1));
        std::memset(static_cast<void*>(rec), 0, sizeof(CsNumberRecord) + n + 1);
        rec->call_id = id, rec->call_type = r.byte() % 14, rec->flag = r.byte() % 2;
        rec->text = reinterpret_cast<char*>(rec + 1);
        for (std::uint8_t i = 0; i < n; ++i) rec->text[i] = static_cast<char>('0' + r.byte() % 10);
        record = rec;
        break;
    }
    case CS_CODE_REJECTED: record = NewRecord<CsRejectRecord>(); break;
    case CS_CODE_ALERTING:
    case CS_CODE_CYCLE:
    case 19:
    case CS_CODE_CYCLE_OTHER: record = os_block_alloc(16); std::memset(record, 0, 16); break;
    default: break;
    }
    // Ownership of the record passes to the handler; nothing here frees it afterwards.
    ooc_send(&s, CALL_SRV_EV_NETWORK, code, id, ooc_ptr(record));
}

void Message(GSMCallServer& s, Reader& r, std::uint16_t key) {
    const std::uint8_t length = r.byte() % 60;
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return;
    for (std::uint8_t i = 0; i < length; ++i) m[i] = r.byte();
    // Byte 1 is made to agree with the key, because the server looks at both: it switches on the
    // key but also tests the id in the payload.
    if (length >= 2) m[1] = static_cast<std::uint8_t>(key);
    ooc_send(&s, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), key);
}

}  // namespace

int gsm_call_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::size_t live = LiveBlocks();
    ConnLayer dtmf = {&ConnLayer_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    SeamsSet(&kPort, &kNet, &dtmf);
    gsm_call_server_send_set(SendToServer);
    // Set before the server's set-up, which reads the timer table when it initialises the repeat
    // list.
    gsm_call_server_repeat_timers_set(&kRepeatTimers);
    // The object outlives one input; gsm_call_server_setup clears the fields after the base again
    // each time.
    static GSMCallServer s;
    gsm_call_server_setup(&s);
    Reader r{data, size, 0};
    const std::uint8_t flags = r.byte();
    // Any bit left in the restriction word refuses an ordinary set-up, so bit 0 of the flags
    // decides whether one can get through. Flags 0x05 give restriction 0, fixed dialling off and
    // network service on.
    s.base.restriction = static_cast<std::uint16_t>((flags & 1) ? 0 : 0x0800);
    s.fixed_dialling = (flags >> 1) & 1;
    s.network_service = (flags >> 2) & 1;
    const unsigned calls = r.byte() % 9;
    for (unsigned i = 0; i < calls; ++i) {
        const std::uint8_t id = call_server_call_alloc(&s.base);
        // A full table just ends the filling.
        if (id == 0) break;
        CallServerCall* c = s.base.calls[id];
        c->state = r.byte() % 9;
        c->call_mode = r.byte() % 14;
        c->from_network = r.byte() % 2;
    }
    // 0 to 9 without regard to the table, so the ids may name empty slots or all the same call.
    s.base.active_call = r.byte() % 10;
    s.base.held_call = r.byte() % 10;
    s.base.waiting_call = r.byte() % 10;
    int steps = 0;
    while (r.more() && steps++ < 64) {
        switch (r.byte() % 6) {
        case 0:
        case 1: Message(s, r, static_cast<std::uint16_t>(CALL_RESOURCE << 8 | kIds[r.byte() % sizeof kIds])); break;
        case 2: Message(s, r, kOtherKeys[r.byte() % (sizeof kOtherKeys / sizeof kOtherKeys[0])]); break;
        case 3:
        case 4: NetworkEvent(s, r); break;
        // 500 plus the user is the handle RepeatCreate returns, so the expiry matches a repeat
        // timer if the server has created it.
        default: ooc_send(&s, CM_TIMER_EXPIRY, 500u + (r.byte() % 2 ? CALL_REPEAT_TIMER_5S_USER : CALL_REPEAT_TIMER_60S_USER), 0, 0); break;
        }
        Check(call_server_call_count(&s.base) <= CALL_SRV_CALLS);
    }
    // The teardown comes before the tables are taken out, since deleting the calls and the repeat
    // list may still call into them.
    gsm_call_server_teardown(&s);
    gsm_call_server_repeat_timers_set(nullptr);
    gsm_call_server_send_set(nullptr);
    SeamsClear();
    Check(LiveBlocks() == live);
    return 0;
}
