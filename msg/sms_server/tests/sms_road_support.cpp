#include "sms_road_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "SimConfig.h"
#include "SimDevice.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "cs_main_task.h"
#include "gsm_lib.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kmf_msg.h"
#include "net_server.h"
#include "ooc.h"
#include "os.h"
#include "os_cpu.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pmm.h"
#include "rm_net.h"
#include "rm_sim.h"
#include "sim_cache.h"
#include "sim_card_phone.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator_if.h"
#include "sim_start.h"
#include "simulation_ext_if.h"
#include "sms_memory_server.h"
#include "time_server.h"
#include "sms_server.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"
#include "sms_test_record_read.h"
#include "zn.h"

namespace sms_road {

namespace {

constexpr os_task_id kCard = SIMULATION_SIM_SIMULATOR_TASK;
constexpr os_task_id kRm = RM_CONTROL_TASK_ID;
constexpr os_task_id kSmsTask = SMS_SIM_TASK_ID;
constexpr os_task_id kCs = SMS_SIM_CS_MAIN_TASK;

// The phone's managers of the CS main task (24) and the SIM server's task
// (5), and terminal control's object, which reports the start-up.
constexpr std::uint16_t kCsManager = 24;
constexpr std::uint16_t kSimManager = 5;
constexpr std::uint16_t kTerminalControl = 0x28;
constexpr std::uint8_t kTerminalControlResource = 0x15;
constexpr std::uint8_t kStartUpComplete = 4;

// How long the card's simulator may take to read its files.
constexpr std::chrono::seconds kCardBound{120};

// ---- The program's side ----

// The card's folder, made once per program and removed when it ends (the
// runs' processes end with _exit and leave it).
struct CardFolder {
    std::string path;
    ~CardFolder() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
CardFolder g_card_folder;

void WriteCard() {
    if (!g_card_folder.path.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "r740-smsroad-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "no folder for the card";
        return;
    }
    g_card_folder.path = pattern;
    const simcard::Card card = simcard::test_card();
    for (const auto& [name, text] : {std::pair{"sim_file.txt", card.file_text()}, {"sim_data.txt", card.data_text()}}) {
        const std::string path = pattern + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            ADD_FAILURE() << "cannot write " << path;
            continue;
        }
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// ---- The run's state (each run a process of its own) ----

std::atomic<bool> g_started{false};
std::atomic<bool> g_ready{false};
std::atomic<bool> g_rm_started{false};
std::atomic<unsigned> g_fail_count{0};
std::atomic<std::uint8_t> g_fail_cause{0};
std::atomic<bool> g_plan{false};
std::atomic<std::uint16_t> g_answer_ticks{0};

std::mutex g_lock;
std::vector<Primitive> g_primitives;
std::vector<Traffic> g_traffic;

std::uint32_t TickNow() { return os_hw_time_ms_get() / OS_TICK_MS; }

// ---- SMS_TASK: the simulation with the recorder and the plan ahead ----

// A received message on its way into SMS_TASK: first byte 1 like a simple
// block, a mark no lower layer uses.
struct DeliverJob {
    std::uint8_t one;
    std::uint8_t mark;
    std::uint16_t id;
    std::uint8_t length;
    std::uint8_t centre_length;
    std::uint8_t centre[SMS_SB_ADDRESS_MAX + 1];
    std::uint8_t tpdu[SMS_SIM_TPDU_MAX];
};
constexpr std::uint8_t kJobMark = 0xEE;
constexpr std::uint16_t kDeliverJob = 0x7B0C;

const DeliverJob* AsDeliverJob(SimWord w) {
    if (w < 0x1000) return nullptr;
    const auto* b = reinterpret_cast<const DeliverJob*>(w);
    if (!os_block_known(b) || os_block_requested_size(b) < sizeof(DeliverJob)) return nullptr;
    return b->one == 1 && b->mark == kJobMark && b->id == kDeliverJob ? b : nullptr;
}

std::uint8_t* Copy(const std::uint8_t* bytes, std::size_t n) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (b && n) std::memcpy(b, bytes, n);
    return b;
}

void DeliverNow(const DeliverJob& job) {
    auto* p = static_cast<SmsLlTpduInd*>(os_block_alloc(sizeof(SmsLlTpduInd) < 16 ? 16 : sizeof(SmsLlTpduInd)));
    if (!p) return;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->head = SmsLlHeader{1, SMS_SIM_LOWER_LAYER, SMS_LL_TPDU_IND};
    p->length = job.length;
    p->address = Copy(job.centre, job.centre_length);
    p->tpdu = job.length ? Copy(job.tpdu, job.length) : nullptr;
    sms_sim_send(p);
}

// The primitive's id when the word is one of the SMS server's, else 0.
std::uint16_t Record(SimWord w) {
    std::optional<Primitive> r = sms_record::PrimitiveOf(w, TickNow());
    if (!r) return 0;
    const std::uint16_t id = r->id;
    std::lock_guard<std::mutex> lock(g_lock);
    g_primitives.push_back(std::move(*r));
    return id;
}

// Steps the simulation's result selection to the result of `code`.
void SelectResult(std::uint8_t code) {
    for (int i = 0; i < SMS_SIM_RESULT_COUNT && sms_sim_result_code() != code; ++i) sms_sim_result_select(1);
    EXPECT_EQ(sms_sim_result_code(), code) << "the simulation has no result of RP cause " << int(code);
}

// Before a submit: the result the plan gives it.
void PlanApply() {
    if (!g_plan.load()) return;
    unsigned left = g_fail_count.load();
    if (left > 0 && g_fail_count.compare_exchange_strong(left, left - 1)) {
        SelectResult(g_fail_cause.load());
        return;
    }
    SelectResult(0);
    g_plan.store(false);
}

void SmsPlace() {
    static const CM_TimerPair kTimers[] = {{SMS_SIM_TIMER, CM_TIMER_KIND_SHORT}};
    CM_Timer_TaskInit(kTimers, 1);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (const DeliverJob* job = AsDeliverJob(w)) {
            DeliverNow(*job);
            os_block_dealloc(const_cast<DeliverJob*>(job));
            continue;
        }
        const bool submit = Record(w) == SMS_LL_SUBMIT_REQ;
        if (submit) PlanApply();
        sms_sim_message(w);
        const std::uint16_t ticks = g_answer_ticks.load();
        if (submit && ticks && sms_sim_pending()) os_timer_start(SMS_SIM_TIMER, ticks);
    }
}

// ---- CS_MAIN_TASK: the task's own loop over its start table's objects ----

// A block of the radio layer (RM_CONTROL_TASK's answers to the network
// server).
bool RmBlock(SimWord w) {
    if (w < 0x1000) return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(w);
    return os_block_known(b) && os_block_requested_size(b) >= 2 && b[0] == 1 && b[1] == RM_BLOCK_LAYER;
}

// The SMS server's start-up over and no transaction in progress; the
// network simulation has started (RM_CONTROL_TASK waits a second before it
// answers the network server, holding what the server asked meanwhile).
void ReadyCheck() {
    if (g_ready.load() || !g_rm_started.load()) return;
    const SMS_Server* s = SMS_Server_object();
    if (s->base.cls != &SMS_Server_Class || !s->params_loaded || s->ctx.memory.startup_running) return;
    for (const SmsSrvSlot& slot : s->slots)
        if (!slot.free) return;
    g_ready.store(true);
}

// The SIM card server's short-message record events, which the upper
// layer posts to the UI task: the memory server's. Handed on from the
// program's UI task (SimEvent, the forwarder), they reach the server's
// subscription here. A lower layer's block, whose second byte names its
// layer, is none of them.
bool SimShortMessageEvent(const CM_SimpleEvent* e) {
    return e->kind == CM_SIMPLE_EVENT_KIND && e->flags == 0 && sim_event_to_ui(CM_SimpleEvent_Id(e));
}

bool SimRecordEvent(SimWord w) {
    if (w < 0x1000) return false;
    auto* e = reinterpret_cast<CM_SimpleEvent*>(w);
    if (!os_block_known(e) || os_block_requested_size(e) < sizeof(CM_SimpleEvent) || !SimShortMessageEvent(e))
        return false;
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a1 = e->args[0], a2 = e->args[1], a3 = e->args[2];
    os_block_dealloc(e);
    CM_ComMgr_BroadcastEvent(id, a1, a2, a3);
    CM_ComMgr_DrainLocalQueue();
    CM_ComMgr_UpdateSubscriptions();
    return true;
}

// The permanent memory the memory server stores in: the program's when it
// has started one, else one of the run's own in the card's folder (each run
// a process of its own, each with a fresh store).
void PermanentMemory() {
    if (pmm_started()) return;
    std::string pattern = g_card_folder.path + "/pmm-XXXXXX";
    if (g_card_folder.path.empty() || !::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "no folder for the permanent memory";
        return;
    }
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, pattern.c_str(), 0);
    pmm_init();
    EXPECT_TRUE(pmm_started()) << "the permanent memory did not start in " << pattern;
}

void CsPlace() {
    cs_main_task_init();
    for (const CM_StartEntry* e = cs_main_task_start_table(); e->create; ++e) e->create(e->object);
    // Started and ready, as the state-control task's activation leaves them.
    ooc_send0(NETServer_object(), CL_START);
    CM_ComMgr_SetReady(NETServer_object());
    // The SMS memory server, which the phone has in the UI task (whose
    // place is the program's), on the permanent memory.
    PermanentMemory();
    SMSMemoryServer_create(SMS_MEMORY_SERVER_OBJECT);
    // The time server, whose clock stamps the messages stored.
    void* time_server = TimeServer_new(TIME_SERVER_OBJECT);
    ooc_send0(time_server, CL_START);
    CM_ComMgr_SetReady(time_server);
    CM_ComMgr_UpdateSubscriptions();
    EXPECT_EQ(SMS_Server_object()->base.cls, &SMS_Server_Class);
    EXPECT_EQ(sms_memory_server()->base.base.cls, &SMSMemoryServer_Class);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (RmBlock(w)) g_rm_started.store(true);
        if (!SimRecordEvent(w)) cs_main_task_handle(w);
        ReadyCheck();
    }
}

// ---- SIM_SERVER_TASK: the SIM server, started after terminal control's
// start-up complete ----

int Broadcast(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a1 = e->args[0], a2 = e->args[1], a3 = e->args[2];
    os_block_dealloc(e);
    CM_ComMgr_BroadcastEvent(id, a1, a2, a3);
    return 1;
}

CM_ComMgrDyn g_sim_dyn;
CM_ComMgrRecord g_sim_records[12];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kSimInstance = {&g_sim_dyn, g_sim_records, kNoStart, nullptr, "CM_SIM", 12, 0, kSimManager};
const CM_TaskLoopConfig kSimLoop = {&kSimInstance, nullptr, 0, nullptr, Broadcast, nullptr};

OocWord Drop(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kTerminalEvents[] = {{CL_MESSAGE_IN, Drop}, {0, nullptr}};
const OocClass kTerminalClass = {&kTerminalClass, &ConnLayer_Class, kTerminalEvents, 1, sizeof(ConnLayer),
                                 "TerminalControlStandin"};
ConnLayer g_terminal{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

void SimServerPlace() {
    CM_TaskLoop_Init(kSimLoop);
    SIM_Server_create(SIM_SRV_OBJECT);
    CM_ComMgr_SetReady(sim_srv_server());
    g_terminal.cls = &kTerminalClass;
    EXPECT_NE(CM_ComMgr_Register(&g_terminal, kTerminalControl, kTerminalControlResource), 0);
    CM_ComMgr_SetReady(&g_terminal);
    CM_ComMgr_UpdateSubscriptions();
    // Terminal control reports the phone's start-up complete: the server
    // sends what it keeps at once from then on; then it starts.
    if (std::uint8_t* m = CM_KMFMes_Alloc(4)) {
        const std::uint8_t b[4] = {0, 0xC0, 0, kStartUpComplete};
        std::memcpy(m, b, sizeof b);
        CM_ComMgr_SendInd(&g_terminal, m);
    }
    CM_ComMgr_DrainLocalQueue();
    ooc_send0(sim_srv_server(), CL_START);
    CM_ComMgr_DrainLocalQueue();
    CM_ComMgr_UpdateSubscriptions();
    interrupt_nest_enter();
    for (;;) {
        interrupt_nest_leave();
        const SimWord m = os_msg_receive();
        interrupt_nest_enter();
        CM_TaskLoop_Handle(kSimLoop, m);
    }
}

// ---- The link layer's trace of the server's messages ----

void TraceHook(std::uint8_t* h) {
    std::optional<Traffic> t = sms_record::ServerMessageOf(h, TickNow());
    if (!t) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_traffic.push_back(std::move(*t));
}

// ---- The program's UI task: the SIM card server's record events handed
// on to the memory server ----

void HandOn(CM_SimpleEvent* e) {
    if (os_msg_send_no_wait(kCs, reinterpret_cast<SimWord>(e))) return;
    ADD_FAILURE() << "SIM event " << std::hex << CM_SimpleEvent_Id(e) << " not handed on to CS_MAIN_TASK";
    os_block_dealloc(e);
}

// An object of the UI task subscribed to the events, for a UI task whose
// loop hands simple events to their subscribers (the phone's).
OocWord Forward(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) {
        ADD_FAILURE() << "no block for SIM event " << std::hex << id;
        return 0;
    }
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->word = sim_event_word(id, 3);
    e->args[0] = a1;
    e->args[1] = a2;
    e->args[2] = a3;
    HandOn(e);
    return 0;
}

const std::uint16_t kSimEvents[] = {SIM_EV_SMS_6C, SIM_EV_SMS_STORAGE, SIM_EV_SMS_WRITE, SIM_EV_SMS_STATUS,
                                    SIM_EV_SMS_75, SIM_EV_SMS_7A,      SIM_EV_SMS_7B,    0};
const std::uint16_t* const kSimSubscriptions[] = {kSimEvents, nullptr};
const OocEvent kForwarderEvents[] = {{SIM_EV_SMS_6C, Forward}, {SIM_EV_SMS_STORAGE, Forward},
                                     {SIM_EV_SMS_WRITE, Forward}, {SIM_EV_SMS_STATUS, Forward},
                                     {SIM_EV_SMS_75, Forward}, {SIM_EV_SMS_7A, Forward},
                                     {SIM_EV_SMS_7B, Forward}, {0, nullptr}};
const OocClass kForwarderClass = {&kForwarderClass, &ConnLayer_Class, kForwarderEvents, 7, sizeof(ConnLayer),
                                  "SimEventForwarder"};
ConnLayer g_forwarder{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

void ForwarderMake() {
    g_forwarder.cls = &kForwarderClass;
    EXPECT_NE(CM_ComMgr_Register(&g_forwarder, 0, 0), 0) << "the SIM events' forwarder did not register";
    CM_ComMgr_SetSubscriptions(&g_forwarder, kSimSubscriptions);
    CM_ComMgr_SetReady(&g_forwarder);
    CM_ComMgr_UpdateSubscriptions();
}

// ---- SIMULATION_SIM_SIMULATOR_TASK: the card, then the road ----

// The SIM layer's shared state and seams as a phone starts with them (the
// run is a child of the program, whose other tests may have left values in
// them).
void SimLayerFresh() {
    sim_flags = {};
    sim_l2_upper_hooks_set({});
    sim_l2_exchange_hooks_set({});
    sim_cache_hooks_set(sim_cache_hooks_default());
    sim_cache_reset();
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    sim_srv_card_data_set({});
}

void CardPlace() {
    SimLayerFresh();
    zn_set_trace_hook(TraceHook);
    sms_sim_sends_set(nullptr);
    sms_sim_pending_clear();
    sms_sim_rpc_post_set(KavoNOS_RPC_post);
    SelectResult(0);
    // The card's simulator reads its files from the run directory when it
    // starts; the program's own readers (the language pack) find theirs
    // there again once it has.
    char rundir[1024] = "";
    if (SimPropertyGetString("rundir", rundir, sizeof rundir) < 0) rundir[0] = '\0';
    SimConfigSetProperty("rundir", (g_card_folder.path + "/").c_str());
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    sim_simulator_create();
    const auto until = std::chrono::steady_clock::now() + kCardBound;
    while (!sim_simulator_start_flag() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sim_simulator_start_flag()) << "the card's simulator did not start";
    SimConfigSetProperty("rundir", rundir);
    // The server's peers before the SIM server: the SMS server hears the
    // card ready.
    for (os_task_id id : {kRm, kCs, kSmsTask, static_cast<os_task_id>(KAVORPC_TASK), SIM_L2_TASK, SIM_UPL_TASK,
                          SIM_SERVER_TASK})
        os_task_resume(id);
    sim_simulator_phone_task();
}

// A road task with the phone's priority and time slices.
void Task(kt::Tables& t, os_task_id id, const char* name, void (*entry)()) {
    const os_task_table_entry& row = os_builtin_tables.tasks[id - OS_FIRST_STATIC_TASK];
    t.task(id, name, entry, row.priority, row.normal_length, row.fast_length);
}

}  // namespace

// ---- The phone ----

void Add(kt::Tables& t) {
    WriteCard();
    simcard::alphabet_load();
    Task(t, KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry);
    Task(t, kCard, "SIMULATION_SIM_SIMULATOR_TASK", CardPlace);
    Task(t, kRm, "RM_CONTROL_TASK", rm_control_task_entry);
    Task(t, kSmsTask, "SMS_TASK", SmsPlace);
    Task(t, kCs, "CS_MAIN_TASK", CsPlace);
    Task(t, SIM_UPL_TASK, "SIM_UPL_TASK", SIM_UPL_TASK_entry);
    Task(t, SIM_L2_TASK, "SIM_L2_TASK", SIM_L2_TASK_entry);
    Task(t, SIM_SERVER_TASK, "SIM_SERVER_TASK", SimServerPlace);
    // The timers of the SMS task, the CS main task and the SIM tasks are the
    // phone's rows (the network simulation's of RM_CONTROL_TASK is not
    // needed: the network server's state is all the SMS server asks).
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_timer_table_entry& row = os_builtin_tables.timers[i];
        if (row.owner != kSmsTask && row.owner != kCs && row.owner != SIM_UPL_TASK && row.owner != SIM_L2_TASK &&
            row.owner != SIM_SERVER_TASK)
            continue;
        EXPECT_EQ(t.timers[i].owner, 255) << "timer " << i + OS_FIRST_STATIC_TIMER << " is the program's";
        t.timers[i] = row;
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
}

void Route(std::uint8_t* table, std::size_t size) {
    const struct {
        std::uint16_t object;
        os_task_id task;
    } routes[] = {{kSimManager, SIM_SERVER_TASK},
                  {SIM_SRV_OBJECT, SIM_SERVER_TASK},
                  {kTerminalControl, SIM_SERVER_TASK},
                  {kCsManager, kCs},
                  {NET_SERVER_OBJECT, kCs},
                  {SMS_SERVER_OBJECT, kCs},
                  {SMS_MEMORY_SERVER_OBJECT, kCs},
                  {TIME_SERVER_OBJECT, kCs}};
    for (const auto& r : routes) {
        EXPECT_LT(r.object, size);
        if (r.object < size) table[r.object] = r.task;
    }
}

void Start() {
    if (g_started.exchange(true)) return;
    if (os_running_task_get() == SIM_UI_TASK) ForwarderMake();
    else ADD_FAILURE() << "the road started from task " << int(os_running_task_get()) << ", not the UI task's place";
    os_task_resume(kCard);
}

int SimEvent(CM_SimpleEvent* e) {
    if (!SimShortMessageEvent(e)) return 0;
    HandOn(e);
    return 1;
}

bool Ready() { return g_ready.load(); }

std::uint32_t Tick() { return TickNow(); }

// ---- The network simulation ----

std::vector<Primitive> Primitives(std::uint16_t id) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!id) return g_primitives;
    std::vector<Primitive> of;
    for (const Primitive& p : g_primitives)
        if (p.id == id) of.push_back(p);
    return of;
}

namespace {

// The bytes a block counts in its first byte, within the block.
Bytes Counted(const Bytes& block) {
    if (block.empty()) return {};
    const std::size_t n = std::min<std::size_t>(block[0], block.size() - 1);
    return Bytes(block.begin() + 1, block.begin() + 1 + static_cast<std::ptrdiff_t>(n));
}

bool OctetCoding(std::uint8_t dcs) {
    return (dcs >= 0x04 && dcs <= 0x0B) || (dcs >= 0x14 && dcs <= 0x1B) || (dcs >= 0x20 && dcs <= 0x3F) ||
           (dcs >= 0xE0 && dcs <= 0xEF) || (dcs >= 0xF4 && dcs <= 0xF7) || dcs >= 0xFC;
}

std::size_t UserDataOctets(std::uint8_t udl, std::uint8_t dcs) {
    return OctetCoding(dcs) ? udl : (udl * 7u + 7u) / 8u;
}

}  // namespace

bool SubmitOf(const Primitive& p, Submit* out) {
    if (p.id != SMS_LL_SUBMIT_REQ) return false;
    *out = Submit{};
    out->bearer = p.value;
    out->more = p.extra;
    if (!p.first.empty())
        out->centre.assign(p.first.begin(), p.first.begin() + 1 + static_cast<std::ptrdiff_t>(Counted(p.first).size()));
    const Bytes t = Counted(p.second);
    out->tick = p.tick;
    if (t.size() < 4 || (t[0] & 3) != 1) return false;
    out->first_octet = t[0];
    out->mr = t[1];
    const std::size_t da = (t[2] + 1u) / 2u + 2u;
    std::size_t at = 2 + da;
    if (t.size() < at + 3) return false;
    out->destination.assign(t.begin() + 2, t.begin() + static_cast<std::ptrdiff_t>(at));
    out->pid = t[at++];
    out->dcs = t[at++];
    const std::uint8_t vpf = (t[0] >> 3) & 3;
    const std::size_t vp = vpf == 0 ? 0 : vpf == 2 ? 1 : 7;
    if (t.size() < at + vp + 1) return false;
    out->validity.assign(t.begin() + static_cast<std::ptrdiff_t>(at), t.begin() + static_cast<std::ptrdiff_t>(at + vp));
    at += vp;
    out->udl = t[at++];
    const std::size_t octets = UserDataOctets(out->udl, out->dcs);
    if (t.size() != at + octets) return false;
    out->user_data.assign(t.begin() + static_cast<std::ptrdiff_t>(at),
                          t.begin() + static_cast<std::ptrdiff_t>(at + octets));
    return true;
}

std::vector<Submit> Submits() {
    std::vector<Submit> out;
    for (const Primitive& p : Primitives(SMS_LL_SUBMIT_REQ)) {
        Submit s;
        EXPECT_TRUE(SubmitOf(p, &s)) << "a submit whose TPDU does not hold its fields";
        out.push_back(s);
    }
    return out;
}

std::vector<Report> Reports() {
    std::vector<Report> out;
    for (const Primitive& p : Primitives(SMS_LL_REPORT_REQ)) {
        Report r;
        r.cause = p.value;
        r.tick = p.tick;
        r.tpdu = Counted(p.first);
        // DELIVER-REPORT: first octet, TP-FCS (with a cause), TP-PI, then
        // TP-PID, TP-DCS and TP-UDL with TP-UD as TP-PI says.
        const Bytes& t = r.tpdu;
        std::size_t at = r.cause ? 2 : 1;
        if (t.size() > at) {
            const std::uint8_t pi = t[at];
            while (at < t.size() && (t[at] & 0x80)) ++at;  // extended TP-PI
            ++at;
            if (pi & 0x01) ++at;
            std::uint8_t dcs = 0;
            if ((pi & 0x02) && at < t.size()) dcs = t[at++];
            if ((pi & 0x04) && at < t.size()) {
                const std::size_t octets = UserDataOctets(t[at++], dcs);
                if (at + octets <= t.size())
                    r.user_data.assign(t.begin() + static_cast<std::ptrdiff_t>(at),
                                       t.begin() + static_cast<std::ptrdiff_t>(at + octets));
                else
                    ADD_FAILURE() << "a DELIVER-REPORT whose user data passes its end";
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

void FailNext(unsigned count, std::uint8_t rp_cause) {
    g_fail_cause.store(rp_cause);
    g_fail_count.store(count);
    g_plan.store(true);
}

void AnswerAfter(std::uint16_t ticks) { g_answer_ticks.store(ticks); }

void Deliver(const Bytes& tpdu, const Bytes& centre) {
    auto* job = static_cast<DeliverJob*>(os_block_alloc(sizeof(DeliverJob)));
    ASSERT_NE(job, nullptr);
    std::memset(job, 0, sizeof *job);
    job->one = 1;
    job->mark = kJobMark;
    job->id = kDeliverJob;
    EXPECT_LE(tpdu.size(), sizeof job->tpdu);
    EXPECT_LE(centre.size(), sizeof job->centre);
    job->length = static_cast<std::uint8_t>(std::min(tpdu.size(), sizeof job->tpdu));
    std::memcpy(job->tpdu, tpdu.data(), job->length);
    job->centre_length = static_cast<std::uint8_t>(std::min(centre.size(), sizeof job->centre));
    std::memcpy(job->centre, centre.data(), job->centre_length);
    os_msg_send_wait(kSmsTask, reinterpret_cast<SimWord>(job));
}

Bytes Centre(const char* number) {
    std::uint8_t b[SMS_SIM_TPDU_MAX];
    const std::uint8_t n = gsm_ascii_to_bcd_octets(b, number);
    return Bytes(b, b + n);
}

// ---- Traffic ----

std::vector<Traffic> TrafficOf(std::uint16_t key, bool to_server) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Traffic> of;
    for (const Traffic& t : g_traffic)
        if (t.key == key && t.to_server == to_server) of.push_back(t);
    return of;
}

std::vector<Traffic> AllTraffic() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_traffic;
}

}  // namespace sms_road
