/*
 * Drives a CallServer held in the fixture by sending it events, and logs what it does in return.
 * The port and network functions get no pointer to the test, so they find it through g_fixture,
 * which SetUp sets and TearDown clears; one fixture can be live at a time. A test places calls
 * with Make, feeds events through Deliver, Net or Expire, then reads the logs directly or through
 * Indications, Replies and TimerStarts. Messages and records come from the program's own
 * allocators, because the handler that takes them frees them.
 */
#include "call_server_test_support.h"

#include "call_dtmf.h"

#include <cstring>

#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace cst {

namespace {

Fixture* g_fixture = nullptr;

// Keeps the bytes beyond the message's life: the callers free the message straight after logging
// it.
Bytes Copy(const std::uint8_t* msg) {
    const std::uint32_t n = call_server_payload_length(msg);
    return Bytes(msg, msg + n);
}

void PortIndicate(CallServer*, std::uint8_t* msg) {
    g_fixture->sent.push_back({false, nullptr, Copy(msg)});
    CM_KMFMes_Free(msg);
}
void PortReply(CallServer*, void* to, std::uint8_t* msg) {
    g_fixture->sent.push_back({true, to, Copy(msg)});
    CM_KMFMes_Free(msg);
}
std::uint32_t PortTimerCreate(CallServer*, std::uint8_t user) {
    const std::uint32_t h = g_fixture->next_handle++;
    // Ticks 0 marks a creation; TimerStarts skips such entries.
    g_fixture->timers.push_back({h, user, 0});
    return h;
}
// A start names only the handle, so the user is looked up in the earlier entries. After {100, 3,
// 0} from the creation, a start with 50 ticks appends {100, 3, 50}.
void PortTimerStart(std::uint32_t handle, std::uint16_t ticks) {
    std::uint8_t user = 0;
    for (const TimerOp& t : g_fixture->timers) {
        if (t.handle == handle) user = t.user;
    }
    g_fixture->timers.push_back({handle, user, ticks});
}
void PortTimerDelete(std::uint32_t handle) { g_fixture->timer_deleted.push_back(handle); }
const CallServerPort kPort = {PortIndicate, PortReply, PortTimerCreate, PortTimerStart, PortTimerDelete};

void NetRelease(const std::uint8_t* id) { g_fixture->net.push_back({"release", *id, 0}); }
void NetClear(const std::uint8_t* id) { g_fixture->net.push_back({"clear", *id, 0}); }
bool NetRequest(std::uint8_t message, std::uint8_t id) {
    g_fixture->net.push_back({"request", message, id});
    return true;
}
void NetOperation(std::uint8_t value) { g_fixture->net.push_back({"operation", value, 0}); }
void NetSelect(const CsCallSetupRecord* setup) { g_fixture->net.push_back({"select", setup->call_id, 0}); }
void NetConnected(const CsCallRequest* r) {
    // Only the low byte is logged: call 0x0102 appears as 2.
    g_fixture->net.push_back({"connected", static_cast<std::uint8_t>(r->call & 0xFF), 0});
}
const CallServerNetwork kNet = {NetRelease, NetClear, NetRequest, NetOperation, NetSelect, NetConnected};


OocWord DtmfEvent(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    g_fixture->dtmf_events.push_back(id);
    return 1;
}
const OocEvent kDtmfEvents[] = {{CALL_DTMF_EV_STOP, DtmfEvent}, {CALL_DTMF_EV_RESET, DtmfEvent}, {0, nullptr}};
const OocClass kDtmfClass = {&kDtmfClass, &ConnLayer_Class, kDtmfEvents, 2, sizeof(ConnLayer), "TestDtmf"};

// Declared ahead because the handler names the class and the class's event table names the
// handler.
extern const OocClass kDerivedClass;
OocWord DerivedMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Any other message goes on to the parent class with its arguments unchanged, and the duty to
    // free it goes along.
    if (static_cast<std::uint16_t>(a3) != (0x0100 | CALL_ANSWER_REQ))
        return ooc_send_super(&kDerivedClass, o, id, a1, a2, a3);
    // internal_dispatch is read while the message is being handled; a test looking afterwards
    // could find another value.
    g_fixture->derived_seen.push_back({static_cast<std::uint16_t>(a3), static_cast<CallServer*>(o)->internal_dispatch});
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
OocWord DerivedHoldRefused(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a1);
    g_fixture->derived_refusals.push_back(Copy(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kDerivedEvents[] = {{CL_MESSAGE_IN, DerivedMessageIn},
                                   {CALL_SRV_EV_INTERNAL_HOLD_REFUSED, DerivedHoldRefused},
                                   {0, nullptr}};
const OocClass kDerivedClass = {&kDerivedClass, &CallServer_Class, kDerivedEvents, 2, sizeof(CallServer),
                                "TestDerivedCallServer"};

// The block is zeroed, so fields a maker does not set are 0 or null.
template <class R>
R* NewRecord() {
    auto* r = static_cast<R*>(os_block_alloc(sizeof(R)));
    std::memset(static_cast<void*>(r), 0, sizeof(R));
    return r;
}

// A length byte followed by the data: {5, 6} becomes the block 2, 5, 6. No bytes give null, and
// the length must fit one byte, so 255 is the limit.
std::uint8_t* Counted(const Bytes& bytes) {
    if (bytes.empty()) return nullptr;
    auto* t = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size() + 1)));
    t[0] = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(t + 1, bytes.data(), bytes.size());
    return t;
}

char* Text(const char* s) {
    const std::size_t n = std::strlen(s);
    auto* t = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    std::memcpy(t, s, n + 1);
    return t;
}

}  // namespace

// The seams go in before call_server_init, so that calls made during the init already reach the
// logs.
void Fixture::SetUp() {
    g_fixture = this;
    call_server_port_set(&kPort);
    call_server_network_set(&kNet);
    dtmf = ConnLayer{&kDtmfClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    call_server_dtmf_set(&dtmf);
    requester = csp::CountingRequester(&requester_releases);
    call_server_init(&s, nullptr);
}

// The server is destroyed while the seams and g_fixture are still in place, since its cleanup may
// call them.
void Fixture::TearDown() {
    call_server_destroy(&s);
    call_server_port_set(nullptr);
    call_server_network_set(nullptr);
    call_server_dtmf_set(nullptr);
    g_fixture = nullptr;
}

// The logs are cleared last, which also drops what destroy and init put there. next_handle keeps
// counting, so timer handles from before the reset are not given out again.
void Fixture::Reset() {
    call_server_destroy(&s);
    call_server_init(&s, nullptr);
    requester_releases = 0;
    sent.clear();
    net.clear();
    timers.clear();
    timer_deleted.clear();
    dtmf_events.clear();
    derived_seen.clear();
    derived_refusals.clear();
}

// Swapping the class of the live object works because the derived class adds no fields: both use
// the size of CallServer.
void Fixture::UseDerived() { s.cl.cls = &kDerivedClass; }

// Writes the state straight into the call, without the events that would normally lead there.
// EXPECT_NE does not stop the test, hence the separate return of 0 when no call is free.
std::uint8_t Fixture::Make(std::uint8_t state, std::uint8_t mode) {
    const std::uint8_t id = call_server_call_alloc(&s);
    EXPECT_NE(id, 0);
    if (!id) return 0;
    s.calls[id]->state = state;
    s.calls[id]->call_mode = mode;
    return id;
}

void Fixture::Deliver(const Bytes& payload, std::uint16_t key) {
    ooc_send(&s, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(Payload(payload)), key);
}

void Fixture::ReleaseActiveBeside(std::uint8_t other_state, std::uint8_t CallServer::*other_slot, std::uint8_t tid,
                                  std::uint8_t cause) {
    // The ids 1 and 2 used below are assumed, not read from Make, so the server must hold no calls
    // beforehand.
    Make(CALL_STATE_ACTIVE);
    Make(other_state);
    s.active_call = 1, s.*other_slot = 2;
    Request({tid, CALL_RELEASE_REQ, 1, 0x10});
    Net(CS_CODE_CLEARED, 1, Cleared(1, cause));
}

void Fixture::Net(std::uint32_t code, std::uint8_t id, void* record) {
    ooc_send(&s, CALL_SRV_EV_NETWORK, code, id, ooc_ptr(record));
}

// Sends the expiry with the user logged for the handle, or 0 for an unknown one. timer_deleted is
// not consulted, so an expiry can also be sent for a deleted timer.
void Fixture::Expire(std::uint32_t handle) {
    std::uint8_t user = 0;
    for (const TimerOp& t : timers) {
        if (t.handle == handle) user = t.user;
    }
    ooc_send(&s, CM_TIMER_EXPIRY, handle, user, 0);
}

std::vector<Bytes> Fixture::Indications() const {
    std::vector<Bytes> out;
    for (const SentMsg& m : sent) {
        if (!m.reply) out.push_back(m.bytes);
    }
    return out;
}

std::vector<Bytes> Fixture::Replies() const {
    std::vector<Bytes> out;
    for (const SentMsg& m : sent) {
        if (m.reply) {
            // Also checks that each reply went to the fixture's requester; a wrong target fails
            // the test but the bytes are still returned.
            EXPECT_EQ(m.to, &requester);
            out.push_back(m.bytes);
        }
    }
    return out;
}

std::vector<std::uint16_t> Fixture::TimerStarts() const {
    std::vector<std::uint16_t> out;
    for (const TimerOp& t : timers) {
        if (t.ticks) out.push_back(t.ticks);
    }
    return out;
}

std::uint8_t* Payload(const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

CsReleaseRecord* Released(std::uint8_t id, std::uint8_t cause, const Bytes& diagnostic) {
    auto* r = NewRecord<CsReleaseRecord>();
    r->text = Counted(diagnostic);
    r->call_id = id;
    r->cause = cause;
    return r;
}

CsDisconnectRecord* Disconnect(std::uint8_t id, std::uint8_t cause, std::uint8_t progress) {
    auto* r = NewRecord<CsDisconnectRecord>();
    r->call_id = id;
    r->cause = cause;
    r->progress = progress;
    return r;
}

CsClearRecord* Cleared(std::uint8_t id, std::uint8_t cause) {
    auto* r = NewRecord<CsClearRecord>();
    r->call_id = id;
    // The cause travels in the field named zero; the text stays null.
    r->zero = cause;
    return r;
}

CsRejectRecord* Rejected(std::uint8_t id) {
    auto* r = NewRecord<CsRejectRecord>();
    r->call_id = id;
    r->cause = CS_REJECT_CAUSE;
    return r;
}

// Each text is a block of its own, so the receiver has three texts to free besides the record.
CsIncomingCallRecord* Incoming(std::uint8_t id) {
    auto* r = NewRecord<CsIncomingCallRecord>();
    r->call_id = id;
    r->number = Text("0401234567");
    r->name = Text("MORVIK");
    r->extra = Text("1");
    return r;
}

// Adds the heap's count to that of all block sets, so one number covers both allocators.
std::size_t LiveBlocks() {
    std::size_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

}  // namespace cst
