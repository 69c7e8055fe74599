/*
 * Runs the toolkit call and SS modules without a kernel, with their ports, network hooks and
 * timers replaced by functions that record into the current Fixture. A test sends a message with
 * ToCall or ToSs, the module handles it synchronously, and whatever it sends out lands in sent,
 * toolkit or setups. Answer then plays the toolkit server for one pending slot. Network answers
 * for SS are queued and delivered by a pump after the message that caused them. The hooks are
 * plain functions that reach the fixture through one global pointer, so one fixture is active at a
 * time.
 */
#include "simatk_modules_test_support.h"

#include <cstring>

#include "call_dtmf.h"
#include "call_msg.h"
#include "call_repeat.h"
#include "kavo_cs_ss.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace smt {

namespace {

// Set first in SetUp and cleared last in TearDown; the recording hooks dereference it without a
// check, so no module may run outside that span.
Fixture* g = nullptr;

Bytes Copy(const std::uint8_t* m) { return Bytes(m, m + kmf_payload_available(m)); }

// The hook takes over the message: it keeps a copy for the test and frees the block, as do the
// other recording hooks below.
void CallIndicate(CallServer*, std::uint8_t* m) {
    g->sent.push_back({Sent::Indication, 1, nullptr, Copy(m)});
    CM_KMFMes_Free(m);
}
void CallReply(CallServer*, void* to, std::uint8_t* m) {
    g->sent.push_back({Sent::Reply, 1, to, Copy(m)});
    CM_KMFMes_Free(m);
}
// Handles differ from each other and are never reused between fixtures. Starting a timer does
// nothing, so none of these expires during a test.
std::uint32_t next_handle = 100;
std::uint32_t TimerCreate(CallServer*, std::uint8_t) { return next_handle++; }
void TimerStart(std::uint32_t, std::uint16_t) {}
void TimerDelete(std::uint32_t) {}
const CallServerPort kCallPort = {CallIndicate, CallReply, TimerCreate, TimerStart, TimerDelete};

// The SS hooks accept a null message and record nothing for it, unlike the call hooks above.
void SsIndicate(void*, std::uint8_t* m) {
    if (!m) return;
    g->sent.push_back({Sent::Indication, 6, nullptr, Copy(m)});
    CM_KMFMes_Free(m);
}
void SsToObject(void*, void* to, std::uint8_t* m) {
    if (!m) return;
    g->sent.push_back({Sent::Reply, 6, to, Copy(m)});
    CM_KMFMes_Free(m);
}
void SsToResource(void* from, std::uint8_t resource, std::uint8_t* m) {
    if (!m) return;
    g->sent.push_back({Sent::ToResource, resource, from, Copy(m)});
    CM_KMFMes_Free(m);
}
void* SsFindServer(std::uint8_t) { return nullptr; }
std::uint32_t SsTimerCreate(void*) { return 1; }
void SsTimerStart(std::uint32_t, std::uint16_t) {}
void SsTimerStop(std::uint32_t) {}
std::uint16_t SsAddressOf(void*) { return 0; }
const SsServerPort kSsPort = {SsIndicate, SsToObject, SsToResource, SsFindServer, SsTimerCreate,
                              SsTimerStart, SsTimerStop, SsTimerStop, SsAddressOf};

// The network's answers, posted as the UI task's events would be and
// delivered to the SS module once the message that caused them is handled.
std::vector<std::pair<std::uint16_t, void*>> g_ss_events;
bool SsPost(std::uint16_t event, void* record) {
    g_ss_events.emplace_back(event, record);
    return true;
}
// Each event is copied and removed before it is sent, because its handler may post another and so
// reallocate the vector. Events posted that way are delivered in the same loop, in order.
void SsPump(simatk_ss_module* m) {
    while (!g_ss_events.empty()) {
        const auto [event, record] = g_ss_events.front();
        g_ss_events.erase(g_ss_events.begin());
        ooc_send1(m, event, ooc_ptr(record));
    }
}
// Frees the records of events that were never delivered; the queue is global and would otherwise
// carry them into the next fixture.
void SsEventsDrop() {
    for (const auto& e : g_ss_events) os_block_dealloc(e.second);
    g_ss_events.clear();
}

void NetId(const std::uint8_t*) {}
bool NetRequest(std::uint8_t, std::uint8_t) { return true; }
void NetOperation(std::uint8_t) {}
void NetConnected(const CsCallRequest*) {}
void NetSelect(const CsCallSetupRecord* r) {
    NetSetup s{};
    s.call_id = r->call_id;
    s.call_type = r->call_type;
    s.presentation = r->presentation;
    if (r->number) {
        // The bytes are kept in the form Bcd builds, count octet included: "0123" starts with 3,
        // so four bytes are copied. The text "12A4" starts with 0x31 and is measured with strlen
        // instead.
        const auto* b = reinterpret_cast<const std::uint8_t*>(r->number);
        // A BCD block starts with its octet count; a text has none below '0'.
        const std::size_t n = b[0] < 0x20 ? b[0] + 1u : std::strlen(r->number);
        s.number.assign(b, b + n);
    }
    // The length octet is kept too, so three capability bytes give a four-byte vector. A null
    // pointer leaves the vector empty, which tests read as no capabilities.
    for (int k = 0; k < 2; ++k)
        if (r->bearer[k]) s.bearer[k].assign(r->bearer[k], r->bearer[k] + 1 + r->bearer[k][0]);
    s.repeat = r->repeat_indicator;
    // True only when both toolkit pointers are set and each points to a zero byte; the null tests
    // must come before the reads.
    s.toolkit_zero = r->toolkit[0] && r->toolkit[1] && *static_cast<const std::uint8_t*>(r->toolkit[0]) == 0 &&
                     *static_cast<const std::uint8_t*>(r->toolkit[1]) == 0;
    g->setups.push_back(s);
}
const CallServerNetwork kNet = {NetId, NetId, NetRequest, NetOperation, NetSelect, NetConnected};

std::uint32_t RepeatCreate(std::uint8_t user, void*) { return 500u + user; }
int RepeatStart(std::uint32_t, std::uint16_t) { return 0; }
int RepeatRemove(std::uint32_t) { return 0; }
const CallRepeatTimerOps kRepeatTimers = {RepeatCreate, RepeatStart, RepeatRemove};

// Both modules send through here. Call-control requests go to toolkit instead of sent, with their
// sender at the same index in toolkit_from; the two vectors must change together.
int Send(std::uint8_t resource, void* sender, std::uint8_t* m) {
    if (resource == ZN_SIM_ATK && kmf_payload_available(m) >= 2 && m[1] == SIMATK_CALL_CONTROL_REQ) {
        g->toolkit.push_back(Copy(m));
        g->toolkit_from.push_back(sender);
    } else {
        g->sent.push_back({Sent::ToResource, resource, sender, Copy(m)});
    }
    CM_KMFMes_Free(m);
    return 0;
}
// Freed but not recorded, so tests cannot see these sends of the call server.
int ServerSend(std::uint8_t, void*, std::uint8_t* m) {
    CM_KMFMes_Free(m);
    return 0;
}

OocWord DtmfEvent(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }
const OocEvent kDtmfEvents[] = {{CALL_DTMF_EV_STOP, DtmfEvent}, {CALL_DTMF_EV_RESET, DtmfEvent}, {0, nullptr}};
const OocClass kDtmfClass = {&kDtmfClass, &ConnLayer_Class, kDtmfEvents, 2, sizeof(ConnLayer), "TestDtmf"};

// Builds a message block and writes resource and device into its header, which the payload bytes
// do not carry.
std::uint8_t* Msg(const Bytes& b, std::uint8_t resource, std::uint8_t device = 0) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    auto* h = reinterpret_cast<std::uint8_t*>(CM_KMFMes_Header(m));
    zn_resource_set(h, resource);
    zn_sdev_set(h, device);
    return m;
}

}  // namespace

// Hooks are installed before the modules are set up, so calls made during setup already reach
// them. Tests with row tables call TearDown and SetUp again for each row, hence the clearing of
// all records.
void Fixture::SetUp() {
    g = this;
    sent.clear();
    toolkit.clear();
    toolkit_from.clear();
    setups.clear();
    releases = 0;
    call_server_port_set(&kCallPort);
    call_server_network_set(&kNet);
    dtmf = ConnLayer{&kDtmfClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    call_server_dtmf_set(&dtmf);
    gsm_call_server_send_set(ServerSend);
    gsm_call_server_repeat_timers_set(&kRepeatTimers);
    ss_server_port_set(&kSsPort);
    ss_net_post_set(SsPost);
    ss_sim_reset();
    simatk_modules_send_set(Send);
    requester = csp::CountingRequester(&releases);
    simatk_call_module_setup(&call);
    call.base.base.restriction = 0;  // the SIM has told its fixed-dialling state
    simatk_ss_module_setup(&ss);
}

// The modules end while the hooks and g are still in place, since freeing their slots may call
// out. Only then are the hooks taken away.
void Fixture::TearDown() {
    simatk_call_module_teardown(&call);
    simatk_ss_module_teardown(&ss);
    ooc_send0(&ss, OOC_FINALIZE);
    SsEventsDrop();
    simatk_modules_send_set(nullptr);
    ss_net_post_set(nullptr);
    ss_server_port_set(nullptr);
    ss_sim_reset();
    gsm_call_server_repeat_timers_set(nullptr);
    gsm_call_server_send_set(nullptr);
    call_server_dtmf_set(nullptr);
    call_server_network_set(nullptr);
    call_server_port_set(nullptr);
    g = nullptr;
}

// The last argument is the event key, resource in the high byte and message id in the low one:
// resource 1 with id 0x82 gives 0x0182. The payload needs at least two bytes, or at() throws.
void Fixture::ToCall(const Bytes& payload, std::uint8_t resource, void* from) {
    ooc_send(&call, CL_MESSAGE_IN, ooc_ptr(from ? from : &requester), ooc_ptr(Msg(payload, resource)),
             static_cast<std::uint16_t>(resource << 8 | payload.at(1)));
}

// The device goes into the message header, so a test can vary where a request comes from. Queued
// network answers are delivered before this returns.
void Fixture::ToSs(const Bytes& payload, std::uint8_t resource, void* from, std::uint8_t device) {
    ooc_send(&ss, CL_MESSAGE_IN, ooc_ptr(from ? from : &requester), ooc_ptr(Msg(payload, resource, device)),
             static_cast<std::uint16_t>(resource << 8 | payload.at(1)));
    SsPump(&ss);
}

// Reads the accepted indications back as request keys: a nonzero third byte means USSD (0x0605),
// zero an SS service request (0x0601). The transaction shows whose request was served.
std::vector<Served> Fixture::ServedBySs() const {
    std::vector<Served> out;
    for (const Sent& s : sent)
        if (s.kind == Sent::Indication && s.resource == 6 && s.bytes.size() >= 3 && s.bytes[1] == SS_ACCEPTED_RESP)
            out.push_back({static_cast<std::uint16_t>(s.bytes[2] ? 0x0605 : 0x0601), s.bytes[0]});
    return out;
}

// Tells both modules, each with a message block of its own, so their flags stay equal.
void Fixture::CallControl(bool on) {
    const Bytes ind = {SIMATK_OWN_TRANSACTION, SIMATK_CC_STATUS_IND, static_cast<std::uint8_t>(on ? 1 : 0)};
    ooc_send(&call, CL_MESSAGE_IN, 0, ooc_ptr(Msg(ind, ZN_SIM_ATK)), SIMATK_KEY_CC_STATUS);
    ooc_send(&ss, CL_MESSAGE_IN, 0, ooc_ptr(Msg(ind, ZN_SIM_ATK)), SIMATK_KEY_CC_STATUS);
}

void Fixture::Answer(std::uint8_t slot, SimatkCallControl answer, bool to_ss) {
    for (std::size_t i = 0; i < toolkit.size(); ++i) {
        // Slot numbers start at 0 in both modules, so the sender decides whose request this is.
        // Only the first match is dropped, leaving the unanswered checks in toolkit; without a
        // match the answer is still sent.
        if (toolkit[i][0] != slot || (toolkit_from[i] == &ss) != to_ss) continue;
        toolkit.erase(toolkit.begin() + static_cast<std::ptrdiff_t>(i));
        toolkit_from.erase(toolkit_from.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    answer.transaction = slot;
    answer.message_id = SIMATK_CALL_CONTROL_RESP;
    std::uint8_t* m = simatk_call_control_resp_pack(&answer);
    ASSERT_NE(m, nullptr);
    const Bytes b = Copy(m);
    CM_KMFMes_Free(m);
    AnswerRaw(b, to_ss);
}

// Sends the bytes as they are, so a test can pass a truncated or unasked answer. It leaves toolkit
// unchanged; only Answer removes the request.
void Fixture::AnswerRaw(const Bytes& bytes, bool to_ss) {
    void* to = to_ss ? static_cast<void*>(&ss) : static_cast<void*>(&call);
    ooc_send(to, CL_MESSAGE_IN, 0, ooc_ptr(Msg(bytes, ZN_SIM_ATK)), SIMATK_KEY_CC_RESP);
    if (to_ss) SsPump(&ss);
}

// A negative resource matches every resource.
std::vector<Bytes> Fixture::Of(Sent::Kind kind, int resource) const {
    std::vector<Bytes> out;
    for (const Sent& s : sent)
        if (s.kind == kind && (resource < 0 || s.resource == resource)) out.push_back(s.bytes);
    return out;
}

// The request has its full fixed length with unused bytes zero. Code 43 is stored high byte first
// as 0, 43; info must fit in the space after byte 7, as the copy is not bounded.
Bytes SsReq(std::uint8_t tid, std::uint8_t op, std::uint16_t code, std::uint8_t bs, std::uint8_t kind,
            const Bytes& info) {
    Bytes b(SS_SERVICE_REQ_LEN, 0);
    b[0] = tid, b[1] = SS_SERVICE_REQ, b[2] = op, b[3] = static_cast<std::uint8_t>(code >> 8);
    b[4] = static_cast<std::uint8_t>(code), b[5] = bs, b[6] = kind;
    std::copy(info.begin(), info.end(), b.begin() + 7);
    return b;
}

// Byte 4 holds the length of data, which must fit behind the five header bytes; the rest stays
// zero.
Bytes UssdReq(std::uint8_t tid, std::uint8_t dcs, std::uint8_t op, const Bytes& data) {
    Bytes b(SS_USSD_REQ_LEN, 0);
    b[0] = tid, b[1] = SS_USSD_REQ, b[2] = dcs, b[3] = op, b[4] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), b.begin() + 5);
    return b;
}

// The last argument depends on the kind: for USSD it is the coding scheme, stored in ton_npi, for
// a call it is the call mode, and for SS it is ignored. Transaction and message id stay zero until
// Answer fills them.
SimatkCallControl CcAnswer(std::uint8_t result, std::uint8_t kind, const std::string& dest, std::uint8_t mode_or_dcs) {
    SimatkCallControl a{};
    a.result = result;
    a.kind = kind;
    a.info.dest.length = static_cast<std::uint8_t>(dest.size());
    a.info.dest.ton_npi = kind == SIMATK_CC_KIND_USSD ? mode_or_dcs : SIMATK_TON_NPI_NONE;
    std::memcpy(a.info.dest.chars, dest.data(), dest.size());
    a.info.call_mode = kind == SIMATK_CC_KIND_CALL ? mode_or_dcs : 0;
    return a;
}

Bytes Bcd(const std::string& number) {
    std::string digits = number;
    std::uint8_t ton = 0x81;
    if (!digits.empty() && digits[0] == '+') ton = 0x91, digits.erase(0, 1);
    // The count covers the type octet and the digit octets, not itself: "0123" gives 3, 0x81,
    // 0x10, 0x32.
    Bytes b = {static_cast<std::uint8_t>((digits.size() + 1) / 2 + 1), ton};
    auto nib = [](char c) -> std::uint8_t { return c == '*' ? 0xA : c == '#' ? 0xB : static_cast<std::uint8_t>(c - '0'); };
    // The first digit of a pair goes into the low nibble, and an odd last digit is padded with
    // 0xF: "555" ends in 0x55, 0xF5.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        b.push_back(static_cast<std::uint8_t>(nib(digits[i]) | (i + 1 < digits.size() ? nib(digits[i + 1]) : 0xF) << 4));
    return b;
}

}  // namespace smt
