#include "appl_prot_harness.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "group_starter.h"
#include "SimBrowserManager.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "http_messages.h"
#include "http_server.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_road_support.h"
#include "task_support.h"
#include "tasks.h"
#include "zn.h"

namespace apt {

namespace {

constexpr os_timer_id kGuardTimer = 3;
constexpr os_timer_id kPollTimer = 4;
constexpr SimWord kGroupsDone = 1000;

OocWord ClientIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    static_cast<Client*>(o)->got.push_back(
        {static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "TestClient"};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_list[16];
std::uint16_t g_numbers[] = {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,
                             0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_list, kNoStart, g_numbers, "CM_TEST_CLIENT", 16, 0, 0x11};
constexpr os_timer_id kClientTimers = 136;  // the framework timers of the client task
const CM_TimerPair kTimers[] = {{kClientTimers, CM_TIMER_KIND_SHORT}};
// The SIM card server's short-message record events, which come to the UI
// task, go on to the SMS memory server of the road.
const CM_TaskLoopConfig kLoop = {&kInstance, kTimers, 1, nullptr, sms_road::SimEvent, nullptr};

std::uint8_t g_objects[0x140];

void (*g_scenario)() = nullptr;
std::vector<std::uint16_t> g_sent;

// Records what leaves the task through the link layer.
void Traced(std::uint8_t code, const std::uint8_t* header, const std::uint8_t*) {
    if (code == 0x19) g_sent.push_back(static_cast<std::uint16_t>(zn_resource(header) << 8 | zn_msg_id(header)));
}
std::map<std::uint8_t, void*> g_servers;  // found once: each look-up makes a proxy

void ClientTask() {
    zn_init();
    CM_TaskLoop_Init(kLoop);
    CM_ComMgr_SetTraceCallback(Traced);
    CM_ComMgr_SetTraceFlags(0x7F);
    for (Client* c : {&c1, &c2}) {
        ooc_new(&kClientClass, c, 0, 0);
        CM_ComMgr_Register(c, 0, 0);
        CM_ComMgr_SetReady(c);
    }
    for (SimWord w; (w = os_msg_receive()) != kGroupsDone;) CM_TaskLoop_Handle(kLoop, w);
    // The WDP server's bearer: the road below the SMS server, up once the
    // server has read the card (a start-up on a loaded host may take more
    // than one bound).
    sms_road::Start();
    for (int bound = 0; bound < 2 && !sms_road::Ready(); ++bound) poll([] { return sms_road::Ready(); });
    EXPECT_TRUE(sms_road::Ready()) << "the SMS server's SIM start-up did not end";
    if (sms_road::Ready()) g_scenario();
    kt::finish();
}

const std::uint32_t kGroups[] = {17, 18};
void GroupsDone(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << kGroups[i];
    os_msg_send_no_wait(kClientTask, kGroupsDone);
}
int NoOther(SimWord) { return 0; }

}  // namespace

Client c1, c2;

bool pump_until(bool (*done)(void*), void* context) {
    os_timer_start(kGuardTimer, 12000);
    for (deliver(); !done(context); deliver()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) return false;
        CM_TaskLoop_Handle(kLoop, w);
    }
    os_timer_stop(kGuardTimer);
    return true;
}

bool poll_until(bool (*done)(void*), void* context) {
    os_timer_start(kGuardTimer, 12000);
    os_timer_start(kPollTimer, 10);
    for (deliver(); !done(context); deliver()) {
        const SimWord w = os_msg_receive();
        if (w == CM_TIMER_WORD_FIRST + kGuardTimer) {
            os_timer_stop(kPollTimer);
            return false;
        }
        if (w == CM_TIMER_WORD_FIRST + kPollTimer) {
            os_timer_start(kPollTimer, 10);
        } else {
            CM_TaskLoop_Handle(kLoop, w);
        }
    }
    os_timer_stop(kPollTimer);
    os_timer_stop(kGuardTimer);
    return true;
}

void deliver() { CM_ComMgr_DrainLocalQueue(); }

bool settle() {
    // The WSP server runs in APPL_PROT_TASK and answers an unknown message
    // as not identified, after everything sent before it.
    const std::size_t before = key_count(c2.got, 0x29F0);
    send(&c2, 0x29, msg(0x77));
    return pump([before] { return key_count(c2.got, 0x29F0) == before + 1; });
}

std::uint8_t* msg(std::uint8_t id, std::initializer_list<std::uint8_t> rest, std::size_t size) {
    const std::size_t n = std::max(size, rest.size() + 2);
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    std::memset(m, 0, n);
    m[1] = id;
    std::copy(rest.begin(), rest.end(), m + 2);
    return m;
}

void send_as(void* from, std::uint8_t to, std::uint8_t as, std::uint8_t* m) {
    void*& server = g_servers[to];
    if (!server) server = CM_ComMgr_FindServer(to);
    ASSERT_NE(server, nullptr) << "no server of resource " << int{to};
    ConnLayer_SendWithResource(server, from, as, m);
}

std::vector<std::uint16_t>& sent_keys() { return g_sent; }

std::size_t key_count(const std::vector<Got>& got, std::uint16_t key) {
    return static_cast<std::size_t>(
        std::count_if(got.begin(), got.end(), [key](const Got& g) { return g.key == key; }));
}

namespace {
constexpr std::uint8_t kRunHere = 0xFE;
void (*g_run)(void*) = nullptr;
void* g_runContext = nullptr;

// Runs in APPL_PROT_TASK, while the client task waits in settle() or pump().
bool HttpHook(void* sender, std::uint16_t key, std::uint8_t* payload) {
    HttpSeen& seen = http_seen();
    if (key == (ZN_HTTP << 8 | kRunHere)) {
        if (g_run) g_run(g_runContext);
        g_run = nullptr;
        return true;
    }
    if ((key >> 8) != ZN_HTTP) {
        seen.nifKeys.push_back(key);
        seen.nifData.push_back(payload[2]);
        return false;
    }
    seen.keys.push_back(key);
    seen.handledPayloads.push_back(payload);
    const std::uint8_t id = static_cast<std::uint8_t>(key);
    if (id == HTTP_SEND_REQ) seen.sendLoads.push_back(http_be32_get(payload + 8));
    if (id == HTTP_RECVBODY_REQ && seen.bodyRequestsRecorded) return true;
    if (id == HTTP_NEWCONTEXT_REQ) {
        seen.newContext.assign(payload, payload + kmf_payload_available(payload));
        if (seen.newContextStatus != 1) {
            std::uint8_t* m = CM_KMFMes_Alloc(8);
            std::memset(m, 0, 8);
            m[0] = payload[0];
            m[1] = HTTP_NEWCONTEXT_RESP;
            m[3] = seen.newContextStatus;
            ConnLayer_SendWithResource(sender, http_server_get(), ZN_HTTP, m);
            return true;
        }
    }
    return false;
}
}  // namespace

bool on_http_task(void (*fn)(void*), void* context) {
    http_seen();
    g_run = fn;
    g_runContext = context;
    send(&c1, ZN_HTTP, msg(kRunHere));
    return settle() && g_run == nullptr;
}

HttpSeen& http_seen() {
    static HttpSeen seen;
    static bool hooked = [] {
        http_server_set_message_hook(HttpHook);
        return true;
    }();
    (void)hooked;
    return seen;
}

int run(void (*scenario)()) {
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    g_scenario = scenario;
    group_starter_configure({kGroups, 2, GroupsDone, NoOther});
    kt::Tables t;
    t.task(kClientTask, "UI_TASK", ClientTask, 10, 16, 4);
    t.task(kApplProt, "APPL_PROT_TASK", APPL_PROT_TASK_entry, 12, 32, 5);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    t.timer(134, "APPL_PROT_CM_TIMER_1", kApplProt);
    t.timer(kGuardTimer, "GUARD", kClientTask);
    t.timer(kPollTimer, "POLL", kClientTask);
    t.timer(kClientTimers, "UI_CM_TIMER", kClientTask);
    sms_road::Add(t);
    kt::resume_order({kClientTask, kApplProt, CM_MTC_TASK});
    for (std::uint16_t o = 0; o < sizeof g_objects; ++o) g_objects[o] = zn_object_task(zn_address_make(ZN_DEV_OWN, o));
    sms_road::Route(g_objects, sizeof g_objects);
    zn_object_table_use(g_objects, sizeof g_objects);
    const int result = kt::run_phone(t);
    zn_object_table_use(nullptr, 0);  // the phone's own table
    return result;
}

}  // namespace apt
