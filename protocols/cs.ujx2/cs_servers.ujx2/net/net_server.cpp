#include "net_server.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "NvdServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cs_radio_stubs.h"
#include "gsm_lib.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "net_names.h"
#include "net_oper_record.h"
#include "net_rm_builders.h"
#include "net_sim_names.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "rm_net.h"
#include "rm_sim.h"
#include "sim_start.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSimResource = 9;
constexpr std::uint8_t kLocationResource = 0x54;
constexpr std::uint16_t kKeySimAnswer = 0x0934, kKeySimStatus = 0x09EE, kKeySimInd = 0x09EF,
                        kKeySimRefresh = 0x093C, kKeyEnergy = 0x1721, kKeyKey = 0x0C00, kKeyLocation = 0x5445;
constexpr std::uint16_t kNoIndex = 0xFFFF, kNoKey = 2000;
const char kBanner[22] = "Net server, R740 emu.";  // 21 characters with the blanks, then the zero

// Error flags of the request in hand.
enum : std::uint8_t { kOk = 0, kInvalid = 1, kBusy = 2, kAborted = 3, kMissing = 4 };

struct Pending {
    bool active = false;
    void* proxy = nullptr;
    std::uint8_t* payload = nullptr;
    std::uint32_t length = 0;
    std::uint8_t trans = 0;
    std::uint8_t id = 0;
};

struct Oper {
    bool valid = false;
    std::uint8_t a1 = 0, a2 = 0, a3 = 0, kind = 0;
    Bytes data;
};

struct State {
    std::uint16_t state = 9;
    std::uint8_t rm_transaction = 0;
    std::uint8_t request_error = kOk;
    std::uint8_t pending_priority = 0;
    Pending pend;
    bool stop_deferred = false;

    Bytes reg_cache = {NET_SB_REG_STATUS, 8, 3, 0, 0, 0, 0, 0};
    std::uint8_t reg_count = 1;
    bool reg_cache_exists = true;
    bool registered = false;
    std::uint8_t plmn[3] = {0xFF, 0xFF, 0xFF};
    std::uint16_t lac = 0;
    std::uint16_t mcc = 0xFFFF;

    // Search results: the sub-blocks in their order, the location codes, the cause.
    bool have_results = false;
    std::vector<Bytes> results;
    std::vector<std::uint16_t> result_lacs;
    std::uint8_t result_cause = 0;
    std::uint8_t next_result = 0;
    std::uint8_t search_mode = 0;
    unsigned naming_index = 0;
    bool naming_retry = false;

    std::uint8_t sel_mode = 0;
    std::uint8_t cs_value = 2;
    std::uint8_t cs_op = 0;
    std::uint8_t resume_band = 2;
    std::uint8_t resume_plmn[3] = {0xFF, 0xFF, 0xFF};
    Bytes resume_data;  // {value, length, data}
    std::uint8_t stored_mode = 2;
    bool cs_data_init = false;
    std::uint8_t signal[2] = {0, 0};
    bool list2 = false;

    bool read_outstanding = false;
    bool list_loaded = false;
    NET_OPER_LIST_ENTRY list[NET_OPER_LIST_MAX] = {};
    std::size_t list_count = 0;
    std::uint8_t loaded_record = 0;
    Bytes loaded_full, loaded_short;
    std::uint8_t record_to_read = 0;
    std::vector<gsm_ucs2> sim_name;  // with its terminator; empty: none
    std::uint8_t sim_status = 53;
    bool refresh_armed = true;

    std::uint8_t last_ind_plmn[3] = {0xFF, 0xFF, 0xFF};
    Oper fetched;
    bool empty_pending = false;
    std::uint8_t empty_plmn[3] = {0, 0, 0};
    std::uint16_t mode_index = kNoIndex, oper_index = kNoIndex;
    std::uint16_t key_mcc = kNoKey, key_mnc = kNoKey;

    void* field_proxy = nullptr;
};
State g;
ConnLayer g_server;
void (*g_observer)(const NetServerSent&) = nullptr;

// ---- Ports ----

void DefaultRespond(void* to, std::uint8_t* m) { ConnLayer_SendResponse(to, &g_server, m); }
void DefaultIndicate(std::uint8_t* m) { CM_ComMgr_SendInd(&g_server, m); }
void DefaultToResource(std::uint8_t resource, std::uint8_t* m) { CM_ComMgr_SendToResource(resource, &g_server, m); }
void DefaultRm(std::uint8_t* r) { os_msg_send_wait(RM_CONTROL_TASK_ID, reinterpret_cast<SimWord>(r)); }
void DefaultAck(int ack) { CM_ComMgr_StateAck(&g_server, ack); }
const NetServerPorts kDefaultPorts = {DefaultRespond, DefaultIndicate, DefaultToResource, DefaultRm, DefaultAck};
const NetServerPorts* g_ports = &kDefaultPorts;

void Observe(std::uint8_t kind, std::uint8_t resource, const std::uint8_t* p, std::size_t n) {
    if (g_observer) g_observer(NetServerSent{kind, resource, Bytes(p, p + n)});
}

std::uint8_t* Kmf(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    HOST_ASSERT(m != nullptr);
    if (m && !b.empty()) std::memcpy(m, b.data(), b.size());
    return m;
}

void Respond(void* to, const Bytes& b) {
    if (!to) return;
    std::uint8_t* m = Kmf(b);
    if (!m) return;
    g_ports->respond(to, m);
    Observe(0, NET_SERVER_RESOURCE, b.data(), b.size());
}

void Indicate(const Bytes& b) {
    std::uint8_t* m = Kmf(b);
    if (!m) return;
    g_ports->indicate(m);
    Observe(1, NET_SERVER_RESOURCE, b.data(), b.size());
}

void ToResource(std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = Kmf(b);
    if (!m) return;
    g_ports->to_resource(resource, m);
    Observe(2, resource, b.data(), b.size());
}

void ToSim(std::initializer_list<std::uint8_t> b) { ToResource(kSimResource, Bytes(b)); }

void Rm(const Bytes& b) {
    auto* r = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size())));
    if (!r) return;
    std::memcpy(r, b.data(), b.size());
    Observe(3, 0, b.data(), b.size());
    g_ports->rm_request(r);
}

void Put16(Bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A wrapped request of `size` bytes: 5559, the id, the transaction, zeros.
Bytes Wrapped(std::uint16_t id, std::uint8_t trans, std::size_t size) {
    Bytes b(size, 0);
    Put16(b, 0, RM_WRAPPED_REQUEST);
    Put16(b, 2, id);
    b[4] = trans;
    return b;
}
void Bare(std::uint16_t id) {
    Bytes b(2);
    Put16(b, 0, id);
    Rm(b);
}
void Bare4(std::uint16_t id, std::uint8_t value) {
    Bytes b(4, 0);
    Put16(b, 0, id);
    b[2] = value;
    Rm(b);
}
// A request that waits for its answer takes a new transaction.
void RmWaiting(std::uint16_t id, std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint8_t>> at = {}) {
    ++g.rm_transaction;
    Bytes b = Wrapped(id, g.rm_transaction, size);
    for (const auto& [i, v] : at) b[i] = v;
    Rm(b);
}

// RM CS value of a server value (0xFF: none).
std::uint8_t RmCsValue(std::uint8_t v) { return v == 0 ? 3 : v == 1 ? 4 : v <= 3 ? 7 : 0xFF; }
// RM selection mode with the default 0 (5502, 5561).
std::uint8_t RmSelMode(std::uint8_t v) { return v == 1 ? 1 : 0; }

// ---- Messages in ----

struct Msg {
    void* sender;
    std::uint8_t* p;
    std::uint32_t n;
    std::uint16_t key;
    bool taken = false;  // the payload became the pending request's
    std::uint8_t at(std::size_t i) const { return i < n ? p[i] : 0; }
    std::uint8_t id() const { return at(1); }
    std::uint8_t resource() const { return static_cast<std::uint8_t>(key >> 8); }
    bool ours() const { return resource() == NET_SERVER_RESOURCE; }
};

// The `id` sub-block of a message whose count is at `count_at`.
const std::uint8_t* Sb(const std::uint8_t* p, std::uint32_t n, std::size_t count_at, std::uint8_t id,
                       unsigned nth = 0) {
    if (n <= count_at + 1) return nullptr;
    return net_sb_find(p + count_at + 1, n - count_at - 1, p[count_at], id, nth);
}

// The shortest payload each message needs for what it reads.
std::uint32_t MinLength(std::uint16_t key) {
    switch (key) {
        case NET_SERVER_RESOURCE << 8 | NET_SEARCH_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_CS_CONTROL_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_CHANNEL_LOCK_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_INFO_QUERY_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_SEL_MODE_SET_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_SERVICE_MODE_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_OPER_RECORD_GET_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_OPER_RECORD_SET_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_COMMON_MESSAGE:
            return 3;
        case NET_SERVER_RESOURCE << 8 | NET_SIGNAL_QUERY_REQ:
        case NET_SERVER_RESOURCE << 8 | NET_SELECT_REQ:
        case kKeySimAnswer:
        case kKeySimStatus:
        case kKeySimInd:
        case kKeySimRefresh:
        case kKeyEnergy:
            return 4;
        case NET_SERVER_RESOURCE << 8 | NET_OPER_NAME_GET_REQ:
            return 6;
        default:
            return 2;
    }
}

void Free(Msg& m) {
    if (!m.taken && m.p) CM_KMFMes_Free(m.p);
    m.p = nullptr;
}

Bytes NotIdentified(std::uint8_t trans, std::uint8_t id, std::uint8_t sub) {
    return {trans, NET_COMMON_MESSAGE, 0x01, id, 0, static_cast<std::uint8_t>(id >= 0xF0 && id <= 0xF2 ? sub : 0), 0, 0};
}
Bytes NotIdentified(const Msg& m) { return NotIdentified(m.at(0), m.id(), m.at(2)); }

// The response of a request's own type with a cause (busy, aborted, invalid).
Bytes ErrorAnswer(std::uint8_t id, std::uint8_t trans, std::uint8_t cause, const std::uint8_t* p, std::uint32_t n) {
    const auto byte = [&](std::size_t i) { return i < n ? p[i] : std::uint8_t{0}; };
    switch (id) {
        case NET_SEARCH_REQ: return {trans, NET_SEARCH_RESP, cause, 0, 0};
        case NET_SEARCH_CANCEL_REQ: return {trans, NET_SEARCH_CANCEL_RESP, cause};
        case NET_SELECT_REQ: return {trans, NET_SELECT_RESP, cause, 0, 0};
        case NET_SELECT_CANCEL_REQ: return {trans, NET_SELECT_CANCEL_RESP, cause};
        case NET_SIGNAL_QUERY_REQ: return {trans, NET_SIGNAL_QUERY_RESP, cause, 0, 0};
        case NET_CS_CONTROL_REQ: return {trans, NET_CS_CONTROL_RESP, 0, cause, byte(2)};
        case NET_CHANNEL_LOCK_REQ: return {trans, NET_CHANNEL_LOCK_RESP, cause};
        case NET_INFO_QUERY_REQ: return {trans, NET_INFO_QUERY_RESP, cause, 0, 0};
        case NET_SEL_MODE_SET_REQ: return {trans, NET_SEL_MODE_SET_RESP, cause};
        case NET_LOCATE_REQ: return {trans, NET_LOCATE_RESP, cause, 0};
        case NET_SERVICE_MODE_REQ: return {trans, NET_SERVICE_MODE_RESP, cause, byte(2)};
        default: return NotIdentified(trans, id, byte(2));
    }
}

std::uint8_t CauseOf(std::uint8_t rm_cause) {
    switch (g.request_error) {
        case kInvalid:
        case kMissing: return 2;
        case kBusy: return 8;
        case kAborted: return 18;
        default: return rm_cause;
    }
}

// ---- The pending request ----

void* Keep(void* proxy) { return proxy ? ooc_as<void>(ooc_send0(proxy, CL_DUPLICATE)) : nullptr; }
void Release(void* proxy) {
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}

void MakePending(Msg& m, std::uint8_t priority) {
    g.pend = Pending{true, Keep(m.sender), m.p, m.n, m.at(0), m.id()};
    m.taken = true;
    g.pending_priority = priority;
}

std::uint8_t PendByte(std::size_t i) { return i < g.pend.length ? g.pend.payload[i] : 0; }

// Sends the answer (when one is given) to the pending requester and ends the request.
void Complete(const Bytes* answer) {
    if (!g.pend.active) {
        g.state = 8;
        return;
    }
    if (answer) Respond(g.pend.proxy, *answer);
    Release(g.pend.proxy);
    g.request_error = kOk;
    if (g.pend.payload) CM_KMFMes_Free(g.pend.payload);
    g.pend = Pending{};
    g.state = 8;
}
void Complete(const Bytes& answer) { Complete(&answer); }
void CompleteWith(std::uint8_t cause) {
    Complete(ErrorAnswer(g.pend.id, g.pend.trans, cause, g.pend.payload, g.pend.length));
}
void AbortPending() {
    if (g.pend.active) CompleteWith(18);
}

bool Waiting() {
    switch (g.state) {
        case 0: case 1: case 3: case 5: case 6: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
        case 17:
            return true;
        default:
            return false;
    }
}

std::uint8_t ArrivalPriority(const Msg& m) {
    if (!m.ours()) return 255;
    switch (m.id()) {
        case NET_SEARCH_REQ: return m.at(2) != 2 ? 3 : 255;
        case NET_SELECT_REQ: {
            const std::uint8_t* s = Sb(m.p, m.n, 3, NET_SB_SEL_MODE);
            return s && s[2] == 4 ? 255 : 2;
        }
        case NET_SIGNAL_QUERY_REQ: return m.at(3) != 2 ? 1 : 255;
        case NET_CS_CONTROL_REQ: return 254;
        case NET_CHANNEL_LOCK_REQ: return 3;
        case NET_INFO_QUERY_REQ:
        case NET_LOCATE_REQ: return 1;
        case NET_SEL_MODE_SET_REQ:
        case NET_SERVICE_MODE_REQ: return 2;
        default: return 255;
    }
}

// ---- Permanent memory ----

std::uint16_t MaxRecords() {
    std::uint16_t n = 0;
    if (pmm_group_max_records_get(NET_PMM_GROUP, &n) != 0) return 0;
    return n;
}

std::uint16_t FreeIndex() {
    const std::uint16_t max = MaxRecords();
    for (std::uint16_t i = 0; i < max; ++i) {
        std::uint32_t size = 0;
        if (pmm_record_size_get(NET_PMM_GROUP, i, &size) != 0) return i;
    }
    return kNoIndex;
}

void FindRecords() {
    g.mode_index = g.oper_index = kNoIndex;
    g.key_mcc = g.key_mnc = kNoKey;
    const std::uint16_t max = MaxRecords();
    for (std::uint16_t i = 0; i < max; ++i) {
        std::uint8_t head[6] = {};
        std::uint32_t size = 0;
        if (pmm_record_size_get(NET_PMM_GROUP, i, &size) != 0 || size < 2) continue;
        if (pmm_record_read(NET_PMM_GROUP, i, 0, std::min<std::uint32_t>(size, 6), head) != 0) continue;
        if (head[0] == 0 && g.mode_index == kNoIndex) {
            g.mode_index = i;
        } else if (head[0] == 1 && size >= 12 && g.oper_index == kNoIndex) {
            g.oper_index = i;
            std::memcpy(&g.key_mcc, head + 2, 2);
            std::memcpy(&g.key_mnc, head + 4, 2);
        }
    }
}

std::uint8_t ReadMode() {
    std::uint8_t r[2] = {};
    if (g.mode_index == kNoIndex || pmm_record_read(NET_PMM_GROUP, g.mode_index, 0, 2, r) != 0) return 2;
    return r[1] == 0 || r[1] > 2 ? 2 : r[1];
}

void WriteMode(std::uint8_t mode) {
    std::uint8_t r[2] = {0, mode};
    const std::uint16_t at = g.mode_index != kNoIndex ? g.mode_index : FreeIndex();
    if (at == kNoIndex) return;
    if (pmm_record_write(NET_PMM_GROUP, at, r, 2) == 0) g.mode_index = at;
}

Oper OperRead() {
    Oper o;
    if (g.oper_index == kNoIndex) return o;
    std::uint8_t head[12] = {};
    if (pmm_record_read(NET_PMM_GROUP, g.oper_index, 0, 12, head) != 0) return o;
    std::uint16_t length = 0;
    std::memcpy(&length, head + 6, 2);
    if (length == 0) {
        pmm_record_delete(NET_PMM_GROUP, g.oper_index);
        g.oper_index = kNoIndex;
        g.key_mcc = g.key_mnc = kNoKey;
        return o;
    }
    o.data.resize(length);
    if (pmm_record_read(NET_PMM_GROUP, g.oper_index, 12, length, o.data.data()) != 0) return Oper{};
    o.valid = true;
    o.a1 = head[8];
    o.a2 = head[9];
    o.a3 = head[10];
    o.kind = head[11];
    return o;
}

Oper OperGet(std::uint16_t mcc, std::uint16_t mnc) {
    if (mcc != g.key_mcc || mnc != g.key_mnc) return Oper{};
    return OperRead();
}

Oper OperOfPlmn(const std::uint8_t* plmn) {
    std::uint16_t mcc = 0, mnc = 0;
    gsm_plmn_to_mcc_mnc(plmn, &mcc, &mnc);
    return OperGet(mcc, mnc);
}

// True when stored (also when there was nothing to delete).
bool OperPut(std::uint16_t mcc, std::uint16_t mnc, const Oper& o) {
    if (o.data.empty()) {
        if (mcc != g.key_mcc || mnc != g.key_mnc || g.oper_index == kNoIndex) return true;
        if (pmm_record_delete(NET_PMM_GROUP, g.oper_index) != 0) return false;
        g.oper_index = kNoIndex;
        g.key_mcc = g.key_mnc = kNoKey;
        return true;
    }
    Bytes r(12 + o.data.size(), 0);
    r[0] = 1;
    std::memcpy(r.data() + 2, &mcc, 2);
    std::memcpy(r.data() + 4, &mnc, 2);
    const auto length = static_cast<std::uint16_t>(o.data.size());
    std::memcpy(r.data() + 6, &length, 2);
    r[8] = o.a1;
    r[9] = o.a2;
    r[10] = o.a3;
    r[11] = o.kind;
    std::memcpy(r.data() + 12, o.data.data(), o.data.size());
    const std::uint16_t at = g.oper_index != kNoIndex ? g.oper_index : FreeIndex();
    if (at == kNoIndex) return false;
    if (pmm_record_write(NET_PMM_GROUP, at, r.data(), static_cast<std::int32_t>(r.size())) != 0) return false;
    g.oper_index = at;
    g.key_mcc = mcc;
    g.key_mnc = mnc;
    return true;
}

void PlmnSb(Bytes& out, const std::uint8_t* plmn) {
    out.insert(out.end(), {NET_SB_PLMN, 8, plmn[0], plmn[1], plmn[2], 2, 0, 0});
}

// The record's pieces appended; their count (0 when none fit).
std::uint8_t Pieces(Bytes& out, const Oper& o) {
    if (!o.valid || o.data.empty()) return 0;
    NET_OPER_RECORD r{o.a1, o.a2, o.a3, o.kind, static_cast<std::uint16_t>(o.data.size()), o.data.data()};
    Bytes buffer(o.data.size() + 4 * (o.data.size() / NET_OPER_CONT_PIECE + 2) + 16, 0);
    std::uint8_t count = 0;
    const std::size_t n = net_oper_record_pieces(r, buffer.data(), buffer.size(), &count);
    if (n == 0) return 0;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    return count;
}

std::uint8_t KindOf(const Oper& o) { return o.kind == 0 ? 1 : o.kind; }

void OperInd(const std::uint8_t* plmn, const Oper* o) {
    Bytes b = {0, NET_OPER_RECORD_IND, 0, 1};
    PlmnSb(b, plmn);
    if (o && o->valid) {
        const std::uint8_t pieces = Pieces(b, *o);
        if (pieces) {
            b[2] = KindOf(*o);
            b[3] = static_cast<std::uint8_t>(1 + pieces);
        }
    }
    Indicate(b);
}

// ---- Names ----

void ForgetSimNames() {
    g.loaded_record = 0;
    g.loaded_full.clear();
    g.loaded_short.clear();
}

Bytes SbBytes(const std::uint8_t* sb) { return sb ? Bytes(sb, sb + sb[1]) : Bytes{}; }

// The names of a network: true with the sub-blocks (possibly none) when
// known; false when the SIM's record `*to_read` must be read first.
bool SimNames(const std::uint8_t* plmn, std::uint16_t lac, std::vector<Bytes>* names, std::uint8_t* to_read) {
    const std::uint8_t record = net_oper_list_record(g.list, g.list_count, plmn, lac);
    if (record == 0) return true;
    if (record == g.loaded_record) {
        if (!g.loaded_full.empty()) names->push_back(g.loaded_full);
        if (!g.loaded_short.empty()) names->push_back(g.loaded_short);
        return true;
    }
    *to_read = record;
    return false;
}

// The registration message: the cached sub-blocks and the names of the
// current network. False when it may not be built yet (an indication).
bool RegMessage(std::uint8_t trans, std::uint8_t id, Bytes* out, bool* read_needed) {
    *read_needed = false;
    Bytes b = {trans, id, 0, g.reg_count};
    b.insert(b.end(), g.reg_cache.begin(), g.reg_cache.end());
    if (g.registered) {
        if (!g.list_loaded) {
            *out = std::move(b);
            return false;
        }
        std::vector<Bytes> names;
        std::uint8_t to_read = 0;
        if (!SimNames(g.plmn, g.lac, &names, &to_read)) {
            g.record_to_read = to_read;
            *read_needed = true;
            *out = std::move(b);
            return false;
        }
        if (names.empty()) {
            std::uint8_t count = 0;
            std::uint16_t length = 0;
            if (std::uint8_t* nitz = net_oper_name_nitz_sub_blocks(g.plmn, &count, &length)) {
                b.insert(b.end(), nitz, nitz + length);
                b[3] = static_cast<std::uint8_t>(b[3] + count);
                os_block_dealloc(nitz);
            }
        }
        for (const Bytes& n : names) {
            b.insert(b.end(), n.begin(), n.end());
            ++b[3];
        }
    }
    *out = std::move(b);
    return true;
}

// Steps 6 and 7 of a registration status: the indication, the record
// announced, or the SIM read the names need.
void RegIndicate() {
    Bytes b;
    bool read = false;
    const bool built = RegMessage(0, NET_REG_CHANGE_IND, &b, &read);
    if (built) Indicate(b);
    if (built && g.fetched.valid) {
        OperInd(g.plmn, &g.fetched);
        g.fetched = Oper{};
    }
    if (!built && read && !g.read_outstanding && g.list_loaded) {
        ToSim({0, 0x33, NET_SIM_SERVICE_NAME_RECORD, 0, g.record_to_read});
        g.read_outstanding = true;
    }
}

void RegStatus(const RM_BLOCK* block) {
    g.reg_cache.assign(block->data, block->data + (block->data ? block->length : 0));
    g.reg_count = block->data ? block->count : 0;
    g.reg_cache_exists = true;
    const std::uint8_t* reg = net_sb_find(g.reg_cache.data(), g.reg_cache.size(), g.reg_count, NET_SB_REG_STATUS);
    const std::uint8_t* cell = net_sb_find(g.reg_cache.data(), g.reg_cache.size(), g.reg_count, NET_SB_CELL);
    if (reg && reg[1] >= 4 && reg[2] != 7 && reg[2] != 8 && (reg[3] == 1 || reg[3] == 2) && reg[3] != g.stored_mode) {
        WriteMode(reg[3]);
        g.stored_mode = reg[3];
    }
    g.registered = g.reg_count > 1 && reg && reg[1] >= 4 && reg[2] <= 1 && cell && cell[1] >= 12;
    if (g.registered) {
        std::memcpy(g.plmn, cell + 8, 3);
        g.lac = static_cast<std::uint16_t>(cell[2] << 8 | cell[3]);
        std::uint16_t mcc = 0, mnc = 0;
        gsm_plmn_to_mcc_mnc(g.plmn, &mcc, &mnc);
        if (mcc != g.mcc) {
            ForgetSimNames();
            g.mcc = mcc;
        }
        if (std::memcmp(g.plmn, g.last_ind_plmn, 3) != 0) {
            g.fetched = OperOfPlmn(g.plmn);
            std::memcpy(g.last_ind_plmn, g.plmn, 3);
        }
    }
    RegIndicate();
}

// ---- Search results and their naming ----

std::vector<std::size_t> ResultsOf(std::uint8_t id) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < g.results.size(); ++i)
        if (g.results[i][0] == id) at.push_back(i);
    return at;
}

void DropResults() {
    g.have_results = false;
    g.results.clear();
    g.result_lacs.clear();
    g.next_result = 0;
}

std::size_t RoundUp(std::size_t length) {
    const std::size_t up = (length + 3) & ~std::size_t{3};
    return up > 255 ? (length & ~std::size_t{3}) : up;
}

// Name 1 of a search item replaced by the characters of a NET_SB_NAME.
void ReplaceName(std::size_t item_at, const Bytes& name) {
    const Bytes old = g.results[item_at];
    if (old.size() < 6 || name.size() < 6) return;
    const std::size_t l1 = old[5];
    std::size_t chars = name[5] & 0x7F;
    chars = std::min(chars, (name.size() - 6) / 2);
    Bytes second;
    if (old[4] != 0 && 6 + 2 * l1 + 2 <= old.size()) {
        const std::size_t l2 = old[6 + 2 * l1 + 1];
        const std::size_t end = std::min(old.size(), 6 + 2 * l1 + 2 + 2 * l2);
        second.assign(old.begin() + static_cast<std::ptrdiff_t>(6 + 2 * l1), old.begin() + static_cast<std::ptrdiff_t>(end));
    }
    while (6 + 2 * chars + second.size() > 252 && chars > 0) --chars;
    Bytes b = {old[0], 0, old[2], old[3], static_cast<std::uint8_t>(second.empty() ? 0 : old[4]),
               static_cast<std::uint8_t>(chars)};
    b.insert(b.end(), name.begin() + 6, name.begin() + 6 + static_cast<std::ptrdiff_t>(2 * chars));
    b.insert(b.end(), second.begin(), second.end());
    b.resize(RoundUp(b.size()), 0);
    b[1] = static_cast<std::uint8_t>(b.size());
    const bool same = b.size() == old.size();
    g.results[item_at] = std::move(b);
    if (!same) {
        std::stable_partition(g.results.begin(), g.results.end(),
                              [](const Bytes& sb) { return sb[0] == NET_SB_SEARCH_ITEM; });
    }
}

void SearchAnswer() {
    Bare(NET_RM_OPER_NAMES_CHANGED_IND);
    g.read_outstanding = false;
    const auto items = ResultsOf(NET_SB_SEARCH_ITEM);
    const auto infos = ResultsOf(NET_SB_PLMN_INFO);
    Bytes b = {g.pend.trans, NET_SEARCH_RESP, 0, 0};
    if ((g.search_mode == 1 || g.search_mode == 3) && !items.empty() && !infos.empty()) {
        b[3] = 2;
        b.insert(b.end(), g.results[items[0]].begin(), g.results[items[0]].end());
        b.insert(b.end(), g.results[infos[0]].begin(), g.results[infos[0]].end());
        g.next_result = 2;
    } else {
        b[2] = g.result_cause;
        b[3] = static_cast<std::uint8_t>(g.results.size());
        for (const Bytes& sb : g.results) b.insert(b.end(), sb.begin(), sb.end());
        g.next_result = 0;
    }
    Complete(b);
}

// The naming pass from the current index; waits in state 0 for a record.
void NamingContinue() {
    const auto items = ResultsOf(NET_SB_SEARCH_ITEM);
    const auto infos = ResultsOf(NET_SB_PLMN_INFO);
    const unsigned networks = static_cast<unsigned>(std::min(items.size(), infos.size()));
    while (g.naming_index >= 1 && g.naming_index <= networks) {
        const std::size_t i = g.naming_index - 1;
        const Bytes info = g.results[ResultsOf(NET_SB_PLMN_INFO)[i]];
        if (info.size() < 6) {
            ++g.naming_index;
            continue;
        }
        const std::uint16_t lac = i < g.result_lacs.size() ? g.result_lacs[i] : 0;
        std::uint16_t mcc = 0, mnc = 0;
        gsm_plmn_to_mcc_mnc(info.data() + 2, &mcc, &mnc);
        if (mcc != g.mcc) {
            ForgetSimNames();
            g.mcc = mcc;
        }
        std::vector<Bytes> names;
        std::uint8_t to_read = 0;
        if (!SimNames(info.data() + 2, lac, &names, &to_read)) {
            if (!g.naming_retry) {
                g.naming_retry = true;
                g.record_to_read = to_read;
                ToSim({0, 0x33, NET_SIM_SERVICE_NAME_RECORD, 0, to_read});
                g.read_outstanding = true;
                g.state = 0;
                return;
            }
        } else if (!names.empty()) {
            ReplaceName(ResultsOf(NET_SB_SEARCH_ITEM)[i], names.front());
        }
        g.naming_retry = false;
        ++g.naming_index;
    }
    SearchAnswer();
}

void SearchResults(RM_BLOCK* block) {
    DropResults();
    g.have_results = true;
    g.result_cause = block->cause;
    const std::uint8_t* at = block->data;
    std::size_t room = block->data ? block->length : 0;
    for (unsigned k = 0; k < block->count && room >= 2; ++k) {
        const std::uint8_t length = at[1];
        if (length == 0 || length % 4 != 0 || length > room) break;
        g.results.emplace_back(at, at + length);
        at += length;
        room -= length;
    }
    const std::size_t networks = g.results.size() / 2;
    for (std::size_t i = 0; i < networks && block->extra_data; ++i) g.result_lacs.push_back(block->extra_data[i]);
    g.naming_index = 1;
    g.naming_retry = false;
    if (g.read_outstanding) {
        g.state = 1;
        return;
    }
    NamingContinue();
}

void NextResult(const Msg& m) {
    const auto items = ResultsOf(NET_SB_SEARCH_ITEM);
    const auto infos = ResultsOf(NET_SB_PLMN_INFO);
    const std::size_t k = g.next_result;
    if (k == 0 || k > items.size() || k > infos.size()) {
        Respond(m.sender, {m.at(0), NET_SEARCH_RESP, 5, 0, 0});
        return;
    }
    Bytes b = {m.at(0), NET_SEARCH_RESP, 0, 2};
    b.insert(b.end(), g.results[items[k - 1]].begin(), g.results[items[k - 1]].end());
    b.insert(b.end(), g.results[infos[k - 1]].begin(), g.results[infos[k - 1]].end());
    ++g.next_result;
    Respond(m.sender, b);
}

// The band the last search found for a PLMN; 2 when none.
std::uint8_t BandOf(const std::uint8_t* plmn) {
    for (const Bytes& sb : g.results)
        if (sb[0] == NET_SB_PLMN_INFO && sb.size() >= 6 && std::memcmp(sb.data() + 2, plmn, 3) == 0) return sb[5];
    return 2;
}

// ---- Requests against the RM ----

void Select() {
    const std::uint8_t* s = Sb(g.pend.payload, g.pend.length, 3, NET_SB_SEL_MODE);
    if (!s || s[1] < 4) return CompleteWith(2);
    const std::uint8_t mode = s[2];
    g.sel_mode = mode;
    switch (mode) {
        case 1: {
            std::uint8_t plmn[3];
            std::uint8_t band = 2;
            if (const std::uint8_t* p = Sb(g.pend.payload, g.pend.length, 3, NET_SB_PLMN)) {
                std::memcpy(plmn, p + 2, 3);
                band = p[5] == 2 ? BandOf(plmn) : p[5];
            } else {
                const auto items = ResultsOf(NET_SB_SEARCH_ITEM);
                const auto infos = ResultsOf(NET_SB_PLMN_INFO);
                std::size_t found = items.size();
                for (std::size_t i = 0; i < items.size(); ++i)
                    if (g.results[items[i]].size() > 3 && g.results[items[i]][3] == s[3]) {
                        found = i;
                        break;
                    }
                if (found >= items.size() || found >= infos.size() || g.results[infos[found]].size() < 6)
                    return CompleteWith(2);
                std::memcpy(plmn, g.results[infos[found]].data() + 2, 3);
                band = g.results[infos[found]][5];
            }
            const std::uint8_t cs = RmCsValue(band);
            if (cs == 0xFF) return CompleteWith(2);
            RmWaiting(5554, 10, {{5, plmn[0]}, {6, plmn[1]}, {7, plmn[2]}, {8, cs}});
            break;
        }
        case 2: RmWaiting(CS_PLMN_PREPROG_SELECTION, 6); break;
        case 3: RmWaiting(NET_RM_USER_RESELECTION_REQ, 6); break;
        default: return CompleteWith(2);
    }
    g.state = 16;
}

// The 0x0D parameters; false when they are invalid.
bool CsParams() {
    const std::uint8_t op = PendByte(2);
    const std::uint8_t* p = g.pend.payload;
    const std::uint32_t n = g.pend.length;
    switch (op) {
        case 0:
        case 2: return true;
        case 3: {
            if (const std::uint8_t* v = Sb(p, n, 3, NET_SB_CS_VALUE)) {
                if (v[2] >= 4) return false;
                g.cs_value = v[2];
            }
            return true;
        }
        case 1: {
            std::memset(g.resume_plmn, 0xFF, 3);
            g.resume_band = 2;
            g.resume_data = {2, 0};
            const std::uint8_t* type = Sb(p, n, 3, NET_SB_RESUME_TYPE);
            if (!type) return true;
            if (type[2] != 0 && type[2] != 3) return false;
            if (type[2] == 0) {
                const std::uint8_t* plmn = Sb(p, n, 3, NET_SB_PLMN);
                if (!plmn) return false;
                std::memcpy(g.resume_plmn, plmn + 2, 3);
                g.resume_band = plmn[5] == 2 ? BandOf(plmn + 2) : plmn[5];
            }
            const std::uint8_t* data = Sb(p, n, 3, NET_SB_RESUME_DATA);
            if (!data || data[2] >= 4) return false;
            const std::size_t length = std::min<std::size_t>(data[3], data[1] >= 4 ? data[1] - 4u : 0);
            g.resume_data.assign(data + 2, data + 4 + length);
            g.resume_data[1] = static_cast<std::uint8_t>(length);
            const bool with_data = length > 0;
            if (!with_data && RmCsValue(g.resume_band) == 0xFF) return false;
            return true;
        }
        default: return false;
    }
}

void CsControlSend() {
    const std::uint8_t op = PendByte(2);
    g.cs_op = op;
    switch (op) {
        case 3: RmWaiting(NET_RM_REQUEST_REQ, 8, {{5, RmCsValue(g.cs_value)}, {6, RmSelMode(g.stored_mode)}}); break;
        case 1: {
            ++g.rm_transaction;
            Bytes b = Wrapped(CS_RESUME, g.rm_transaction, 12);
            std::memcpy(b.data() + 5, g.resume_plmn, 3);
            const bool with_data = g.resume_data.size() >= 2 && g.resume_data[1] > 0;
            if (with_data) {
                const std::uint8_t second = g.resume_data.size() > 3 ? g.resume_data[3] : 0;
                Put16(b, 8, static_cast<std::uint16_t>(g.resume_data[2] * 256 + second));
            }
            b[10] = with_data ? RmCsValue(g.resume_data[0]) : RmCsValue(g.resume_band);
            b[11] = RmSelMode(g.stored_mode);
            Rm(b);
            break;
        }
        case 2:
            cs_power_off_radio_prepare();
            RmWaiting(CS_POWER_OFF, 6);
            break;
        case 0: RmWaiting(CS_SUSPEND, 6); break;
        default: return CompleteWith(2);
    }
    g.state = 13;
}

void SimNameServicesStart() {
    if (!sim_name_services_available()) return;
    Bare(5541);
    ToSim({0, 0x33, NET_SIM_SERVICE_NAME_STRING, 0});
    g.list_count = 0;
    g.list_loaded = false;
    ToSim({0, 0x33, NET_SIM_SERVICE_OPER_LIST, 0});
}

void CsDataInit() {
    cs_data_init_radio_prepare();
    Bare(NET_RM_CS_DATA_INIT_OK);
    Rm([] {
        Bytes b = Wrapped(NET_RM_REQUEST_REQ, 0, 8);
        b[5] = RmCsValue(2);
        b[6] = RmSelMode(g.stored_mode);
        return b;
    }());
    SimNameServicesStart();
    g.cs_data_init = true;
}

void CsDown() {
    AbortPending();
    cs_power_off_radio_prepare();
    RmWaiting(CS_POWER_OFF, 6);
    g.fetched = Oper{};
    DropResults();
    g.reg_cache.clear();
    g.reg_count = 0;
    g.reg_cache_exists = false;
    g.registered = false;
    g.state = 2;
}

void Reannounce() {
    if (g.last_ind_plmn[0] == 0xFF && g.last_ind_plmn[1] == 0xFF && g.last_ind_plmn[2] == 0xFF) return;
    OperInd(g.last_ind_plmn, nullptr);
    RegIndicate();
    std::memset(g.last_ind_plmn, 0xFF, 3);
}

const std::uint16_t kList1[] = {0xFFFF, kKeySimStatus, kKeySimInd, kKeyEnergy, 0};
const std::uint16_t kList2[] = {0xFFFF, kKeySimStatus, kKeySimInd, kKeyEnergy, kKeyKey, 0};
const std::uint16_t* const kSubscriptions1[] = {kList1, nullptr};
const std::uint16_t* const kSubscriptions2[] = {kList2, nullptr};

void Subscribe(bool list2) {
    g.list2 = list2;
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Instance())
        CM_ComMgr_SetSubscriptions(&g_server, list2 ? kSubscriptions2 : kSubscriptions1);
}

// The block's data appended.
void Data(Bytes& b, const RM_BLOCK* block) {
    if (block->data && block->length) b.insert(b.end(), block->data, block->data + block->length);
}

void Unsolicited(RM_BLOCK* block) {
    switch (block->id) {
        case RM_NET_REG_STATUS_IND: RegStatus(block); break;
        case RM_NET_SIGNAL_IND:
            g.signal[0] = block->cause;
            g.signal[1] = block->extra;
            Indicate({0, NET_SIGNAL_IND, block->cause, block->extra});
            break;
        case RM_NET_VALUE_IND: Indicate({0, NET_CAUSE_IND, block->cause, 0}); break;
        case RM_NET_TIME_IND: {
            Bytes b = {0, NET_TIME_IND, 0, 1};
            Data(b, block);
            Indicate(b);
            break;
        }
        case RM_NET_CS_DATA_INIT_IND: CsDataInit(); break;
        case RM_NET_SIM_REFRESH_IND: ToSim({0, 0x3B, 104, 0}); break;
        case RM_NET_KEY_WATCH_IND: Subscribe(true); break;
        case RM_NET_NITZ_NAMES_IND: {
            const std::uint8_t plmn[3] = {block->cause, block->extra, block->spare[0]};
            const std::size_t room = block->data ? block->length : 0;
            const std::uint8_t* first = net_sb_find(block->data, room, block->count, NET_SB_NAME, 0);
            const std::uint8_t* second = net_sb_find(block->data, room, block->count, NET_SB_NAME, 1);
            net_oper_name_store_nitz(plmn, first, second);
            if (g.registered) RegIndicate();
            break;
        }
        case RM_NET_NOT_SERVED_IND:
            if (block->transaction == g.rm_transaction && g.pend.active)
                Complete(NotIdentified(g.pend.trans, g.pend.id, PendByte(2)));
            break;
        case RM_NET_LOCATION_IND: {
            Bytes b = {0, 0x44, 0, block->count};
            Data(b, block);
            ToResource(kLocationResource, b);
            break;
        }
        case RM_NET_LOCATION_MEAS_IND:
        case RM_NET_LOCATION_CAUSE_IND: {
            if (zn_name_query(kLocationResource) == 0) break;
            Bytes b;
            if (block->id == RM_NET_LOCATION_MEAS_IND) {
                b = {0, 0x34, 0, block->count};
                Data(b, block);
            } else {
                b.assign(block->length + 4u, 0);
                b[1] = 0x30;
                b[2] = block->cause;
            }
            ToResource(kLocationResource, b);
            break;
        }
        case RM_NET_EVENT_IND: {
            Bytes b(std::max<std::size_t>(3, block->length + 4u), 0);
            b[1] = NET_EVENT_IND;
            b[2] = block->cause;
            Indicate(b);
            break;
        }
        case RM_NET_CS_DOWN: CsDown(); break;
        case RM_NET_REANNOUNCE: Reannounce(); break;
        default: break;
    }
}

// A waiting state's awaited block; false when it is not the one.
bool Awaited(RM_BLOCK* block, bool* keep) {
    const bool trans = block->transaction == g.rm_transaction;
    const std::uint8_t cause = CauseOf(block->cause);
    const auto with_data = [&](std::uint8_t id) {
        Bytes b = {g.pend.trans, id, cause, block->count};
        Data(b, block);
        return b;
    };
    switch (g.state) {
        case 17:
            if (block->id != RM_NET_SEARCH_CNF || !trans) return false;
            SearchResults(block);
            *keep = false;
            return true;
        case 6:
            if (block->id != RM_NET_SEARCH_CANCEL_CNF || !trans) return false;
            Complete({g.pend.trans, NET_SEARCH_CANCEL_RESP, cause});
            return true;
        case 16:
            if (block->id != RM_NET_SELECT_CNF || !trans) return false;
            Complete(with_data(NET_SELECT_RESP));
            return true;
        case 5:
            if (block->id != RM_NET_SELECT_CANCEL_CNF || !trans) return false;
            Complete({g.pend.trans, NET_SELECT_CANCEL_RESP, cause});
            return true;
        case 11:
            if (block->id != RM_NET_SELECT_MODE_CNF || !trans) return false;
            Complete({g.pend.trans, NET_SEL_MODE_SET_RESP, cause});
            return true;
        case 12:
            if (block->id != RM_NET_INFO_CNF || !trans) return false;
            Complete(with_data(NET_INFO_QUERY_RESP));
            return true;
        case 13:
            if (block->id != RM_NET_CS_CONTROL_RESP || !trans) return false;
            if (block->cause == 0 && g.cs_op <= 3)
                Indicate({0, NET_CS_STATE_IND, static_cast<std::uint8_t>(g.cs_op == 1 || g.cs_op == 3), 0});
            Complete({g.pend.trans, NET_CS_CONTROL_RESP, 0, cause, g.cs_op});
            return true;
        case 14:
            if (block->id != RM_NET_CS_DATA_INIT_IND) return false;
            CsDataInit();
            CsControlSend();
            return true;
        case 15:
            if (block->id != RM_NET_SIGNAL_QUERY_CNF || !trans) return false;
            Complete(with_data(NET_SIGNAL_QUERY_RESP));
            return true;
        case 3:
            if (block->id != RM_NET_SERVICE_CNF || !trans) return false;
            Complete({g.pend.trans, NET_SERVICE_MODE_RESP, cause, block->extra});
            return true;
        case 10:
            if (block->id != RM_NET_LOCATE_CNF) return false;
            Complete(with_data(NET_LOCATE_RESP));
            return true;
        default: return false;
    }
}

void RmIn(RM_BLOCK* block) {
    if (g.state == 2) {
        if (block->id == RM_NET_CS_CONTROL_RESP && block->transaction == g.rm_transaction) {
            g.state = 8;
            if (g.stop_deferred) {
                g.stop_deferred = false;
                g_ports->state_ack(0);
            }
        }
        rm_block_free(block);
        return;
    }
    bool keep = false;
    if (!Awaited(block, &keep)) Unsolicited(block);
    if (!keep) rm_block_free(block);
}

// ---- The SIM server's messages ----

void SimMessage(const Msg& m) {
    switch (m.key) {
        case kKeySimAnswer: {
            const std::uint8_t service = m.at(2), status = m.at(3);
            const bool naming = g.state == 0 || g.state == 1;
            if (naming && service != NET_SIM_SERVICE_NAME_RECORD) return;
            if (service == NET_SIM_SERVICE_OPER_LIST) {
                g.list_count = net_sim_oper_list_parse(m.p, m.n, g.list);
                g.list_loaded = true;
                Bare(NET_RM_OPER_NAMES_CHANGED_IND);
            } else if (service == NET_SIM_SERVICE_NAME_RECORD) {
                ForgetSimNames();
                NET_SIM_NAME_RECORD r = net_sim_name_record_parse(m.p, m.n, g.mcc, g.record_to_read);
                g.loaded_record = r.record;
                g.loaded_full = SbBytes(r.full_name);
                g.loaded_short = SbBytes(r.short_name);
                os_block_dealloc(r.full_name);
                os_block_dealloc(r.short_name);
                g.read_outstanding = false;
                if (naming) {
                    if (g.state == 1) g.naming_index = 1;
                    g.state = 17;  // the pass goes on as from the results
                    NamingContinue();
                } else {
                    Bare(NET_RM_OPER_NAMES_CHANGED_IND);
                }
            } else if (service == NET_SIM_SERVICE_NAME_STRING) {
                const bool had = !g.sim_name.empty();
                if (status == NET_SIM_STATUS_OK) {
                    g.sim_name.clear();
                    gsm_ucs2 text[128];
                    const std::size_t n = net_sim_name_string_parse(m.p, m.n, text, 128);
                    if (n > 0) {
                        g.sim_name.assign(text, text + n);
                        g.sim_name.push_back(0);
                    }
                    if (n > 0 || had) Bare(NET_RM_OPER_NAMES_CHANGED_IND);
                } else if (status == NET_SIM_STATUS_EMPTY) {
                    g.sim_name.clear();
                    if (had) Bare(NET_RM_OPER_NAMES_CHANGED_IND);
                }
            }
            return;
        }
        case kKeySimStatus: {
            const std::uint8_t status = m.at(3);
            g.sim_status = status;
            switch (status) {
                case 53: Bare(5540); break;
                case 55: Bare(5539); break;
                case 57: Bare(5543); break;
                case 58: Bare(5544); break;
                case 59:
                    Bare(5541);
                    g.list_loaded = false;
                    g.list_count = 0;
                    ForgetSimNames();
                    ToSim({0, 0x33, NET_SIM_SERVICE_OPER_LIST, 0});
                    break;
                case 60: Bare(5542); break;
                default: break;
            }
            return;
        }
        case kKeySimInd:
            if (m.at(2) != 13) return;
            if (m.at(3) != 11) {
                g.refresh_armed = true;
            } else if (g.refresh_armed) {
                g.refresh_armed = false;
                ToSim({0, 0x33, NET_SIM_SERVICE_NAME_STRING, 0});
            }
            return;
        case kKeySimRefresh: Bare4(5572, m.at(3) == 0x4A ? 0 : 1); return;
        default: return;
    }
}

// ---- Client requests answered at once ----

void FieldTest(const Msg& m) {
    const std::uint8_t sub = m.at(2);
    Release(g.field_proxy);
    g.field_proxy = Keep(m.sender);
    Bytes b;
    if (sub == 0x04) {
        const std::uint8_t count = m.at(3);
        b = {m.at(0), NET_COMMON_MESSAGE, 0x05, count};
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t at = 4 + 2u * i;
            const std::uint16_t item = static_cast<std::uint16_t>(m.at(at) << 8 | m.at(at + 1));
            std::uint8_t record[140] = {};
            const std::size_t n = net_field_test_item(item, record);
            b.insert(b.end(), record, record + n);
        }
    } else {
        const std::uint16_t item = static_cast<std::uint16_t>(m.at(4) << 8 | m.at(5));
        const std::uint32_t value = static_cast<std::uint32_t>(m.at(8)) << 24 | m.at(9) << 16 | m.at(10) << 8 | m.at(11);
        std::uint8_t result = 1;
        if (item == 0x1303 && value == 3333) {
            if (l1_test_channel_lock(0xFFFF, 0)) {
                Bare(5568);
                result = 0;
            }
        } else if (item == 0x1303) {
            l1_test_channel_lock_second(static_cast<std::uint16_t>(value), 0);
        }
        b = {m.at(0), NET_COMMON_MESSAGE, 0x07, result};
    }
    Respond(g.field_proxy, b);
}

void Common(const Msg& m) {
    const std::uint8_t sub = m.at(2);
    if (sub == 0x01) return;
    if (!m.ours()) return Respond(m.sender, NotIdentified(m));
    switch (sub) {
        case 0x12: return Respond(m.sender, {m.at(0), NET_COMMON_MESSAGE, 0x13, 3, 4, 0, 0, 0});
        case 0x02: {
            Bytes b = {m.at(0), NET_COMMON_MESSAGE, 0x03, 1, 29, 5, 3, 1, 13, 22};
            b.insert(b.end(), kBanner, kBanner + sizeof kBanner);
            return Respond(m.sender, b);
        }
        case 0x04:
        case 0x06: return FieldTest(m);
        case 0x08: return Respond(m.sender, {m.at(0), NET_COMMON_MESSAGE, 0x09, 0});
        default: return Respond(m.sender, NotIdentified(m));
    }
}

void ChannelLock(const Msg& m) {
    std::uint8_t cause = 2;
    const std::uint8_t op = m.at(2);
    if (op == 0) {
        if (const std::uint8_t* c = Sb(m.p, m.n, 3, NET_SB_CHANNEL); c && c[1] >= 8) {
            const std::uint16_t channel = static_cast<std::uint16_t>(c[2] << 8 | c[3]);
            if (c[5] == 0 && c[4] <= 1 && l1_test_channel_lock(channel, c[4] == 0 ? 3 : 4)) cause = 0;
            if (c[5] == 1) l1_test_channel_lock_second(channel, c[4]);
        }
    } else if (op == 1 && l1_test_channel_lock(0xFFFF, 0)) {
        cause = 0;
    }
    if (cause == 0) Bare(5568);
    Respond(m.sender, {m.at(0), NET_CHANNEL_LOCK_RESP, cause});
}

// The PLMN a request names, or the current network's when registered.
bool RequestPlmn(const Msg& m, std::size_t count_at, std::uint8_t* plmn) {
    if (const std::uint8_t* p = Sb(m.p, m.n, count_at, NET_SB_PLMN); p && p[1] >= 8) {
        std::memcpy(plmn, p + 2, 3);
        return true;
    }
    if (!g.registered) return false;
    std::memcpy(plmn, g.plmn, 3);
    return true;
}

void OperNameGet(const Msg& m) {
    const std::uint8_t kind = m.at(2);
    if (m.at(4) != 0 || m.at(5) != 0) {
        const std::uint8_t status = kind == 4 || kind == 5 || kind == 255 ? 20 : 2;
        return Respond(m.sender, {m.at(0), NET_OPER_NAME_GET_RESP, status, 0, m.at(5), m.at(4), 0, 0, 0, 0});
    }
    std::uint8_t plmn[3];
    NET_OPER_NAME* name = RequestPlmn(m, 7, plmn) ? net_oper_name_get(plmn, kind) : nullptr;
    if (!name) return Respond(m.sender, {m.at(0), NET_OPER_NAME_GET_RESP, 1, 0, 0, 0, 0, 0, 0, 0});
    Bytes b = {m.at(0), NET_OPER_NAME_GET_RESP, 0, 0, static_cast<std::uint8_t>(name->value >> 8),
               static_cast<std::uint8_t>(name->value), 0, 2};
    PlmnSb(b, plmn);
    std::uint8_t max = m.at(3);
    if (max == 0 || max > NET_NAME_MAX_CHARS) max = NET_NAME_MAX_CHARS;
    std::uint8_t sb[2 * 124 + 8] = {};
    const std::uint8_t* end = net_oper_name_sub_block(name, sb, max);
    b.insert(b.end(), static_cast<const std::uint8_t*>(sb), end);
    net_oper_name_free(name);
    Respond(m.sender, b);
}

void OperGetRequest(const Msg& m) {
    const std::uint8_t source = m.at(2);
    Bytes b = {m.at(0), NET_OPER_RECORD_GET_RESP, 0, 0, 0, 0, 0, 0};
    std::uint8_t plmn[3];
    Oper o;
    bool have_plmn = false;
    if (source == 0) {
        have_plmn = RequestPlmn(m, 7, plmn);
        if (have_plmn) o = OperOfPlmn(plmn);
    } else if (source == 1) {
        o = OperRead();
        if (o.valid) {
            net_oper_key_to_plmn(g.key_mcc, g.key_mnc, plmn);
            have_plmn = true;
        } else {
            b[2] = 20;
        }
    } else {
        b[2] = 20;
    }
    if (have_plmn) {
        PlmnSb(b, plmn);
        b[7] = 1;
        const std::uint8_t pieces = Pieces(b, o);
        if (pieces) {
            b[3] = KindOf(o);
            b[7] = static_cast<std::uint8_t>(1 + pieces);
        }
    }
    Respond(m.sender, b);
}

void OperSetRequest(const Msg& m) {
    g.fetched = Oper{};
    const std::uint8_t* p = Sb(m.p, m.n, 7, NET_SB_PLMN);
    if (!p || p[1] < 8) return Respond(m.sender, {m.at(0), NET_OPER_RECORD_SET_RESP, 2, 0, 0, 0});
    std::uint8_t plmn[3];
    std::memcpy(plmn, p + 2, 3);
    Oper o;
    o.kind = m.at(2);
    NET_OPER_RECORD record{};
    if (m.n > 8) {
        if (std::uint8_t* data = net_oper_record_gather(m.p + 8, m.n - 8, m.p[7], &record)) {
            o.data.assign(data, data + record.length);
            o.a1 = record.attribute1;
            o.a2 = record.attribute2;
            o.a3 = record.attribute3;
            o.valid = true;
            os_block_dealloc(data);
        }
    }
    if (o.data.empty()) {
        g.empty_pending = true;
        std::memcpy(g.empty_plmn, plmn, 3);
    }
    std::uint16_t mcc = 0, mnc = 0;
    gsm_plmn_to_mcc_mnc(plmn, &mcc, &mnc);
    const bool stored = OperPut(mcc, mnc, o);
    Respond(m.sender, {m.at(0), NET_OPER_RECORD_SET_RESP, static_cast<std::uint8_t>(stored ? 0 : 1), 0, 0, 0});
    std::memset(g.last_ind_plmn, 0xFF, 3);
    if (g.registered) {
        const Oper now = OperOfPlmn(g.plmn);
        std::memcpy(g.last_ind_plmn, g.plmn, 3);
        if (now.valid) {
            g.empty_pending = false;
            OperInd(g.plmn, &now);
            return;
        }
        g.empty_pending = true;
        std::memcpy(g.empty_plmn, g.plmn, 3);
    }
    if (g.empty_pending) {
        g.empty_pending = false;
        OperInd(g.empty_plmn, nullptr);
        RegIndicate();
    }
}

void SelectModeFour(const Msg& m) {
    if ((g.state == 0 || g.state == 1) && g.pend.active && g.pend.id == NET_SEARCH_REQ) CompleteWith(18);
    Bare(CS_PLMN_NO_USER_SELECTION);
    DropResults();
    Respond(m.sender, {m.at(0), NET_SELECT_RESP, 0, 0});
}

void Immediate(Msg& m) {
    if (m.id() == NET_COMMON_MESSAGE) {
        Common(m);
    } else if (m.key == kKeyKey) {
        if (g.list2) {
            Subscribe(false);
            Bare(5503);
        }
    } else if (m.key == kKeyEnergy) {
        if (m.at(2) == 0 && m.at(3) == 1) {
            if (const std::uint8_t* s = Sb(m.p, m.n, 7, 0); s && s[1] >= 4) Bare4(5574, s[2] == 1 ? 8 : 5);
        }
    } else if (m.key == kKeyLocation) {
        // accepted, nothing to answer
    } else if (m.key >> 8 == kSimResource) {
        SimMessage(m);
    } else if (!m.ours()) {
        Respond(m.sender, NotIdentified(m));
    } else {
        switch (m.id()) {
            case NET_SELECT_REQ: SelectModeFour(m); break;
            case NET_OPER_RECORD_GET_REQ: OperGetRequest(m); break;
            case NET_LOCATE_END_REQ: break;
            case NET_SEARCH_CANCEL_REQ: Respond(m.sender, {m.at(0), NET_SEARCH_CANCEL_RESP, 10}); break;
            case NET_SELECT_CANCEL_REQ: Respond(m.sender, {m.at(0), NET_SELECT_CANCEL_RESP, 10}); break;
            case NET_SEARCH_REQ:
                if (m.at(2) == 2) NextResult(m);
                else Respond(m.sender, NotIdentified(m));
                break;
            case NET_SIGNAL_QUERY_REQ:
                if (m.at(3) == 2)
                    Respond(m.sender, {m.at(0), NET_SIGNAL_QUERY_RESP, 0, 1, NET_SB_SIGNAL, 4, g.signal[0], g.signal[1]});
                else
                    Respond(m.sender, NotIdentified(m));
                break;
            case NET_OPER_NAME_GET_REQ: OperNameGet(m); break;
            case NET_REG_QUERY_REQ: {
                Bytes b;
                bool read = false;
                RegMessage(m.at(0), NET_REG_QUERY_RESP, &b, &read);
                Respond(m.sender, b);
                break;
            }
            case NET_WAKEUP_REQ:
                Bare(5503);
                Respond(m.sender, {m.at(0), NET_WAKEUP_RESP});
                break;
            case NET_OPER_RECORD_SET_REQ: OperSetRequest(m); break;
            default: Respond(m.sender, NotIdentified(m)); break;
        }
    }
    Free(m);
}

// ---- Idle dispatch ----

void Idle(Msg& m) {
    if (!m.ours()) {
        g.state = 7;
        return Immediate(m);
    }
    switch (m.id()) {
        case NET_SERVICE_MODE_REQ: {
            MakePending(m, 2);
            const std::uint8_t mode = PendByte(2);
            if (mode > 2) return CompleteWith(2);
            RmWaiting(static_cast<std::uint16_t>(RM_SERVICE_MODE_0 + mode), 6);
            g.state = 3;
            return;
        }
        case NET_LOCATE_REQ:
            MakePending(m, 16);
            g.state = 10;
            return;
        case NET_SEL_MODE_SET_REQ: {
            MakePending(m, 2);
            const std::uint8_t mode = PendByte(2);
            if (mode != 1 && mode != 2) return CompleteWith(2);
            RmWaiting(CS_PLMN_SELECTION_MODE, 6, {{5, static_cast<std::uint8_t>(mode == 1 ? 1 : 0)}});
            g.state = 11;
            return;
        }
        case NET_SEARCH_REQ:
            if (m.at(2) == 2) break;
            MakePending(m, 3);
            if (PendByte(2) > 3) return CompleteWith(2);
            {
                std::uint8_t type = 2;
                if (const std::uint8_t* v = Sb(g.pend.payload, g.pend.length, 3, NET_SB_CS_VALUE)) {
                    if (v[2] >= 4) return CompleteWith(2);
                    type = v[2];
                }
                g.search_mode = PendByte(2);
                RmWaiting(5553, 8, {{5, type}, {6, g.search_mode}});
            }
            g.state = 17;
            return;
        case NET_INFO_QUERY_REQ:
            MakePending(m, 1);
            if (PendByte(2) != 1) return CompleteWith(2);
            RmWaiting(RM_INFO_REQ, 6);
            g.state = 12;
            return;
        case NET_CHANNEL_LOCK_REQ:
            ChannelLock(m);
            return Free(m);
        case NET_CS_CONTROL_REQ:
            MakePending(m, 254);
            if (!CsParams()) return CompleteWith(2);
            if (!g.cs_data_init) {
                g.state = 14;
                return;
            }
            return CsControlSend();
        case NET_SIGNAL_QUERY_REQ: {
            const std::uint8_t kind = m.at(3);
            if (kind == 2) break;
            if (kind != 1) {
                Respond(m.sender, {m.at(0), NET_SIGNAL_QUERY_RESP, 2, 0, 0});
                return Free(m);
            }
            MakePending(m, 1);
            if (PendByte(2) > 1) return CompleteWith(2);
            g.cs_value = 2;
            if (const std::uint8_t* v = Sb(g.pend.payload, g.pend.length, 7, NET_SB_CS_VALUE)) {
                if (v[2] >= 4) g.request_error = kInvalid;
                else g.cs_value = v[2];
            }
            RmWaiting(5570, 6, {{5, RmCsValue(2)}});
            g.state = 15;
            return;
        }
        case NET_SELECT_REQ: {
            const std::uint8_t* s = Sb(m.p, m.n, 3, NET_SB_SEL_MODE);
            if (s && s[2] == 4) break;
            MakePending(m, 2);
            return Select();
        }
        default: break;
    }
    g.state = 7;
    Immediate(m);
}

// A client message a waiting state takes itself.
bool TakenByWait(Msg& m) {
    if (!m.ours()) return false;
    if (g.state == 17 && m.id() == NET_SEARCH_CANCEL_REQ) {
        AbortPending();
        MakePending(m, 4);
        RmWaiting(NET_RM_AVAILABLE_CANCEL_REQ, 6);
        g.state = 6;
        return true;
    }
    if (g.state == 16 && m.id() == NET_SELECT_CANCEL_REQ && g.sel_mode == 1) {
        AbortPending();
        MakePending(m, 3);
        RmWaiting(5552, 6);
        g.state = 5;
        return true;
    }
    return false;
}

// ---- The object ----

RM_BLOCK g_cs_down = {1, RM_BLOCK_LAYER, RM_NET_CS_DOWN, 0, 0, 0, nullptr, nullptr, 0, 0, {0, 0}};

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    net_server_message(ooc_as<void>(a1), ooc_as<std::uint8_t>(a2), static_cast<std::uint16_t>(a3));
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&NETServer_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), NET_SERVER_RESOURCE);
    Subscribe(false);
    net_server_message(nullptr, nullptr, 0);
    FindRecords();
    g.stored_mode = ReadMode();
    nvd_owner_add({net_server_restore, NET_PMM_GROUP, NET_SERVER_OBJECT, NET_SERVER_RESOURCE});
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return 0;
}

OocWord Start(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Deactivate(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g.stop_deferred = true;
    g_ports->state_ack(2);
    g_cs_down.transaction = 0;
    net_server_message(nullptr, reinterpret_cast<std::uint8_t*>(&g_cs_down), 0);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalise},
                            {CL_START, Start},          {CL_DEACTIVATE, Deactivate}, {0, nullptr}};

}  // namespace

const OocClass NETServer_Class = {&NETServer_Class, &ConnLayer_Class, kEvents, 5, sizeof(ConnLayer), "NETServer"};

void net_server_message(void* sender, std::uint8_t* payload, std::uint16_t key) {
    if (g.state == 9) {
        g.state = 8;
        return;
    }
    if (!payload) return;
    if (key == 0 && payload[0] == 1 && payload[1] == RM_BLOCK_LAYER) return RmIn(reinterpret_cast<RM_BLOCK*>(payload));
    Msg m{sender, payload, kmf_payload_available(payload), key};
    if (m.n < 2) return Free(m);
    if (g.state == 2) {
        Respond(m.sender, NotIdentified(m));
        return Free(m);
    }
    if (m.n < MinLength(key)) {
        Respond(m.sender, NotIdentified(m));
        return Free(m);
    }
    if (!Waiting()) return Idle(m);
    if (TakenByWait(m)) return;
    const std::uint8_t priority = ArrivalPriority(m);
    if (priority == 255) return Immediate(m);
    if (priority >= g.pending_priority) {
        AbortPending();
        return Idle(m);
    }
    Respond(m.sender, ErrorAnswer(m.id(), m.at(0), 8, m.p, m.n));
    Free(m);
}

void NETServer_create(std::uint16_t object) {
    g = State{};
    g_server = ConnLayer{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ooc_new(&NETServer_Class, &g_server, object, NET_SERVER_RESOURCE);
}

void NETServer_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Instance()) CM_ComMgr_Unregister(&g_server);
    if (g.pend.payload) CM_KMFMes_Free(g.pend.payload);
    g = State{};
    g_server = ConnLayer{};
}

void* NETServer_object() { return &g_server; }

void net_server_start_for_test() {
    if (g.pend.payload) CM_KMFMes_Free(g.pend.payload);
    g = State{};
    g_server = ConnLayer{&NETServer_Class, NET_SERVER_OBJECT, NET_SERVER_RESOURCE, COMMMGR_NOT_REGISTERED_INDEX};
    net_server_message(nullptr, nullptr, 0);
    FindRecords();
    g.stored_mode = ReadMode();
    nvd_owner_add({net_server_restore, NET_PMM_GROUP, NET_SERVER_OBJECT, NET_SERVER_RESOURCE});
}

std::uint8_t net_server_restore(std::uint8_t reason) {
    if (reason != 0) return 1;
    if (pmm_group_clear(NET_PMM_GROUP) == 0) {
        g.mode_index = kNoIndex;
        WriteMode(2);
    }
    g.oper_index = kNoIndex;
    g.key_mcc = g.key_mnc = kNoKey;
    if (g.reg_cache_exists) {
        RM_BLOCK block = {1, RM_BLOCK_LAYER, RM_NET_REANNOUNCE, 0, 0, 0, nullptr, nullptr, 0, 0, {0, 0}};
        net_server_message(nullptr, reinterpret_cast<std::uint8_t*>(&block), 0);
    }
    if (g.stored_mode != 2) Rm(Wrapped(CS_PLMN_SELECTION_MODE, 0, 6));
    g.stored_mode = 2;
    return 0;
}

void net_server_ports_set(const NetServerPorts* ports) { g_ports = ports ? ports : &kDefaultPorts; }
void net_server_observer_set(void (*observer)(const NetServerSent&)) { g_observer = observer; }

std::uint16_t net_server_state() { return g.state; }
std::uint8_t net_server_rm_transaction() { return g.rm_transaction; }
bool net_server_registered() { return g.registered; }
std::uint8_t net_server_selection_mode() { return g.stored_mode; }
void net_server_signal(std::uint8_t* first, std::uint8_t* second) {
    *first = g.signal[0];
    *second = g.signal[1];
}

const gsm_ucs2* net_sim_name_string_get(std::uint16_t* ucs2_char_count) {
    if (g.sim_name.empty()) {
        if (ucs2_char_count) *ucs2_char_count = 0;
        return nullptr;
    }
    if (ucs2_char_count) *ucs2_char_count = static_cast<std::uint16_t>(g.sim_name.size() - 1);
    return g.sim_name.data();
}
