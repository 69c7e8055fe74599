#include "SimServer.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <cstring>
#include <mutex>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "sim_simulator_if.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"

namespace {

// The local event the server's task gets the IMSI with.
constexpr std::uint16_t kImsiEvent = 0x1F91;
constexpr std::uint8_t kServiceOperatorList = 19, kServiceNameRecord = 20;
constexpr std::uint8_t kStatusOk = 1, kStatusEmpty = 36;

std::mutex g_lock;
std::uint8_t g_imsi[9];
std::atomic<bool> g_imsi_known{false};
// The IMSI posted before the server existed: posted again at its creation,
// when the server's subscription takes the event.
std::uint8_t g_posted[9];
bool g_posted_early = false;
ConnLayer g_server;

const std::uint16_t kEventIds[] = {kImsiEvent, 0};
const std::uint16_t* const kSubscriptions[] = {kEventIds, nullptr};

bool g_identitySet = false;
bool g_identityHold = false;
std::uint8_t g_identityStatus = 0;
std::vector<std::uint8_t> g_identity;
std::vector<std::vector<std::uint8_t>> g_identityRequests;

void AnswerBytes(void* sender, const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::copy(bytes.begin(), bytes.end(), m);
    void* to = reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE));
    ConnLayer_SendResponse(to, &g_server, m);
    ooc_send0(to, CL_RELEASE);
}

void Answer(void* sender, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::copy(bytes.begin(), bytes.end(), m);
    void* to = reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE));
    ConnLayer_SendResponse(to, &g_server, m);
    ooc_send0(to, CL_RELEASE);
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    void* sender = reinterpret_cast<void*>(a1);
    const std::uint32_t n = kmf_payload_available(p);
    const std::uint8_t tid = n > 0 ? p[0] : 0;
    const std::uint8_t id = n > 1 ? p[1] : 0;
    const std::uint8_t service = n > 2 ? p[2] : 0;
    std::uint8_t home[3] = {0, 0, 0};
    if (id == 0x1D) {
        std::vector<std::uint8_t> answer;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_identityRequests.emplace_back(p, p + n);
            if (g_identityHold) {
                answer.clear();
            } else if (g_identitySet) {
                answer = {tid, 0x1E, service, g_identityStatus, static_cast<std::uint8_t>(g_identity.size())};
                answer.insert(answer.end(), g_identity.begin(), g_identity.end());
            } else {
                answer = {tid, 0x1E, 0, 0};
            }
        }
        if (!answer.empty()) AnswerBytes(sender, answer);
    } else if (id == 0x19 || id == 0x2F) {
        sim_imsi_home_plmn_get(home);
        Answer(sender, {tid, 0x1A, 0, 0, home[0], home[1], home[2], 0});
    } else if (id == 0x13) {
        Answer(sender, {tid, 0x14, 0x50, 0});
    } else if (id == 0x33 && service == kServiceOperatorList) {
        Answer(sender, {tid, 0x34, service, kStatusOk, 0, 0, 0, 0});
    } else if (id == 0x33) {
        const std::uint8_t record = service == kServiceNameRecord && n > 4 ? p[4] : 0;
        Answer(sender, {tid, 0x34, service, kStatusEmpty, record, 0, 0, 0});
    } else if (id == 0x3B) {
        Answer(sender, {tid, 0x3C, service, 0});
    }
    CM_KMFMes_Free(p);
    return 0;
}

// The IMSI from the link layer: kept, and the card announced as ready.
OocWord ImsiTaken(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto first = static_cast<std::uint64_t>(a1);
        for (unsigned i = 0; i < 8; ++i) g_imsi[i] = static_cast<std::uint8_t>(first >> (8 * i));
        g_imsi[8] = static_cast<std::uint8_t>(a2);
    }
    g_imsi_known.store(true);
    if (std::uint8_t* m = CM_KMFMes_Alloc(4)) {
        const std::uint8_t ind[4] = {0, SIM_IND_CARD_STATUS, 0, SIM_CARD_STATUS_READY};
        std::memcpy(m, ind, sizeof ind);
        CM_ComMgr_SendInd(&g_server, m);
    }
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {kImsiEvent, ImsiTaken}, {0, nullptr}};
const OocClass SimServerStandin_Class = {&SimServerStandin_Class, &ConnLayer_Class, kEvents, 2, sizeof(ConnLayer),
                                         "SIM_Server"};

// The IMSI's digits (after the length byte and the parity nibble): digit n
// from 1.
int Digit(const std::uint8_t* imsi, unsigned n) {
    const std::uint8_t byte = imsi[1 + n / 2];
    return n % 2 ? byte >> 4 : byte & 0x0F;
}

}  // namespace

void sim_server_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&SimServerStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, SIM_SERVER_RESOURCE) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_server, kSubscriptions);
    sim_simulator_server_state_source_set(sim_server_standin_state_byte);
    std::uint8_t early[9];
    bool again = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        again = g_posted_early && !g_imsi_known.load();
        std::memcpy(early, g_posted, sizeof early);
    }
    if (again) sim_server_standin_imsi_post(early);
}

void sim_server_standin_identity_set(std::uint8_t status, const std::uint8_t* identity, std::uint8_t length) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_identitySet = true;
    g_identityStatus = status;
    g_identity.assign(identity, identity + (identity ? length : 0));
}

std::vector<std::vector<std::uint8_t>> sim_server_standin_identity_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_identityRequests;
}

void sim_server_standin_identity_hold(bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_identityHold = hold;
}

void sim_server_standin_identity_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_identityHold = false;
    g_identitySet = false;
    g_identityStatus = 0;
    g_identity.clear();
    g_identityRequests.clear();
}

std::uint8_t sim_server_standin_state_byte() {
    return g_imsi_known.load() ? SIM_STATE_OK : SIM_STATE_INIT_WAIT;
}

int sim_imsi_home_plmn_get(std::uint8_t* plmn) {
    if (!g_imsi_known.load() || !plmn) return 0;
    std::uint8_t imsi[9];
    sim_server_standin_imsi(imsi);
    plmn[0] = static_cast<std::uint8_t>(Digit(imsi, 2) << 4 | Digit(imsi, 1));
    plmn[1] = static_cast<std::uint8_t>(Digit(imsi, 6) << 4 | Digit(imsi, 3));
    plmn[2] = static_cast<std::uint8_t>(Digit(imsi, 5) << 4 | Digit(imsi, 4));
    return 1;
}

int sim_name_services_available() { return g_imsi_known.load() ? 1 : 0; }

void sim_server_standin_imsi_post(const std::uint8_t* ef_imsi) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_server.cls != &SimServerStandin_Class) {
            std::memcpy(g_posted, ef_imsi, sizeof g_posted);
            g_posted_early = true;
        }
    }
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return;
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->word = static_cast<std::uint16_t>(kImsiEvent | 2u << 14);
    std::uint64_t first = 0;
    for (unsigned i = 0; i < 8; ++i) first |= static_cast<std::uint64_t>(ef_imsi[i]) << (8 * i);
    e->args[0] = static_cast<SimWord>(first);
    e->args[1] = ef_imsi[8];
    if (!os_msg_send_no_wait(SIM_SERVER_TASK_ID, reinterpret_cast<SimWord>(e))) os_block_dealloc(e);
}

bool sim_server_standin_imsi(std::uint8_t* ef_imsi) {
    if (!g_imsi_known.load()) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(ef_imsi, g_imsi, sizeof g_imsi);
    return true;
}
