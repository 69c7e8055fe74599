#include "location_server.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "ooc.h"

extern const OocClass LocationServer_Class;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr mon_trace_id_t kTextTrace = 0x00540001;
constexpr mon_trace_id_t kDataTrace = 0x00540002;
constexpr std::uint8_t kCauseNoInstruction = 0;
constexpr std::uint8_t kCauseUnsupported = 7;
constexpr std::uint8_t kCauseReplaced = 0xFF;

void trace(const char* text) { mon_trace(static_cast<std::uint32_t>(std::strlen(text)), kTextTrace, text); }
void trace_data(const std::uint8_t* bytes, std::uint32_t length) { mon_trace_data_send(length, kDataTrace, bytes); }

struct State {
    std::uint8_t eotd = LS_EOTD_IDLE;
    std::uint8_t stop = LS_STOP_NONE;
    std::uint8_t running_tid = 0;
    Bytes pending;
    bool pending_flag = false;
    Bytes result;
    Bytes assistance;
    bool assistance_kept = false;
    std::uint32_t assistance_ticks = LS_ASSISTANCE_TICKS;
    std::uint8_t method_count = 0;
    LsMethod methods[LS_METHOD_COUNT] = {};
};
State g;

const LocationPorts* g_ports = nullptr;
const LocationPorts& ports();

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void send_network(const Bytes& b) {
    trace("TRA_LOCATION_SEND_MESSAGE");
    trace_data(b.data(), static_cast<std::uint32_t>(b.size()));
    ports().network_send(b.data(), static_cast<std::uint32_t>(b.size()));
}

void respond(const Bytes& b) {
    trace("TRA_SEND_LS_GSM_LOCATE_RESP");
    trace_data(b.data(), static_cast<std::uint32_t>(b.size()));
    ports().respond(b.data(), static_cast<std::uint32_t>(b.size()));
}

void count(std::uint16_t counter) {
    trace("TRA_COMM_PPC_WORD_COUNTER_UPDATE");
    const std::uint8_t m[12] = {0, 0x0E, 0x61, 1, static_cast<std::uint8_t>(counter >> 8),
                                static_cast<std::uint8_t>(counter), 8, 0, 0, 1, 0, 0};
    ports().count(m, sizeof m);
}

void error_response(std::uint8_t tid, std::uint8_t cause) {
    respond({tid, LS_GSM_LOCATE_RESP, 0, 1, static_cast<std::uint8_t>(LS_SB_ERROR >> 8),
             static_cast<std::uint8_t>(LS_SB_ERROR), 0, 8, cause, 0, 0, 0});
}

// A sub-block walk that reads only inside the payload: {id, length} headers
// whose length includes the header. False when a sub-block leaves it.
template <class Visit>
bool walk(const std::uint8_t* p, std::uint32_t n, std::uint32_t at, unsigned blocks, bool wide_id, Visit visit) {
    for (unsigned i = 0; i < blocks; ++i) {
        if (at + 4 > n) return false;
        const std::uint16_t length = be16(p + at + 2);
        if (length < 4 || at + length > n) return false;
        const std::uint16_t id = wide_id ? be16(p + at) : p[at];
        visit(id, p + at, length);
        at += length;
    }
    return true;
}

int assistance_index(std::uint8_t network_id) { return network_id >= 31 && network_id <= 33 ? network_id - 31 : -1; }

void kept_assistance_drop() {
    if (!g.assistance_kept) return;
    g.assistance.clear();
    g.assistance_kept = false;
    ports().timer_stop();
}

void pending_send() {
    g.pending_flag = false;
    g.running_tid = g.pending.empty() ? 0 : g.pending[0];
    send_network(g.pending);
    g.pending.clear();
    g.stop = LS_STOP_NONE;
    g.eotd = LS_EOTD_RUNNING;
}

void locate_response_send() {
    const Bytes& r = g.result;
    Bytes out = {r.size() > 0 ? r[0] : std::uint8_t{0}, LS_GSM_LOCATE_RESP, 0, 0};
    bool error_info = false;
    if (r.size() >= 4) {
        walk(r.data(), static_cast<std::uint32_t>(r.size()), 4, r[3], false,
             [&](std::uint16_t id, const std::uint8_t* sb, std::uint16_t length) {
                 std::uint16_t wide = id;
                 switch (id) {
                     case 0x23: wide = 0x0524; break;
                     case 0x24: wide = 0x0525; break;
                     case 0x25: wide = 0x0526; break;
                     case 0x28: wide = 0x0529; error_info = true; break;
                     default: break;
                 }
                 const std::size_t at = out.size();
                 out.insert(out.end(), sb, sb + length);
                 out[at] = static_cast<std::uint8_t>(wide >> 8);
                 out[at + 1] = static_cast<std::uint8_t>(wide);
                 ++out[3];
             });
    }
    count(error_info ? LS_COUNT_ERRORS : LS_COUNT_RESULTS);
    g.result.clear();
    g.eotd = LS_EOTD_IDLE;
    respond(out);
    if (!g.pending_flag) ports().proxy_release();
}

void locate_request(const std::uint8_t* p, std::uint32_t n) {
    trace("TRA_LS_GSM_LOCATE_REQ");
    ports().proxy_keep();
    const std::uint8_t tid = p[0];
    const std::uint8_t* assistance[3] = {};
    std::uint16_t assistance_length[3] = {};
    const std::uint8_t* instruction = nullptr;
    bool inside = n >= 4;
    if (inside) {
        inside = walk(p, n, 4, p[3], true, [&](std::uint16_t id, const std::uint8_t* sb, std::uint16_t length) {
            if (id >= LS_SB_GSM_EOTD_REF_BTS_ASTNC && id <= LS_SB_GSM_MEAS_ASTNC_SI_LIST) {
                assistance[id - LS_SB_GSM_EOTD_REF_BTS_ASTNC] = sb;
                assistance_length[id - LS_SB_GSM_EOTD_REF_BTS_ASTNC] = length;
            } else if (id == GSM_LOCATE_REQ_POSIT_INSTR) {
                // Bytes 4 to 9 are read: a shorter one leaves its sub-block.
                instruction = length >= 10 ? sb : nullptr;
                if (length < 10) inside = false;
            }
        }) && inside;
    }
    if (!inside || !instruction) {
        trace("TRA_GSM_NOT_SB_POSITIONING_INSTR");
        error_response(tid, kCauseNoInstruction);
        return;
    }
    if (instruction[4] == 1 || instruction[5] == 1) {
        trace("TRA_GSM_UNSUPP_METHOD");
        error_response(tid, kCauseUnsupported);
        return;
    }
    const std::uint8_t exponent = instruction[6];
    Bytes req = {tid, LS_NET_MEAS_REQ, 0, static_cast<std::uint8_t>(exponent < 8 ? 1u << exponent : 0),
                 instruction[8], instruction[9], 0, 0};
    bool carried[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (!assistance[k]) continue;
        carried[k] = true;
        const std::size_t at = req.size();
        req.insert(req.end(), assistance[k], assistance[k] + assistance_length[k]);
        req[at] = static_cast<std::uint8_t>(31 + k);
        req[at + 1] = 0;
        ++req[7];
    }
    if (g.assistance_kept && g.assistance.size() >= 4) {
        const Bytes& a = g.assistance;
        walk(a.data(), static_cast<std::uint32_t>(a.size()), 4, a[3], false,
             [&](std::uint16_t id, const std::uint8_t* sb, std::uint16_t length) {
                 const int k = assistance_index(static_cast<std::uint8_t>(id));
                 if (k < 0 || carried[k]) return;
                 carried[k] = true;
                 req.insert(req.end(), sb, sb + length);
                 ++req[7];
             });
    }
    count(LS_COUNT_REQUESTS);
    if (g.eotd != LS_EOTD_RUNNING) {
        trace("TRA_EOTD_TASK_IDLE");
        g.running_tid = tid;
        g.eotd = LS_EOTD_RUNNING;
        send_network(req);
    } else if (g.stop == LS_STOP_NONE) {
        trace("TRA_EOTD_TASK_RUNNING");
        g.pending = std::move(req);
        g.pending_flag = true;
        send_network({g.running_tid, LS_NET_STOP_REQ, 0, 0});
        g.stop = LS_STOP_OUT;
    } else {
        trace("TRA_EOTD_TASK_RUNNING");
        count(LS_COUNT_ERRORS);
        if (g.pending_flag && !g.pending.empty()) error_response(g.pending[0], kCauseReplaced);
        g.pending = std::move(req);
        g.pending_flag = true;
    }
    kept_assistance_drop();
}

void measurement_response(const std::uint8_t* p, std::uint32_t n) {
    g.result.assign(p, p + n);
    g.eotd = LS_EOTD_RESULT;
    if (g.stop == LS_STOP_CONFIRMED) {
        locate_response_send();
        if (g.pending_flag) pending_send();
    } else if (g.stop == LS_STOP_NONE) {
        locate_response_send();
        g.eotd = LS_EOTD_IDLE;
    }
}

void stop_response() {
    trace("TRA_EOTD_STOP_TASK_OK");
    g.stop = LS_STOP_CONFIRMED;
    if (g.eotd == LS_EOTD_RESULT) {
        locate_response_send();
        if (g.pending_flag) pending_send();
    }
}

void assistance_notification(const std::uint8_t* p, std::uint32_t n) {
    g.assistance.assign(p, p + n);
    g.assistance_kept = true;
    trace("TRA_ASTN_DATA_TIMER_START");
    ports().timer_start(g.assistance_ticks);
}

// ---- The framework object ----

struct LocationObject {
    ConnLayer cl;
};
LocationObject g_server;
std::uint32_t g_timer = 0;
void* g_proxy = nullptr;   // the kept network proxy
void* g_sender = nullptr;  // the sender of the message being handled

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

std::uint8_t* Message(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memcpy(m, bytes, length);
    return m;
}

void FwNetworkSend(const std::uint8_t* b, std::uint32_t n) {
    if (std::uint8_t* m = Message(b, n)) CM_ComMgr_SendToResource(LS_NETWORK_RESOURCE, &g_server, m);
}
void SendTo(void* to, const std::uint8_t* b, std::uint32_t n) {
    if (!to) return;
    if (std::uint8_t* m = Message(b, n)) ConnLayer_SendWithResource(to, &g_server, ZN_LOCATION, m);
}
void FwRespond(const std::uint8_t* b, std::uint32_t n) { SendTo(g_proxy, b, n); }
void FwReply(const std::uint8_t* b, std::uint32_t n) { SendTo(g_sender, b, n); }
void FwCount(const std::uint8_t* b, std::uint32_t n) {
    if (std::uint8_t* m = Message(b, n)) CM_ComMgr_SendToResource(LS_MONITOR_RESOURCE, &g_server, m);
}
void FwProxyKeep() {
    if (!g_proxy && g_sender) g_proxy = ooc_as<void>(ooc_send0(g_sender, CL_DUPLICATE));
}
void FwProxyRelease() {
    if (g_proxy) ooc_send0(g_proxy, CL_RELEASE);
    g_proxy = nullptr;
}
void FwTimerStart(std::uint32_t ticks) {
    if (g_timer) CM_Timer_Start(g_timer, static_cast<std::uint16_t>(ticks > 0xFFFF ? 0xFFFF : ticks));
}
void FwTimerStop() {
    if (g_timer) CM_Timer_Stop(g_timer);
}
const LocationPorts kFwPorts = {FwNetworkSend, FwRespond,      FwReply,      FwCount,
                                FwProxyKeep,   FwProxyRelease, FwTimerStart, FwTimerStop};

const LocationPorts& ports() { return g_ports ? *g_ports : kFwPorts; }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&LocationServer_Class, o, id, a1, a2, a3);
    trace("TRA_LOCATION_CONSTRUCTOR");
    HOST_ASSERT(static_cast<std::uint8_t>(a3) == ZN_LOCATION && "(uint8)p3 == ZN_LOCATION");
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), ZN_LOCATION);
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    ls_construct();
    g_timer = CM_Timer_Create(CM_TIMER_ONESHOT, LS_ASSISTANCE_TIMER_USER, o);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ls_finalise();
    if (g_timer) CM_Timer_Delete(g_timer);
    g_timer = 0;
    FwProxyRelease();
    return ooc_send_super(&LocationServer_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    g_sender = ooc_as<void>(a1);
    ls_message(static_cast<std::uint16_t>(a3), m, kmf_payload_available(m));
    g_sender = nullptr;
    trace("TRA_LOCATION_DELETE_MESSAGE");
    CM_KMFMes_Free(m);
    return 0;
}

OocWord Timer(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    ls_timer(static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    trace("TRA_LOCATION_START");
    return ooc_send_super(&LocationServer_Class, o, id, a1, a2, a3);
}

OocWord Stop(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FwTimerStop();
    return ooc_send_super(&LocationServer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {CM_TIMER_EXPIRY, Timer}, {OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalise},   {CL_START, Start},        {CL_DEACTIVATE, Stop},
                            {0, nullptr}};

}  // namespace

const OocClass LocationServer_Class = {&LocationServer_Class, &ConnLayer_Class, kEvents, 6, sizeof(LocationObject),
                                       "LocationServer"};

void ls_ports_set(const LocationPorts* p) { g_ports = p; }

void ls_construct() {
    const std::uint32_t ticks = g.assistance_ticks;
    g = State{};
    g.assistance_ticks = ticks;
    HOST_ASSERT(ls_method_update(LS_MS_ASSISTED_EOTD, LS_LTM_NON_LTM, LS_METHOD_AVAILABLE) &&
                "ls_method_update(LS_MS_ASSISTED_EOTD, LS_LTM_NON_LTM, LS_METHOD_AVAILABLE)");
}

void ls_finalise() {
    while (g.method_count) ls_method_remove(g.methods[0].method);
    g.assistance.clear();
    g.assistance_kept = false;
    g.pending.clear();
    g.result.clear();
}

void ls_message(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    trace("TRA_LOCATION_RECEIVE_MESSAGE_HANDLER");
    trace_data(p, n);
    if (!p || n < 2) return;
    switch (key) {
        case ZN_LOCATION << 8 | LS_GSM_LOCATE_REQ: locate_request(p, n); return;
        case LS_NETWORK_RESOURCE << 8 | LS_NET_MEAS_RESP: measurement_response(p, n); return;
        case LS_NETWORK_RESOURCE << 8 | LS_NET_STOP_RESP: stop_response(); return;
        case LS_NETWORK_RESOURCE << 8 | LS_NET_LOCATION_IND: return;
        case LS_NETWORK_RESOURCE << 8 | LS_NET_ASSISTANCE_NTF: assistance_notification(p, n); return;
        case 0x06F0:
        case 0x0AF0:
        case 0x32F0:
        case 0x3201:
        case 0x3202: return;
        default: break;
    }
    const std::uint8_t b2 = n > 2 ? p[2] : 0;
    // A peer's not-identified answer is not answered again.
    if (p[1] == 0xF0 && b2 == 0x01) return;
    const std::uint8_t out[8] = {p[0], 0xF0, 0x01, p[1], 0, b2, 0, 0};
    ports().reply(out, sizeof out);
}

void ls_timer(std::uint8_t user) {
    HOST_ASSERT(user == LS_ASSISTANCE_TIMER_USER);
    if (user != LS_ASSISTANCE_TIMER_USER) return;
    trace("TRA_ASTNC_DATA_TIMER_EXPIRE");
    g.assistance.clear();
    g.assistance_kept = false;
}

std::uint8_t ls_method_update(std::uint8_t method, std::uint8_t location_type, std::uint8_t state) {
    for (std::uint8_t i = 0; i < g.method_count; ++i) {
        LsMethod& m = g.methods[i];
        if (m.method != method) continue;
        if (m.location_type != location_type) return 0;
        m.state = state;
        return 1;
    }
    if (g.method_count >= LS_METHOD_COUNT) return 0;
    g.methods[g.method_count++] = LsMethod{method, state, location_type, 0, nullptr};
    return 1;
}

std::uint8_t ls_method_remove(std::uint8_t method) {
    for (std::uint8_t i = 0; i < g.method_count; ++i) {
        if (g.methods[i].method != method) continue;
        if (g.methods[i].held) ooc_send0(g.methods[i].held, CL_RELEASE);
        g.methods[i] = g.methods[--g.method_count];
        g.methods[g.method_count] = LsMethod{};
        return 1;
    }
    return 0;
}

void ls_assistance_ticks_set(std::uint32_t ticks) { g.assistance_ticks = ticks ? ticks : LS_ASSISTANCE_TICKS; }

LocationView ls_view() {
    LocationView v{g.eotd, g.stop, g.running_tid, g.pending_flag, g.assistance_kept, g.method_count, {}};
    for (int i = 0; i < LS_METHOD_COUNT; ++i) v.methods[i] = g.methods[i];
    return v;
}

void LocationServer_create(std::uint16_t object) {
    trace("TRA_LOCATION_CREATE");
    g_server = LocationObject{};
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    void* server = ooc_new(&LocationServer_Class, &g_server, object, ZN_LOCATION);
    if (server) CM_ComMgr_SetReady(server);
}

void LocationServer_delete() {
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) ooc_send0(&g_server, OOC_FINALIZE);
}
