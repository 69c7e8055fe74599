#include "socket_harness.h"

#include <cstring>

#include "group_starter.h"
#include "SimulationStart.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "kavo_phone_main.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simulation_ext_if.h"
#include "task_pump.h"
#include "tasks.h"
#include "zn.h"

namespace sh {

namespace {

constexpr os_task_id kUi = 28;
constexpr os_task_id kClientTask = 37;  // its objects' numbers lie in 0xE5..0xED
constexpr os_timer_id kGuardTimer = 3;
constexpr os_timer_id kPollTimer = 4;
constexpr SimWord kGroupsDone = 1000;

OocWord ClientIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    static_cast<Client*>(o)->got.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "SocketClient"};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_list[8];
std::uint16_t g_numbers[] = {0xE5, 0xE6, 0xE7, 0xE8, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_list, kNoStart, g_numbers, "CM_SOCKET_CLIENT", 8, 0, 0x0F};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

void (*g_scenario)() = nullptr;
void* g_server = nullptr;
std::uint8_t g_tid = 0;

void ClientTask() {
    zn_init();
    CM_TaskLoop_Init(kLoop);
    for (Client* c : {&c1, &c2}) {
        ooc_new(&kClientClass, c, 0, 0);
        CM_ComMgr_Register(c, 0, 0);
        CM_ComMgr_SetReady(c);
    }
    // The phone's services as its entry registers them, the host's way into
    // the phone OS, and the start notice: host posts reach the UI task.
    kavo_phone_services_register();
    simulation_ext_if_init();
    SimMarkPhoneStarted();
    for (SimWord w; (w = os_msg_receive()) != kGroupsDone;) CM_TaskLoop_Handle(kLoop, w);
    g_server = CM_ComMgr_FindServer(SCKT_RESOURCE);
    EXPECT_NE(g_server, nullptr);
    if (g_server) g_scenario();
    kt::finish();
    for (;;) os_msg_receive();
}

const std::uint32_t kGroups[] = {31};
void GroupsDone(const int* results, unsigned n) {
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(results[i], 0) << "group " << kGroups[i];
    os_msg_send_no_wait(kClientTask, kGroupsDone);
}
int NoOther(SimWord) { return 0; }

std::uint8_t Status(const Bytes& answer, std::size_t at) { return answer.size() > at ? answer[at] : 0xEE; }

std::uint8_t* Msg(std::uint8_t* m) {
    if (m) m[0] = ++g_tid;
    return m;
}

}  // namespace

Client c1, c2;

bool pump_until(bool (*done)(void*), void* context, std::uint32_t limit_ticks, bool poll) {
    return task_pump_until(kLoop, kGuardTimer, kPollTimer, done, context, limit_ticks, poll);
}

void send(Client* from, std::uint8_t* m) {
    if (!m) {
        ADD_FAILURE() << "no message";
        return;
    }
    ConnLayer_SendWithResource(g_server, from, SCKT_RESOURCE, m);
}

bool has(const Client* c, std::uint8_t id) {
    for (const Bytes& b : c->got) {
        if (b.size() > 1 && b[1] == id) return true;
    }
    return false;
}

Bytes next(Client* c, std::uint8_t id, std::uint32_t limit_ticks) {
    if (!pump([&] { return has(c, id); }, limit_ticks)) {
        ADD_FAILURE() << "no message " << int{id} << " within " << limit_ticks << " ticks";
        return {};
    }
    for (auto it = c->got.begin(); it != c->got.end(); ++it) {
        if (it->size() > 1 && (*it)[1] == id) {
            Bytes b = *it;
            c->got.erase(it);
            return b;
        }
    }
    return {};
}

bool settle(Client* c) {
    ScktSockOpt r{0, 0xFF, 0, 1, 2, 0};
    send(c, Msg(sckt_getsockopt_req_pack(SCKT_GETSOCKOPT_REQ, &r)));
    return !next(c, SCKT_GETSOCKOPT_RESP).empty();
}

std::uint8_t socket(Client* c, std::uint8_t type) {
    ScktSocketReq r{0, SCKT_AF_INET, type, 0, 0};
    send(c, Msg(sckt_socket_req_pack(SCKT_SOCKET_REQ, &r)));
    const Bytes a = next(c, SCKT_SOCKET_RESP);
    return Status(a, 2) == 0 ? Status(a, 3) : 0;
}

std::uint8_t bind(Client* c, std::uint8_t socket, std::uint16_t port) {
    ScktAddressMsg r{};
    r.socket = socket;
    r.address.family = SCKT_AF_INET;
    r.address.length = 6;
    r.address.port = port;
    send(c, Msg(sckt_bind_req_pack(SCKT_BIND_REQ, &r)));
    return Status(next(c, SCKT_BIND_RESP), 2);
}

std::uint8_t connect(Client* c, std::uint8_t socket, std::uint32_t ip, std::uint16_t port) {
    ScktAddressMsg r{};
    r.socket = socket;
    r.address.family = SCKT_AF_INET;
    r.address.length = 6;
    r.address.port = port;
    for (int i = 0; i < 4; ++i) r.address.address[i] = static_cast<std::uint8_t>(ip >> (24 - 8 * i));
    send(c, Msg(sckt_connect_req_pack(SCKT_CONNECT_REQ, &r)));
    return Status(next(c, SCKT_CONNECT_RESP), 2);
}

std::uint8_t send_data(Client* c, std::uint8_t socket, const std::uint8_t* data, std::uint16_t length, bool by_ref) {
    ScktDataMsg m{};
    m.socket = socket;
    m.length = length;
    m.flags = by_ref ? SCKT_FLAG_REFERENCE : 0;
    void* block = nullptr;
    if (by_ref) {
        block = os_block_alloc(length ? length : 1);
        std::memcpy(block, data, length);
        m.data = block;
    } else {
        m.data = const_cast<std::uint8_t*>(data);
    }
    send(c, Msg(sckt_data_msg_pack(SCKT_SEND_REQ, &m)));
    return Status(next(c, SCKT_SEND_RESP), 2);
}

void recv_req(Client* c, std::uint8_t socket, std::uint8_t flags, std::uint8_t id) {
    ScktRecvReq r{0, socket, flags, 0, 0};
    send(c, Msg(sckt_recv_req_pack(id, &r)));
}

std::uint8_t close(Client* c, std::uint8_t socket) {
    ScktObjectMsg r{0, socket};
    send(c, Msg(sckt_close_req_pack(SCKT_CLOSE_REQ, &r)));
    return Status(next(c, SCKT_CLOSE_RESP), 2);
}

Bytes data_of(const Bytes& answer, ScktDataMsg* fields) {
    ScktDataMsg m{};
    Bytes out;
    if (answer.empty() || sckt_data_msg_unpack(answer.data(), answer.size(), &m) != SCKT_UNPACK_OK) {
        ADD_FAILURE() << "unreadable receive answer of " << answer.size() << " bytes: "
                      << (answer.size() > 7 ? (answer[6] << 8 | answer[7]) : -1) << " announced";
        return out;
    }
    if (m.data) {
        EXPECT_TRUE(os_block_known(m.data));
        const auto* p = static_cast<const std::uint8_t*>(m.data);
        out.assign(p, p + m.length);
        os_block_dealloc(m.data);
    }
    if (fields) *fields = m;
    return out;
}

int run(void (*scenario)()) {
    g_scenario = scenario;
    group_starter_configure({kGroups, 1, GroupsDone, NoOther});
    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 10, 32, 4);
    t.task(kClientTask, "SOCKET_CLIENT", ClientTask, 12, 32, 4);
    t.task(CM_MTC_TASK, "MTC_CTRL_TASK", GROUP_STARTER_TASK_entry, 20, 16, 4);
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, "UI_TIMER", kUi);
    t.timer(kGuardTimer, "GUARD", kClientTask);
    t.timer(kPollTimer, "POLL", kClientTask);
    kt::resume_order({kClientTask, kUi, CM_MTC_TASK});
    return kt::run_phone(t);
}

}  // namespace sh
