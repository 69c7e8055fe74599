/*
 * Hosts a test script in a single task and joins the card-access table to the card delegate. A
 * command enters through ApduSend, which records its tag and sends a copy to the delegate; the
 * answer returns as an event to g_client, whose Data handler passes it to wimi_card_answer under
 * the same tag. Messages wait in the task's local queue until settle() drains it, so a script
 * settles before it looks at a result. The script is kept in g_script before the phone starts, and
 * up() has to create the delegate before commands can reach the card.
 */
#include "wimi_wm_phone.h"

#include <array>
#include <cstring>

#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "ooc.h"
#include "wim_pemba.h"
#include "wim_simdeleg.h"
#include "wimi_wm.h"
#include "wimi_wm_sl.h"
#include "zn.h"

namespace wwp {

namespace {

constexpr os_task_id kApplProt = 37;
constexpr std::uint8_t kCm = fwt::kCmX;
constexpr os_timer_id kShort = 2;

void (*g_script)() = nullptr;

CM_ComMgrDyn dyn;
CM_ComMgrRecord rec[12];
std::uint16_t numbers[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
CM_ComMgrInstance inst = {&dyn, rec, kNoStart, numbers, "CM_APPL_PROT", 12, 0, kCm};
const CM_TimerPair kTimers[] = {{kShort, 1}};
CM_TaskLoopConfig loop = {&inst, kTimers, 1, nullptr, nullptr, nullptr};

void* g_deleg = nullptr;
bool g_usable = false;
std::vector<std::uint8_t> g_readerRequests;
std::vector<std::uint8_t> g_sentTags;
SendHook g_hook = nullptr;

void routes() {
    // Static, because only the table's address is handed over and it has to outlive this call.
    // Object numbers not set here stay at ZN_TASK_NONE.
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

// ---- WIM timers: the test ends them itself ----
OocWord TimerExpiry(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kTimerClientEvents[] = {{CM_TIMER_EXPIRY, TimerExpiry}, {0, nullptr}};
const OocClass kTimerClientClass = {&kTimerClientClass, &Object_Class, kTimerClientEvents, 0, sizeof(OocObject),
                                    "WimiWmTimerClient"};
OocObject g_timerClient{&kTimerClientClass};

void Task() {
    routes();
    zn_init();
    CM_TaskLoop_Init(loop);
    wim_pemba_timer_client_set(&g_timerClient);
    settle();
    g_script();
    settle();
    wim_pemba_timer_client_set(nullptr);
    kt::finish();
    // Keeps the task function from returning once the script is done.
    for (;;) CM_TaskLoop_Handle(loop, os_msg_receive());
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
// Unlike Closed, this keeps g_deleg, so down() still sends the close.
OocWord Lost(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_usable = false;
    return 0;
}
// a2 packs the tag above a 16-bit length: 0x00050022 is tag 5 with 34 bytes at a3. With length 0,
// a3 is a status instead of a pointer, and a zero status becomes 15 so that an empty answer is not
// reported with status 0.
OocWord Data(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    const auto tag = static_cast<std::uint8_t>(a2 >> 16);
    const auto length = static_cast<std::uint16_t>(a2);
    if (length)
        wimi_card_answer(tag, 0, length, reinterpret_cast<std::uint8_t*>(a3));
    else
        wimi_card_answer(tag, static_cast<std::uint8_t>(a3 ? a3 : 15), 0, nullptr);
    return 0;
}

const OocEvent kClientEvents[] = {{WIM_SIM_DELEG_CLOSED, Closed}, {WIM_SIM_DELEG_CHANNEL, Channel},
                                  {WIM_SIM_DELEG_DATA, Data},     {WIM_SIM_DELEG_LOST, Lost},
                                  {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &Object_Class, kClientEvents, 4, sizeof(OocObject), "WimiWmClient"};
OocObject g_client{&kClientClass};

// ---- The card-access table, tagged as the WIM server tags ----

std::uint8_t Tag(const WimiSlContext* c) { return static_cast<std::uint8_t>(wimi_request_id_of(c)); }
// The tag is recorded and the hook called before the delegate is looked at, so a script sees even
// a command that is then dropped. Tag 5 with 7 bytes goes out as 0x00050007.
void ApduSend(std::uint8_t tag, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    g_sentTags.push_back(tag);
    if (g_hook) g_hook(tag, command, length);
    if (!g_deleg) return;
    auto* copy = static_cast<std::uint8_t*>(wim_pemba_malloc(length));
    if (!copy) return;
    std::memcpy(copy, command, length);
    ooc_send(g_deleg, WIM_SIM_DELEG_SEND, 0, static_cast<OocWord>(tag) << 16 | length, ooc_ptr(copy));
}
void ReadersRequest(std::uint8_t tag) { g_readerRequests.push_back(tag); }
void PowerOn(std::uint8_t) {}
void PowerOff(std::uint8_t) {}

const WimiSlCardAccess kAccess = {Tag, ApduSend, ReadersRequest, PowerOn, PowerOff};

}  // namespace

// Subscriptions are updated before each drain, since the messages just handled may have changed
// them. The 1000 rounds bound a queue that keeps refilling itself.
void settle() {
    for (int round = 0; round < 1000; ++round) {
        CM_ComMgr_UpdateSubscriptions();
        if (CM_ComMgr_DrainLocalQueue() == 0) return;
    }
}

std::uint32_t live_blocks() { return kt::live_blocks(); }

bool up(simwim::Card& card) {
    g_readerRequests.clear();
    g_sentTags.clear();
    simwim::reader_create(&card);
    g_deleg = wim_sim_deleg_create(&g_client, 0);
    if (!g_deleg) return false;
    // The channel's report arrives through the queue, so g_usable means something only after
    // settle().
    ooc_send0(g_deleg, WIM_SIM_DELEG_OPEN);
    settle();
    wimi_sl_card_access_set(&kAccess);
    return g_usable;
}

// The table goes first so that no new command starts, and the reader last, after the delegate's
// close has been worked off.
void down() {
    wimi_sl_card_access_set(nullptr);
    if (g_deleg) ooc_send0(g_deleg, WIM_SIM_DELEG_CLOSE);
    settle();
    simwim::reader_delete();
}

std::vector<std::uint8_t>& reader_requests() { return g_readerRequests; }
std::vector<std::uint8_t>& sent_tags() { return g_sentTags; }
void on_send(SendHook hook) { g_hook = hook; }

int run(void (*script)()) {
    g_script = script;
    kt::Tables t;
    t.task(kApplProt, "APPL_PROT_TASK", Task, 100, 32, 4);
    t.timer(kShort, "WIMI_T_SHORT", kApplProt);
    kt::resume_order({kApplProt});
    return kt::run_phone(t);
}

}  // namespace wwp
