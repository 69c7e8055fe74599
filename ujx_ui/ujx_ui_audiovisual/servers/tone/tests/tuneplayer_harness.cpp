/*
 * A phone with an audio task, a client task and a driver task is booted for one scenario, which
 * runs on the client task and steers the player by messages. The driver initialises the system,
 * waits for the client's objects, activates the audio group and ends the run once the scenario
 * returns. Replies to the clients collect in one list with a parallel list of taken flags, and the
 * waiting helpers keep handling messages until the one they want appears there. What the audio
 * side does is recorded through hooks under a lock. The records are global, so RunPhone clears
 * them before each boot.
 */
#include "tuneplayer_harness.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio_srv.h"
#include "boot_test_support.h"
#include "cm_group.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "srvtone_entry.h"
#include "zn.h"

namespace tph {

namespace {

constexpr os_task_id kClient = 8;  // IRDA_TASK's id: no medium runs there in this test
constexpr os_task_id kMtc = 15;
constexpr os_task_id kAudio = 14;
constexpr std::uint16_t kEnergyObject = 0x23, kAccObject = 0x1F;
// Words the client and the driver send each other to keep step. They travel through the same
// queues as the phone's messages, so Handle drops them before the task loop sees them.
constexpr SimWord kGo = 1000, kDone = 1001, kReady = 1002, kDeactivate = 1003, kDeactivated = 1004;
int g_deactivated = -1;
constexpr os_timer_id kClientTimer = 150;

const std::uint16_t kAudioMembers[] = {AUD_SERVER_OBJECT, SRVTONE_TUNEPLAYER_OBJECT};
const CM_GroupCm kAudioGroupCms[] = {{13, kAudioMembers, 2}};
const CM_GroupInfo kAudioGroup = {1, kAudioGroupCms, 1, "AUDIO"};
// Driver creates group 1, so the audio group stands at index 1 and the other slots stay null.
const CM_GroupInfo* kAudioGroups[CM_GROUP_COUNT] = {nullptr, &kAudioGroup};

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[6];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_CLIENT", 6, 0, fwt::kCmX};
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, nullptr, nullptr, nullptr};

fwt::TestObj g_a, g_b, g_energy, g_acc;
std::vector<fwt::Seen> g_seen;
std::vector<Got> g_got;
// Runs parallel to g_got: true once a message was handed to the test. Keep does not extend it, so
// each reader first resizes it with false.
std::vector<bool> g_taken;
std::vector<int> g_vibra;
void (*g_scenario)() = nullptr;

std::mutex g_lock;  // the audio task's records, read by the client task
std::vector<Got> g_audio;
std::vector<Pc> g_pc;

// The bytes are copied, so the record does not depend on how long the message lives.
void Tap(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_audio.push_back({key, AUD_SERVER_OBJECT, Bytes(p, p + n)});
}
void Hook(int volume, int frequency) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pc.push_back({volume, frequency});
}

// The payload is copied first because the message is freed here; a hook owns what it is given.
void Keep(fwt::TestObj* self, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, self->cl.object, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}
// Byte 2 is read only from a payload of at least three bytes. Messages with another key are freed
// unrecorded.
void KeepVibra(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    if (key == 0x1C0C && kmf_payload_available(p) >= 3) g_vibra.push_back(p[2]);
    CM_KMFMes_Free(p);
}
void Drop(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t) { CM_KMFMes_Free(p); }

void Handle(SimWord w) {
    if (w == kGo || w == kDone || w == kReady || w == kDeactivate || w == kDeactivated) return;
    CM_TaskLoop_Handle(kLoop, w);
}

// Until kGo arrives the words go to the task loop, as the driver may still be initialising. The
// four objects must be ready before kReady is sent, since the driver answers it by activating the
// audio group, whose server looks for the energy server.
void Client() {
    CM_TaskLoop_Init(kLoop);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoop, w);
    fwt::TestObj* a = fwt::make_obj(&g_a, kClientA, 0, &g_seen);
    a->hook = Keep;
    CM_ComMgr_SetReady(a);
    fwt::TestObj* b = fwt::make_obj(&g_b, kClientB, 0, &g_seen);
    b->hook = Keep;
    CM_ComMgr_SetReady(b);
    fwt::TestObj* energy = fwt::make_obj(&g_energy, kEnergyObject, 0, &g_seen);
    energy->hook = Drop;
    CM_ComMgr_SetReady(energy);
    fwt::TestObj* acc = fwt::make_obj(&g_acc, kAccObject, 0, &g_seen);
    acc->hook = KeepVibra;
    CM_ComMgr_SetReady(acc);
    CM_ComMgr_UpdateSubscriptions();
    os_msg_send_no_wait(kMtc, kReady);
    // The group's activation: the player is ready once it has started.
    while (srvtone_tuneplayer_view().state != SRVTONE_TP_STATE_READY) Wait(1);
    g_scenario();
    os_msg_send_no_wait(kMtc, kDone);
    // The scenario is over, but the task goes on emptying its queue until the driver ends the run.
    for (;;) Handle(os_msg_receive());
}

// Both initialisations come before kGo, because the client builds its objects as soon as it gets
// that word.
void Driver() {
    zn_init();
    pmm_init();
    os_msg_send_no_wait(kClient, kGo);
    for (SimWord w = os_msg_receive(); w != kReady; w = os_msg_receive()) {
    }
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    // While the scenario runs, this task serves deactivation requests. The result is stored before
    // kDeactivated is sent, so the client reads a finished value.
    for (SimWord w = os_msg_receive(); w != kDone; w = os_msg_receive()) {
        if (w != kDeactivate) continue;
        g_deactivated = CM_Group_Deactivate(g);
        os_msg_send_no_wait(kClient, kDeactivated);
    }
    kt::finish();
    for (;;) os_msg_receive();
}

// Registered for the case that a run times out, for instance when Next waits for a reply that
// never comes: it lists what did arrive and where the player stood.
void Report() {
    std::fprintf(stderr, "tune player harness: %zu messages to the clients\n", g_got.size());
    for (const Got& g : g_got) std::fprintf(stderr, "  to 0x%03X key 0x%04X (%zu bytes)\n", g.to, g.key, g.payload.size());
    const SrvtoneTpView v = srvtone_tuneplayer_view();
    std::fprintf(stderr, "  player state %u phase %u hold %u token %u\n", v.state, v.phase, v.hold, v.continue_token);
}

// The player's time is the test's: its timers (notes and rests, the intro's
// phases, the ramp, the soft start) expire only when Fire brings them
// forward, so a short rest cannot end on its own while the test is still
// taking its samples. The audio server's timers keep the phone's time.
bool ThePlayersTime(std::uint32_t, const void* owner, std::uint8_t) {
    // The timer's owner decides, by its class, so timers of other objects are not held.
    return ooc_class_of(owner) == &SRVTONE_TunePlayer_Class;
}

}  // namespace

// Tables and hooks are global too, so they are installed before the run and taken back after it;
// otherwise the next test would inherit them. The result is kept in `r` until that is done.
int RunPhone(void (*scenario)()) {
    PmmTestFolder folder;
    g_scenario = scenario;
    g_got.clear();
    g_taken.clear();
    g_vibra.clear();
    g_audio.clear();
    g_pc.clear();
    boot_test::standins_reset();
    boot_test::client_routes_use(kClient, {fwt::kCmX, kClientA, kClientB, kEnergyObject, kAccObject});
    CM_Group_TableUse(kAudioGroups, CM_GROUP_COUNT);
    AudioSrv_tap_set(Tap);
    srvtone_tuneplayer_play_hook_set(Hook);
    kt::Tables t;
    boot_test::builtin_task_rows(t, kAudio, "AUDIO_TASK");
    t.task(kMtc, "MTC_CTRL_TASK", Driver, 90);
    t.task(kClient, "TUNE_CLIENT", Client, 100);
    t.timer(kClientTimer, "TUNE_CLIENT_TIMER", kClient);
    kt::resume_order({kAudio, kClient, kMtc});
    kt::on_timeout(Report);
    CM_Timer_HoldForTest(ThePlayersTime);
    const int r = kt::run_phone(t);
    CM_Timer_HoldForTest(nullptr);
    CM_Group_TableUse(nullptr, 0);
    zn_object_table_use(nullptr, 0);
    AudioSrv_tap_set(nullptr);
    srvtone_tuneplayer_play_hook_set(nullptr);
    return r;
}

// Allocated with os_block_alloc and not freed here, since the receiver of the play request becomes
// its owner.
std::uint8_t* Block(const Bytes& bytes) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

// The message carries the sequence's address, not its notes, so the block must outlive the
// request. Fields are copied in with memcpy because their offsets need not be aligned, and bytes
// without a field stay zero.
Bytes PlayRequest(std::uint8_t tid, const std::uint8_t* sequence, std::uint32_t length, const PlayOptions& o) {
    Bytes b(SRVTONE_TP_PLAY_REQ_SIZE, 0);
    b[0] = tid;
    b[1] = SRVTONE_TP_PLAY_REQ;
    b[SRVTONE_TP_PLAY_START_VOLUME] = o.start;
    b[SRVTONE_TP_PLAY_TARGET_VOLUME] = o.target;
    b[SRVTONE_TP_PLAY_NOTE_VALUE] = o.note;
    b[SRVTONE_TP_PLAY_TRANSPOSITION] = o.transposition;
    b[SRVTONE_TP_PLAY_SCALE_ROW] = o.scale;
    b[SRVTONE_TP_PLAY_REPEAT] = o.repeat;
    b[SRVTONE_TP_PLAY_INTRO] = o.intro;
    b[SRVTONE_TP_PLAY_VIBRA] = o.vibra;
    std::memcpy(&b[SRVTONE_TP_PLAY_ROUTING], &o.routing, 2);
    std::memcpy(&b[SRVTONE_TP_PLAY_OPTION], &o.option, 2);
    b[SRVTONE_TP_PLAY_TONE_TYPE] = o.type;
    std::memcpy(&b[SRVTONE_TP_PLAY_SEQUENCE], &sequence, sizeof sequence);
    std::memcpy(&b[SRVTONE_TP_PLAY_LENGTH], &length, 4);
    return b;
}

// Client A's number selects g_a; any other number sends as client B. The lookup gives a reference
// to the player, which CL_RELEASE returns after sending.
void ToPlayer(const Bytes& payload, std::uint16_t from) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    void* sender = from == kClientA ? static_cast<void*>(&g_a) : static_cast<void*>(&g_b);
    void* player = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, SRVTONE_TUNEPLAYER_OBJECT));
    ASSERT_NE(player, nullptr);
    ConnLayer_SendWithResource(player, sender, SRVTONE_TP_RESOURCE, m);
    ooc_send0(player, CL_RELEASE);
}

// Only the play answer is taken; other messages that arrive during the wait stay for later calls.
Bytes Play(std::uint8_t tid, const Bytes& sequence, const PlayOptions& o, std::uint16_t from) {
    ToPlayer(PlayRequest(tid, Block(sequence), static_cast<std::uint32_t>(sequence.size()), o), from);
    return Next(SRVTONE_TP_PLAY_RESP, from);
}

// Looks only at what has been recorded and handles no new messages, so call Wait first if
// something may be on its way. The key has the resource in its high byte: id 0x05 of resource 0xE1
// is 0xE105.
bool Pending(std::uint8_t id, std::uint16_t to) {
    g_taken.resize(g_got.size(), false);
    for (std::size_t i = 0; i < g_got.size(); ++i)
        if (!g_taken[i] && g_got[i].key == (SRVTONE_TP_RESOURCE << 8 | id) && g_got[i].to == to) return true;
    return false;
}

// Takes the oldest match that is still untaken, so repeated calls walk through equal messages in
// order of arrival. With no match it blocks on the queue, and Keep may add to g_got during Handle,
// which is why the flags are resized on each round.
Bytes NextKey(std::uint16_t key, std::uint16_t to) {
    for (;;) {
        g_taken.resize(g_got.size(), false);
        for (std::size_t i = 0; i < g_got.size(); ++i)
            if (!g_taken[i] && g_got[i].key == key && g_got[i].to == to) {
                g_taken[i] = true;
                return g_got[i].payload;
            }
        Handle(os_msg_receive());
    }
}

Bytes Next(std::uint8_t id, std::uint16_t to) {
    return NextKey(static_cast<std::uint16_t>(SRVTONE_TP_RESOURCE << 8 | id), to);
}

const std::vector<Got>& Received() { return g_got; }

// The expiry word of this task's own timer ends the loop; every other word is handled as usual.
void Wait(std::uint16_t ticks) {
    os_timer_start(kClientTimer, ticks);
    for (SimWord w = os_msg_receive(); w != OS_TIMER_MSG_BASE + kClientTimer; w = os_msg_receive()) Handle(w);
}

// The two ticks afterwards let the audio task handle the expiry and its replies reach the clients.
bool Fire(std::uint8_t user) {
    const std::uint32_t h = srvtone_tuneplayer_view().timers[user];
    if (CM_Timer_FireForTest(h) != 1) return false;
    Wait(2);
    return true;
}

// Besides returning the start value, it checks that fewer than 100 ticks have passed: for 500
// started, 450 left passes and 400 left fails, as 400 + 100 is not above 500.
std::uint32_t Started(std::uint8_t user) {
    const std::uint32_t h = srvtone_tuneplayer_view().timers[user];
    const std::uint32_t started = CM_Timer_Started(h);
    if (started) {
        const std::uint32_t left = CM_Timer_Remaining(h);
        EXPECT_LE(left, started < 1 ? 1 : started) << "timer " << int(user);
        EXPECT_GT(left + 100, started) << "timer " << int(user);
    }
    return started;
}

const std::vector<Got>& AudioTaken() { return g_audio; }

// Returns copies taken under the lock, which stay valid after AudioClear.
std::vector<Bytes> AttributeSets() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Bytes> out;
    for (const Got& g : g_audio)
        if (g.key == (AUD_RESOURCE << 8 | AUD_ATTRIBUTE_SET_REQ)) out.push_back(g.payload);
    return out;
}

void AudioClear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_audio.clear();
}

const std::vector<Pc>& PcCommands() { return g_pc; }
void PcClear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pc.clear();
}

const std::vector<int>& Vibra() {
    Wait(2);  // what is on its way to the accessory server's place arrives
    return g_vibra;
}

// Client B is the sender, so the answers land in g_got addressed to kClientB; NextKey with that
// object fetches them.
void ToAudio(const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    CM_ComMgr_SendToResource(AUD_RESOURCE, &g_b, m);
}

// Sent straight to the player under the audio resource, so the audio server's own state does not
// change.
void HwStatus(std::uint8_t busy) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    const std::uint8_t b[] = {0, AUD_HW_STATUS_IND, busy, 0};
    std::memcpy(m, b, sizeof b);
    void* player = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, SRVTONE_TUNEPLAYER_OBJECT));
    ASSERT_NE(player, nullptr);
    ConnLayer_SendWithResource(player, &g_b, AUD_RESOURCE, m);
    ooc_send0(player, CL_RELEASE);
    Wait(2);
}

// The driver does the work while this loop goes on handling messages, so those sent to the clients
// during the shutdown are still recorded and freed.
int DeactivateGroup() {
    os_msg_send_no_wait(kMtc, kDeactivate);
    for (SimWord w = os_msg_receive(); w != kDeactivated; w = os_msg_receive()) Handle(w);
    return g_deactivated;
}

// The stop answer and the two ticks come before the flags are set, so late messages are marked as
// taken too and cannot satisfy the next part's Next. They remain visible in Received.
void Idle() {
    if (srvtone_tuneplayer_view().state == SRVTONE_TP_STATE_PLAYING) {
        ToPlayer({0x77, SRVTONE_TP_STOP_REQ});
        Next(SRVTONE_TP_STOP_RESP);
    }
    Wait(2);
    g_taken.assign(g_got.size(), true);
    AudioClear();
    PcClear();
    g_vibra.clear();
}

}  // namespace tph
