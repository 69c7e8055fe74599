// The sound media object on a UI task of its own beside the real tone
// server (0x4A) on its task with its real tone objects, the phone's audio
// task (the audio server and the tune player) and the profile server's
// stand-in; a test object in the panel server's place keeps the note
// requests. The tone server's task traces every request that reaches the
// server, the UI task every message that reaches the sound object, so both
// sides are checked in order. The tune's time is the test's: the tune
// player's note timer expires only when the test brings it forward; the PC's
// tone player plays on the memory output. Every wait is for an effect,
// bounded in phone ticks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "UPfServer.h"
#include "audio_srv.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "fs.h"
#include "fw_test_support.h"
#include "host/sound_output.h"
#include "kmf_msg.h"
#include "midi_runtime_queue.h"
#include "midi_server.h"
#include "mo_objects.h"
#include "mo_sound.h"
#include "os_mem.h"
#include "pack_file.h"
#include "panel.h"
#include "panel_server.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ram_source.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_toneobject.h"
#include "srvtone_tunecontrol.h"
#include "srvtone_tuneplayer.h"
#include "text.h"
#include "zn.h"

namespace mo_sound_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kUi = 8;  // IRDA_TASK's id: no medium runs there in this test
// Runs Driver, which sets up the phone's base services, releases the UI task, activates the audio
// and MIDI groups and finally ends the run.
constexpr os_task_id kMtc = 15;
constexpr os_task_id kAudio = 14;
constexpr os_task_id kMidi = 22;
constexpr os_task_id kTone = 29;
// The tune-control task's communication manager, as the phone numbers it
// (the test's usual second one, 3, is MIDI_TASK's).
constexpr std::uint16_t kToneCm = 19;
// Numbers of the test's own objects on the UI task. They lie below 0x400, the size of the route
// table, and UseRoutes sends them to kUi; a new object here needs a route there too.
constexpr std::uint16_t kEnergyObject = 0x23, kAccObject = 0x1F, kPanelObject = 0x40, kRefuserObject = 0x64;
// Handshake words between the tasks, compared raw against what os_msg_receive returns. kGo
// releases a waiting task, kReady tells the driver that the UI task's objects exist, and kDone
// tells it that the scenario is over.
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002;
// kUiTimer belongs to Wait alone. The other three drive the tone task's communication through
// kTonePairs and are routed to kTone in RunPhone.
constexpr os_timer_id kUiTimer = 150, kShort = 151, kMedium = 152, kLong = 153;

// A note sequence: A4, a rest, C5 (50, 20 and 50 ticks: 600 ms a pass).
const Bytes kSequence = {0, 94, 25, 64, 10, 97, 25, 11};
// A duration byte counts units of 10 ms: 25 + 10 + 25 = 60 units, so 600 ms. Repeats and
// PlayedToTheEnd derive their play lengths from this value.
constexpr std::uint32_t kSequenceMs = 600;

// ---- What reaches the tone server and the sound object ----

std::mutex g_lock;
// Filled on the tone server's task and read on the UI task, so it is touched only under g_lock.
std::vector<Bytes> g_requests;  // payloads to the tone server from the UI task's objects
// The key is the resource in the high byte and the message id in the low byte, so 0x1F24 is
// message 0x24 of resource 0x1F.
std::vector<std::pair<std::uint16_t, Bytes>> g_object_in;  // (key, payload) to the sound object
// Set by Make on the UI task and read by the trace on the tone task, hence atomic. Zero means that
// no object exists yet, and both traces then keep nothing.
std::atomic<std::uint16_t> g_object_number{0};

// Called from the tone task's loop. It keeps a message only if it is addressed to the tone server
// and sent by the object last made, so the server's traffic with other objects stays out of the
// expected lists.
void ToneTrace(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    if (code != 0x1A || zn_resource(h) != SRVTONE_RESOURCE || zn_robj(h) != SRVTONE_OBJECT) return;
    if (zn_sobj(h) != g_object_number || g_object_number == 0 || payload[1] == KMF_COMMON_MESSAGE) return;
    std::lock_guard<std::mutex> lock(g_lock);
    // The bytes are copied at once, because the payload belongs to the message and does not live
    // as long as the list.
    g_requests.emplace_back(payload, payload + kmf_payload_available(payload));
}

// The mirror of ToneTrace on the UI task: it selects by receiver instead of sender and keeps
// messages of any resource, the profile's answers included. ToneKeys narrows them down later.
void UiTrace(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    if (code != 0x1A || g_object_number == 0 || zn_robj(h) != g_object_number) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_object_in.emplace_back(static_cast<std::uint16_t>(zn_resource(h) << 8 | payload[1]),
                             Bytes(payload, payload + kmf_payload_available(payload)));
}

// Returns a copy made under the lock, so a scenario can walk the list while the tone task goes on
// appending to the original.
std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
// Reduces the requests to their message ids, byte 1 of the payload, for checks of order alone.
// Scenarios that check contents read Requests instead.
std::vector<std::uint8_t> RequestIds() {
    std::vector<std::uint8_t> ids;
    // The framework's notices of undeliverable messages (an answer that came
    // after the object was gone) are no requests.
    for (const Bytes& b : Requests())
        if (b.size() > 1 && b[1] != KMF_COMMON_MESSAGE) ids.push_back(b[1]);
    return ids;
}
// The keys of the tone server's messages to the object; a tune event as
// its event byte in the low byte of 0x2400 | event.
std::vector<std::uint16_t> ToneKeys() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::uint16_t> keys;
    for (const auto& [key, payload] : g_object_in) {
        // Messages of other resources, such as the profile answers under 0x39, may arrive between
        // the tone server's own and would upset the expected order.
        if ((key >> 8) != SRVTONE_RESOURCE) continue;
        // Message 0x1F24 carries different events under one key, so byte 2 is folded in to tell a
        // start from a finish. A payload too short to have that byte keeps its plain key.
        keys.push_back(key == 0x1F24 && payload.size() > 2 ? static_cast<std::uint16_t>(0x2400 | payload[2]) : key);
    }
    return keys;
}

// ---- The tone server's task ----

CM_ComMgrDyn g_tone_dyn;
// The length must match the 12 given in kToneInstance.
CM_ComMgrRecord g_tone_records[12];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
// Numbers for the objects created on the tone task, ended by 0. UseRoutes sends the same range,
// 296 to 305, to kTone; a number added here without a route would not reach this task.
std::uint16_t g_tone_numbers[] = {296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 0};
const CM_ComMgrInstance kToneInstance = {&g_tone_dyn, g_tone_records, kNoStart, g_tone_numbers, "CM_TUNECONTROL_MO",
                                         12, 0, kToneCm};
// The 3 in kToneLoop is the number of these pairs and must follow any change here.
const CM_TimerPair kTonePairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
const CM_TaskLoopConfig kToneLoop = {&kToneInstance, kTonePairs, 3, nullptr, nullptr, ToneTrace};

// Starts in two steps. The communication runs from the beginning, but the server itself is created
// only after kGo, which the UI task sends once the file services are open and the tune player is
// ready.
void ToneTask() {
    CM_TaskLoop_Init(kToneLoop);
    CM_ComMgr_SetTraceFlags(0x1A);
    srvtone_tunecontrol_makers_set(nullptr);
    // Messages that arrive before kGo are handled, not dropped, so the communication manager can
    // take part in the start-up of the others.
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kToneLoop, w);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    SRVTONE_TuneControl* server = srvtone_tunecontrol_instance();
    // A failure here does not end the task: the loop below still runs, and the UI task's wait for
    // the server's instance reports the failure as well.
    EXPECT_NE(server, nullptr);
    if (server) {
        // The subscriptions are brought up to date before CL_START, so that the server starts with
        // its object already known.
        CM_ComMgr_UpdateSubscriptions();
        ooc_send0(server, CL_START);
    }
    // The task does not return; the run ends when Driver calls kt::finish.
    for (;;) CM_TaskLoop_Handle(kToneLoop, os_msg_receive());
}

// ---- The audio task's and MIDI task's groups, activated by a driver ----

const std::uint16_t kAudioMembers[] = {AUD_SERVER_OBJECT, SRVTONE_TP_OBJECT};
const std::uint16_t kMidiMembers[] = {MIDI_SERVER_OBJECT};
// The last number is the count of members in the array beside it and must change with it.
const CM_GroupCm kAudioGroupCms[] = {{13, kAudioMembers, 2}};
const CM_GroupCm kMidiGroupCms[] = {{3, kMidiMembers, 1}};
const CM_GroupInfo kAudioGroup = {1, kAudioGroupCms, 1, "AUDIO"};
const CM_GroupInfo kMidiGroup = {2, kMidiGroupCms, 1, "MIDI"};
// Indexed by group number: entry 0 is empty, 1 is audio and 2 is MIDI, the two numbers that Driver
// activates.
const CM_GroupInfo* kGroups[CM_GROUP_COUNT] = {nullptr, &kAudioGroup, &kMidiGroup};

// Leads the run through its phases: base services, UI objects, audio and MIDI groups, scenario,
// end. The order matters, because the UI task opens files as soon as it gets kGo, and the groups
// are activated only when the UI task's objects are ready.
void Driver() {
    zn_init();
    pmm_init();
    os_msg_send_no_wait(kUi, kGo);
    // Anything but kReady is thrown away here; this task has no objects that could be waiting for
    // a message.
    for (SimWord w = os_msg_receive(); w != kReady; w = os_msg_receive()) {
    }
    for (std::uint32_t group : {1u, 2u}) {
        CM_Group* g = CM_Group_Create(nullptr, group);
        ASSERT_NE(g, nullptr) << group;
        ASSERT_EQ(CM_Group_Activate(g), 0) << group;
    }
    // The runtime's queue, as the emulator's start-up starts it: a song's
    // end travels back to MIDI_TASK through it.
    midi_phone::RuntimeQueueStart();
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
    }
    // The queue is stopped before the run is finished, so that it does not deliver into tasks that
    // are about to end.
    midi_phone::RuntimeQueueStop();
    kt::finish();
    // Keeps the task blocked after the finish instead of letting its function return.
    for (;;) os_msg_receive();
}

// ---- What the PC's tone player was told (audio task) ----

struct Pc {
    // A negative volume stands for closing the player, and a rest comes with frequency 0.
    // PlayArmedNote looks for samples only when the volume is above zero.
    int volume, frequency;
};
std::vector<Pc> g_pc;
// Runs on the audio task while the UI task reads the list through PcCommands, so both sides take
// g_lock.
void PcHook(int volume, int frequency) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pc.push_back({volume, frequency});
}
std::vector<Pc> PcCommands() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_pc;
}

// ---- The UI task ----

CM_ComMgrDyn g_dyn;
// Besides serving the communication manager, this table is what Registered searches to learn
// whether an object still exists.
CM_ComMgrRecord g_records[12];
// Free numbers for the objects made on this task, ended by 0; UseRoutes sends 0x60 to 0x63 to kUi.
// Two sound objects are alive at once in some scenarios, and each needs its own number.
std::uint16_t g_ui_numbers[] = {0x60, 0x61, 0x62, 0x63, 0};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, g_ui_numbers, "CM_UI_MO", 12, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, UiTrace};

// g_energy also acts as the sender of the messages that PauseResumeStop and VerbsAndTheRingingTone
// make up themselves.
fwt::TestObj g_energy, g_acc, g_panel;
// Written by KeepNote and read by the scenario, both on the UI task, so it needs no lock. RunPhone
// clears it between runs.
std::vector<Bytes> g_notes;  // the payloads that reached the panel server's place
// Set by RunPhone before the tasks start and called by Ui when the phone is up.
void (*g_scenario)() = nullptr;

// A hook owns the payload it is given, so even a message that is ignored must be freed.
void Drop(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) { CM_KMFMes_Free(p); }
// The note service's place: keeps the request and, as the service does when
// a note has been shown, notifies its requester.
void KeepNote(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t) {
    // Copied before the free on the next line, because the scenario looks at the request much
    // later.
    g_notes.emplace_back(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(PANEL_MSG_NOTIFY));
    // Clears the whole answer, so that the fields other than the id are zero and not left-over
    // memory.
    std::memset(m, 0, sizeof(PANEL_MSG_NOTIFY));
    m[1] = PANEL_MSG_ID_NOTIFY;
    ConnLayer_SendResponse(sender, self, m);
}

// The handshake words are not messages of the communication manager, so they are taken out before
// the rest goes to the task loop.
void Handle(SimWord w) {
    if (w == kGo || w == kDone || w == kReady) return;
    CM_TaskLoop_Handle(kLoop, w);
}

// Lets `ticks` of phone time pass, handling what arrives; the messages the
// task's objects sent one another are delivered too.
void Wait(std::uint16_t ticks) {
    // The expiry arrives as an ordinary word in this task's queue, which is what ends the loop.
    // The UI task handles messages only while it waits, so between two waits the sound object
    // changes only through the scenario's own calls.
    os_timer_start(kUiTimer, ticks);
    for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kUiTimer; w = os_msg_receive()) Handle(w);
    CM_ComMgr_DrainLocalQueue();
}

// Gives up after 2000 waits of one tick, 10 seconds of phone time at 5 ms a tick. The condition is
// tested before the first wait, so one that already holds lets no time pass and handles no
// message.
template <class F>
bool WaitUntil(F done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        Wait(1);
    }
    // One last look, because the final Wait may have brought the effect.
    return done();
}

// Brings the phone up in a fixed order, runs the scenario and reports to Driver. Each step waits
// for the effect of the one before: the test's objects, then the tune player, then the tone
// server.
void Ui() {
    CM_TaskLoop_Init(kLoop);
    CM_ComMgr_SetTraceFlags(0x1A);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    // The file services first: their start opens the permanent memory that
    // the tone server then keeps its settings in.
    fs_content_preload();
    EXPECT_NE(upf_server_standin_create(), nullptr);
    fwt::TestObj* energy = fwt::make_obj(&g_energy, kEnergyObject, 0x17, nullptr);
    // The hooks of these two objects only free what they get; they give messages sent to 0x23 and
    // 0x1F a receiver on this task.
    energy->hook = Drop;
    CM_ComMgr_SetReady(energy);
    fwt::TestObj* acc = fwt::make_obj(&g_acc, kAccObject, 0x1C, nullptr);
    acc->hook = Drop;
    CM_ComMgr_SetReady(acc);
    fwt::TestObj* panel = fwt::make_obj(&g_panel, kPanelObject, 0x0E, nullptr);
    panel->hook = KeepNote;
    CM_ComMgr_SetReady(panel);
    CM_ComMgr_UpdateSubscriptions();
    // Sent only now, so that the objects above exist before the driver activates the audio and
    // MIDI groups.
    os_msg_send_no_wait(kMtc, kReady);
    // The tune player comes up on the audio task with its group. The tone server is released only
    // after this, since it plays through that player.
    EXPECT_TRUE(WaitUntil([] { return srvtone_tuneplayer_view().state == SRVTONE_TP_STATE_READY; }));
    os_msg_send_no_wait(kTone, kGo);
    // The server's instance alone is not enough: its first request to the profile shows that its
    // start has really run.
    EXPECT_TRUE(WaitUntil([] { return srvtone_tunecontrol_instance() != nullptr && !upf_server_standin_requests().empty(); }));
    Wait(2);
    // Forgets the profile requests of the server's start, so that a scenario begins with an empty
    // record.
    upf_server_standin_reset();
    g_scenario();
    // The file services are closed while the tasks still run, before the driver is told to end the
    // run.
    fs_stop();
    os_msg_send_no_wait(kMtc, kDone);
    for (;;) Handle(os_msg_receive());
}

// Builds the table that says which task owns which object number: the built-in routes first, then
// the test's objects on top. It has to agree with g_ui_numbers and g_tone_numbers.
void UseRoutes() {
    // Static, because its address is handed over below and the table stays in use after this
    // function has returned.
    static std::array<std::uint8_t, 0x400> table;
    // Back to the built-in routes first, so that the loop below copies those and not the table of
    // an earlier run.
    zn_object_table_use(nullptr, 0);
    // An address holds the object number in its low ten bits, which is why 0x400 entries cover
    // them all.
    for (std::uint16_t o = 0; o < table.size(); ++o)
        table[o] = zn_object_task(static_cast<zn_address>((ZN_DEV_OWN / 4) << 10 | o));
    for (std::uint16_t o : {static_cast<std::uint16_t>(fwt::kCmX), kEnergyObject, kAccObject, kPanelObject, kRefuserObject,
                            UPF_SERVER_OBJECT})
        table[o] = kUi;
    for (std::uint16_t o = 0x60; o <= 0x63; ++o) table[o] = kUi;
    table[kToneCm] = kTone;
    table[SRVTONE_OBJECT] = kTone;
    for (std::uint16_t o = 296; o <= 305; ++o) table[o] = kTone;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// Prints what both sides have seen so far. It is the handler for a run that times out, and some
// scenarios call it just before an assertion that is about to fail.
void Report() {
    std::fprintf(stderr, "sound object: %zu requests to the tone server\n", Requests().size());
    for (const Bytes& b : Requests()) std::fprintf(stderr, "  request 0x%02X (%zu bytes)\n", b[1], b.size());
    {
        // Locked in a block of its own: Requests and PcCommands take the same lock, and a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_lock);
        // A payload too short to have byte 2 or byte 6 shows -1 in its place.
        for (const auto& [k, b] : g_object_in) std::fprintf(stderr, "  to the object 0x%04X (%zu bytes) byte 2 %d byte 6 %d\n", k, b.size(), b.size() > 2 ? b[2] : -1, b.size() > 6 ? b[6] : -1);
    }
    for (const Bytes& b : upf_server_standin_requests()) std::fprintf(stderr, "  profile request 0x%02X\n", b[1]);
    for (const Pc& c : PcCommands()) std::fprintf(stderr, "  pc %d %d\n", c.volume, c.frequency);
}

// Chooses the timers that are held back, by the class of their owner. Only the tune player's are;
// the timers of the communication and of Wait run on, so the phone keeps working while a note
// stands still.
bool TheTunesTime(std::uint32_t, const void* owner, std::uint8_t) {
    return ooc_class_of(owner) == &SRVTONE_TunePlayer_Class;
}

// Runs one scenario on a fresh phone: clears what the last run left, installs routes, groups and
// hooks, starts the tasks and undoes the installations afterwards. The result is that of
// kt::run_phone, and the tests expect 0.
int RunPhone(void (*scenario)()) {
    // Declared first, so it is destroyed last, after the phone has stopped using its files.
    PmmTestFolder folder;
    pack_test::PackFile::UseRunDirectoryPack();
    upf_server_standin_reset();
    g_scenario = scenario;
    g_notes.clear();
    {
        // The block ends the lock before the tasks start, whose hooks and traces need it.
        std::lock_guard<std::mutex> lock(g_lock);
        g_pc.clear();
        g_requests.clear();
        g_object_in.clear();
        g_object_number = 0;
    }
    boot_test::standins_reset();
    UseRoutes();
    CM_Group_TableUse(kGroups, CM_GROUP_COUNT);
    srvtone_tuneplayer_play_hook_set(PcHook);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kAudio, "AUDIO_TASK");
    boot_test::builtin_task_rows(t, kMidi, "MIDI_TASK");
    t.task(kTone, "TUNECONTROL_MO", ToneTask, 57, 50, 15);
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kUi, "UI_MO", Ui, 100);
    t.timer(kUiTimer, "UI_MO_TIMER", kUi);
    t.timer(kShort, "TONE_T_SHORT", kTone);
    t.timer(kMedium, "TONE_T_MEDIUM", kTone);
    t.timer(kLong, "TONE_T_LONG", kTone);
    kt::resume_order({kAudio, kMidi, kTone, kUi, kMtc});
    kt::on_timeout(Report);
    // Must be in place before the run starts, or the first note's timer could expire by itself.
    CM_Timer_HoldForTest(TheTunesTime);
    const int r = kt::run_phone(t);
    // From here on the process-wide hooks and tables go back to their defaults, because the next
    // test runs in the same process.
    CM_Timer_HoldForTest(nullptr);
    srvtone_tunecontrol_makers_set(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    srvtone_tuneplayer_play_hook_set(nullptr);
    // VerbsAndTheRingingTone sets a note of its own, and the runs after it must not find it.
    mo_sound_note_set(nullptr);
    return r;
}

// ---- The client of the object ----

struct Note {
    // The notification's number and its two arguments, in the order in which Notified receives
    // them.
    OocWord id, a, b;
    bool operator==(const Note&) const = default;
};
// Lets a failed comparison of note lists print readable values.
std::ostream& operator<<(std::ostream& o, const Note& n) { return o << "{" << n.id << "," << n.a << "," << n.b << "}"; }

struct Watcher {
    // The class comes first, where the object system looks for it. This lets a plain local
    // variable receive messages without being made by ooc_new.
    const OocClass* cls;
    std::vector<Note>* notes;
};
// Adds the notification to the scenario's vector in order of arrival. The vector must outlive any
// object that still has the watcher as its client.
OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<Watcher*>(o)->notes->push_back({a1, a2, a3});
    return 0;
}
// The list ends with the empty entry; the 1 in Watcher_Class counts only the real one.
const OocEvent kWatcherEvents[] = {{MO_NOTIFY, Notified}, {0, nullptr}};
const OocClass Watcher_Class = {&Watcher_Class, nullptr, kWatcherEvents, 1, sizeof(Watcher), "MO watcher"};

// Only the notifications of this class and the two it drives the base's
// state kinds with (39 playing, 37 status text), and the base's errors (44).
std::vector<Note> Sound(const std::vector<Note>& all) {
    std::vector<Note> out;
    for (const Note& n : all)
        if (n.id == 0x27 || n.id == 0x25 || n.id == 0x2C || n.id == 41 || n.id == 43 || n.id == 45 || n.id == 46)
            out.push_back(n);
    return out;
}
// The status text as it appears in a notification's argument. A 0 in the same place means that the
// text is taken away.
const OocWord kStatus = ooc_ptr(TEXT_ID(MO_SOUND_TEXT_STATUS));

// ---- Sources and objects ----

// A memory source over a copy of `bytes` (its buffer freed with it).
CM_Source* MemorySource(const Bytes& bytes) {
    // An empty source still gets a block of one byte, so that there is a buffer to describe and to
    // free.
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(bytes.empty() ? 1 : bytes.size()));
    std::copy(bytes.begin(), bytes.end(), copy);
    // The descriptor gets the function that frees the buffer, so the copy goes away with it.
    // RAM_Source_live_descriptors lets the scenarios check that this happens.
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(copy, static_cast<std::uint32_t>(bytes.size()), RAM_Source_free_buffer);
    EXPECT_NE(d, nullptr);
    return d ? CM_Source_Create(&d->id) : nullptr;
}

fs_id MakeFile(fs_id folder, const char* name, const Bytes& bytes) {
    fs_entry e{};
    // The name is widened character by character. The entry was zeroed above, so it stays
    // terminated as long as the name is shorter than the field.
    for (unsigned i = 0; name[i]; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = FS_TYPE_SOUND;
    fs_id id = FS_NO_FILE;
    // A copy, because the create call takes a pointer to writable data.
    Bytes data = bytes;
    EXPECT_EQ(fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()), data.data()), FS_OK) << name;
    return id;
}

// A source of a file's content id {file, 1} that delivers `bytes` in one
// fragment (the test's own: it outlives nothing but the object).
CM_Source* FileSource(fs_id file, const Bytes& bytes) {
    // Growing the outer vector moves the inner ones, which keep their buffers, so fragments made
    // earlier still point at valid data.
    static std::vector<Bytes> kept;  // the fragments' data, alive for the run
    kept.push_back(bytes);
    const CM_SourceId sid{file, 1};
    CM_Source* s = CM_Source_New(nullptr, 0, &sid);
    CM_Source_SetLength(s, static_cast<std::uint32_t>(bytes.size()));
    // The callback frees only the fragment's own block; the bytes stay in `kept`.
    CM_Source_Write(s, CM_Fragment_Init(nullptr, kept.back().data(), static_cast<std::uint32_t>(kept.back().size()), 0,
                                        [](CM_Fragment* f) { os_block_dealloc(f); }));
    CM_Source_EndOfData(s);
    return s;
}

// Makes the object and turns the traces to it. With two objects alive, only the one made last is
// traced.
SoundMediaObject* Make(CM_Source* source, std::uint32_t type) {
    auto* s = static_cast<SoundMediaObject*>(ooc_new(&SoundMediaObject_Class, nullptr, ooc_ptr(source), type));
    EXPECT_NE(s, nullptr);
    // Set after the construction, so the traces can pick out the object by number from here on.
    if (s) g_object_number = s->base.cl.object;
    return s;
}

// Whether the object is still registered in the UI task: its records are
// looked at, not the object, which may be gone.
bool Registered(const void* o) {
    // Compares addresses without following them, so it may be called with a pointer to an object
    // that is already deleted.
    for (const CM_ComMgrRecord& r : g_records)
        if (r.appl == o) return true;
    return false;
}

// Brings the armed note's timer forward; the PC's tone player's samples of
// that note taken off the memory output first.
void PlayArmedNote() {
    // The timer is held by TheTunesTime, so it stays armed with its full length until it is fired
    // below.
    const std::uint32_t h = srvtone_tuneplayer_view().timers[SRVTONE_TP_TIMER_NOTE];
    const std::uint32_t ticks = CM_Timer_Started(h);
    ASSERT_GT(ticks, 0u);
    const std::vector<Pc> pc = PcCommands();
    ASSERT_FALSE(pc.empty());
    // A rest has nothing to hear, so only its timer is brought forward.
    if (pc.back().volume > 0) {
        // The PC's tone player fills its output on a thread of its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
        while ((!out || out->queued() < 2) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            // Asked for again on each turn, since the output may not exist yet when the command is
            // seen.
            out = SimTonePlayerMemoryOutput();
        }
        ASSERT_NE(out, nullptr);
        // 200 ticks make a second, so a note of 50 ticks is a quarter of the output's rate in
        // samples.
        const std::size_t n = ticks * host::kSoundRate / 200;
        // Marks where this note begins, so that the peak below is not taken from an earlier one.
        const std::size_t before = out->played().size();
        EXPECT_EQ(out->advance(n), n);
        const std::vector<std::int16_t> all = out->played();
        int peak = 0;
        for (std::size_t i = before; i < all.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(all[i])));
        EXPECT_GT(peak, 0) << "the note is heard";
    }
    EXPECT_EQ(CM_Timer_FireForTest(h), 1);
}

// ---- 1. What the class takes ----

Bytes Smf(std::uint8_t format, std::uint16_t header_length = 6) {
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, static_cast<std::uint8_t>(header_length), 0, format, 0, 1, 0, 96};
    return b;
}

// Standard MIDI files of format 0 and 1 written by python3-mido.
std::vector<Bytes> MidoSongs() {
    // The process number in the name keeps test processes that run at the same time apart.
    const std::string dir = std::filesystem::temp_directory_path() / ("mo_sound_mido_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Format 0 gets one track and format 1 two, with the notes 69 and 72, each one beat long.
    const std::string script =
        "import mido, sys\n"
        "for fmt in (0, 1):\n"
        "    song = mido.MidiFile(type=fmt, ticks_per_beat=96)\n"
        "    for track_no in range(1 + fmt):\n"
        "        t = mido.MidiTrack()\n"
        "        song.tracks.append(t)\n"
        "        t.append(mido.Message('note_on', note=69 + 3 * track_no, velocity=100, time=0))\n"
        "        t.append(mido.Message('note_off', note=69 + 3 * track_no, velocity=0, time=96))\n"
        "    song.save(sys.argv[1] + '/song%d.mid' % fmt)\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the interpreter reads it.
    std::ofstream(dir + "/songs.py") << script;
    const int rc = std::system((std::string(R740_DEBIAN_PYTHON) + " " + dir + "/songs.py " + dir).c_str());
    EXPECT_EQ(rc, 0) << "python3-mido wrote the songs";
    std::vector<Bytes> songs;
    for (int fmt = 0; fmt < 2; ++fmt) {
        std::ifstream in(dir + "/song" + std::to_string(fmt) + ".mid", std::ios::binary);
        // A song that was not written gives an empty vector here, which SetUp then reports.
        songs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(dir);
    return songs;
}

// Indexed by format, 0 or 1, and filled once for the whole suite.
std::vector<Bytes> g_songs;

void Queries() {
    struct Case {
        const char* what;
        Bytes bytes;
        OocWord type;
    };
    // Ten bytes, up to and including the format's low byte at index 9. Three bytes are refused,
    // four make the tag and allow a later answer, and with nine the format still cannot be read.
    Bytes head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    std::vector<Case> cases = {
        {"a note sequence", kSequence, MO_TYPE_TONE_SEQUENCE},
        {"a sequence without playing time", {0, 11}, MO_TYPE_NONE},
        {"3 bytes of the header", Bytes(head.begin(), head.begin() + 3), MO_TYPE_NONE},
        {"4 bytes of the header", Bytes(head.begin(), head.begin() + 4), MO_TYPE_NOT_YET},
        {"9 bytes of the header", Bytes(head.begin(), head.begin() + 9), MO_TYPE_NOT_YET},
        {"not MThd", {'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0}, MO_TYPE_NONE},
        {"format 0", Smf(0), MO_TYPE_MIDI_FORMAT0},
        {"format 1", Smf(1), MO_TYPE_MIDI_FORMAT1},
        {"format 2", Smf(2), MO_TYPE_NONE},
        {"header length 5", Smf(0, 5), MO_TYPE_NONE},
        {"header length 7", Smf(1, 7), MO_TYPE_NONE},
        {"format's high byte set", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 1, 0}, MO_TYPE_NONE},
        {"mido's format 0", g_songs[0], MO_TYPE_MIDI_FORMAT0},
        {"mido's format 1", g_songs[1], MO_TYPE_MIDI_FORMAT1},
    };
    for (const Case& c : cases) {
        CM_Source* s = MemorySource(c.bytes);
        ASSERT_NE(s, nullptr);
        // Sent to the class and not to an object, since the question is asked before any sound
        // object exists.
        EXPECT_EQ(ooc_send2(const_cast<OocClass*>(&SoundMediaObject_Class), MO_ACCEPT_SOURCE, ooc_ptr(s), 0), c.type)
            << c.what;
        // The query looks without taking: the bytes are all still there.
        std::uint8_t first = 0xEE;
        EXPECT_EQ(CM_Source_Peek(s, &first, 1), c.bytes.empty() ? 0u : 1u) << c.what;
        if (!c.bytes.empty()) EXPECT_EQ(first, c.bytes[0]) << c.what;
        // The query does not take the source over, so the scenario deletes it.
        ooc_send0(s, OOC_DELETE);
    }
    // A source at its end.
    CM_Source* s = MemorySource(Smf(0));
    // Larger than the 14 bytes of the header, so one read takes the source to its end. With
    // nothing more to come the answer is a refusal and not "not yet".
    Bytes all(32);
    CM_Source_Read(s, all.data(), static_cast<std::uint32_t>(all.size()));
    EXPECT_EQ(ooc_send2(const_cast<OocClass*>(&SoundMediaObject_Class), MO_ACCEPT_SOURCE, ooc_ptr(s), 0), MO_TYPE_NONE);
    ooc_send0(s, OOC_DELETE);
}

// ---- 2. Played to its end ----

void PlayedToTheEnd() {
    // Follows one tune from start to end and then compares four records of it: the PC player's
    // commands, the request, the server's messages and the client's notifications.
    const fs_id file = MakeFile(FS_TONES, "three notes", kSequence);
    std::vector<Note> notes;
    Watcher w{&Watcher_Class, &notes};
    SoundMediaObject* s = Make(FileSource(file, kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, MO_SOUND_SEQUENCE);
    EXPECT_EQ(s->base.icon_id, MO_SOUND_ICON_SMALL);
    EXPECT_EQ(s->base.self_drawing, 1);
    EXPECT_EQ(s->base.attr3, kStatus);
    // Added before the start, so that the client hears of the start as well.
    ooc_send1(s, MO_ADD_CLIENT, ooc_ptr(&w));
    s->base.widget_word = kSequenceMs;  // one pass
    EXPECT_EQ(ooc_send0(s, MO_START), 0);
    // The state changes within the call itself; the tone server's answer can be handled only in a
    // later wait.
    EXPECT_EQ(s->state, MO_SOUND_STARTING);
    const bool heard = WaitUntil([] { return !PcCommands().empty(); });
    if (!heard) Report();
    ASSERT_TRUE(heard);
    // Three commands to the PC's tone player: A4, the rest, C5, then closed.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitUntil([&] { return PcCommands().size() >= static_cast<std::size_t>(i + 1); })) << i;
        PlayArmedNote();
    }
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_IDLE; }));
    Wait(2);
    std::vector<int> frequencies;
    // The expected list reads 440 for A4, 0 for the rest, 523 for C5 and -1 for the close.
    for (const Pc& c : PcCommands()) frequencies.push_back(c.volume < 0 ? -1 : c.frequency);
    EXPECT_EQ(frequencies, (std::vector<int>{440, 0, 523, -1}));

    // The request as the tone server got it.
    const std::vector<Bytes> requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    const Bytes& r = requests[0];
    ASSERT_GE(r.size(), 20u);
    EXPECT_EQ(r[1], TUNE_PLAY_REQ);
    TunePlayReq want{};
    want.source_category = RAM_SOURCE_CATEGORY;
    // The request names the object's memory copy of the tune, not the file source it was made
    // from.
    want.source_number = s->tune_source.number;
    want.format = SRVTONE_FORMAT_SEQUENCE;
    want.keep_format = 1;
    want.tone_type = 12;
    want.repeat = 1;
    want.flags = 0xF4F4;
    want.volume = 7;
    // The expected bytes come from the same packer that the message format uses, so the whole
    // payload is compared, not just chosen fields.
    std::uint8_t* packed = srvtone_kmf_tune_play_req_pack(&want);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(r, Bytes(packed, packed + kmf_payload_available(packed)));
    CM_KMFMes_Free(packed);
    // The answer, started and finished in order; the copy given back.
    EXPECT_EQ(ToneKeys(), (std::vector<std::uint16_t>{0x1F1C, 0x2400 | SRVTONE_EVENT_STARTED,
                                                      0x2400 | SRVTONE_EVENT_FINISHED}));
    // The object's own source is a FileSource here, which has no memory descriptor, so the count
    // goes down to zero while the object still lives.
    EXPECT_EQ(RAM_Source_live_descriptors(), 0u) << "the tune's copy freed with the server's source";
    // Playing turns 0x27 to 1 and clears the status text; the end turns it back to 0, restores the
    // text and adds the 43.
    EXPECT_EQ(Sound(notes), (std::vector<Note>{{0x25, kStatus, 0},
                                               {0x27, 0, 1},
                                               {45, 0, 0},
                                               {0x27, 1, 0},
                                               {0x25, 0, 0},
                                               {0x27, 0, 1},
                                               {0x25, kStatus, 0},
                                               {43, 0, 0}}));
    EXPECT_EQ(s->outstanding, 0);
    // Nothing is outstanding, so the object goes at once; compare DeletedWhileStarting, where it
    // has to stay for its answers.
    ooc_send0(s, OOC_DELETE);
    EXPECT_FALSE(Registered(s));
}

// ---- 3. Pause, resume and stop ----

void PauseResumeStop() {
    std::vector<Note> notes;
    Watcher w{&Watcher_Class, &notes};
    SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    ooc_send1(s, MO_ADD_CLIENT, ooc_ptr(&w));
    ooc_send0(s, MO_START);
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_PLAYING; }));
    // An end of another tune (an earlier handle) leaves this one playing.
    {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        // One below the current handle, so the event is well formed but belongs to another tune.
        // The handle travels high byte first in bytes 4 and 5.
        const std::uint16_t other = static_cast<std::uint16_t>(s->handle - 1);
        const std::uint8_t bytes[8] = {0, TUNE_EVENT_NTF, SRVTONE_EVENT_FINISHED, 12, static_cast<std::uint8_t>(other >> 8),
                                       static_cast<std::uint8_t>(other), SRVTONE_REASON_STOPPED, 0};
        std::memcpy(m, bytes, 8);
        // Sent under the tone server's resource, so the object takes the same path as for a real
        // event although the sender is a test object.
        ConnLayer_SendWithResource(s, &g_energy, SRVTONE_RESOURCE, m);
        Wait(2);
        EXPECT_EQ(s->state, MO_SOUND_PLAYING);
        std::lock_guard<std::mutex> lock(g_lock);
        ASSERT_FALSE(g_object_in.empty());
        // The made-up event was traced like the others. It is removed here so that the check of
        // ToneKeys sees only what the server sent.
        g_object_in.pop_back();
    }
    notes.clear();
    // The argument of MO_STOP decides: 0 pauses, 1 stops for good.
    ooc_send1(s, MO_STOP, 0);
    EXPECT_EQ(s->state, MO_SOUND_PAUSING);
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_PAUSED; }));
    // Paused: a start resumes with the pause id.
    const std::uint8_t pause_id = s->pause_id;
    ooc_send0(s, MO_START);
    EXPECT_EQ(s->state, MO_SOUND_RESUMING);
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_PLAYING; }));
    ooc_send1(s, MO_STOP, 1);
    EXPECT_EQ(s->state, MO_SOUND_STOPPING);
    // Idle alone is not enough, as an answer may still be on its way; both together mean that the
    // object expects nothing more.
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_IDLE && s->outstanding == 0; }));
    Wait(2);
    EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_PAUSE_REQ, TUNE_RESUME_REQ, TUNE_STOP_REQ}));
    const std::vector<Bytes> r = Requests();
    ASSERT_EQ(r.size(), 4u);
    const std::uint16_t handle = s->handle;
    const TunePauseReq pause{0, handle, 12};
    // Pairs each request sent with one built from the handle and pause id. The packed buffers
    // belong to the scenario and are freed in the loop.
    for (auto [sent, want] : {std::pair{r[1], srvtone_kmf_tune_pause_req_pack(&pause)},
                              std::pair{r[2], srvtone_kmf_tune_resume_req_pack(0, pause_id)},
                              std::pair{r[3], srvtone_kmf_tune_stop_req_pack(0, handle, 12)}}) {
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(sent, Bytes(want, want + kmf_payload_available(want)));
        CM_KMFMes_Free(want);
    }
    EXPECT_EQ(ToneKeys(),
              (std::vector<std::uint16_t>{0x1F1C, 0x2400 | SRVTONE_EVENT_STARTED, 0x1F37, 0x1F39, 0x1F1F,
                                          0x2400 | SRVTONE_EVENT_FINISHED}));
    // Paused: playing off, the status text; resumed: playing on, no text;
    // the stop's answer and the finish each report the end.
    EXPECT_EQ(Sound(notes), (std::vector<Note>{{0x27, 0, 1},
                                               {0x25, kStatus, 0},
                                               {0x27, 1, 0},
                                               {0x25, 0, 0},
                                               {43, 0, 0},
                                               {0x27, 0, 1},
                                               {0x25, kStatus, 0},
                                               {43, 0, 0}}));
    ooc_send0(s, OOC_DELETE);
}

// ---- 4. Stop and pause while starting ----

void StopWhileStarting() {
    SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    // A new object has a request to the profile open. Waiting for its answer brings the count to
    // 0, so the 2 checked below comes from the play and the stop alone.
    const bool answered = WaitUntil([&] { return s->outstanding == 0; });
    if (!answered) {
        Report();
        std::fprintf(stderr, "profile server %p proxy %d address 0x%lx standin registered %d outstanding %d\n",
                     s->profile_server, s->profile_server ? CL_IsProxy(s->profile_server) : -1,
                     s->profile_server ? static_cast<long>(ooc_send0(s->profile_server, CL_ADDRESS)) : 0L,
                     upf_server_standin_registered(), s->outstanding);
    }
    ASSERT_TRUE(answered) << "the profile's answer";
    ooc_send0(s, MO_START);
    // No wait between start and stop, so the object cannot have seen the server's answer: it must
    // remember the stop.
    ooc_send1(s, MO_STOP, 1);
    EXPECT_EQ(s->state, MO_SOUND_STOPPING);
    EXPECT_EQ(s->outstanding, 2) << "the play request and the stop to come";
    EXPECT_EQ(RequestIds(), Bytes{TUNE_PLAY_REQ}) << "no stop before the tune has started";
    ASSERT_TRUE(WaitUntil([&] { return s->outstanding == 0; }));
    Wait(2);
    EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_STOP_REQ}));
    std::vector<std::uint16_t> keys = ToneKeys();
    ASSERT_GE(keys.size(), 3u);
    // Only the first three are compared, because the end of the tune may add an event after them.
    EXPECT_EQ(std::vector<std::uint16_t>(keys.begin(), keys.begin() + 3),
              (std::vector<std::uint16_t>{0x1F1C, 0x2400 | SRVTONE_EVENT_STARTED, 0x1F1F}));
    EXPECT_EQ(s->state, MO_SOUND_IDLE);
    ooc_send0(s, OOC_DELETE);
}

void PauseWhileStarting() {
    SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    ooc_send0(s, MO_START);
    // As with a stop, the pause is remembered and sent once the tune has started, which is why the
    // requests show play and then pause.
    ooc_send1(s, MO_STOP, 0);
    EXPECT_EQ(s->state, MO_SOUND_PAUSING);
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_PAUSED; }));
    EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_PAUSE_REQ}));
    // Stopped from paused.
    ooc_send1(s, MO_STOP, 1);
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_IDLE && s->outstanding == 0; }));
    EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_PAUSE_REQ, TUNE_STOP_REQ}));
    ooc_send0(s, OOC_DELETE);
}

// A pause while starting, then a stop before the tune started: the stop
// request goes when the tune starts and its answer is the last.
void PauseThenStopWhileStarting() {
    SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    ooc_send0(s, MO_START);
    ooc_send1(s, MO_STOP, 0);
    // The stop replaces the remembered pause: the requests below contain no TUNE_PAUSE_REQ.
    ooc_send1(s, MO_STOP, 1);
    EXPECT_EQ(s->state, MO_SOUND_STOPPING);
    // With answers outstanding the delete only marks the object. It stays registered until the
    // stop is answered, and after that `s` must not be followed.
    ooc_send0(s, OOC_DELETE);
    EXPECT_TRUE(Registered(s));
    ASSERT_TRUE(WaitUntil([&] { return !Registered(s); }));
    EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_STOP_REQ}));
    ASSERT_GE(ToneKeys().size(), 3u);
    // Index 2, after the answer to the play and the started event, is the answer to the stop.
    EXPECT_EQ(ToneKeys()[2], 0x1F1F);
}

// ---- 5. Deleted with the play request outstanding ----

void DeletedWhileStarting() {
    SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    std::vector<Note> notes;
    Watcher w{&Watcher_Class, &notes};
    ooc_send1(s, MO_ADD_CLIENT, ooc_ptr(&w));
    std::fprintf(stderr, "before start: outstanding %d\n", s->outstanding);
    ooc_send0(s, MO_START);
    std::fprintf(stderr, "after start: outstanding %d state %d\n", s->outstanding, s->state);
    ooc_send0(s, OOC_DELETE);
    std::fprintf(stderr, "after delete: outstanding %d state %d\n", s->outstanding, s->state);
    EXPECT_TRUE(Registered(s)) << "kept for the answers";
    // Reading the object after its delete is allowed here only because it was just found to be
    // registered still.
    EXPECT_EQ(s->state, MO_SOUND_DELETING);
    // The client is let go at the delete itself, so a watcher need not outlive the answers.
    EXPECT_EQ(s->base.client, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !Registered(s); }));
    Wait(2);
    EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_STOP_REQ}));
    const std::vector<std::uint16_t> keys = ToneKeys();
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(std::vector<std::uint16_t>(keys.begin(), keys.begin() + 3),
              (std::vector<std::uint16_t>{0x1F1C, 0x2400 | SRVTONE_EVENT_STARTED, 0x1F1F}));
    for (const Note& n : notes) EXPECT_NE(n.id, 43) << "the forgotten client hears no end";
    // The tone server let the tune go.
    EXPECT_TRUE(WaitUntil([] { return RAM_Source_live_descriptors() == 0; }));
}

// ---- 6. The repeat count from the play length ----

void Repeats() {
    struct Case {
        std::uint32_t length;
        std::uint8_t repeat;
    };
    // The length is divided by the 600 ms of a pass and rounded up: 600 gives 1, 601 gives 2, and
    // 253 * 600 + 1 = 151801 gives 254. A length of 0 gives 0, no count of its own.
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {kSequenceMs, 1},
                          {kSequenceMs + 1, 2},
                          {253 * kSequenceMs, 253},
                          {253 * kSequenceMs + 1, 254}};
    // One object serves for the whole table, which also shows that it can be started again after a
    // stop.
    SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    std::size_t at = 0;
    for (const Case& c : cases) {
        s->base.widget_word = c.length;
        ooc_send0(s, MO_START);
        ooc_send1(s, MO_STOP, 1);
        ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_IDLE && s->outstanding == 0; })) << c.length;
        const std::vector<Bytes> r = Requests();
        // Each round adds exactly a play and a stop, so the play of this round is at index `at`.
        ASSERT_EQ(r.size(), at + 2) << c.length;
        EXPECT_EQ(r[at][1], TUNE_PLAY_REQ);
        // Byte 11 of the play request is the repeat count.
        EXPECT_EQ(r[at][11], c.repeat) << c.length;
        at = r.size();
    }
    ooc_send0(s, OOC_DELETE);
}

// ---- 7. MIDI files: their format, no repeat count ----

// One song a run: the MIDI server takes the next song only once the last
// one's end has come back from the engine.
int g_format = 0;
void MidiFile() {
    for (int fmt : {g_format}) {
        SoundMediaObject* s = Make(MemorySource(g_songs[fmt]), MO_TYPE_MIDI_FORMAT0 + fmt);
        ASSERT_NE(s, nullptr);
        // Format 0 becomes kind 1 and format 1 kind 2.
        EXPECT_EQ(s->kind, fmt + 1);
        // Long enough to give a repeat count if the tune were a note sequence; the request must
        // still carry 0.
        s->base.widget_word = 100000;  // no repeat count for a song
        ooc_send0(s, MO_START);
        const bool playing = WaitUntil([&] { return s->state == MO_SOUND_PLAYING; });
        if (!playing) Report();
        ASSERT_TRUE(playing) << fmt;
        ooc_send1(s, MO_STOP, 1);
        // Deleted straight after the stop, so the object has to live on until the stop is
        // answered.
        ooc_send0(s, OOC_DELETE);
        const bool gone = WaitUntil([&] { return !Registered(s); });
        if (!gone) Report();
        ASSERT_TRUE(gone) << fmt;
        const std::vector<Bytes> r = Requests();
        EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_STOP_REQ})) << fmt;
        ASSERT_GE(r.size(), 1u);
        // Byte 8 of the play request is the format.
        EXPECT_EQ(r[0][8], fmt == 0 ? SRVTONE_FORMAT_MIDI0 : SRVTONE_FORMAT_MIDI1);
        EXPECT_EQ(r[0][11], 0) << "repeat: the tone type's own";
        // Taken only here, after the calls to Requests and RequestIds, which lock for themselves.
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.clear();
        g_object_in.clear();
    }
}

// ---- 8. Verbs and the ringing tone ----

struct Verb {
    std::uint32_t verb;
    std::uintptr_t label;
    bool operator==(const Verb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Verb& v) { return o << "{" << v.verb << "," << v.label << "}"; }

// The count and the entries: one more than the count when the first is
// the empty entry.
std::pair<OocWord, std::vector<Verb>> Verbs(void* o, OocWord kind) {
    MO_VERB* list = nullptr;
    const OocWord n = ooc_send2(o, MO_GET_VERBS, ooc_ptr(&list), kind);
    std::vector<Verb> out;
    // Without a list there are no entries to read, whatever the count says.
    if (!list) return {n, out};
    // The count leaves out a leading empty entry. Kind 2 returns 1 for a list of two, the empty
    // entry and the details; kind 3 returns 0 for a list with the empty entry alone.
    const OocWord entries = n + (list[0].verb == MO_SOUND_VERB_NONE ? 1 : 0);
    for (OocWord i = 0; i < entries; ++i) out.push_back({list[i].verb, list[i].label});
    // The list belongs to the caller.
    os_block_dealloc(list);
    return {n, out};
}

constexpr Verb kNone{MO_SOUND_VERB_NONE, 0};
// Each verb's number with the text id of its label, as expected in the lists below.
constexpr Verb kPlay{2, 950}, kStop{3, 2783}, kRinging{4, 604}, kDetails{1, MO_TEXT_VERB_DETAILS};

void VerbsAndTheRingingTone() {
    const fs_id file = MakeFile(FS_TONES, "ring", kSequence);
    // One object over a file and one over memory: the ringing tone entry is offered only for the
    // file. The traces follow the memory object, which is made last.
    SoundMediaObject* f = Make(FileSource(file, kSequence), MO_TYPE_TONE_SEQUENCE);
    SoundMediaObject* m = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(m, nullptr);
    using V = std::vector<Verb>;
    struct Case {
        SoundMediaObject* o;
        OocWord kind;
        OocWord count;
        V verbs;
    };
    const Case cases[] = {
        {f, 0, 3, V{kPlay, kRinging, kDetails}},
        {f, 1, 2, V{kPlay, kDetails}},
        {f, 2, 1, V{kNone, kDetails}},
        {f, 3, 0, V{kNone}},
        {f, 4, 2, V{kNone, kRinging, kDetails}},
        {f, 5, 1, V{kNone, kDetails}},
        {m, 0, 2, V{kPlay, kDetails}},
        {m, 4, 1, V{kNone, kDetails}},
    };
    for (const Case& c : cases) {
        const auto [n, verbs] = Verbs(c.o, c.kind);
        EXPECT_EQ(n, c.count) << "kind " << c.kind << (c.o == f ? " file" : " memory");
        EXPECT_EQ(verbs, c.verbs) << "kind " << c.kind << (c.o == f ? " file" : " memory");
    }
    // Property tag 1 set: no play entry.
    ooc_send2(f, MO_SET_PROPERTY, 1, 1);
    EXPECT_EQ(Verbs(f, 0).second, (V{kNone, kRinging, kDetails}));
    ooc_send2(f, MO_SET_PROPERTY, 1, 0);
    // While playing: stop in place of play, no ringing tone.
    ooc_send0(f, MO_START);
    // Looked at right after the start, without a wait, so the object is still starting and already
    // offers the stop.
    EXPECT_EQ(Verbs(f, 0), (std::pair<OocWord, V>{2, V{kNone, kStop, kDetails}}));
    ooc_send1(f, MO_STOP, 1);
    ASSERT_TRUE(WaitUntil([&] { return f->state == MO_SOUND_IDLE && f->outstanding == 0; }));

    // Set as ringing tone: the profile's setting 3 written, then the note.
    static const PANEL_DEFINITION kNote = {nullptr, nullptr, 0x180};
    mo_sound_note_set(&kNote);
    std::vector<Note> notes;
    Watcher requester{&Watcher_Class, &notes};
    upf_server_standin_reset();
    ooc_send2(f, MO_DO_VERB, ooc_ptr(&requester), MO_SOUND_VERB_RINGING_TONE);
    EXPECT_EQ(notes, (std::vector<Note>{{41, 4, 0}}));
    ASSERT_TRUE(WaitUntil([] { return !g_notes.empty(); }));
    const auto requests = upf_server_standin_requests();
    ASSERT_EQ(requests.size(), 1u);
    // The last eight bytes are the content id of the file, its number high byte first and then 1,
    // the pair that FileSource builds.
    EXPECT_EQ(requests[0], (Bytes{0, 0x03, 1, 1, 3, 16, 3, 255, 0, 0, 0, 8, static_cast<std::uint8_t>(file >> 24),
                                  static_cast<std::uint8_t>(file >> 16), static_cast<std::uint8_t>(file >> 8),
                                  static_cast<std::uint8_t>(file), 0, 0, 0, 1}));
    // The write must have arrived in the store too: the profile's setting 3 now holds those eight
    // bytes.
    EXPECT_EQ(upf_server_standin_profile_setting(0xFF, 3), Bytes(requests[0].begin() + 12, requests[0].end()));
    ASSERT_EQ(g_notes.size(), 1u);
    ASSERT_GE(g_notes[0].size(), sizeof(PANEL_MSG_SERVICE));
    PANEL_MSG_SERVICE service;
    std::memcpy(&service, g_notes[0].data(), sizeof service);
    EXPECT_EQ(service.id, 0x52);
    EXPECT_EQ(ps_get16(service.code), 1);
    EXPECT_EQ(service.a1, ooc_ptr(&kNote));
    ASSERT_NE(service.a2, 0);
    // The second argument is the address of a row of words; the third of them points at the note's
    // text.
    const auto* param = reinterpret_cast<const AttrWord*>(service.a2);
    EXPECT_EQ(param[0], 3u);
    EXPECT_EQ(param[1], attr_long(0x3004));
    EXPECT_EQ(reinterpret_cast<const ucs2_char*>(param[2]), mo_sound_note_text());
    // The profile's name (the stand-in answers with the profile as asked,
    // not its number) formatted into the note's text.
    std::u16string text;
    for (const ucs2_char* t = mo_sound_note_text(); *t; ++t) text.push_back(static_cast<char16_t>(*t));
    EXPECT_NE(text.find(u"Normal"), std::u16string::npos);
    ASSERT_NE(f->profile_name, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(f->profile_name)), u"Normal");

    // The first profile's answer gives the fixed text; a name said to reach
    // past its answer is dropped.
    const auto answer = [&](const Bytes& bytes) {
        std::uint8_t* a = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(a, bytes.data(), bytes.size());
        ConnLayer_SendWithResource(f, &g_energy, 0x39, a);
        Wait(2);
    };
    answer({0, 0x02, 0, 1, 2, 12, 12, 1, 1, 0, 0, 2, 0, 0});
    std::u16string fixed;
    for (const ucs2_char* t = text_get(TEXT_ID(MO_SOUND_TEXT_SET_NORMAL), 0); t && *t; ++t)
        fixed.push_back(static_cast<char16_t>(*t));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(mo_sound_note_text())), fixed);
    // Byte 11 says five bytes of name, but only four follow, so the name is refused and the old
    // one stays. The next answer differs in that byte alone and is taken as "AB".
    answer({0, 0x02, 0, 1, 2, 16, 12, 1, 0xFF, 0, 0, 5, 'A', 0, 'B', 0});
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(f->profile_name)), u"Normal") << "kept";
    answer({0, 0x02, 0, 1, 2, 16, 12, 1, 0xFF, 0, 0, 4, 'A', 0, 'B', 0});
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(f->profile_name)), u"AB");

    // A write the store refuses: error class 3, no note.
    g_notes.clear();
    notes.clear();
    std::vector<Note> client_notes;
    Watcher client{&Watcher_Class, &client_notes};
    ooc_send1(f, MO_ADD_CLIENT, ooc_ptr(&client));
    // Clears what adding the client may have reported, so that only the failed write is compared.
    client_notes.clear();
    upf_server_standin_storage_fail(true);
    ooc_send2(f, MO_DO_VERB, ooc_ptr(&requester), MO_SOUND_VERB_RINGING_TONE);
    ASSERT_TRUE(WaitUntil([&] { return f->outstanding == 0; }));
    Wait(2);
    // The setting is the store's own, so it is switched off as soon as the refusal has been
    // handled.
    upf_server_standin_storage_fail(false);
    EXPECT_TRUE(g_notes.empty());
    // The error goes to the object's client, not to the requester that asked for the verb.
    EXPECT_EQ(Sound(client_notes), (std::vector<Note>{{0x2C, ooc_ptr(TEXT_ID(0x3B4)), 3}}));
    ooc_send0(f, OOC_DELETE);
    ooc_send0(m, OOC_DELETE);
}

// The default verb: play from idle, pause while playing, start (resume)
// from paused; the client hears 41 each time.
void TheDefaultVerb() {
    SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(s, nullptr);
    std::vector<Note> notes;
    Watcher client{&Watcher_Class, &notes};
    ooc_send1(s, MO_ADD_CLIENT, ooc_ptr(&client));
    // The same verb is sent three times, and each time the state it finds decides: idle plays,
    // playing pauses, paused resumes.
    for (std::uint8_t next : {MO_SOUND_PLAYING, MO_SOUND_PAUSED, MO_SOUND_PLAYING}) {
        notes.clear();
        ooc_send2(s, MO_DO_VERB, 0, MO_SOUND_VERB_DEFAULT);
        const std::vector<Note> heard = Sound(notes);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), (Note{41, 4, 0}));
        ASSERT_TRUE(WaitUntil([&] { return s->state == next; })) << int(next);
    }
    // While starting the default verb does nothing.
    ooc_send1(s, MO_STOP, 1);
    ASSERT_TRUE(WaitUntil([&] { return s->state == MO_SOUND_IDLE && s->outstanding == 0; }));
    ooc_send0(s, MO_START);
    notes.clear();
    ooc_send2(s, MO_DO_VERB, 0, MO_SOUND_VERB_DEFAULT);
    EXPECT_TRUE(Sound(notes).empty());
    EXPECT_EQ(s->state, MO_SOUND_STARTING);
    // The second play is still outstanding, so the delete sends a stop of its own; that gives the
    // last two requests in the list below.
    ooc_send0(s, OOC_DELETE);
    ASSERT_TRUE(WaitUntil([&] { return !Registered(s); }));
    EXPECT_EQ(RequestIds(), (Bytes{TUNE_PLAY_REQ, TUNE_PAUSE_REQ, TUNE_RESUME_REQ, TUNE_STOP_REQ, TUNE_PLAY_REQ,
                                   TUNE_STOP_REQ}));
}

// ---- 9. Details ----

// A sequence of `ms` milliseconds (a multiple of 10): notes of A4.
Bytes SequenceOf(std::uint32_t ms) {
    Bytes b = {0};
    for (std::uint32_t left = ms / 10; left;) {
        // A duration byte holds at most 255 units of 10 ms, so longer times are spread over
        // several notes: 59000 ms is 5900 units, 23 notes of 255 and one of 35.
        const std::uint32_t d = std::min<std::uint32_t>(left, 255);
        b.push_back(94);
        b.push_back(static_cast<std::uint8_t>(d));
        left -= d;
    }
    b.push_back(11);
    return b;
}

// Turns a text into a string and frees it. A missing text gives "(none)", which keeps it apart
// from an empty one.
std::u16string Take(ucs2_char* t) {
    std::u16string s;
    if (!t) return u"(none)";
    for (const ucs2_char* p = t; *p; ++p) s.push_back(static_cast<char16_t>(*p));
    os_block_dealloc(t);
    return s;
}

std::vector<std::pair<std::uintptr_t, std::u16string>> DetailLines(SoundMediaObject* s) {
    MO_DETAIL* list = nullptr;
    const OocWord n = ooc_send1(s, MO_GET_DETAILS, ooc_ptr(&list));
    // The base's lines come first, then the two of this class: the playing time at index 4 and the
    // format at index 5.
    EXPECT_EQ(n, MO_DETAIL_COUNT + 2);
    std::vector<std::pair<std::uintptr_t, std::u16string>> out;
    // Take frees each value; the list itself is freed after the loop.
    for (OocWord i = 0; list && i < n; ++i) out.push_back({list[i].label, Take(list[i].value)});
    os_block_dealloc(list);
    return out;
}

void Details() {
    struct Case {
        std::uint32_t ms;
        const char16_t* shown;
    };
    // The playing time is rounded up to whole seconds: 59000 ms stays 00:59, while 59010 ms
    // becomes 01:00.
    const Case cases[] = {{59000, u"00:59"}, {59010, u"01:00"}, {65000, u"01:05"}, {64010, u"01:05"}, {600000, u"10:00"}};
    for (const Case& c : cases) {
        const Bytes seq = SequenceOf(c.ms);
        // Makes sure that the built sequence really has the length wanted, so that a failure below
        // is one of the display.
        ASSERT_EQ(srvtone_seq_duration(seq.data(), static_cast<std::uint32_t>(seq.size()), 1), c.ms);
        SoundMediaObject* s = Make(MemorySource(seq), MO_TYPE_TONE_SEQUENCE);
        ASSERT_NE(s, nullptr);
        const auto lines = DetailLines(s);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0].first, MO_TEXT_DETAIL_NAME);
        EXPECT_EQ(lines[4], (std::pair<std::uintptr_t, std::u16string>{586, c.shown})) << c.ms;
        EXPECT_EQ(lines[5], (std::pair<std::uintptr_t, std::u16string>{589, u"Velto Ringing Tune"}));
        ooc_send0(s, OOC_DELETE);
    }
    // A file: the base's lines carry its name and size.
    const fs_id file = MakeFile(FS_TONES, "tune one", kSequence);
    SoundMediaObject* s = Make(FileSource(file, kSequence), MO_TYPE_TONE_SEQUENCE);
    auto lines = DetailLines(s);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], (std::pair<std::uintptr_t, std::u16string>{MO_TEXT_DETAIL_NAME, u"tune one"}));
    // 600 ms, rounded up to a full second.
    EXPECT_EQ(lines[4].second, u"00:01");
    ooc_send0(s, OOC_DELETE);
    for (int fmt = 0; fmt < 2; ++fmt) {
        SoundMediaObject* midi = Make(MemorySource(g_songs[fmt]), MO_TYPE_MIDI_FORMAT0 + fmt);
        lines = DetailLines(midi);
        ASSERT_EQ(lines.size(), 6u);
        // A song has the line for the playing time, but no value in it.
        EXPECT_EQ(lines[4], (std::pair<std::uintptr_t, std::u16string>{586, u"(none)"}));
        EXPECT_EQ(lines[5], (std::pair<std::uintptr_t, std::u16string>{589, u"MIDI"}));
        ooc_send0(midi, OOC_DELETE);
    }
}

// ---- 10. A play the tone server refuses ----

// A tone server's place in the UI task that refuses every tune with
// g_refusal (the real one refuses tunes of type 12 while a call is active).
fwt::TestObj g_refuser;
// The reason sent in byte 2 of the refusal, set anew for each case.
std::uint8_t g_refusal = 0;
void Refuse(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    CM_KMFMes_Free(p);
    // Other requests, such as a stop, are freed and get no answer. The key came as an argument, so
    // it can still be read after the payload is freed.
    if (key != (SRVTONE_RESOURCE << 8 | TUNE_PLAY_REQ)) return;
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    m[0] = 0;
    m[1] = TUNE_PLAY_FAIL_RESP;
    m[2] = g_refusal;
    ConnLayer_SendWithResource(sender, self, SRVTONE_RESOURCE, m);
}

void Refused() {
    fwt::TestObj* refuser = fwt::make_obj(&g_refuser, kRefuserObject, 0, nullptr);
    refuser->hook = Refuse;
    CM_ComMgr_SetReady(refuser);
    struct Case {
        std::uint8_t status;
        bool deleted;  // deleted while the play is outstanding
        std::vector<Note> heard;
    };
    const Case cases[] = {
        {SRVTONE_ERR_CALL, false, {{MO_NOTE_CALL_ACTIVE, 0, 0}}},
        {SRVTONE_ERR_QUEUE_FULL, false, {{0x2C, ooc_ptr(TEXT_ID(0x3B4)), 3}}},
        {SRVTONE_ERR_CALL, true, {}},
    };
    for (const Case& c : cases) {
        g_refusal = c.status;
        SoundMediaObject* s = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
        ASSERT_NE(s, nullptr);
        // The object gives back its own reference to the real tone server before the refuser takes
        // its place.
        ooc_send0(s->tone_server, CL_RELEASE);
        s->tone_server = refuser;
        std::vector<Note> notes;
        Watcher w{&Watcher_Class, &notes};
        ooc_send1(s, MO_ADD_CLIENT, ooc_ptr(&w));
        // With the profile's answer in, the only thing outstanding after the start is the play
        // request.
        ASSERT_TRUE(WaitUntil([&] { return s->outstanding == 0; })) << "the profile's answer";
        // Includes the object's own source, so the counts below are relative to it: one more while
        // the copy lives, one fewer when the deleted object has freed both.
        const unsigned sources = RAM_Source_live_descriptors();
        notes.clear();
        ooc_send0(s, MO_START);
        EXPECT_EQ(RAM_Source_live_descriptors(), sources + 1) << "the tune's copy";
        if (c.deleted) {
            ooc_send1(s, MO_STOP, 1);  // the stop now waits for a start that never comes
            ooc_send0(s, OOC_DELETE);
            ASSERT_TRUE(WaitUntil([&] { return !Registered(s); })) << "gone with the refusal";
            EXPECT_EQ(RAM_Source_live_descriptors(), sources - 1) << "the copy and the object's source freed";
            // The object is gone, so the checks below, which read it, do not apply.
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return s->outstanding == 0; })) << int(c.status);
        EXPECT_EQ(s->state, MO_SOUND_IDLE);
        // A refusal because of a call has a notification of its own; a full queue is reported as
        // the base's error of class 3.
        EXPECT_EQ(Sound(notes), c.heard) << int(c.status);
        EXPECT_EQ(RAM_Source_live_descriptors(), sources) << "the copy no server took is freed";
        // Taken out before the delete, so that the object's end does not touch the test's refuser,
        // which the next case uses again.
        s->tone_server = nullptr;
        ooc_send0(s, OOC_DELETE);
    }
}

// ---- 11. The player indicator's picture file ----

void TheIndicatorFile() {
    // Made before the picture exists, to show that a missing file leaves the indicator at 0.
    SoundMediaObject* none = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->base.subclass_word[0], 0) << "no picture of that name";
    const fs_id picture = MakeFile(FS_GALLERY, MO_SOUND_INDICATOR_NAME, {1, 2, 3});
    MakeFile(FS_GRAPHICS, MO_SOUND_INDICATOR_NAME, {1, 2, 3});  // elsewhere: not looked at
    // A second object, since the picture is looked up when an object is made.
    SoundMediaObject* one = Make(MemorySource(kSequence), MO_TYPE_TONE_SEQUENCE);
    ASSERT_NE(one, nullptr);
    // The two words together form the picture's content id, the file's number and then 1.
    EXPECT_EQ(one->base.subclass_word[0], static_cast<std::intptr_t>(picture));
    EXPECT_EQ(one->base.subclass_word[1], 1);
    ooc_send0(none, OOC_DELETE);
    ooc_send0(one, OOC_DELETE);
}

class SoundMediaObjectTest : public ::testing::Test {
protected:
    // The songs need an outside interpreter, so they are written once for the suite and shared by
    // the runs.
    static void SetUpTestSuite() { g_songs = MidoSongs(); }
    void SetUp() override {
        // Stops a test before it indexes songs that were not written.
        ASSERT_EQ(g_songs.size(), 2u);
        ASSERT_FALSE(g_songs[0].empty());
        // PlayArmedNote reads the samples back, which only the memory output allows; TearDown
        // returns the choice to automatic.
        SimSoundOutputKindSet(host::SoundKind::Memory);
        SimConfigSetProperty("PhoneIsSoundEnabled", "true");
    }
    void TearDown() override { SimSoundOutputKindSet(host::SoundKind::Auto); }
};

TEST_F(SoundMediaObjectTest, TheClassTakesSequencesAndMidiFilesOfFormat0And1) { ASSERT_EQ(RunPhone(Queries), 0); }
TEST_F(SoundMediaObjectTest, ASequencePlaysItsNotesToTheEnd) { ASSERT_EQ(RunPhone(PlayedToTheEnd), 0); }
TEST_F(SoundMediaObjectTest, PausedResumedAndStoppedThroughTheToneServer) { ASSERT_EQ(RunPhone(PauseResumeStop), 0); }
TEST_F(SoundMediaObjectTest, AStopWhileStartingWaitsForTheStart) { ASSERT_EQ(RunPhone(StopWhileStarting), 0); }
TEST_F(SoundMediaObjectTest, APauseWhileStartingPausesTheStartedTune) { ASSERT_EQ(RunPhone(PauseWhileStarting), 0); }
TEST_F(SoundMediaObjectTest, APauseThenAStopWhileStartingStopsOnce) {
    ASSERT_EQ(RunPhone(PauseThenStopWhileStarting), 0);
}
TEST_F(SoundMediaObjectTest, DeletedWhileStartingLivesUntilTheStopIsAnswered) {
    ASSERT_EQ(RunPhone(DeletedWhileStarting), 0);
}
TEST_F(SoundMediaObjectTest, ThePlayLengthGivesTheRepeatCount) { ASSERT_EQ(RunPhone(Repeats), 0); }
TEST_F(SoundMediaObjectTest, MidiFilesGoWithTheirFormat) {
    // A whole phone is started for each format; a failure in the first ends the test before the
    // second.
    for (int fmt : {0, 1}) {
        g_format = fmt;
        ASSERT_EQ(RunPhone(MidiFile), 0) << fmt;
    }
}
TEST_F(SoundMediaObjectTest, VerbsAndTheRingingToneOfAFile) { ASSERT_EQ(RunPhone(VerbsAndTheRingingTone), 0); }
TEST_F(SoundMediaObjectTest, TheDefaultVerbPlaysPausesAndResumes) { ASSERT_EQ(RunPhone(TheDefaultVerb), 0); }
TEST_F(SoundMediaObjectTest, DetailsShowThePlayingTimeAndFormat) { ASSERT_EQ(RunPhone(Details), 0); }
TEST_F(SoundMediaObjectTest, ARefusedPlayGoesBackToIdleAndFreesItsCopy) { ASSERT_EQ(RunPhone(Refused), 0); }
TEST_F(SoundMediaObjectTest, TheIndicatorIsTheGallerysOnePictureOfItsName) {
    ASSERT_EQ(RunPhone(TheIndicatorFile), 0);
}

}  // namespace

}  // namespace mo_sound_test
