/*
 * Runs a test script inside a simulated phone task and carries card commands between the layer
 * under test and the card delegate. A command enters at ApduSend, goes to the delegate as a
 * message, and its answer comes back to Data, which finds the sender by tag and records the action
 * its router returns. Messages move only while the queue is drained, so a script has to call
 * settle() before it looks at a result. The state is held in globals shared by the script, the
 * event handlers and the access table. A script calls up() before it sends and down() when it is
 * finished.
 */
#include "wimi_card_phone.h"

#include <array>
#include <cstring>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "ooc.h"
#include "wim_pemba.h"
#include "wim_simdeleg.h"
#include "wimi_sl_drive.h"
#include "zn.h"

namespace wcd {

namespace {

constexpr os_task_id kApplProt = 37;
constexpr std::uint8_t kCm = fwt::kCmX;
constexpr os_timer_id kShort = 2;

void (*g_script)() = nullptr;

CM_ComMgrDyn dyn;
CM_ComMgrRecord rec[12];
// These numbers lie within 0x20 to 0x2F, the range that routes() assigns to this task.
std::uint16_t numbers[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrInstance inst = {&dyn, rec, kNoStart, numbers, "CM_APPL_PROT", 12, 0, kCm};
const CM_TimerPair kTimers[] = {{kShort, 1}};
CM_TaskLoopConfig loop = {&inst, kTimers, 1, nullptr, nullptr, nullptr};

void* g_deleg = nullptr;
bool g_usable = false;
std::vector<WimiSlContext*> g_contexts;
std::vector<Action> g_actions;
int g_powerOn = 0;
int g_powerOff = 0;
Router g_router = wsd::answer;
TagRouter g_tagRouter = nullptr;

// Each object hosted here is mapped to the one task, and the other entries are marked as having
// none. The table is static because its address is handed over and has to stay valid after this
// function returns.
void routes() {
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        t.fill(ZN_TASK_NONE);
        t[kCm] = kApplProt;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kApplProt;
        t[0x51] = kApplProt;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// The first settle() delivers what the start-up queued before the script runs, and the second
// delivers what the script left behind before finish() is called. The script runs within this
// task, so nothing else drains the local queue while it is busy.
void Task() {
    routes();
    zn_init();
    CM_TaskLoop_Init(loop);
    settle();
    g_script();
    settle();
    kt::finish();
    for (;;) CM_TaskLoop_Handle(loop, os_msg_receive());
}

// Tags count from 1, so tag 1 is slot 0. Tag 0, a tag past the end and the tag of a released
// context all give null.
WimiSlContext* ByTag(std::uint8_t tag) {
    return tag >= 1 && tag <= g_contexts.size() ? g_contexts[tag - 1] : nullptr;
}

// ---- The delegate's client ----

OocWord Channel(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    g_usable = a2 == WIM_SIM_DELEG_USABLE;
    return 0;
}
OocWord Closed(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_deleg = nullptr;
    g_usable = false;
    return 0;
}
OocWord Lost(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_usable = false;
    return 0;
}
OocWord Data(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // One word carries both values, packed as in ApduSend: 0x0002000A is tag 2 with 10 bytes.
    const auto tag = static_cast<std::uint8_t>(a2 >> 16);
    const auto length = static_cast<std::uint16_t>(a2);
    // A tag router replaces the whole path below: it takes over the data block, so nothing is
    // freed here, and no action is recorded.
    if (g_tagRouter) {
        if (length)
            g_tagRouter(tag, 0, reinterpret_cast<std::uint8_t*>(a3), length);
        else
            g_tagRouter(tag, static_cast<std::uint8_t>(a3 ? a3 : 15), nullptr, 0);
        return 0;
    }
    WimiSlContext* c = ByTag(tag);
    std::uint8_t action = 0;
    // With length 0 there is no response and a3 is an error code instead of a pointer. A zero code
    // is passed on as 15, because error 0 tells the router that the card answered.
    if (length) {
        auto* data = reinterpret_cast<std::uint8_t*>(a3);
        action = g_router(c, 0, data, length);
        // The block ends here, so a router has to copy whatever it wants to keep.
        wim_pemba_free(data);
    } else {
        action = g_router(c, static_cast<std::uint8_t>(a3 ? a3 : 15), nullptr, 0);
    }
    g_actions.push_back({tag, action});
    return 0;
}

const OocEvent kClientEvents[] = {{WIM_SIM_DELEG_CLOSED, Closed}, {WIM_SIM_DELEG_CHANNEL, Channel},
                                  {WIM_SIM_DELEG_DATA, Data},     {WIM_SIM_DELEG_LOST, Lost},
                                  {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &Object_Class, kClientEvents, 4, sizeof(OocObject), "WimiCardClient"};
OocObject g_client{&kClientClass};

// ---- The card-access table ----

std::uint8_t Tag(const WimiSlContext* c) {
    // The reverse of ByTag: slot 0 gives tag 1, and 0 means that the context is not in the list.
    for (std::size_t i = 0; i < g_contexts.size(); ++i)
        if (g_contexts[i] == c) return static_cast<std::uint8_t>(i + 1);
    return 0;
}
void ApduSend(std::uint8_t tag, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    if (!g_deleg) return;
    // The command bytes stay the caller's, while the message is delivered later, so a copy from
    // the service layer's heap travels with it.
    auto* copy = static_cast<std::uint8_t*>(wim_pemba_malloc(length));
    if (!copy) return;
    std::memcpy(copy, command, length);
    ooc_send(g_deleg, WIM_SIM_DELEG_SEND, 0, static_cast<OocWord>(tag) << 16 | length, ooc_ptr(copy));
}
void ReadersRequest(std::uint8_t) {}
void PowerOn(std::uint8_t) { ++g_powerOn; }
void PowerOff(std::uint8_t) { ++g_powerOff; }

const WimiSlCardAccess kAccess = {Tag, ApduSend, ReadersRequest, PowerOn, PowerOff};

}  // namespace

void settle() {
    // Handling a message can queue others, so the rounds go on until a drain delivers nothing. The
    // limit of 1000 keeps objects that answer each other endlessly from hanging the test.
    for (int round = 0; round < 1000; ++round) {
        CM_ComMgr_UpdateSubscriptions();
        if (CM_ComMgr_DrainLocalQueue() == 0) return;
    }
}

std::uint32_t live_blocks() { return kt::live_blocks(); }

// The reader exists before the delegate is told to open. The open only queues a message; settle()
// lets the answer reach Channel, which sets the flag returned at the end.
bool up(simwim::Card& card) {
    g_actions.clear();
    g_powerOn = g_powerOff = 0;
    simwim::reader_create(&card);
    g_deleg = wim_sim_deleg_create(&g_client, 0);
    if (!g_deleg) return false;
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    settle();
    wimi_sl_card_access_set(&kAccess);
    return g_usable;
}

// The table is removed first, so the layer has no card path while the rest closes. The close is
// settled before the reader is deleted, which lets the Closed handler clear g_deleg.
void down() {
    wimi_sl_card_access_set(nullptr);
    if (g_deleg) ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE);
    settle();
    simwim::reader_delete();
}

WimiSlContext* context(WimiSlContext* existing) {
    WimiSlContext* c = wimi_sl_ctx_new(existing);
    if (!c) return nullptr;
    c->appIndex = 0;
    // The place in the list becomes the tag: the first context gets 1, the next 2.
    g_contexts.push_back(c);
    return c;
}

// The slot is emptied, not erased, so the other contexts keep their tags: with the first of three
// released, the third still answers to tag 3.
void release(WimiSlContext* c) {
    for (auto& slot : g_contexts)
        if (slot == c) slot = nullptr;
    wimi_sl_ctx_free(c);
}

std::vector<Action>& actions() { return g_actions; }
int power_ons() { return g_powerOn; }
void route(Router router) { g_router = router ? router : wsd::answer; }
void route_tags(TagRouter router) { g_tagRouter = router; }
void send(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command) { ApduSend(tag, 0, length, command); }
int power_offs() { return g_powerOff; }

bool open_app(WimiSlContext* c) {
    c->operation = WIMI_SL_OP_OPEN;
    if (wimi_sl_app_open(c, 0) != 0) return false;
    settle();
    // The step and the last action are read before wimi_sl_op_end ends the operation. The list is
    // then cleared, so a script sees only the actions of its own commands.
    const bool ok = c->step == 192 && !g_actions.empty() && g_actions.back().action == WIMI_SL_ACT_SELECTED;
    wimi_sl_op_end(c);
    g_actions.clear();
    return ok && c->apps->open && c->apps->channel != WIMI_SL_NO_CHANNEL;
}

int run(void (*script)()) {
    // Task takes no arguments, so the script is left in a global before the phone starts.
    g_script = script;
    kt::Tables t;
    t.task(kApplProt, "APPL_PROT_TASK", Task, 100, 32, 4);
    t.timer(kShort, "WIMI_T_SHORT", kApplProt);
    kt::resume_order({kApplProt});
    return kt::run_phone(t);
}

}  // namespace wcd
