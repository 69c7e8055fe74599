/*
 * Turns one fuzz input into a run of messages, call-control answers, flag changes and dial strings
 * for the toolkit call and SS modules, with stubs in place of the network, timers and other
 * servers. ModuleSend notes each call-control request in g_pending, and AnswerOne later picks from
 * that list to reply. SsPost queues network answers in g_ss_events, which Deliver drains after
 * each message. The stubs must be installed before the modules are set up and removed only after
 * teardown. A run ends by answering every slot still in use and comparing the live block count
 * with the one taken at the start.
 */
#include "simatk_modules_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gsm_dial_string.h"
#include "call_dtmf.h"
#include "call_msg.h"
#include "call_repeat.h"
#include "call_server_fuzz_support.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_call_module.h"
#include "simatk_ss_module.h"

namespace {

// Aborts so that the fuzzer records the input as a crash; unlike assert it stays active when
// NDEBUG is defined.
void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "simatk_modules_fuzz: check at line %d failed\n", line);
    std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

using csfuzz::LiveBlocks;
using csfuzz::NetConnected;
using csfuzz::NetOperation;
using csfuzz::NetRequest;
using csfuzz::Reader;
using csfuzz::TimerDelete;
using csfuzz::TimerStart;

// A pending call-control request: its slot and whether the SS module sent it.
struct PendingCc {
    std::uint8_t slot;
    bool ss;
};
std::vector<PendingCc> g_pending;
simatk_call_module g_call;
simatk_ss_module g_ss;

// Takes ownership of the message, as the real send would. Every payload byte is read first,
// through a volatile so the loop is not optimised away, which lets ASan catch a payload length
// that exceeds its block.
void Sent(std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    volatile std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + m[i]);
    CM_KMFMes_Free(m);
}
void CallIndicate(CallServer*, std::uint8_t* m) { Sent(m); }
void CallReply(CallServer*, void*, std::uint8_t* m) { Sent(m); }
// Starts above the 500 to 755 that RepeatCreate can return, so the two kinds of timer handle are
// easy to tell apart.
std::uint32_t g_handle = 1000;
std::uint32_t TimerCreate(CallServer*, std::uint8_t) { return g_handle++; }
const CallServerPort kCallPort = {CallIndicate, CallReply, TimerCreate, TimerStart, TimerDelete};
void SsIndicate(void*, std::uint8_t* m) {
    if (m) Sent(m);
}
void SsToObject(void*, void*, std::uint8_t* m) {
    if (m) Sent(m);
}
void SsToResource(void*, std::uint8_t, std::uint8_t* m) {
    if (m) Sent(m);
}
void* SsFind(std::uint8_t) { return nullptr; }
std::uint32_t SsTimerCreate(void*) { return 1; }
void SsTimerStart(std::uint32_t, std::uint16_t) {}
void SsTimerStop(std::uint32_t) {}
std::uint16_t SsAddress(void*) { return 0; }
const SsServerPort kSsPort = {SsIndicate, SsToObject, SsToResource, SsFind, SsTimerCreate,
                              SsTimerStart, SsTimerStop, SsTimerStop, SsAddress};
// The network's answers, delivered to the SS module after the message that
// caused them as the UI task would.
std::vector<std::pair<std::uint16_t, void*>> g_ss_events;
// Only queues, so the module is not entered again while it is still handling a message. The record
// pointer is kept as it is and must stay valid until Deliver hands it back.
bool SsPost(std::uint16_t event, void* record) {
    g_ss_events.emplace_back(event, record);
    return true;
}
void NetId(const std::uint8_t*) {}
void NetSelect(const CsCallSetupRecord* r) {
    Check(r && r->call_id >= 1 && r->call_id <= 8);
    // (The number is the BCD block or, when it could not be coded, the text;
    // ASan watches the module's writes of it.)
    for (int k = 0; k < 2; ++k)
        if (r->bearer[k]) {
            // Byte 0 counts the bytes behind it: with a count of 5, index 5 is read, the last of
            // six. A block shorter than its own count trips ASan here.
            volatile std::uint8_t last = r->bearer[k][r->bearer[k][0]];
            (void)last;
        }
}
const CallServerNetwork kNet = {NetId, NetId, NetRequest, NetOperation, NetSelect, NetConnected};
std::uint32_t RepeatCreate(std::uint8_t user, void*) { return 500u + user; }
int RepeatStart(std::uint32_t, std::uint16_t) { return 0; }
int RepeatRemove(std::uint32_t) { return 0; }
const CallRepeatTimerOps kRepeatTimers = {RepeatCreate, RepeatStart, RepeatRemove};
OocWord DtmfEvent(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
const OocEvent kDtmfEvents[] = {{CALL_DTMF_EV_STOP, DtmfEvent}, {CALL_DTMF_EV_RESET, DtmfEvent}, {0, nullptr}};
const OocClass kDtmfClass = {&kDtmfClass, &ConnLayer_Class, kDtmfEvents, 2, sizeof(ConnLayer), "FuzzDtmf"};
int ServerSend(std::uint8_t, void*, std::uint8_t* m) {
    Sent(m);
    return 0;
}
// The slot has to be copied from m[0] before Sent frees the message. The sender is recorded too
// because the two modules number their slots separately, so slot 0 can be pending in both.
int ModuleSend(std::uint8_t resource, void* sender, std::uint8_t* m) {
    if (resource == ZN_SIM_ATK && kmf_payload_available(m) >= 2 && m[1] == SIMATK_CALL_CONTROL_REQ)
        g_pending.push_back({m[0], sender == &g_ss});
    Sent(m);
    return 0;
}

ConnLayer g_requester = {&ConnLayer_Class, 0x99, 0x20, COMMMGR_NOT_REGISTERED_INDEX};

// The high byte is the resource and the low byte the message id: 0x0167 is id 0x67 of resource 1.
// A key listed twice is picked about twice as often.
const std::uint16_t kCallKeys[] = {0x0101, 0x0101, 0x0167, 0x0182, 0x5A56, 0x5A05, 0x09EF, 0x0959, 0x0108, 0x0A02};
const std::uint16_t kSsKeys[] = {0x0601, 0x0601, 0x0605, 0x060F, 0x0610, 0x0608, 0x5A56, 0x5A05, 0x09EF, 0x0959};

// The payload has 0 to room - 1 bytes. The id is written only when byte 1 exists, so the modules
// also see messages too short to hold one.
std::uint8_t* Message(Reader& r, std::uint16_t key, std::uint32_t room) {
    const std::uint32_t n = r.byte() % room;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) m[i] = r.byte();
    if (n >= 2) m[1] = static_cast<std::uint8_t>(key);
    auto* h = reinterpret_cast<std::uint8_t*>(CM_KMFMes_Header(m));
    zn_resource_set(h, static_cast<std::uint8_t>(key >> 8));
    zn_sdev_set(h, r.byte() % 4 == 0 ? 0x10 : 0);
    return m;
}

// The module has the message from the send on; it is not touched here again. A null message is
// skipped, but the queue is still drained.
void Deliver(void* module, std::uint8_t* m, std::uint16_t key) {
    if (m) ooc_send(module, CL_MESSAGE_IN, ooc_ptr(&g_requester), ooc_ptr(m), key);
    while (!g_ss_events.empty()) {
        const auto [event, record] = g_ss_events.front();
        // Copied and erased before the send, because the handler may post again and reallocate the
        // vector. Events posted that way are handled in the same loop.
        g_ss_events.erase(g_ss_events.begin());
        ooc_send1(&g_ss, event, ooc_ptr(record));
    }
}

// A call-control answer for a pending request (or any slot number).
void AnswerOne(Reader& r) {
    // Without a pending request, or in about one case in four, this arbitrary slot stands, so
    // answers to free or out-of-range slots are tried as well.
    std::uint8_t slot = r.byte() % 10;
    bool ss = r.byte() % 2;
    if (!g_pending.empty() && r.byte() % 4) {
        const std::size_t k = r.byte() % g_pending.size();
        slot = g_pending[k].slot;
        ss = g_pending[k].ss;
        // Dropped even if the answer built below turns out too short to be accepted; the slot then
        // stays in use until the closing loop of simatk_modules_fuzz_one.
        g_pending.erase(g_pending.begin() + static_cast<std::ptrdiff_t>(k));
    }
    std::uint8_t* m = nullptr;
    if (r.byte() % 3) {
        static const std::uint8_t kResults[] = {1, 2, 0x12, 3, 0x13, 4, 5, 6, 7, 8, 0x14, 0x33};
        SimatkCallControl a{};
        a.transaction = slot;
        a.message_id = SIMATK_CALL_CONTROL_RESP;
        a.result = kResults[r.byte() % sizeof kResults];
        a.kind = static_cast<std::uint8_t>(1 + r.byte() % 3);
        a.info.dest.length = r.byte() % 24;
        a.info.dest.ton_npi = r.byte();
        static const char kChars[] = "0123456789*#+p";
        for (std::uint8_t i = 0; i < a.info.dest.length; ++i) a.info.dest.chars[i] = kChars[r.byte() % 14];
        a.info.call_mode = r.byte() % 10;
        a.info.bcc.ccp1_length = r.byte() % 16;
        // A second part is given only behind a non-empty first one. Its bytes stay zero from the
        // initialiser.
        a.info.bcc.ccp2_length = a.info.bcc.ccp1_length ? r.byte() % 16 : 0;
        for (auto& b : a.info.bcc.ccp1) b = r.byte();
        m = simatk_call_control_resp_pack(&a);
    } else {
        // Raw variant with arbitrary content and length. Only the slot is put right, so that a
        // malformed answer can still reach a waiting request.
        m = Message(r, SIMATK_KEY_CC_RESP, 48);
        if (m && kmf_payload_available(m) >= 1) m[0] = slot;
    }
    if (m) {
        auto* h = reinterpret_cast<std::uint8_t*>(CM_KMFMes_Header(m));
        zn_resource_set(h, ZN_SIM_ATK);
        Deliver(ss ? static_cast<void*>(&g_ss) : static_cast<void*>(&g_call), m, SIMATK_KEY_CC_RESP);
    }
}

void Strings(Reader& r) {
    static const char kChars[] = "0123456789*#+";
    char text[64] = {};
    // At most 59 characters go into 64 zeroed bytes, so the text is always terminated.
    const std::uint8_t n = r.byte() % 60;
    for (std::uint8_t i = 0; i < n; ++i) text[i] = kChars[r.byte() % 13];
    SsRequest* parsed = nullptr;
    const std::uint8_t kind = gsm_dial_string_parse(text, &parsed);
    // A request may come only with kind 1, though kind 1 without a request is accepted.
    Check(kind <= 1 && (!parsed || kind == 1));
    if (parsed) {
        if (char* s = ss_string_build(parsed)) {
            Check(std::strlen(s) <= SS_STRING_MAX);
            os_block_dealloc(s);
        }
        // Building the string and the message leaves the request with the caller, which frees it
        // afterwards.
        if (std::uint8_t* m = ss_msg_service_req_new(parsed)) CM_KMFMes_Free(m);
        os_block_dealloc(parsed);
    }
}

}  // namespace

int simatk_modules_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Counted before any setup, so everything allocated from here on must be freed by the end.
    const std::size_t live = LiveBlocks();
    ConnLayer dtmf = {&kDtmfClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    call_server_port_set(&kCallPort);
    call_server_network_set(&kNet);
    call_server_dtmf_set(&dtmf);
    gsm_call_server_send_set(ServerSend);
    // Takes effect only at the next creation, so it has to precede the module setup.
    gsm_call_server_repeat_timers_set(&kRepeatTimers);
    ss_server_port_set(&kSsPort);
    ss_net_post_set(SsPost);
    ss_sim_reset();
    simatk_modules_send_set(ModuleSend);
    g_pending.clear();
    simatk_call_module_setup(&g_call);
    simatk_ss_module_setup(&g_ss);
    Reader r{data, size, 0};
    const std::uint8_t flags = r.byte();
    // Calls can be set up only while the word is 0. Flags of 0x05, for example, allow calls, leave
    // call control off for the call module, turn it on for the SS module and leave fdn_active at
    // 0.
    g_call.base.base.restriction = (flags & 1) ? 0 : 0x0800;
    g_call.call_control = (flags >> 1) & 1;
    simatk_ss_call_control(&g_ss) = (flags >> 2) & 1;
    g_ss.base.fdn_active = (flags >> 3) & 1;
    int steps = 0;
    // The cap of 64 steps bounds the time a long input can take.
    while (r.more() && steps++ < 64) {
        switch (r.byte() % 8) {
        case 0:
        case 1: {
            const std::uint16_t key = kCallKeys[r.byte() % (sizeof kCallKeys / sizeof kCallKeys[0])];
            Deliver(&g_call, Message(r, key, 64), key);
            break;
        }
        case 2:
        case 3: {
            const std::uint16_t key = kSsKeys[r.byte() % (sizeof kSsKeys / sizeof kSsKeys[0])];
            Deliver(&g_ss, Message(r, key, 200), key);
            break;
        }
        case 4:
        case 5: AnswerOne(r); break;
        case 6: {
            // Can change while requests are pending, so answers also arrive under a different
            // setting from the one they were asked under.
            const std::uint8_t on = r.byte() % 2;
            g_call.call_control = on;
            simatk_ss_call_control(&g_ss) = on;
            break;
        }
        default: Strings(r); break;
        }
        Check(call_server_call_count(&g_call.base.base) <= CALL_SRV_CALLS);
    }
    // Every check still pending (an answer cut short went to the base
    // server) answered: no slot is left after its answer.
    for (int ss = 0; ss < 2; ++ss) {
        const std::uint8_t slots = ss ? SIMATK_SS_SLOTS : SIMATK_CALL_SLOTS;
        for (std::uint8_t i = 0; i < slots; ++i) {
            // The slots themselves are asked, not g_pending, which has already lost requests whose
            // answer was cut short.
            if (ss ? !simatk_ss_slot(i) : !simatk_call_slot(i)) continue;
            SimatkCallControl a{};
            a.transaction = i;
            a.message_id = SIMATK_CALL_CONTROL_RESP;
            a.result = SIMATK_CC_NOT_ALLOWED;
            a.kind = SIMATK_CC_KIND_NONE;
            if (std::uint8_t* m = simatk_call_control_resp_pack(&a))
                Deliver(ss ? static_cast<void*>(&g_ss) : static_cast<void*>(&g_call), m, SIMATK_KEY_CC_RESP);
        }
    }
    g_pending.clear();
    // Checked before teardown, which could otherwise hide a slot that its answer failed to
    // release.
    for (std::uint8_t i = 0; i < SIMATK_CALL_SLOTS; ++i) Check(simatk_call_slot(i) == nullptr);
    for (std::uint8_t i = 0; i < SIMATK_SS_SLOTS; ++i) Check(simatk_ss_slot(i) == nullptr);
    // The stubs are still installed here, so whatever teardown sends or stops ends in them.
    simatk_call_module_teardown(&g_call);
    simatk_ss_module_teardown(&g_ss);
    ooc_send0(&g_ss, OOC_FINALIZE);
    simatk_modules_send_set(nullptr);
    ss_net_post_set(nullptr);
    ss_server_port_set(nullptr);
    gsm_call_server_repeat_timers_set(nullptr);
    gsm_call_server_send_set(nullptr);
    // The DTMF object is a local of this function, so the pointer must not outlive the call.
    call_server_dtmf_set(nullptr);
    call_server_network_set(nullptr);
    call_server_port_set(nullptr);
    ss_sim_reset();
    // Equality catches a block freed once too often as well as a leak.
    Check(LiveBlocks() == live);
    return 0;
}
