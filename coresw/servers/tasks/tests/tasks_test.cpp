// The task entries in small phone scenarios: UI events and timers, the posting
// of UI events, the audio and accessory routing, the phonebook server's start and
// timer, a stand-in entry; and the dialling-number conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "TaskEntries.h"
#include "terminal_adapter.h"
#include "srvtone_tuneplayer.h"
#include "acc_server.h"
#include "cm_commgr.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "mfind.h"
#include "os_mem.h"
#include "panel_server.h"
#include "pb_entry.h"
#include "pb_lmem.h"
#include "pb_server.h"
#include "srvtone_entry.h"
#include "tasks.h"
#include "zn.h"

namespace {

constexpr os_task_id kDriver = 26;  // the phone leaves task 26 unused
constexpr os_timer_id kDriverTimer = 10;
constexpr SimWord kNotify = 1000;

using kt::live_blocks;

// Blocks the driver until its own timer has run `ticks`; the tasks under test
// are more urgent and have handled whatever expired before.
void settle(std::uint16_t ticks = 4) {
    os_timer_start(kDriverTimer, ticks);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kDriverTimer);
}

CM_SimpleEvent* event_block(std::uint16_t word, std::uint8_t kind_byte = 0, SimWord a1 = 0, SimWord a2 = 0,
                            SimWord a3 = 0) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    *e = CM_SimpleEvent{CM_SIMPLE_EVENT_KIND, kind_byte, word, {a1, a2, a3}};
    return e;
}

// ---- UI task ----

constexpr os_task_id kUi = 28;
constexpr std::uint16_t kEvA = 77, kEvB = 78, kCallCharge1 = 2310;
constexpr std::uint16_t kListenerObject = 0x60;  // an object of the UI task

struct Broadcast {
    std::uint16_t id;
    SimWord a1, a2, a3;
    bool block_live;  // the posted block was still live when the event arrived
};
std::vector<Broadcast> g_broadcasts;
std::vector<std::uint8_t> g_expired;  // user bytes of framework timer expiries
const void* g_watched_block = nullptr;

OocWord OnBroadcast(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_broadcasts.push_back({id, a1, a2, a3, g_watched_block && os_block_known(g_watched_block)});
    os_msg_send_no_wait(kDriver, kNotify);
    return 0;
}
OocWord OnExpiry(void*, std::uint16_t, OocWord, OocWord user, OocWord) {
    g_expired.push_back(static_cast<std::uint8_t>(user));
    return 0;
}
OocWord OnMessage(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a2));
    return 0;
}
const OocEvent kListenerEvents[] = {{kEvA, OnBroadcast},
                                    {kEvB, OnBroadcast},
                                    {kCallCharge1, OnBroadcast},
                                    {CM_TIMER_EXPIRY, OnExpiry},
                                    {CL_MESSAGE_IN, OnMessage},
                                    {0, nullptr}};
const OocClass kListenerClass = {&kListenerClass, &ConnLayer_Class, kListenerEvents, 5, sizeof(ConnLayer),
                                 "UiListener"};
ConnLayer g_listener{&kListenerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
const std::uint16_t kListened[] = {kEvA, kEvB, kCallCharge1, 0};
const std::uint16_t* const kSubscriptions[] = {kListened, nullptr};
std::uint32_t g_short, g_medium, g_long;

// Objects to which the panel server routes one injected key code each; they
// keep the key records they get.
struct RoutedKey {
    std::uint16_t code;
    std::uint16_t kind;
    SimWord count;
};
std::vector<RoutedKey> g_routed;
OocWord OnRecord(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = reinterpret_cast<const UI_EVENT_REC*>(a1);
    g_routed.push_back({r->code, r->kind, r->c});
    return 0;
}
const OocEvent kProbeEvents[] = {{PANEL_HANDLE_EVENT, OnRecord}, {0, nullptr}};
const OocClass kProbeClass = {&kProbeClass, &Object_Class, kProbeEvents, 1, sizeof(OocObject), "KeyProbe"};
OocObject g_probes[4] = {{&kProbeClass}, {&kProbeClass}, {&kProbeClass}, {&kProbeClass}};
const std::uint16_t kRoutedCodes[4] = {0x1037, 0x0837, 0xF002, 0xE802};

// The kernel's layout of a timer's constant event block.
struct ConstBlock {
    std::uint8_t one, zero;
    std::uint16_t word;
    std::uint32_t args[3];
};
const ConstBlock kCallChargeBlock = {1, 0, kCallCharge1, {}};

// Created in the UI task when the driver's first message reaches it: a
// registered listener and one framework timer on each of the UI task's
// three lists (CALL_CHARGE_TIMER_1 soon expires), and the key routes.
void UiSetUp(std::uint16_t number) {
    CM_ComMgr_Register(&g_listener, number, 0);
    CM_ComMgr_SetSubscriptions(&g_listener, kSubscriptions);
    g_short = CM_Timer_Create(CM_TIMER_ONESHOT, 1, &g_listener);
    g_medium = CM_Timer_Create(CM_TIMER_ONESHOT, 2, &g_listener);
    g_long = CM_Timer_Create(CM_TIMER_ONESHOT_LONG, 3, &g_listener);
    CM_Timer_Start(g_short, 199);
    CM_Timer_Start(g_medium, 3000);
    CM_Timer_Start(g_long, 3000);
    os_timer_start(121, 2);
    for (int i = 0; i < 4; ++i) ooc_send(PanelServer_get(), PS_ROUTE_KEY, ooc_ptr(&g_probes[i]), kRoutedCodes[i], 0);
}

// The panel server and the listener are made when a message first reaches
// them.
const CM_StartEntry kUiTestStart[] = {
    {PANEL_SERVER_OBJECT, 1, PanelServer_create}, {kListenerObject, 1, UiSetUp}, {0, 0, nullptr}};

// A two-byte message {0, id} from object 0 of this device to an object.
void SendTo(std::uint16_t object, std::uint8_t resource, std::uint8_t id) {
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + 2, true, resource);
    ASSERT_NE(h, nullptr);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, object));
    zn_sender_set(h, zn_address_make(ZN_DEV_OWN, 0));
    zn_msg_id_set(h, id);
    ASSERT_EQ(zn_send(h), ZN_OK);
}

void UiDriver() {
    zn_init();
    // The panel server starts with a message it takes without answer, then
    // the listener's set-up runs.
    SendTo(PANEL_SERVER_OBJECT, PANEL_SERVER_RESOURCE, 0x54);
    ASSERT_EQ(PanelServer_state(), 3);
    const unsigned long cycles = PanelServer_cycle_count();
    EXPECT_GE(cycles, 1u) << "the idle task ran the server's update cycle";
    SendTo(kListenerObject, 0, 0x01);
    EXPECT_GT(PanelServer_cycle_count(), cycles);
    EXPECT_EQ(CM_Timer_OsTimerOf(g_short), 112);
    EXPECT_EQ(CM_Timer_OsTimerOf(g_medium), 113);
    EXPECT_EQ(CM_Timer_OsTimerOf(g_long), 120);

    // The constant block of CALL_CHARGE_TIMER_1 is broadcast as its id.
    EXPECT_EQ(os_msg_receive(), kNotify);
    ASSERT_EQ(g_broadcasts.size(), 1u);
    EXPECT_EQ(g_broadcasts[0].id, kCallCharge1);

    // Timer events reach the framework timers of OS timer 112 + (id - 2300).
    const std::uint32_t base = live_blocks();
    const struct {
        std::uint16_t id;
        std::uint8_t user;
    } timer_events[] = {{2300, 1}, {2301, 2}, {2308, 3}};
    for (const auto& t : timer_events) {
        g_expired.clear();
        ASSERT_EQ(ui_event_post(t.id), 1);
        ASSERT_EQ(g_expired.size(), 1u) << t.id;
        EXPECT_EQ(g_expired[0], t.user) << t.id;
    }

    // The key events reach the panel server as injected keys: events 200
    // and 201 with the key code of their first argument.
    const struct {
        std::uint16_t word;
        RoutedKey key;
    } keys[] = {{0x4000 | 200, {0x1037, UI_KIND_EVENT, 3}},
                {0x4000 | 201, {0x0837, UI_KIND_EVENT, 6}},
                {920, {0xF002, UI_KIND_EVENT, 0}},
                {921, {0xE802, UI_KIND_EVENT, 0}}};
    for (const auto& k : keys) {
        ASSERT_EQ(ui_event_post(k.word, '7'), 1);
        ASSERT_FALSE(g_routed.empty()) << k.word;
        EXPECT_EQ(g_routed.back().code, k.key.code) << k.word;
        EXPECT_EQ(g_routed.back().kind, k.key.kind) << k.word;
        EXPECT_EQ(g_routed.back().count, k.key.count) << k.word;
    }
    EXPECT_EQ(g_routed.size(), 4u);

    // Other ids are broadcast with the arguments the count provides; the
    // block is gone before the listener sees the event.
    const struct {
        std::uint16_t word;
        SimWord a1, a2, a3;
    } posted[] = {{kEvA, 0, 0, 0}, {0x4000 | kEvB, 11, 0, 0}, {0xC000 | kEvA, 11, 22, 33}};
    for (const auto& p : posted) {
        g_broadcasts.clear();
        CM_SimpleEvent* e = event_block(p.word, 0, 11, 22, 33);
        g_watched_block = e;
        ASSERT_TRUE(os_msg_send_no_wait(kUi, reinterpret_cast<SimWord>(e)));
        EXPECT_EQ(os_msg_receive(), kNotify);
        ASSERT_EQ(g_broadcasts.size(), 1u);
        const Broadcast& b = g_broadcasts[0];
        EXPECT_EQ(b.id, p.word & 0x1FFF);
        EXPECT_EQ(b.a1, p.a1);
        EXPECT_EQ(b.a2, p.a2);
        EXPECT_EQ(b.a3, p.a3);
        EXPECT_FALSE(b.block_live) << "block freed after the event was acted on";
    }
    g_watched_block = nullptr;
    // ui_event_post stores what the count asks for.
    g_broadcasts.clear();
    ASSERT_EQ(ui_event_post(0x8000 | kEvB, 5, 6, 7), 1);
    EXPECT_EQ(os_msg_receive(), kNotify);
    ASSERT_EQ(g_broadcasts.size(), 1u);
    EXPECT_EQ(g_broadcasts[0].a1, 5u);
    EXPECT_EQ(g_broadcasts[0].a2, 6u);
    EXPECT_EQ(g_broadcasts[0].a3, 0u);
    EXPECT_EQ(live_blocks(), base);

    // A full UI queue (ring of 8 holds 7): the post fails and frees its block.
    os_task_change_prior(5);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ui_event_post(UI_EVENT_IGNORED), 1);
    const std::uint32_t queued = live_blocks();
    EXPECT_EQ(ui_event_post(UI_EVENT_IGNORED), 0);
    EXPECT_EQ(live_blocks(), queued);
    os_task_change_prior(100);
    settle();
    EXPECT_EQ(live_blocks(), base);
    kt::finish();
}

TEST(UiTask, EventsTimersKeysBroadcastsAndFullQueue) {
    // The panel server's colour scheme object reads the run folder's pack.
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    tasks::ui_task_start_table_use(kUiTestStart);
    kt::Tables t;
    t.task(kUi, "UI_TASK", UI_TASK_entry, 50, 8, 4);
    t.task(kDriver, "DRIVER", UiDriver, 100, 8, 4);
    t.timer(kDriverTimer, "DRIVER_TIMER", kDriver);
    static const char* names[17] = {"DUNMOR_UI_TIMER_1", "DUNMOR_UI_TIMER_2", "DUNMOR_UI_TIMER_3",
                                    "DUNMOR_UI_TIMER_4", "DUNMOR_UI_TIMER_5", "DUNMOR_UI_TIMER_6",
                                    "DUNMOR_UI_TIMER_7", "DUNMOR_UI_TIMER_8", "DUNMOR_UI_REGEVE_TIMER",
                                    "CALL_CHARGE_TIMER_1", "CALL_CHARGE_TIMER_2", "CALL_CHARGE_TIMER_3",
                                    "CALL_CHARGE_TIMER_4", "CALL_CHARGE_TIMER_5", "CALL_CHARGE_TIMER_6",
                                    "CALL_CHARGE_TIMER_7", "CALL_CHARGE_TIMER_8"};
    for (os_timer_id id = 112; id <= 128; ++id) t.timer(id, names[id - 112], kUi);
    t.timers[121 - OS_FIRST_STATIC_TIMER].msg = reinterpret_cast<SimWord>(&kCallChargeBlock);
    kt::resume_order({kUi, kDriver});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Audio and accessory tasks ----

constexpr os_task_id kAudio = 14, kAccessory = 16;
const std::uint8_t kToneBlock[2] = {1, 0xC0};

// The accessory server's logic on ports that only record: a plain headset
// (detection line loaded, button open) so that its hook poll advances.
std::vector<std::uint8_t> g_acc_os_timers;
std::vector<std::uint8_t> g_acc_attentions;
void AccNoTimer(std::uint8_t, std::uint32_t) {}
void AccNoStop(std::uint8_t) {}
std::uint32_t AccNoRemaining(std::uint8_t) { return 0; }
void AccOsTimer(std::uint8_t id, std::uint16_t) { g_acc_os_timers.push_back(id); }
void AccNoDelay(std::uint16_t) {}
void AccNoBytes(const std::uint8_t*, std::uint32_t) {}
void AccNoReply(void*, const std::uint8_t*, std::uint32_t) {}
void* AccKeep(void* s) { return s; }
void AccNoRelease(void*) {}
bool AccEnergy(const std::uint8_t*, std::uint32_t, bool) { return true; }
bool AccMedia(const std::uint8_t*, std::uint32_t) { return true; }
bool AccPost(std::uint8_t) { return true; }
std::uint16_t AccHook(std::uint8_t) { return 800; }
std::uint16_t AccLoaded(std::uint8_t, std::uint16_t) { return 300; }
void AccNoKxp(std::uint8_t, std::uint16_t, std::uint16_t) {}
std::uint16_t AccKxpRead(std::uint8_t, std::uint16_t) { return 0; }
void AccNoSwitch(bool) {}
void AccNoVibra(std::uint8_t, std::uint8_t) {}
void AccAttention(std::uint8_t command) { g_acc_attentions.push_back(command); }
void AccNoRead(std::uint8_t, std::uint8_t, std::uint8_t) {}
void AccNoFixed(std::uint8_t, std::uint8_t) {}
void AccNoCall() {}
bool AccIdle() { return true; }
bool AccNoSettings(std::uint8_t*) { return false; }
bool AccWrite(const std::uint8_t*) { return true; }
void AccNoFieldTest(void*, const std::uint8_t*, std::uint32_t) {}
bool AccNoHook() { return false; }
const AccServerPorts kAccPorts = {AccNoTimer,    AccNoStop,   AccNoRemaining, AccOsTimer,   AccNoStop,
                                  AccNoDelay,    AccNoBytes,  AccNoReply,     AccKeep,      AccNoRelease,
                                  AccEnergy,     AccMedia,    AccPost,        AccHook,      AccLoaded,
                                  AccNoKxp,      AccKxpRead,  AccNoSwitch,    AccNoSwitch,  AccNoVibra,
                                  AccNoSwitch,   AccNoSwitch, AccNoSwitch,    AccAttention, AccNoRead, AccNoRead,
                                  AccNoFixed,    AccNoCall,   AccIdle,        AccNoSettings, AccWrite,
                                  AccNoFieldTest, AccNoHook,  AccNoCall,      AccNoCall};

void DeviceDriver() {
    const unsigned long asserts = host::assert_report_count();
    const std::uint32_t base = live_blocks();

    // Audio: its framework timer goes to the framework timers; the tone
    // timers (TONE_TIMER with its block, the two others as numbers) go to
    // the tune player's hook; another timer of the task is an assertion and
    // the loop goes on.
    const std::size_t seen = srvtone_tuneplayer_messages_seen().size();
    const auto since = [seen] {
        const std::vector<SimWord> all = srvtone_tuneplayer_messages_seen();
        return std::vector<SimWord>(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    };
    os_timer_start(67, 1);
    settle();
    EXPECT_TRUE(since().empty());
    os_timer_start(68, 1);
    settle();
    os_timer_start(69, 1);
    settle();
    os_timer_start(70, 1);
    settle();
    EXPECT_EQ(host::assert_report_count(), asserts);
    EXPECT_EQ(since(), (std::vector<SimWord>{reinterpret_cast<SimWord>(kToneBlock), OS_TIMER_MSG_BASE + 69,
                                             OS_TIMER_MSG_BASE + 70}));
    os_timer_start(71, 1);
    settle();
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_EQ(since().size(), 3u);
    // A simple block goes to the hook, which takes it and frees it.
    CM_SimpleEvent* e = event_block(5);
    ASSERT_TRUE(os_msg_send_no_wait(kAudio, reinterpret_cast<SimWord>(e)));
    ASSERT_EQ(since().size(), 4u);
    EXPECT_EQ(since()[3], reinterpret_cast<SimWord>(e));
    EXPECT_FALSE(os_block_known(e));
    EXPECT_EQ(live_blocks(), base);

    // Accessory: a plain headset after the second look; both hook-poll
    // timers step the hook poll, its framework timer is quiet,
    // ACC_DELAY_TIMER outside a delay is an assertion.
    acc_server_ports_set(&kAccPorts);
    acc_server_construct();
    acc_server_timer(ACC_TIMER_IDENTIFY);
    acc_server_timer(ACC_TIMER_IDENTIFY);
    ASSERT_EQ(acc_server_view().mode, ACC_MODE_HEADSET);
    g_acc_os_timers.clear();
    os_timer_start(75, 1);
    os_timer_start(77, 1);
    settle();
    EXPECT_EQ(acc_server_view().hook_phase, 1);
    os_timer_start(78, 1);
    settle();
    EXPECT_EQ(acc_server_view().hook_phase, 2);
    EXPECT_EQ(g_acc_os_timers, (std::vector<std::uint8_t>{78, 78}));
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    os_timer_start(76, 1);
    settle();
    EXPECT_EQ(host::assert_report_count(), asserts + 2);

    // Completions of classes 2 to 5 reach the handlers (an attention goes on
    // to the identification read, each failed transfer after it is
    // retried); 3 and 5 end their buffer too; every block is freed; an
    // unknown class asserts.
    for (std::uint8_t kind = 2; kind <= 5; ++kind) {
        void* inner = kind == 3 || kind == 5 ? os_block_alloc(24) : nullptr;
        CM_SimpleEvent* ev = event_block(0x4000 | 9, kind, reinterpret_cast<SimWord>(inner));
        reinterpret_cast<std::uint8_t*>(ev)[2] = 0;  // command 0
        reinterpret_cast<std::uint8_t*>(ev)[3] = 7;  // a driver error
        ASSERT_TRUE(os_msg_send_no_wait(kAccessory, reinterpret_cast<SimWord>(ev)));
        const AccServerView v = acc_server_view();
        EXPECT_EQ(v.retries, kind - 2) << "kind " << int(kind);
        EXPECT_EQ(live_blocks(), base) << "kind " << int(kind);
    }
    EXPECT_EQ(g_acc_attentions, (std::vector<std::uint8_t>{0, 0, 0}));
    ASSERT_TRUE(os_msg_send_no_wait(kAccessory, reinterpret_cast<SimWord>(event_block(9, 7))));
    EXPECT_EQ(host::assert_report_count(), asserts + 3);
    EXPECT_EQ(live_blocks(), base);
    acc_server_ports_set(nullptr);
    kt::finish();
}

// Every member the groups name in the UI task (its communication manager
// 17), but those made on demand, is in its start table: a group with a
// member that is not there fails its activation, and with UI_STARTUP or
// MTC_ALARM_2 the phone does not start. The browser's groups (SELKA_*) are
// left out: two of their members, 0x58 and 0x65, have no entry (not looked
// into here).
TEST(UiTask, EveryMemberOfItsGroupsIsInItsStartTable) {
    constexpr std::uint16_t kUiManager = 17;
    for (unsigned id = 0; id < CM_GROUP_COUNT; ++id) {
        const CM_GroupInfo* g = cm_group_arr[id];
        if (std::strncmp(g->name, "SELKA_", 6) == 0) continue;
        for (unsigned c = 0; c < g->m_nCm; ++c) {
            if (g->cms[c].cm_object != kUiManager) continue;
            for (unsigned i = 0; i < g->cms[c].count; ++i) {
                const std::uint16_t member = g->cms[c].members[i];
                if (member & CM_GROUP_ON_DEMAND) continue;
                bool found = false;
                for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e)
                    found = found || e->object == member;
                EXPECT_TRUE(found) << "group " << g->name << " member 0x" << std::hex << member;
            }
        }
    }
}

// The phonebook's find application holds object 0xA7, made at start-up
// (not on demand), in the place of the generic member there before.
TEST(UiTask, TheFindApplicationIsMadeAtStartUp) {
    unsigned seen = 0;
    for (const CM_StartEntry* e = tasks::ui_task_start_table(); e->create; ++e) {
        if (e->object != MFIND_APP_OBJECT) continue;
        ++seen;
        EXPECT_EQ(e->create, &mfind_appApplication_create);
        EXPECT_EQ(e->flags & 1, 0);
    }
    EXPECT_EQ(seen, 1u);
}

TEST(DeviceTasks, AudioAndAccessoryTimerAndEventRouting) {
    kt::Tables t;
    t.task(kAudio, "AUDIO_TASK", AUDIO_TASK_entry, 40, 8, 4);
    t.task(kAccessory, "ACCESSORY_TASK", ACCESSORY_TASK_entry, 45, 8, 4);
    t.task(kDriver, "DRIVER", DeviceDriver, 100, 8, 4);
    t.timer(kDriverTimer, "DRIVER_TIMER", kDriver);
    t.timer(67, "AUDIO_CM_TIMER_1", kAudio);
    t.timer(68, "TONE_TIMER", kAudio);
    t.timers[68 - OS_FIRST_STATIC_TIMER].msg = reinterpret_cast<SimWord>(kToneBlock);
    t.timer(69, "ASCENDING_RINGING_VOLUME_TIMER", kAudio);
    t.timer(70, "LRS_TIMER", kAudio);
    t.timer(71, "MTC_SHUTDOWN_TIMER", kAudio);  // a timer the audio loop does not know
    t.timer(75, "ACCESSORY_CM_TIMER_1", kAccessory);
    t.timer(76, "ACC_DELAY_TIMER", kAccessory);
    t.timer(77, "ACC_HOOK_POLL_TIMER", kAccessory);
    t.timer(78, "ACC_HOOK_POLL_STRICT_TIMER", kAccessory);
    kt::resume_order({kAudio, kAccessory, kDriver});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// The audio task's group start creates the tune player under 0xD0.
constexpr os_task_id kMtcPlace = 15;  // group answers come to this task
const std::uint16_t kTunePlayerMembers[] = {SRVTONE_TUNEPLAYER_OBJECT};
const CM_GroupCm kAudioGroupCms[] = {{13, kTunePlayerMembers, 1}};
const CM_GroupInfo kAudioGroup = {1, kAudioGroupCms, 1, "AUDIO"};
const CM_GroupInfo* kAudioGroups[CM_GROUP_COUNT] = {nullptr, &kAudioGroup};

void GroupStarter() {
    CM_Group* g = CM_Group_Create(nullptr, 1);
    EXPECT_NE(g, nullptr);
    if (g) EXPECT_EQ(CM_Group_Activate(g), 0);
    const SrvtoneTpView player = srvtone_tuneplayer_view();
    ASSERT_TRUE(player.exists);
    EXPECT_EQ(player.state, SRVTONE_TP_STATE_READY);
    EXPECT_EQ(zn_name_query(SRVTONE_TP_NAME) & 0x3FF, SRVTONE_TUNEPLAYER_OBJECT);
    kt::finish();
}

TEST(DeviceTasks, TheAudioTasksGroupStartCreatesTheTunePlayer) {
    kt::Tables t;
    t.task(kAudio, "AUDIO_TASK", AUDIO_TASK_entry, 40, 8, 4);
    t.task(kMtcPlace, "MTC_CTRL_TASK", GroupStarter, 100, 8, 4);
    t.timer(67, "AUDIO_CM_TIMER_1", kAudio);
    kt::resume_order({kAudio, kMtcPlace});
    CM_Group_TableUse(kAudioGroups, CM_GROUP_COUNT);
    EXPECT_EQ(kt::run_phone(t), 0);
    CM_Group_TableUse(nullptr, 0);
}

// ---- Phonebook task and a stand-in entry ----

// The SIM group's start makes the phonebook server (object 0x45) in
// PND_TASK; group answers come to the driver's task.
constexpr os_task_id kPnd = 27, kStandin = 3, kPndDriver = kMtcPlace;
const std::uint16_t kPndMembers[] = {PHONEBOOK_SERVER_OBJECT};
const CM_GroupCm kPndGroupCms[] = {{18, kPndMembers, 1}};
const CM_GroupInfo kPndGroup = {4, kPndGroupCms, 1, "SIM"};
const CM_GroupInfo* kPndGroups[CM_GROUP_COUNT] = {nullptr, nullptr, nullptr, nullptr, &kPndGroup};

// No memory reserved or held by anyone.
bool NoMemoryReserved() {
    for (std::uint8_t i = 0;; ++i) {
        PbLogicalMemory* m = nullptr;
        const PbMemTableEntry& e = PbMemoryTablesConfig.logical[i];
        if (!e.memory) return true;
        m = e.memory;
        if (m->reserver != 0 || m->reservation_key != 0) return false;
    }
}

void OtherDriver() {
    // Before the group starts there is no server: the timer sends nothing.
    EXPECT_EQ(pnd_server_object_get(), nullptr);
    os_timer_start(111, 1);
    settle();

    CM_Group* g = CM_Group_Create(nullptr, 4);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CM_Group_Activate(g), 0);
    settle(20);
    const auto* server = static_cast<const OocObject*>(pnd_server_object_get());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->cls, &Phonebook_Class);
    EXPECT_EQ(pb_wiring_tables(), &PbMemoryTablesConfig);

    // PND_MEM_RELEASE_TIMER: PB_RESERVE_TIMER_REQ through the server's
    // request event. The timer runs for a client (0x60) that holds no
    // reservation: the handler walks every memory, finds none of the
    // client's, stops the timer and holds nothing afterwards.
    const std::uint32_t base = live_blocks();
    pb_server_data()->timer_owner = 0x60;
    os_timer_start(111, 1);
    settle(20);
    EXPECT_EQ(pb_server_data()->timer_owner, 0);
    EXPECT_EQ(static_cast<const Phonebook*>(pnd_server_object_get())->base.current, nullptr);
    EXPECT_TRUE(NoMemoryReserved());
    EXPECT_EQ(live_blocks(), base);

    // The stand-in took the start message; a timer word, a stray number and
    // an event block pass without harm, and the block is freed.
    ASSERT_TRUE(os_msg_send_no_wait(kStandin, OS_TIMER_MSG_BASE + 5));
    ASSERT_TRUE(os_msg_send_no_wait(kStandin, 4711));
    ASSERT_TRUE(os_msg_send_no_wait(kStandin, reinterpret_cast<SimWord>(event_block(0xC000 | 3, 0, 1, 2, 3))));
    settle();
    EXPECT_EQ(live_blocks(), base);
    kt::finish();
}

TEST(OtherTasks, PhonebookServerStartAndReleaseTimerAndStandinEntry) {
    kt::Tables t;
    t.task(kPnd, "PND_TASK", PND_TASK_entry, 40, 8, 4);
    t.task(kStandin, "TERMINAL_ADAPTER_TASK", TERMINAL_ADAPTER_TASK_entry, 45, 8, 4, 1);
    t.task(kPndDriver, "DRIVER", OtherDriver, 100, 8, 4);
    t.timer(kDriverTimer, "DRIVER_TIMER", kPndDriver);
    t.timer(111, "PND_MEM_RELEASE_TIMER", kPnd);
    kt::resume_order({kPnd, kStandin, kPndDriver});
    CM_Group_TableUse(kPndGroups, CM_GROUP_COUNT);
    EXPECT_EQ(kt::run_phone(t), 0);
    CM_Group_TableUse(nullptr, 0);
}

// ---- Dialling numbers ----

TEST(NumberToAddress, LengthTypeDigitsAndResult) {
    const struct {
        const char* text;
        int result;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"", 2, {0, 0x81}},
        {"+", 2, {0, 0x91}},
        {"+12345", 5, {5, 0x91, 0x21, 0x43, 0xF5}},
        {"1234", 4, {4, 0x81, 0x21, 0x43}},
        {"7", 3, {1, 0x81, 0xF7}},
        // 21 characters looked at, capped at 20 digits.
        {"1234567890123456789012345", 12, {20, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}},
        {"+123456789012345678901", 12, {20, 0x91, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65, 0x87, 0x09}},
    };
    for (const auto& c : cases) {
        std::uint8_t out[16];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(number_to_address(out, c.text), c.result) << c.text;
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.bytes.size()), c.bytes) << c.text;
        EXPECT_EQ(out[c.bytes.size()], 0xEE) << "wrote past the address: " << c.text;
    }
}

}  // namespace
