/*
 * Drives an SSL server and a WIM server inside a simulated phone and lets a test scenario talk to
 * them as ordinary message clients. run stores the scenario and starts the tasks; ApplProtTask
 * then waits for the phone's start groups, creates and starts both servers, looks them up and
 * calls the scenario on its own stack. The request helpers post a message and pump that task's
 * loop until the answer lands in a client's got list, so they work only from within the scenario,
 * once the server pointers are set. Answers come back as plain byte copies, and a missing one as
 * an empty vector.
 */
#include "peer_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "SimConfig.h"
#include "SimulationStart.h"
#include "cert.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "group_starter.h"
#include "kavo_phone_main.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "sckt_messages.h"
#include "simulation_ext_if.h"
#include "ssl_srv.h"
#include "ssl_srv_msgs.h"
#include "task_pump.h"
#include "tasks.h"
#include "time_srv.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_server.h"
#include "zn.h"

namespace ph {

namespace {

constexpr os_task_id kUi = 28;
constexpr os_task_id kApplProt = 37;  // its dynamic objects' numbers lie in 0xE5..0xED
constexpr os_timer_id kGuardTimer = 3;
constexpr os_timer_id kPollTimer = 4;
constexpr os_timer_id kFrameworkTimer = 134;  // APPL_PROT_CM_TIMER_1
// A bare word, not a message pointer: GroupsDone posts it and ApplProtTask compares against it to
// leave its start-up loop.
constexpr SimWord kGroupsDone = 1000;
constexpr std::uint16_t kSslObject = 0x36;
constexpr std::uint16_t kWimObject = 0x3E;

// Stores a copy of the payload, so the caller may free the message afterwards. Certificate
// references are released here, but their pointer values remain in the copied bytes; a scenario
// must not follow them.
void Keep(Client* c, std::uint16_t key, std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    Bytes bytes(p, p + n);
    // References that pass to the receiver: taken here.
    if (key == ssl_key(SSL_HANDSHAKE_RESP) && n >= SSL_HANDSHAKE_RESP_OK_BYTES && p[7] == 3) {
        CertObject* cert = SSL_SubBlockCertificate_Get(p + SSL_HANDSHAKE_RESP_CERT_AT);
        if (cert) cert_release(&cert);
    }
    if (key == ssl_key(SSL_USER_INTERACTION_NEEDED_NTF) && n >= SSL_UI_NTF_CERTIFICATE_BYTES &&
        p[3] == SSL_UI_KIND_CERTIFICATE) {
        CertObject* cert = SSL_SubBlockCertificate_Get(p + SSL_UI_NTF_CERT_AT);
        if (cert) cert_release(&cert);
    }
    // Data sent by reference is rewritten to look like inline data: the first 8 bytes stay and the
    // block's contents follow. With p[6] = 1 and p[7] = 2 the length is 258, so the stored copy
    // has 266 bytes. This lets ssl_recv read from offset 8 in both cases.
    if (key == ssl_key(SSL_RECV_RESP) && n >= sizeof(SSL_RecvResp) && (p[4] & SSL_FLAG_REFERENCE)) {
        std::uint8_t* data = nullptr;
        std::memcpy(&data, p + offsetof(SSL_RecvResp, data), sizeof data);
        const std::size_t length = static_cast<std::size_t>(p[6] << 8 | p[7]);
        bytes.resize(8);
        if (data) {
            bytes.insert(bytes.end(), data, data + length);
            // The block came with the message and belongs to the receiver, so it is freed once its
            // bytes are copied.
            os_block_dealloc(data);
        }
    }
    c->got.push_back({key, std::move(bytes)});
}

// The low 16 bits of a3 form the key, resource in the high byte and message id in the low byte,
// which is how the callers of next build theirs. The message is freed here, after Keep has copied
// it.
OocWord ClientIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    Keep(static_cast<Client*>(o), static_cast<std::uint16_t>(a3), p);
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "PeerClient"};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_list[16];
std::uint16_t g_numbers[] = {0xE5, 0xE6, 0xE7, 0xE8, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_list, kNoStart, g_numbers, "CM_APPL_PROT_PEERS", 16, 0, 0x0F};
const CM_TimerPair kTimers[] = {{kFrameworkTimer, CM_TIMER_KIND_SHORT}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimers, 1, nullptr, nullptr, nullptr};

void (*g_scenario)() = nullptr;
Bytes g_trusted;
std::uint8_t g_tid = 0;
void* g_ssl = nullptr;
void* g_socket = nullptr;
void* g_wim = nullptr;

// The permanent memory the WIM's store lives in: the phone's when it has
// started one, else one of this run (a folder the next run's sweep removes).
void PermanentMemory() {
    if (pmm_started()) return;
    pmm_test_folder_sweep();
    // mkdtemp overwrites the XXXXXX in place, so after the call this string holds the real folder
    // name that is passed on as the property. The property is set before pmm_init so that it is
    // there when the memory starts.
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("r740-pmm-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, pattern.c_str(), 0);
    pmm_init();
    EXPECT_TRUE(pmm_started());
}

// The phone's clock: set, an hour ahead of the host's (the certificates are
// valid from the moment they were made).
void Clock() {
    time_srv_rtc_present_set(true);
    time_srv_time_flags = TIME_FLAG_RTC_SET;
    time_srv_work_seconds = 0;
    // The sum is done in signed 64 bits and narrowed last. A host time of 1,700,000,000 becomes
    // 1,700,003,600, less the offset to the epoch this clock counts from.
    time_srv_clock_record.date =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)) + 3600 - WIM_PEMBA_EPOCH_OFFSET);
}

// The ids of the requests the WIM server took, in order: its record's
// message handler is replaced by one that notes each message and hands it
// on.
std::vector<std::uint8_t> g_wim_ids;
OocHandler g_wim_in = nullptr;
OocWord WimTapIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if ((a3 >> 8 & 0xFF) == WIM_RESOURCE) g_wim_ids.push_back(static_cast<std::uint8_t>(a3));
    return g_wim_in(o, id, a1, a2, a3);
}
// Only one previous handler is remembered, so this must run once per run: tapping the same record
// again would save WimTapIn as its own successor and recurse without end.
void TapWim(CM_ComMgrRecord& r) {
    g_wim_in = r.msg_in;
    r.msg_in = WimTapIn;
}

void Start(void* server) {
    CM_ComMgr_SetReady(server);
    ooc_send0(server, CL_START);
}

// Body of the task that owns the clients, the servers and the scenario. The clients are registered
// before the servers exist, and the servers are created only after the start groups have reported.
void ApplProtTask() {
    zn_init();
    CM_TaskLoop_Init(kLoop);
    for (Client* c : {&c1, &ui}) {
        ooc_new(&kClientClass, c, 0, 0);
        c->number = CM_ComMgr_Register(c, 0, 0);
        CM_ComMgr_SetReady(c);
    }
    // The phone's services as its entry registers them, the host's way into
    // the phone OS, and the start notice: host posts reach the UI task.
    kavo_phone_services_register();
    simulation_ext_if_init();
    SimMarkPhoneStarted();
    // Words that arrive before the groups are done still go through the task loop, so start-up
    // traffic for this task is handled rather than dropped.
    for (SimWord w; (w = os_msg_receive()) != kGroupsDone;) CM_TaskLoop_Handle(kLoop, w);
    // Storage and clock come before the servers: the WIM's store lives in this memory, and
    // certificate validity is judged against this time.
    PermanentMemory();
    Clock();
    wim_server_create(kWimObject);
    ssl_srv_create(kSslObject);
    for (std::uint16_t object : {kWimObject, kSslObject}) {
        for (CM_ComMgrRecord& r : g_list) {
            if (!r.appl || r.object != object) continue;
            // The tap goes in before the start event, so requests that start-up itself causes are
            // noted too.
            if (object == kWimObject) TapWim(r);
            Start(r.appl);
        }
    }
    CM_ComMgr_UpdateSubscriptions();
    g_socket = CM_ComMgr_FindServer(SCKT_RESOURCE);
    g_ssl = CM_ComMgr_FindServer(SSL_RESOURCE);
    g_wim = CM_ComMgr_FindServer(WIM_RESOURCE);
    EXPECT_NE(g_socket, nullptr);
    EXPECT_NE(g_ssl, nullptr);
    EXPECT_NE(g_wim, nullptr);
    bool ready = g_socket && g_ssl && g_wim;
    // Storing the CA is a full request and answer with the running WIM server, so it has to follow
    // the lookups. With no CA given the step is skipped and the scenario still runs.
    if (ready && !g_trusted.empty()) {
        const int saved = wim_trust(g_trusted);
        EXPECT_EQ(saved, 0) << "the test CA was not stored as trusted";
        ready = saved == 0;
    }
    if (ready) g_scenario();
    kt::finish();
    // Keeps the task from returning after the run is marked finished; words received from here on
    // are discarded.
    for (;;) os_msg_receive();
}

const std::uint32_t kGroups[] = {31};
// Results are matched to kGroups by index, so n must not exceed its length, the 1 given to
// group_starter_configure. The word is sent even when a group failed, otherwise ApplProtTask would
// keep waiting for it.
void GroupsDone(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << kGroups[i];
    os_msg_send_no_wait(kApplProt, kGroupsDone);
}
int NoOther(SimWord) { return 0; }

// Returns a zeroed message with the next transaction id in byte 0, so callers fill in only the
// fields that differ from zero. After id 255 the counter returns to 0 and the following message
// gets 1.
std::uint8_t* Alloc(std::size_t n) {
    auto* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    std::memset(m, 0, n);
    m[0] = ++g_tid;
    if (g_tid == 0xFF) g_tid = 0;
    return m;
}

// Takes over the message in both outcomes: it is handed to the server, or freed when there is no
// server. In the second case the failure is recorded and the caller's wait for an answer simply
// runs out.
void Send(void* to, std::uint8_t resource, std::uint8_t* m, Client* from = &c1) {
    if (!to || !m) {
        ADD_FAILURE() << "no server or no message";
        if (m) CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendWithResource(to, from, resource, m);
}

// Places the given bytes from offset 1, behind the transaction id. Three bytes such as id, socket
// and mode make a 4-byte message with the mode at offset 3. The WIM requests use it as well.
std::uint8_t* Ssl(std::initializer_list<std::uint8_t> bytes, std::size_t size = 0) {
    std::uint8_t* m = Alloc(std::max(size, bytes.size() + 1));
    std::copy(bytes.begin(), bytes.end(), m + 1);
    return m;
}

// Gives -1 when the answer is too short, which includes the empty result of a timeout, so it
// cannot be mistaken for a status byte of 0 to 255.
int Status(const Bytes& a, std::size_t at) { return a.size() > at ? a[at] : -1; }

}  // namespace

Client c1, ui;

// Both timers are registered to the APPL_PROT task, so this must be called on that task.
bool pump_until(bool (*done)(void*), void* context, std::uint32_t ticks, bool poll) {
    return task_pump_until(kLoop, kGuardTimer, kPollTimer, done, context, ticks, poll);
}

bool has(const Client* c, std::uint16_t key) {
    for (const Got& g : c->got)
        if (g.key == key) return true;
    return false;
}

// Removes and returns the oldest message with this key and leaves the others queued. One left over
// from an earlier step satisfies the wait at once, so answers should be collected even when their
// content is of no interest.
Bytes next(Client* c, std::uint16_t key, std::uint32_t ticks) {
    if (!pump([&] { return has(c, key); }, ticks)) {
        ADD_FAILURE() << "no message " << std::hex << key << " within " << std::dec << ticks << " ticks";
        return {};
    }
    for (auto it = c->got.begin(); it != c->got.end(); ++it) {
        if (it->key == key) {
            Bytes b = std::move(it->bytes);
            c->got.erase(it);
            return b;
        }
    }
    return {};
}

// Hands out the live list, so a scenario can clear it before the step whose requests it wants to
// see.
std::vector<std::uint8_t>& wim_requests() { return g_wim_ids; }

std::uint16_t address_of(const Client* c) { return static_cast<std::uint16_t>(zn_address_make(ZN_DEV_OWN, c->number)); }

// Only pointers to the label and the certificate travel in the message; both are placed in their
// own pemba blocks. The length is split high byte first, 1000 bytes giving 3 and 232, so the
// certificate must stay below 65,536 bytes.
int wim_trust(const Bytes& der) {
    std::uint8_t* m = Alloc(sizeof(WimCertSaveReq));
    auto* r = reinterpret_cast<WimCertSaveReq*>(m);
    r->id = WIM_CERT_SAVE_REQ;
    r->operationId = 3;  // a trusted CA
    r->type = CERT_TYPE_X509;
    r->length[0] = static_cast<std::uint8_t>(der.size() >> 8);
    r->length[1] = static_cast<std::uint8_t>(der.size());
    static const char kLabel[] = "Peer Test CA";
    // The terminating zero is left out of both the length and the copy, so the label is 12 bytes.
    r->labelLength = sizeof kLabel - 1;
    auto* label = static_cast<std::uint8_t*>(wim_pemba_malloc(sizeof kLabel - 1));
    std::memcpy(label, kLabel, sizeof kLabel - 1);
    auto* data = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(der.size())));
    std::memcpy(data, der.data(), der.size());
    std::memcpy(m + offsetof(WimCertSaveReq, label), &label, sizeof label);
    std::memcpy(m + offsetof(WimCertSaveReq, data), &data, sizeof data);
    Send(g_wim, WIM_RESOURCE, m);
    return Status(next(&c1, static_cast<std::uint16_t>(WIM_RESOURCE << 8 | WIM_CERT_SAVE_RESP)), 2);
}

Bytes wim_request(std::initializer_list<std::uint8_t> bytes, std::uint8_t answer) {
    Send(g_wim, WIM_RESOURCE, Ssl(bytes));
    return next(&c1, static_cast<std::uint16_t>(WIM_RESOURCE << 8 | answer));
}

std::uint8_t tcp_connect(std::uint16_t port) {
    ScktSocketReq s{++g_tid, SCKT_AF_INET, 1, 0, 0};
    Send(g_socket, SCKT_RESOURCE, sckt_socket_req_pack(SCKT_SOCKET_REQ, &s));
    const Bytes a = next(&c1, static_cast<std::uint16_t>(SCKT_RESOURCE << 8 | SCKT_SOCKET_RESP));
    if (Status(a, 2) != 0) return 0;
    const std::uint8_t socket = a[3];
    ScktAddressMsg b{};
    b.tid = ++g_tid;
    b.socket = socket;
    b.address.family = SCKT_AF_INET;
    // Two bytes of port and four of IPv4 address. Both stay zero for the bind; the connect below
    // fills them in.
    b.address.length = 6;
    Send(g_socket, SCKT_RESOURCE, sckt_bind_req_pack(SCKT_BIND_REQ, &b));
    EXPECT_EQ(Status(next(&c1, static_cast<std::uint16_t>(SCKT_RESOURCE << 8 | SCKT_BIND_RESP)), 2), 0);
    ScktAddressMsg r{};
    r.tid = ++g_tid;
    r.socket = socket;
    r.address.family = SCKT_AF_INET;
    r.address.length = 6;
    r.address.port = port;
    const std::uint8_t ip[4] = {127, 0, 0, 1};
    std::memcpy(r.address.address, ip, 4);
    Send(g_socket, SCKT_RESOURCE, sckt_connect_req_pack(SCKT_CONNECT_REQ, &r));
    const int status = Status(next(&c1, static_cast<std::uint16_t>(SCKT_RESOURCE << 8 | SCKT_CONNECT_RESP)), 2);
    EXPECT_EQ(status, 0) << "connect to port " << port;
    return status == 0 ? socket : 0;
}

void tcp_close(std::uint8_t socket) {
    ScktObjectMsg r{++g_tid, socket};
    Send(g_socket, SCKT_RESOURCE, sckt_close_req_pack(SCKT_CLOSE_REQ, &r));
    // The content is ignored, but taking the answer out keeps it from being matched to a later
    // close.
    next(&c1, static_cast<std::uint16_t>(SCKT_RESOURCE << 8 | SCKT_CLOSE_RESP));
}

int ssl_init(std::uint8_t socket, std::uint8_t mode, std::uint16_t ui_address) {
    Send(g_ssl, SSL_RESOURCE,
         Ssl({SSL_INIT_REQ, socket, mode, static_cast<std::uint8_t>(ui_address >> 8),
              static_cast<std::uint8_t>(ui_address), 0, 0}));
    return Status(next(&c1, ssl_key(SSL_INIT_RESP)), 3);
}

// Sends without waiting, so a scenario can deal with what happens during the handshake, such as a
// question to the ui client, before collecting the response.
void ssl_handshake_req(std::uint8_t socket, std::uint8_t client, std::uint16_t port, const std::string& host) {
    const std::size_t n = SSL_HANDSHAKE_REQ_HEADER + 4 + host.size();
    std::uint8_t* m = Alloc(n);
    m[1] = SSL_HANDSHAKE_REQ;
    m[2] = socket;
    m[3] = client;
    m[4] = 1;  // WIM context kind 1
    m[6] = 0;
    // Length of the address that starts at offset 9: port high byte first, then the IP, with the
    // host name following at 15. Port 4433 is written as 17 and 81. The host length has a single
    // byte, so names are limited to 255 characters.
    m[7] = 6;
    m[8] = static_cast<std::uint8_t>(host.size());
    m[9] = static_cast<std::uint8_t>(port >> 8);
    m[10] = static_cast<std::uint8_t>(port);
    const std::uint8_t ip[4] = {127, 0, 0, 1};
    std::memcpy(m + 11, ip, 4);
    std::memcpy(m + 15, host.data(), host.size());
    Send(g_ssl, SSL_RESOURCE, m);
}

Bytes ssl_handshake(std::uint8_t socket, std::uint8_t client, std::uint16_t port, const std::string& host) {
    ssl_handshake_req(socket, client, port, host);
    return next(&c1, ssl_key(SSL_HANDSHAKE_RESP));
}

// The text travels inline from offset 8 with its length in bytes 6 and 7, high byte first: 300
// characters give 1 and 44. It must therefore be shorter than 65,536 bytes.
int ssl_send(std::uint8_t socket, const std::string& text) {
    std::uint8_t* m = Alloc(8 + text.size());
    m[1] = SSL_SEND_REQ;
    m[2] = socket;
    m[6] = static_cast<std::uint8_t>(text.size() >> 8);
    m[7] = static_cast<std::uint8_t>(text.size());
    std::memcpy(m + 8, text.data(), text.size());
    Send(g_ssl, SSL_RESOURCE, m);
    return Status(next(&c1, ssl_key(SSL_SEND_RESP)), 3);
}

// Asks again and again, showing the predicate everything collected so far. The predicate is tested
// before the first request, so one that accepts an empty buffer returns with status 0 and nothing
// sent.
Bytes ssl_recv(std::uint8_t socket, bool (*until)(const Bytes&), int* status) {
    Bytes got;
    *status = 0;
    while (!until(got)) {
        Send(g_ssl, SSL_RESOURCE, Ssl({SSL_RECV_REQ, socket, 0, 0, 0, 0, 0}));
        const Bytes a = next(&c1, ssl_key(SSL_RECV_RESP));
        *status = Status(a, 3);
        // Also ends the loop after a timeout, where the answer is empty and the status already -1.
        if (a.size() < 8) break;
        // Appended before the status is examined, so data that arrives together with a non-zero
        // status is kept.
        got.insert(got.end(), a.begin() + 8, a.end());
        if (*status != 0) break;
    }
    return got;
}

int ssl_terminate(std::uint8_t socket, std::uint8_t mode) {
    Send(g_ssl, SSL_RESOURCE, Ssl({SSL_TERMINATE_REQ, socket, mode}));
    return Status(next(&c1, ssl_key(SSL_TERMINATE_RESP)), 3);
}

int ssl_revoke(std::uint8_t client) {
    Send(g_ssl, SSL_RESOURCE, Ssl({SSL_REVOKE_SESSION_REQ, client, 0}));
    // The status sits at offset 2 in this answer, not at 3 as in the init, send and terminate
    // answers.
    return Status(next(&c1, ssl_key(SSL_REVOKE_SESSION_RESP)), 2);
}

int ssl_ui_answer(std::uint8_t socket, std::uint8_t answer) {
    // Sent in the name of ui, so the answer is awaited in that client's list and not in c1's.
    Send(g_ssl, SSL_RESOURCE, Ssl({SSL_USER_INTERACTION_RESULT_REQ, socket, answer, 0, 0, 0, 0}), &ui);
    return Status(next(&ui, ssl_key(SSL_USER_INTERACTION_RESULT_RESP)), 3);
}

// Reads two bytes, high byte first: 0x00 and 0x2F give 0x002F. A response too short to hold them
// gives 0.
std::uint16_t suite_of(const Bytes& a) {
    const std::size_t at = SSL_HANDSHAKE_RESP_SECINFO_AT + SSL_SUBBLOCK_CIPHER_SUITE;
    return a.size() > at + 1 ? static_cast<std::uint16_t>(a[at] << 8 | a[at + 1]) : 0;
}

int cert_status_of(const Bytes& a) {
    const std::size_t at = SSL_HANDSHAKE_RESP_SECINFO_AT + SSL_SUBBLOCK_LEVEL;
    return a.size() > at ? a[at] : -1;
}

// Scenario and CA are left in globals because the task entry takes no arguments; they must be set
// before the tasks start. An empty CA means that none is stored.
int run(void (*scenario)(), const Bytes& trusted_ca_der, std::uint32_t timeout_ms) {
    g_scenario = scenario;
    g_trusted = trusted_ca_der;
    group_starter_configure({kGroups, 1, GroupsDone, NoOther});
    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 10, 32, 4);
    t.task(kApplProt, "APPL_PROT_TASK", ApplProtTask, 12, 32, 5);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    // Seventeen timers, 112 to 128 inclusive, all owned by the UI task.
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(kFrameworkTimer, "APPL_PROT_CM_TIMER_1", kApplProt);
    t.timer(kGuardTimer, "GUARD", kApplProt);
    t.timer(kPollTimer, "POLL", kApplProt);
    kt::resume_order({kApplProt, kUi, CM_MTC_TASK});
    return kt::run_phone(t, timeout_ms);
}

}  // namespace ph
