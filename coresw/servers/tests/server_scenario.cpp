/*
 * Runs a caller's script inside task Y of a two-task phone and turns incoming messages into a
 * queue the script can wait on. The arguments of run go into file-level pointers, which the task
 * functions pick up because they take no parameters. Keep, the hook of task Y's four objects, adds
 * arrivals to g_got, while next and next_to pump the message loop until that queue has what they
 * want. Sending and waiting therefore belong in the script, after TaskY has made its objects.
 */
#include "server_scenario.h"

#include <array>
#include <cstring>
#include <deque>

#include "cm_taskloop.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "zn.h"

namespace srvt {

namespace {

using fwt::kCmX;
using fwt::kCmY;
using fwt::kTaskX;
using fwt::kTaskY;

// The first three go to task X and stand in its loop's timer table; kClientTimer is in neither
// loop's table, because wait_ticks picks out its message itself.
constexpr os_timer_id kShort = 2, kMedium = 3, kLong = 4, kClientTimer = 5;

const CM_StartEntry* g_start = nullptr;
void (*g_script)() = nullptr;
void (*g_prepare)() = nullptr;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[8], rec_y[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
// Not const, unlike kInstY: TaskX fills in the start table of the current run.
CM_ComMgrInstance inst_x = {&dyn_x, rec_x, kNoStart, nullptr, "CM_X", 8, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_Y", 8, 0, kCmY};
const CM_TimerPair kTimersX[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
CM_TaskLoopConfig loop_x = {&inst_x, kTimersX, 3, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj client_mem, network_mem, monitor_mem, mtc_mem;
fwt::TestObj* objects[4] = {};
std::deque<Got> g_got;

void routes() {
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        t[kCmY] = kTaskY;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTaskX;
        t[0x51] = kTaskX;
        for (int o = 0x30; o < 0x40; ++o) t[o] = kTaskY;
        t[kNetwork] = kTaskY;
        t[kMonitor] = kTaskY;
        // Must follow the loop over 0x20 to 0x2F: kMtc is 0x28, which that loop gave to task X.
        t[kMtc] = kTaskY;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

std::uint16_t sender_number(void* sender) {
    if (!sender) return 0;
    if (CL_IsProxy(sender)) return static_cast<CLProxy*>(sender)->object;
    return static_cast<ConnLayer*>(sender)->object;
}

void Keep(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    // The bytes are copied before the block is freed, so a Got stays usable and holds no phone
    // memory.
    g_got.push_back({self->cl.object, key, sender_number(sender), Bytes(p, p + kmf_payload_available(p)),
                     os_hw_time_ms_get()});
    CM_KMFMes_Free(p);
}

void TaskX() {
    routes();
    zn_init();
    inst_x.start = g_start;
    CM_TaskLoop_Init(loop_x);
    if (g_prepare) g_prepare();
    for (;;) CM_TaskLoop_Handle(loop_x, os_msg_receive());
}

void TaskY() {
    CM_TaskLoop_Init(kLoopY);
    const struct {
        fwt::TestObj* mem;
        std::uint16_t number;
        std::uint8_t resource;
    } made[] = {{&client_mem, kClient, 0},
                {&network_mem, kNetwork, kNetworkResource},
                {&monitor_mem, kMonitor, kMonitorResource},
                {&mtc_mem, kMtc, kMtcResource}};
    for (int i = 0; i < 4; ++i) {
        objects[i] = fwt::make_obj(made[i].mem, made[i].number, made[i].resource, nullptr);
        objects[i]->hook = Keep;
        CM_ComMgr_SetReady(objects[i]);
    }
    g_script();
    kt::finish();
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

fwt::TestObj* object_of(std::uint16_t number) {
    for (fwt::TestObj* o : objects) {
        if (o && o->cl.object == number) return o;
    }
    // An unknown number falls back to the client, the first object made, so a mistyped sender does
    // not show up as a failure here.
    return objects[0];
}

}  // namespace

int run(const CM_StartEntry* start, void (*script)(), void (*prepare)()) {
    g_start = start;
    g_script = script;
    g_prepare = prepare;
    kt::Tables t;
    // The server's task is the more urgent: it has finished with a message
    // before the client sees the reply.
    t.task(kTaskX, "TASK_X", TaskX, 5, 32, 4);
    t.task(kTaskY, "TASK_Y", TaskY, 10, 32, 4);
    t.timer(kShort, "SRV_T_SHORT", kTaskX);
    t.timer(kMedium, "SRV_T_MEDIUM", kTaskX);
    t.timer(kLong, "SRV_T_LONG", kTaskX);
    t.timer(kClientTimer, "SRV_T_CLIENT", kTaskY);
    kt::resume_order({kTaskX, kTaskY});
    return kt::run_phone(t);
}

void send(std::uint8_t resource, const Bytes& payload, std::uint16_t from, std::uint8_t key_resource) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!payload.empty()) std::memcpy(m, payload.data(), payload.size());
    const zn_address to = zn_name_query(resource);
    EXPECT_NE(to, 0) << "no server on resource " << +resource;
    EXPECT_EQ(CM_ComMgr_SendToAddress(to, object_of(from), key_resource ? key_resource : resource, m), 0);
}

Got next() {
    while (g_got.empty()) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    Got g = std::move(g_got.front());
    g_got.pop_front();
    return g;
}

// With messages for kMonitor and then kNetwork queued, next_to(kNetwork) takes the second and
// leaves the first. The scan restarts after each handled word, since a push invalidates deque
// iterators.
Got next_to(std::uint16_t to) {
    for (;;) {
        for (auto it = g_got.begin(); it != g_got.end(); ++it) {
            if (it->to != to) continue;
            Got g = std::move(*it);
            g_got.erase(it);
            return g;
        }
        CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    }
}

void wait_ticks(std::uint16_t ticks) {
    os_timer_start(kClientTimer, ticks);
    for (;;) {
        const SimWord w = os_msg_receive();
        // The timer's word is caught before the loop handler gets it; other words are handled as
        // usual, so replies still reach g_got.
        if (w == OS_TIMER_MSG_BASE + kClientTimer) return;
        CM_TaskLoop_Handle(kLoopY, w);
    }
}

// Returns a copy: the queue stays as it is, and a later next still delivers these messages.
std::vector<Got> pending() { return {g_got.begin(), g_got.end()}; }

std::uint32_t now_ms() { return os_hw_time_ms_get(); }

std::uint32_t live_blocks() { return kt::live_blocks(); }

}  // namespace srvt
