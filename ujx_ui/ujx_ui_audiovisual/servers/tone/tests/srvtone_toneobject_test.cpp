// The tone objects in a task of their own (standing for the tone server's)
// with a control object that records their notifications; their partners in
// a second task: a recording tune player (0xD0), a recording audio server
// (0x33, resource 0x0B) that answers the layer messages, a recording
// accessory server (0x1F, resource 0x1C) and a scripted MIDI server peer
// (0x30) whose answers each case sets. The player's answers are the test's,
// sent on the objects' task.
// Every wait is for a message, bounded by a guard timer; timers are brought
// forward with the framework's test hook.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "acc_server.h"
#include "aud_msg.h"
#include "cm_connlayer.h"
#include "cm_source.h"
#include "cm_timer.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "midi_server.h"
#include "os_mem.h"
#include "SimTrace.h"
#include "srvtone_toneobject.h"
#include "srvtone_tuneplayer.h"
#include "task_pump.h"
#include "zn.h"

namespace toneobject_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using fwt::kTaskX;
using fwt::kTaskY;

constexpr os_timer_id kFwTimer = 150, kGuard = 151, kPoll = 152;
constexpr SimWord kGo = 1000;
constexpr std::uint8_t kMarker = 0xEE;  // a message id none of the partners knows
constexpr std::uint8_t kLayer = 7;

// ---- The partners' task ----

struct Got {
    std::uint16_t key;  // resource << 8 | message id
    Bytes bytes;
    Bytes sequence;  // a play request's sequence, as the player got it
};

struct Partners {
    std::mutex lock;
    std::vector<Got> player, audio, acc;
    bool fail_layer = false, fail_attribute = false, hold_acc = false;
};
Partners g_partners;

std::vector<Got> PlayerLog() {
    std::lock_guard<std::mutex> g(g_partners.lock);
    return g_partners.player;
}
std::vector<Got> AudioLog() {
    std::lock_guard<std::mutex> g(g_partners.lock);
    return g_partners.audio;
}
std::vector<Got> AccLog() {
    std::lock_guard<std::mutex> g(g_partners.lock);
    return g_partners.acc;
}

void Reply(void* to, void* from, std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ConnLayer_SendWithResource(to, from, resource, m);
}

// Blocks whose ownership travels with the player's messages are freed here.
void FreeSavedBlocks(std::uint8_t* p, std::uint32_t n) {
    if (n < sizeof(SrvtoneTpSavedState)) return;
    SrvtoneTpSavedState s;
    std::memcpy(&s, p, sizeof s);
    os_block_dealloc(s.sequence);
    os_block_dealloc(s.note_queue);
    os_block_dealloc(s.custom_table);
}

void PlayerHook(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    Got got{key, Bytes(p, p + n), {}};
    if (n >= SRVTONE_TP_PLAY_REQ_SIZE && p[1] == SRVTONE_TP_PLAY_REQ) {
        std::uint8_t* seq;
        std::uint32_t len;
        std::memcpy(&seq, p + SRVTONE_TP_PLAY_SEQUENCE, sizeof seq);
        std::memcpy(&len, p + SRVTONE_TP_PLAY_LENGTH, sizeof len);
        if (seq) got.sequence.assign(seq, seq + len);
        os_block_dealloc(seq);
    } else if (p[1] == SRVTONE_TP_RESTORE_REQ) {
        FreeSavedBlocks(p, n);
    }
    {
        std::lock_guard<std::mutex> g(g_partners.lock);
        g_partners.player.push_back(std::move(got));
    }
    CM_KMFMes_Free(p);
}

void AudioHook(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    const Bytes b(p, p + n);
    bool fail_layer, fail_attribute;
    {
        std::lock_guard<std::mutex> g(g_partners.lock);
        g_partners.audio.push_back({key, b, {}});
        fail_layer = g_partners.fail_layer;
        fail_attribute = g_partners.fail_attribute;
    }
    CM_KMFMes_Free(p);
    if (n < 2 || (key >> 8) != AUD_RESOURCE) return;
    const std::uint8_t tid = b[0];
    switch (b[1]) {
    case AUD_LAYER_CREATE_REQ:
        Reply(sender, self, AUD_RESOURCE,
              fail_layer ? Bytes{tid, AUD_LAYER_CREATE_FAIL_RESP, 0, 0} : Bytes{tid, AUD_LAYER_CREATE_RESP, kLayer, 0});
        break;
    case AUD_ATTRIBUTE_SET_REQ:
        Reply(sender, self, AUD_RESOURCE,
              fail_attribute ? Bytes{tid, AUD_ATTRIBUTE_SET_FAIL_RESP, 2, 0}
                             : Bytes{tid, AUD_ATTRIBUTE_SET_RESP, 0, 0, 0, 0, 0, 0});
        break;
    case AUD_LAYER_DELETE_REQ:
        Reply(sender, self, AUD_RESOURCE, {tid, AUD_LAYER_DELETE_RESP, 0, 0});
        break;
    default:
        break;
    }
}

void AccHook(fwt::TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    const Bytes b(p, p + n);
    bool hold;
    {
        std::lock_guard<std::mutex> g(g_partners.lock);
        g_partners.acc.push_back({key, b, {}});
        hold = g_partners.hold_acc;
    }
    CM_KMFMes_Free(p);
    if (!hold && n >= 2 && b[1] == ACC_VIBRA_CTRL_REQ) Reply(sender, self, ACC_RESOURCE, {b[0], ACC_VIBRA_CTRL_RESP, 0});
}

// ---- The MIDI server's scripted peer (object 0x30, class "MIDI Server") ----
// Registered under its number without a resource, it answers the MIDI
// object's requests (resource byte 0xE1) as a case scripts them and keeps
// every request it got: the replies the real server gives only on certain
// roads (vibra code 3, another play id, a resume answered late, a failed
// play, a song end at a chosen moment) are chosen here.

extern const OocClass kMidiPeerClass;

struct HeldRequest {
    std::uint8_t* request;
    void* client;
};

struct MidiPeer {
    std::mutex lock;
    std::vector<Bytes> requests;
    bool scripted = false;
    std::uint8_t play_id = 1, vibra_code = 0, status = 1;
    bool hold[256] = {};
    std::vector<HeldRequest> held;
    void* last_client = nullptr;
};
MidiPeer g_midi;
ConnLayer g_midi_obj{&kMidiPeerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

void ReleaseClient(void* client) {
    if (client && CL_IsProxy(client)) ooc_send0(client, CL_RELEASE);
}

void MidiReply(void* client, const Bytes& b) { Reply(client, &g_midi_obj, MIDI_CLIENT_RESOURCE, b); }

// The play request's parked source goes back to the framework: the peer
// plays nothing.
void MidiTakeSource(const std::uint8_t* m, std::uint32_t n) {
    if (n < 12) return;
    const CM_SourceId id{static_cast<std::uint32_t>(m[8] << 24 | m[9] << 16 | m[10] << 8 | m[11]),
                         static_cast<std::uint32_t>(m[4] << 8 | m[5])};
    if (id.category != CM_SOURCE_PARKED) return;
    if (CM_Source* s = CM_Source_Create(&id)) ooc_send0(s, OOC_DELETE);
}

void MidiAnswer(void* client, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t tid = m[0], id = m[1];
    if (id == MIDI_PLAY_REQ) {
        std::uint8_t play_id, vibra, status;
        {
            std::lock_guard<std::mutex> g(g_midi.lock);
            play_id = g_midi.play_id;
            status = g_midi.status;
            vibra = g_midi.scripted ? g_midi.vibra_code : (n > 16 && m[16] == 1 ? MIDI_VIBRA_WANTED : MIDI_VIBRA_NONE);
            g_midi.scripted = false;
            g_midi.play_id = 1;
            g_midi.status = 1;
        }
        MidiReply(client, {tid, MIDI_PLAY_RESP, play_id, vibra, status});
        return;
    }
    MidiReply(client, {tid, static_cast<std::uint8_t>(id + 1), static_cast<std::uint8_t>(n > 2 ? m[2] : 0), 1});
}

OocWord MidiPeerMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(m);
    const auto key = static_cast<std::uint16_t>(a3);
    if ((key >> 8) != MIDI_CLIENT_RESOURCE || n < 2) {
        SimTraceWritef("MIDI peer: message 0x%04X dropped", key);
        CM_KMFMes_Free(m);
        return 0;
    }
    bool hold;
    {
        std::lock_guard<std::mutex> g(g_midi.lock);
        g_midi.requests.emplace_back(m, m + n);
        hold = g_midi.hold[m[1]];
    }
    if (m[1] == MIDI_PLAY_REQ) MidiTakeSource(m, n);
    void* client = CM_ComMgr_ObjectByAddress(zn_sender(m - KMF_HEADER_SIZE));
    if (m[1] == MIDI_PLAY_REQ) {
        std::lock_guard<std::mutex> g(g_midi.lock);
        ReleaseClient(g_midi.last_client);
        g_midi.last_client = client ? ooc_as<void>(ooc_send0(client, CL_DUPLICATE)) : nullptr;
    }
    if (hold) {
        std::lock_guard<std::mutex> g(g_midi.lock);
        g_midi.held.push_back({m, client});
        return 0;
    }
    if (client) MidiAnswer(client, m, n);
    ReleaseClient(client);
    CM_KMFMes_Free(m);
    return 0;
}

const OocEvent kMidiPeerEvents[] = {{CL_MESSAGE_IN, MidiPeerMessageIn}, {0, nullptr}};
const OocClass kMidiPeerClass = {&kMidiPeerClass, &ConnLayer_Class, kMidiPeerEvents, 1, sizeof(ConnLayer),
                                 "MIDI Server"};

// Every request the peer got, payload bytes as they came.
std::vector<Bytes> MidiRequests() {
    std::lock_guard<std::mutex> g(g_midi.lock);
    return g_midi.requests;
}

// Back to the defaults: every request answered at once; a play with play id
// 1, vibra code 4 when the vibra flag was 1 else 5, status 1; the others with
// {tid, id + 1, byte 2 of the request, 1}. The log is cleared and held
// requests dropped.
void MidiReset() {
    std::lock_guard<std::mutex> g(g_midi.lock);
    g_midi.requests.clear();
    g_midi.scripted = false;
    g_midi.play_id = 1;
    g_midi.status = 1;
    for (bool& h : g_midi.hold) h = false;
    for (HeldRequest& h : g_midi.held) {
        CM_KMFMes_Free(h.request);
        ReleaseClient(h.client);
    }
    g_midi.held.clear();
    ReleaseClient(g_midi.last_client);
    g_midi.last_client = nullptr;
}

// The next play answer's play id, vibra code and status (once).
void MidiScriptPlay(std::uint8_t play_id, std::uint8_t vibra_code, std::uint8_t status) {
    std::lock_guard<std::mutex> g(g_midi.lock);
    g_midi.scripted = true;
    g_midi.play_id = play_id;
    g_midi.vibra_code = vibra_code;
    g_midi.status = status;
}

// Requests of this id are kept unanswered (until the reset drops them).
void MidiHold(std::uint8_t id, bool hold) {
    std::lock_guard<std::mutex> g(g_midi.lock);
    g_midi.hold[id] = hold;
}

// The end of the song (MIDI_STOP_RESP with status 1) to the client that
// last played, from the running task.
bool MidiSongEnd(std::uint8_t play_id) {
    void* client;
    {
        std::lock_guard<std::mutex> g(g_midi.lock);
        client = g_midi.last_client;
    }
    if (!client) return false;
    MidiReply(client, {0, MIDI_STOP_RESP, play_id, 1});
    return true;
}

void MidiPeerCreate() {
    g_midi_obj = ConnLayer{&kMidiPeerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ASSERT_NE(CM_ComMgr_Register(&g_midi_obj, MIDI_SERVER_OBJECT, 0), 0);
    CM_ComMgr_SetReady(&g_midi_obj);
}

CM_ComMgrDyn g_dyn_x, g_dyn_y;
CM_ComMgrRecord g_rec_x[8], g_rec_y[8];
std::uint16_t g_numbers[] = {296, 297, 298, 299, 0};
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&g_dyn_x, g_rec_x, kNoStart, g_numbers, "CM_TONES", 8, 0, fwt::kCmX};
const CM_ComMgrInstance kInstY = {&g_dyn_y, g_rec_y, kNoStart, nullptr, "CM_PARTNERS", 8, 0, fwt::kCmY};
const CM_TimerPair kTimersX[] = {{kFwTimer, 1}};
const CM_TaskLoopConfig kLoopX = {&kInstX, kTimersX, 1, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};
fwt::TestObj g_player_mem, g_audio_mem, g_acc_mem;

void UseRoutes() {
    static const std::array<std::uint8_t, 0x140> table = [] {
        std::array<std::uint8_t, 0x140> t{};
        t.fill(ZN_TASK_NONE);
        t[fwt::kCmX] = kTaskX;
        t[fwt::kCmY] = kTaskY;
        for (int o = 296; o < 300; ++o) t[o] = kTaskX;
        t[SRVTONE_TP_OBJECT] = kTaskY;
        t[MIDI_SERVER_OBJECT] = kTaskY;
        t[AUD_SERVER_OBJECT] = kTaskY;
        t[ZN_OBJ_ACCESSORY_SERV] = kTaskY;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void PartnersTask() {
    CM_TaskLoop_Init(kLoopY);
    fwt::make_obj(&g_player_mem, SRVTONE_TP_OBJECT, 0, nullptr)->hook = PlayerHook;
    fwt::make_obj(&g_audio_mem, AUD_SERVER_OBJECT, AUD_RESOURCE, nullptr)->hook = AudioHook;
    fwt::make_obj(&g_acc_mem, ZN_OBJ_ACCESSORY_SERV, ACC_RESOURCE, nullptr)->hook = AccHook;
    CM_ComMgr_SetReady(&g_player_mem);
    CM_ComMgr_SetReady(&g_audio_mem);
    CM_ComMgr_SetReady(&g_acc_mem);
    MidiPeerCreate();
    os_msg_send_no_wait(kTaskX, kGo);
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

// ---- The tone objects' task ----

struct Ntf {
    std::uint8_t code, flag;
    bool operator==(const Ntf&) const = default;
};
std::vector<Ntf> g_ntf;
std::vector<void*> g_ntf_from;

OocWord Notified(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_ntf_from.push_back(ooc_as<void>(a1));
    g_ntf.push_back({static_cast<std::uint8_t>(a2), static_cast<std::uint8_t>(a3)});
    return 0;
}
const OocEvent kControlEvents[] = {{SRVTONE_TO_NOTIFY, Notified}, {0, nullptr}};
const OocClass kControlClass = {&kControlClass, &Object_Class, kControlEvents, 1, sizeof(OocObject), "ToneControl"};
OocObject g_control{&kControlClass};

std::function<void()> g_scenario;

void TonesTask() {
    UseRoutes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoopX, w);
    g_scenario();
    kt::finish();
    for (;;) os_msg_receive();
}

void RunPhone(std::function<void()> scenario) {
    g_scenario = std::move(scenario);
    kt::Tables t;
    t.task(kTaskX, "TONES_TASK", TonesTask, 10, 32, 4);
    t.task(kTaskY, "PARTNERS_TASK", PartnersTask, 5, 32, 4);
    t.timer(kFwTimer, "TONES_CM_TIMER", kTaskX);
    t.timer(kGuard, "TONES_GUARD", kTaskX);
    t.timer(kPoll, "TONES_POLL", kTaskX);
    kt::resume_order({kTaskY, kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

bool Pump(const std::function<bool()>& done) {
    auto fn = [](void* c) { return (*static_cast<const std::function<bool()>*>(c))(); };
    return task_pump_until(kLoopX, kGuard, kPoll, fn, const_cast<std::function<bool()>*>(&done), 2000, true);
}

// Every message sent to the player before now has arrived: a marker sent
// after them comes last.
void FlushPlayer() {
    void* p = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, SRVTONE_TP_OBJECT));
    Reply(p, nullptr, SRVTONE_TP_RESOURCE, {0, kMarker});
    ooc_send0(p, CL_RELEASE);
    ASSERT_TRUE(Pump([] {
        const auto log = PlayerLog();
        return !log.empty() && log.back().bytes[1] == kMarker;
    }));
}

// The player's messages other than the markers.
std::vector<Got> PlayerMessages() {
    std::vector<Got> out;
    for (Got& g : PlayerLog())
        if (g.bytes.size() < 2 || g.bytes[1] != kMarker) out.push_back(g);
    return out;
}
std::size_t PlayerCount() { return PlayerMessages().size(); }

// A message to the object as if from a partner, taken at once.
void Inject(void* object, std::uint8_t resource, const Bytes& b) {
    Reply(object, nullptr, resource, b);
    CM_ComMgr_DrainLocalQueue();
}

// The phone's memory blocks back at `base` once what is under way has
// arrived (messages between the tasks are blocks too).
void ExpectBlocks(std::uint32_t base, const char* what) {
    if (!Pump([base] { return kt::live_blocks() == base; }))
        ADD_FAILURE() << what << ": " << kt::live_blocks() << " blocks live, " << base << " before";
}

OocWord Req(void* object, std::uint8_t code, const void* p = nullptr) {
    return ooc_send(object, SRVTONE_TO_REQUEST, ooc_ptr(&g_control), code, ooc_ptr(p));
}

// A source holding `data` as one fragment; with `fragment` the fragment
// covers only its first bytes.
CM_Source* Source(const Bytes& data, std::uint32_t fragment = 0xFFFFFFFF) {
    const CM_SourceId id{1, 5};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    const auto n = static_cast<std::uint32_t>(data.size());
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(n));
    std::memcpy(copy, data.data(), n);
    CM_Source_Write(s, CM_Fragment_Init(nullptr, copy, fragment < n ? fragment : n, 0, nullptr));
    return s;
}

SrvtonePlayBlock Block(CM_Source* source) {
    SrvtonePlayBlock b{};
    b.source = source;
    b.repeat = 1;
    b.volume = 5;
    b.tone_type = 8;
    b.format = SRVTONE_FORMAT_SEQUENCE;
    return b;
}

const Bytes kSeq = {0, 64 + 30, 25, 11};
const Bytes kSeq12 = {12, 13, 11};

void Reset() {
    g_ntf.clear();
    g_ntf_from.clear();
    std::lock_guard<std::mutex> g(g_partners.lock);
    g_partners.player.clear();
    g_partners.audio.clear();
    g_partners.acc.clear();
    g_partners.fail_layer = g_partners.fail_attribute = g_partners.hold_acc = false;
}

// A saved state as the player's save answer carries it.
Bytes SaveResp(std::uint8_t volume, std::uint8_t target, std::uint32_t vibra_state = 2) {
    SrvtoneTpSavedState s{};
    s.id = SRVTONE_TP_SAVE_RESP;
    s.sequence = static_cast<std::uint8_t*>(os_block_alloc(4));
    std::memcpy(s.sequence, kSeq.data(), 4);
    s.current = s.sequence + 1;
    s.length = 4;
    s.volume = volume;
    s.target_volume = target;
    s.vibra_state = vibra_state;
    Bytes b(sizeof s);
    std::memcpy(b.data(), &s, sizeof s);
    return b;
}

// ---- The note sequence object ----

// States of the note object reached from a fresh object by its own requests
// and the player's answers.
void* VrtIn(std::uint8_t state) {
    void* o = srvtone_toneobject_vrt_create();
    if (state == 0) return o;
    SrvtonePlayBlock b = Block(Source(kSeq));
    Req(o, TO_PLAY_REQ, &b);
    if (state == 1) return o;
    Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, 0, 0});
    if (state == 2) return o;
    if (state == 6) {
        Req(o, TO_STOP_REQ);
        return o;
    }
    Req(o, TO_PAUSE_REQ);
    if (state == 3) return o;
    Inject(o, SRVTONE_TP_RESOURCE, SaveResp(5, 5));
    if (state == 4) return o;
    Req(o, TO_RESUME_REQ);
    return o;
}

TEST(VrtToneObject, PlayRequestBytesAndVolumes) {
    struct Case {
        std::uint8_t volume, rising, start, target;
    } const cases[] = {{0, 0, 0, 0},  {0, 1, 0, 0},  {5, 1, 1, 5},   {5, 2, 5, 1},  {9, 0, 9, 9},
                       {10, 0, 8, 10}, {11, 0, 9, 11}, {10, 1, 1, 10}, {10, 2, 10, 1}};
    for (const Case& c : cases) {
        std::uint8_t start = 0xAA, target = 0xAA;
        srvtone_toneobject_vrt_volumes(c.volume, c.rising, &start, &target);
        EXPECT_EQ(start, c.start) << "volume " << int(c.volume) << " rising " << int(c.rising);
        EXPECT_EQ(target, c.target) << "volume " << int(c.volume) << " rising " << int(c.rising);
    }
    RunPhone([] {
        void* o = srvtone_toneobject_vrt_create();
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(ooc_class_of(o)->name, "VRT Toneobject");
        EXPECT_EQ(static_cast<ConnLayer*>(o)->object, 296);
        EXPECT_EQ(static_cast<ConnLayer*>(o)->resource, 0);
        SrvtonePlayBlock b = Block(Source(kSeq12));
        b.volume = 10;
        b.note_value = '5';
        b.transposition = -2;
        b.repeat = 3;
        b.vibra = 1;
        b.routing = 1;
        b.option = 0x23;
        b.tone_type = 24;
        EXPECT_EQ(Req(o, TO_PLAY_REQ, &b), 1u);
        ASSERT_TRUE(Pump([] { return PlayerCount() == 1; }));
        const Got g = PlayerMessages()[0];
        EXPECT_EQ(g.key, SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_PLAY_REQ);
        ASSERT_EQ(g.bytes.size(), SRVTONE_TP_PLAY_REQ_SIZE);
        const Bytes head(g.bytes.begin(), g.bytes.begin() + 15);
        const std::uint16_t routing = 1, option = 0x23;
        Bytes want = {0, 0x01, 8, 10, '5', 0xFE, 0, 3, 0, 1, 0, 0, 0, 0, 24};
        std::memcpy(want.data() + 10, &routing, 2);
        std::memcpy(want.data() + 12, &option, 2);
        EXPECT_EQ(head, want);
        std::uint32_t length;
        std::memcpy(&length, g.bytes.data() + SRVTONE_TP_PLAY_LENGTH, 4);
        EXPECT_EQ(length, kSeq12.size());
        EXPECT_EQ(g.sequence, kSeq12) << "the first fragment's copy";
        // A second play request is a programming error: nothing goes out.
        const unsigned long before = host::assert_report_count();
        SrvtonePlayBlock again = Block(nullptr);
        EXPECT_EQ(Req(o, TO_PLAY_REQ, &again), 0u);
        EXPECT_EQ(host::assert_report_count(), before + 1);
        FlushPlayer();
        EXPECT_EQ(PlayerCount(), 1u);
        ooc_send0(o, OOC_DELETE);
    });
}

TEST(VrtToneObject, StopBeforeThePlayResponseGoesOutAfterIt) {
    RunPhone([] {
        void* o = VrtIn(1);
        EXPECT_EQ(Req(o, TO_STOP_REQ), 1u);
        FlushPlayer();
        ASSERT_EQ(PlayerCount(), 1u) << "only the play request";
        EXPECT_TRUE(g_ntf.empty());
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, 0, 0});
        ASSERT_TRUE(Pump([] { return PlayerCount() == 2; }));
        EXPECT_EQ(PlayerMessages()[1].bytes, (Bytes{0, SRVTONE_TP_STOP_REQ}));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}}));
        EXPECT_EQ(g_ntf_from[0], o);
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_STOP_RESP});
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}, {TO_FINISHED_NTF, 0}}));
        ooc_send0(o, OOC_DELETE);
    });
}

TEST(VrtToneObject, APlayResponseWithAFailureStatusIsCouldNotStart) {
    RunPhone([] {
        for (const std::uint8_t status : {std::uint8_t{0}, SRVTONE_TP_STATUS_BUSY, std::uint8_t{1}}) {
            Reset();
            void* o = VrtIn(1);
            Req(o, TO_STOP_REQ);  // a stop pending is dropped with the play
            Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, status, 0});
            FlushPlayer();
            if (status == 0) {
                EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}}));
                EXPECT_EQ(PlayerCount(), 2u) << "the pending stop";
            } else {
                EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 0}})) << "status " << int(status);
                EXPECT_EQ(PlayerCount(), 1u) << "status " << int(status);
                // Back in the waiting state: a stop finishes at once.
                EXPECT_EQ(Req(o, TO_STOP_REQ), 1u);
                EXPECT_EQ(g_ntf.back(), (Ntf{TO_FINISHED_NTF, 0}));
            }
            ooc_send0(o, OOC_DELETE);
        }
    });
}

// A play request the tune player cannot get (no route to its task: the
// send fails) is "could not start" at once, and the sequence copy it carried
// is freed; before, the object waited for an answer that never came, holding
// its queue place, and the copy was lost with the message. The same object
// plays once the player can be reached again.
TEST(VrtToneObject, APlayRequestThatCannotReachThePlayerIsCouldNotStart) {
    RunPhone([] {
        Reset();
        const std::uint32_t base = kt::live_blocks();
        void* o = srvtone_toneobject_vrt_create();
        ASSERT_NE(o, nullptr);
        static std::array<std::uint8_t, 0x140> cut;
        for (std::uint16_t n = 0; n < cut.size(); ++n) cut[n] = zn_object_task(zn_address_make(ZN_DEV_OWN, n));
        cut[SRVTONE_TP_OBJECT] = ZN_TASK_NONE;
        zn_object_table_use(cut.data(), static_cast<std::uint16_t>(cut.size()));
        SrvtonePlayBlock b = Block(Source(kSeq));
        EXPECT_EQ(Req(o, TO_PLAY_REQ, &b), 1u);
        UseRoutes();
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 0}}));
        // Back in the waiting state: a stop finishes at once.
        EXPECT_EQ(Req(o, TO_STOP_REQ), 1u);
        EXPECT_EQ(g_ntf.back(), (Ntf{TO_FINISHED_NTF, 0}));
        FlushPlayer();
        EXPECT_EQ(PlayerCount(), 0u);
        // Reachable again: the play request goes out.
        SrvtonePlayBlock again = Block(Source(kSeq));
        EXPECT_EQ(Req(o, TO_PLAY_REQ, &again), 1u);
        ASSERT_TRUE(Pump([] { return PlayerCount() == 1; }));
        EXPECT_EQ(PlayerMessages()[0].sequence, kSeq);
        ooc_send0(o, OOC_DELETE);
        Reset();
        ExpectBlocks(base, "after the unreachable player");
    });
}

// A resume the tune player cannot get (the send fails, its saved state freed
// with the request): the tune has ended, so the object reports finished and
// is back in the waiting state, where a stop finishes at once; before, it
// stayed restoring, where a stop waits for the player's answer.
TEST(VrtToneObject, AResumeThatCannotReachThePlayerFinishes) {
    RunPhone([] {
        Reset();
        const std::uint32_t base = kt::live_blocks();
        void* o = VrtIn(3);
        Inject(o, SRVTONE_TP_RESOURCE, SaveResp(7, 7));
        EXPECT_EQ(g_ntf.back(), (Ntf{TO_PAUSED_NTF, 1}));
        FlushPlayer();
        const std::size_t sent = PlayerCount();  // the play and save requests
        static std::array<std::uint8_t, 0x140> cut;
        for (std::uint16_t n = 0; n < cut.size(); ++n) cut[n] = zn_object_task(zn_address_make(ZN_DEV_OWN, n));
        cut[SRVTONE_TP_OBJECT] = ZN_TASK_NONE;
        zn_object_table_use(cut.data(), static_cast<std::uint16_t>(cut.size()));
        g_ntf.clear();
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 1u);
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_FINISHED_NTF, 0}}));
        UseRoutes();
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 0u) << "the saved state is gone";
        EXPECT_EQ(Req(o, TO_STOP_REQ), 1u);
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_FINISHED_NTF, 0}, {TO_FINISHED_NTF, 0}}));
        FlushPlayer();
        EXPECT_EQ(PlayerCount(), sent) << "nothing more reached the player";
        ooc_send0(o, OOC_DELETE);
        Reset();
        ExpectBlocks(base, "after the unreachable player");
    });
}

// Every state's answer to stop, pause, resume and update: the answer, the
// message the player gets (0 none) and the notification (0 none).
TEST(VrtToneObject, EveryStatesAnswerToStopPauseResumeAndUpdate) {
    struct Case {
        std::uint8_t state, request;
        OocWord answer;
        std::uint8_t sent;
        Ntf ntf;
    } const cases[] = {
        {0, TO_STOP_REQ, 1, 0, {TO_FINISHED_NTF, 0}},
        {1, TO_STOP_REQ, 1, 0, {0, 0}},
        {2, TO_STOP_REQ, 1, SRVTONE_TP_STOP_REQ, {0, 0}},
        {3, TO_STOP_REQ, 1, 0, {TO_PAUSED_NTF, 0}},
        {4, TO_STOP_REQ, 1, 0, {TO_FINISHED_NTF, 0}},
        {5, TO_STOP_REQ, 1, SRVTONE_TP_STOP_REQ, {0, 0}},
        {6, TO_STOP_REQ, 0, 0, {0, 0}},
        {0, TO_PAUSE_REQ, 1, 0, {TO_PAUSED_NTF, 0}},
        {1, TO_PAUSE_REQ, 1, 0, {0, 0}},
        {2, TO_PAUSE_REQ, 1, SRVTONE_TP_SAVE_REQ, {0, 0}},
        {3, TO_PAUSE_REQ, 1, 0, {TO_PAUSED_NTF, 0}},
        {4, TO_PAUSE_REQ, 1, 0, {TO_PAUSED_NTF, 0}},
        {5, TO_PAUSE_REQ, 1, 0, {TO_PAUSED_NTF, 0}},
        {6, TO_PAUSE_REQ, 1, 0, {TO_PAUSED_NTF, 0}},
        {0, TO_RESUME_REQ, 0, 0, {0, 0}},
        {1, TO_RESUME_REQ, 0, 0, {0, 0}},
        {2, TO_RESUME_REQ, 0, 0, {0, 0}},
        {3, TO_RESUME_REQ, 0, 0, {0, 0}},
        {4, TO_RESUME_REQ, 1, SRVTONE_TP_RESTORE_REQ, {0, 0}},
        {5, TO_RESUME_REQ, 0, 0, {0, 0}},
        {6, TO_RESUME_REQ, 0, 0, {0, 0}},
        {0, TO_UPDATE_REQ, 1, 0, {0, 0}},
        {1, TO_UPDATE_REQ, 1, SRVTONE_TP_VOLUME_REQ, {0, 0}},
        {2, TO_UPDATE_REQ, 1, SRVTONE_TP_VOLUME_REQ, {0, 0}},
        {3, TO_UPDATE_REQ, 1, 0, {0, 0}},
        {4, TO_UPDATE_REQ, 1, 0, {0, 0}},
        {5, TO_UPDATE_REQ, 1, SRVTONE_TP_VOLUME_REQ, {0, 0}},
        {6, TO_UPDATE_REQ, 1, 0, {0, 0}},
    };
    RunPhone([&cases] {
        for (const Case& c : cases) {
            Reset();
            void* o = VrtIn(c.state);
            FlushPlayer();
            const std::size_t before = PlayerCount();
            g_ntf.clear();
            const SrvtoneToUpdate u{4, 0xFF, 0xFF};
            EXPECT_EQ(Req(o, c.request, c.request == TO_UPDATE_REQ ? &u : nullptr), c.answer)
                << "state " << int(c.state) << " request " << int(c.request);
            FlushPlayer();
            const auto got = PlayerMessages();
            if (c.sent == 0) {
                EXPECT_EQ(got.size(), before) << "state " << int(c.state) << " request " << int(c.request);
            } else if (got.size() != before + 1) {
                ADD_FAILURE() << "state " << int(c.state) << " request " << int(c.request) << ": " << got.size() - before
                              << " messages";
            } else {
                EXPECT_EQ(got.back().bytes[1], c.sent) << "state " << int(c.state) << " request " << int(c.request);
                EXPECT_EQ(got.back().key >> 8, SRVTONE_TP_RESOURCE);
                if (c.sent == SRVTONE_TP_VOLUME_REQ) {
                    ASSERT_EQ(got.back().bytes.size(), SRVTONE_TP_VOLUME_REQ_SIZE);
                    EXPECT_EQ(Bytes(got.back().bytes.begin(), got.back().bytes.begin() + 5),
                              (Bytes{0, SRVTONE_TP_VOLUME_REQ, 4, 0xFF, 0xFF}));
                }
            }
            if (c.ntf.code == 0) {
                EXPECT_TRUE(g_ntf.empty()) << "state " << int(c.state) << " request " << int(c.request);
            } else {
                EXPECT_EQ(g_ntf, (std::vector<Ntf>{c.ntf})) << "state " << int(c.state) << " request "
                                                            << int(c.request);
            }
            ooc_send0(o, OOC_DELETE);
        }
    });
}

TEST(VrtToneObject, PauseUpdateResumeAndTheEnd) {
    RunPhone([] {
        const std::uint32_t base = kt::live_blocks();
        // Paused with the saved volume 7: the ceiling 3 lowers volume and target.
        void* o = VrtIn(3);
        Inject(o, SRVTONE_TP_RESOURCE, SaveResp(7, 7));
        EXPECT_EQ(g_ntf.back(), (Ntf{TO_PAUSED_NTF, 1}));
        const SrvtoneToUpdate ceiling{0xFF, 3, 0xFF};
        EXPECT_EQ(Req(o, TO_UPDATE_REQ, &ceiling), 1u);
        const SrvtoneToUpdate vibra_off{0xFF, 0xFF, 0};
        EXPECT_EQ(Req(o, TO_UPDATE_REQ, &vibra_off), 1u);
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 1u);
        ASSERT_TRUE(Pump([] { return PlayerCount() == 3; }));
        const Got restore = PlayerMessages()[2];
        EXPECT_EQ(restore.key, SRVTONE_TP_RESOURCE << 8 | SRVTONE_TP_RESTORE_REQ);
        ASSERT_EQ(restore.bytes.size(), sizeof(SrvtoneTpSavedState));
        SrvtoneTpSavedState s;
        std::memcpy(&s, restore.bytes.data(), sizeof s);
        EXPECT_EQ(s.volume, 3);
        EXPECT_EQ(s.target_volume, 3);
        EXPECT_EQ(s.vibra_state, 0u);
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 0u) << "the saved state is gone";
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, 0, 0});
        EXPECT_EQ(g_ntf.back().code, TO_RESUMED_NTF);
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_END_IND, 0, 0});
        EXPECT_EQ(g_ntf.back(), (Ntf{TO_FINISHED_NTF, 0}));
        ooc_send0(o, OOC_DELETE);

        // An update while the state is being saved waits for it: volume 9
        // under the ceiling 6 and the vibra on.
        Reset();
        o = VrtIn(3);
        const SrvtoneToUpdate pending{9, 6, 1};
        Req(o, TO_UPDATE_REQ, &pending);
        Inject(o, SRVTONE_TP_RESOURCE, SaveResp(2, 2, 0));
        Req(o, TO_RESUME_REQ);
        ASSERT_TRUE(Pump([] { return PlayerCount() == 3; }));
        std::memcpy(&s, PlayerMessages()[2].bytes.data(), sizeof s);
        EXPECT_EQ(s.volume, 6);
        EXPECT_EQ(s.target_volume, 6);
        EXPECT_EQ(s.vibra_state, 2u);
        ooc_send0(o, OOC_DELETE);

        // A stop while saving: paused at once, finished when the state arrives.
        Reset();
        o = VrtIn(3);
        g_ntf.clear();
        Req(o, TO_STOP_REQ);
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_PAUSED_NTF, 0}}));
        Inject(o, SRVTONE_TP_RESOURCE, SaveResp(2, 2));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_PAUSED_NTF, 0}, {TO_FINISHED_NTF, 0}}));
        ooc_send0(o, OOC_DELETE);

        // A pause before the play response: the save request follows it.
        Reset();
        o = VrtIn(1);
        Req(o, TO_PAUSE_REQ);
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, 0, 0});
        ASSERT_TRUE(Pump([] { return PlayerCount() == 2; }));
        EXPECT_EQ(PlayerMessages()[1].bytes, (Bytes{0, SRVTONE_TP_SAVE_REQ}));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}}));
        // A paused object deleted frees its saved state and its blocks.
        Inject(o, SRVTONE_TP_RESOURCE, SaveResp(2, 2));
        ooc_send0(o, OOC_DELETE);
        FlushPlayer();
        ExpectBlocks(base, "after the note objects");
    });
}

TEST(VrtToneObject, FurtherBuffersOfAWaitingSequence) {
    RunPhone([] {
        // Playing a header-12 sequence: a new header-12 block goes to the player.
        void* o = srvtone_toneobject_vrt_create();
        SrvtonePlayBlock b = Block(Source(kSeq12));
        Req(o, TO_PLAY_REQ, &b);
        SrvtonePlayBlock cont = Block(Source(kSeq12));
        cont.note_value = 0xFF;
        EXPECT_EQ(Req(o, TO_ADD_BUFFER_REQ, &cont), 0u) << "before the play response: a stop pending";
        ooc_send0(cont.source, OOC_DELETE);
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, 0, 0});
        ASSERT_TRUE(Pump([] { return PlayerCount() == 2; }));
        EXPECT_EQ(PlayerMessages()[1].bytes[1], SRVTONE_TP_STOP_REQ);
        ooc_send0(o, OOC_DELETE);

        Reset();
        o = srvtone_toneobject_vrt_create();
        b = Block(Source(kSeq12));
        Req(o, TO_PLAY_REQ, &b);
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, 0, 0});
        SrvtonePlayBlock plain = Block(Source(kSeq));
        EXPECT_EQ(Req(o, TO_ADD_BUFFER_REQ, &plain), 0u) << "data without header 12";
        ooc_send0(plain.source, OOC_DELETE);
        SrvtonePlayBlock more = Block(Source(kSeq12));
        more.note_value = '7';
        EXPECT_EQ(Req(o, TO_ADD_BUFFER_REQ, &more), 1u);
        ooc_send0(more.source, OOC_DELETE);
        ASSERT_TRUE(Pump([] { return PlayerCount() == 2; }));
        EXPECT_EQ(PlayerMessages()[1].bytes[SRVTONE_TP_PLAY_NOTE_VALUE], '7');
        EXPECT_EQ(PlayerMessages()[1].sequence, kSeq12);
        // The end of the first buffer while the second is queued is no end.
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_END_IND, 0, 0});
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}}));
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_PLAY_RESP, 0, 0});
        Inject(o, SRVTONE_TP_RESOURCE, {0, SRVTONE_TP_END_IND, 0, 0});
        EXPECT_EQ(g_ntf.back(), (Ntf{TO_FINISHED_NTF, 0}));
        // A sequence without header 12 takes no further buffers.
        ooc_send0(o, OOC_DELETE);
        Reset();
        o = VrtIn(2);
        more = Block(Source(kSeq12));
        EXPECT_EQ(Req(o, TO_ADD_BUFFER_REQ, &more), 0u);
        ooc_send0(more.source, OOC_DELETE);
        EXPECT_EQ(Req(o, TO_RESERVED_REQ), 0u);
        ooc_send0(o, OOC_DELETE);
    });
}

// Request 8: a control element with the argument 8 or 1 before the end code,
// never read past the fragment.
TEST(VrtToneObject, DataThatSwitchesTheVibraItself) {
    struct Case {
        Bytes data;
        bool vibra;
    } const cases[] = {
        {{0, 10, 8, 11}, true},
        {{0, 10, 1, 11}, true},
        {{12, 13, 10, 8, 11}, true},
        {{0, 10, 2, 11}, false},
        {{0, 10, 0, 11}, false},
        {{0, 64, 10, 8, 11}, false},  // 10 is a note's duration here
        {{0, 11, 10, 8}, false},      // after the end code
        {{0, 64, 5}, false},          // no end code
        {{0, 64, 5, 10}, false},      // the control element runs past the end
        {{0, 18, 0x01, 0xB8, 0, 0, 10, 1, 11}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(srvtone_toneobject_sequence_drives_vibra(c.data.data(), static_cast<std::uint32_t>(c.data.size())),
                  c.vibra)
            << ::testing::PrintToString(c.data);
    }
    RunPhone([] {
        void* o = srvtone_toneobject_vrt_create();
        const Bytes data = {0, 64 + 3, 5, 10, 8, 11};
        // The fragment's limit: the element ends at its last byte, or one past it.
        CM_Source* inside = Source(data, 5);
        CM_Source* outside = Source(data, 4);
        EXPECT_EQ(Req(o, TO_DATA_VIBRA_REQ, inside), 1u);
        EXPECT_EQ(Req(o, TO_DATA_VIBRA_REQ, outside), 0u);
        ooc_send0(inside, OOC_DELETE);
        ooc_send0(outside, OOC_DELETE);
        ooc_send0(o, OOC_DELETE);
    });
}

// ---- The MIDI object ----

std::vector<Bytes> MidiOf(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const auto& r : MidiRequests())
        if (r.size() > 1 && r[1] == id) out.push_back(r);
    return out;
}
std::vector<std::uint8_t> AudioIds() {
    std::vector<std::uint8_t> out;
    for (const Got& g : AudioLog()) out.push_back(g.bytes[1]);
    return out;
}

SrvtonePlayBlock MidiBlock(std::uint8_t vibra = 1) {
    SrvtonePlayBlock b = Block(Source({'M', 'T', 'h', 'd', 0, 0, 0, 6}));
    b.format = SRVTONE_FORMAT_MIDI0;
    b.vibra = vibra;
    b.tone_type = 4;
    return b;
}

// A MIDI object playing (layer held, play id 1).
void* MidiPlaying(std::uint8_t vibra = 0) {
    void* o = srvtone_toneobject_midi_create();
    SrvtonePlayBlock b = MidiBlock(vibra);
    Req(o, TO_PLAY_REQ, &b);
    EXPECT_TRUE(Pump([] { return !g_ntf.empty() && g_ntf.back().code == TO_STARTED_NTF; }));
    return o;
}

TEST(MidiToneObject, PlayReservesTheLayerThenPlaysAndReportsTheVibra) {
    RunPhone([] {
        struct Case {
            std::uint8_t repeat, count, tone_type;
            std::uint16_t routing;
        } const cases[] = {{0, 0, 4, 16}, {1, 0, 16, 24}, {2, 1, 4, 16}, {0xFE, 0xFD, 4, 16}, {0xFF, 0xFF, 4, 16}};
        for (const Case& c : cases) {
            Reset();
            MidiReset();
            void* o = srvtone_toneobject_midi_create();
            ASSERT_NE(o, nullptr);
            EXPECT_STREQ(ooc_class_of(o)->name, "MIDI Toneobject");
            SrvtonePlayBlock b = MidiBlock(1);
            b.repeat = c.repeat;
            b.tone_type = c.tone_type;
            b.volume = 6;
            b.rising = 1;
            b.transposition = 3;
            EXPECT_EQ(Req(o, TO_PLAY_REQ, &b), 1u);
            ASSERT_TRUE(Pump([] { return g_ntf.size() == 2; }));
            EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_VIBRA_NTF, 1}, {TO_STARTED_NTF, 1}}));
            const auto audio = AudioLog();
            ASSERT_GE(audio.size(), 2u);
            EXPECT_EQ(audio[0].key, AUD_RESOURCE << 8 | AUD_LAYER_CREATE_REQ);
            EXPECT_EQ(audio[0].bytes, (Bytes{0, AUD_LAYER_CREATE_REQ, 1, 0}));
            EXPECT_EQ(audio[1].bytes, (Bytes{0, AUD_ATTRIBUTE_SET_REQ, kLayer, 5, 0, 0, 0, 1, 3, 8, 5, 0,
                                             static_cast<std::uint8_t>(c.routing >> 8),
                                             static_cast<std::uint8_t>(c.routing), 0, 0}));
            const auto plays = MidiOf(MIDI_PLAY_REQ);
            ASSERT_EQ(plays.size(), 1u);
            const Bytes& p = plays[0];
            ASSERT_EQ(p.size(), MIDI_PLAY_REQ_SIZE);
            EXPECT_EQ(p[2], SRVTONE_FORMAT_MIDI0);
            EXPECT_EQ(p[3], c.count) << "repeat " << int(c.repeat);
            EXPECT_EQ(p[4] << 8 | p[5], int(CM_SOURCE_PARKED)) << "the parked source";
            EXPECT_EQ(p[12], 6);
            EXPECT_EQ(p[13], 1);
            EXPECT_EQ(p[14], 3);
            EXPECT_EQ(p[15], 0);
            EXPECT_EQ(p[16], 1);
            EXPECT_EQ(Req(o, TO_ADD_BUFFER_REQ, &b), 0u);
            EXPECT_EQ(Req(o, TO_RESERVED_REQ), 0u);
            EXPECT_EQ(Req(o, TO_DATA_VIBRA_REQ, nullptr), 1u);
            ooc_send0(o, OOC_DELETE);
        }

        // The vibra code: 4 (or volume 0) wants the vibra, 3 leaves it to the
        // song, any other none; without the vibra byte never a notification.
        struct Vibra {
            std::uint8_t vibra, volume, code;
            std::vector<Ntf> ntf;
        } const vibras[] = {
            {1, 5, 4, {{TO_VIBRA_NTF, 1}, {TO_STARTED_NTF, 1}}}, {1, 5, 3, {{TO_VIBRA_NTF, 0}, {TO_STARTED_NTF, 1}}},
            {1, 5, 5, {{TO_STARTED_NTF, 1}}},                    {1, 0, 5, {{TO_VIBRA_NTF, 1}, {TO_STARTED_NTF, 1}}},
            {0, 5, 4, {{TO_STARTED_NTF, 1}}},                    {0, 5, 3, {{TO_STARTED_NTF, 1}}},
        };
        for (const Vibra& v : vibras) {
            Reset();
            MidiScriptPlay(1, v.code, 1);
            void* o = srvtone_toneobject_midi_create();
            SrvtonePlayBlock b = MidiBlock(v.vibra);
            b.volume = v.volume;
            Req(o, TO_PLAY_REQ, &b);
            ASSERT_TRUE(Pump([] { return !g_ntf.empty() && g_ntf.back().code == TO_STARTED_NTF; }));
            EXPECT_EQ(g_ntf, v.ntf) << "vibra " << int(v.vibra) << " volume " << int(v.volume) << " code "
                                    << int(v.code);
            ooc_send0(o, OOC_DELETE);
        }
        // The peer's default vibra code follows the flag: 5 without vibra.
        MidiReset();
        Reset();
        void* o = MidiPlaying(0);
        ooc_send0(o, OOC_DELETE);
    });
}

TEST(MidiToneObject, PausedWhileTheLayerIsSetUpReportsPausedOnceTheLayerIsReleased) {
    RunPhone([] {
        void* o = srvtone_toneobject_midi_create();
        SrvtonePlayBlock b = MidiBlock(1);
        Req(o, TO_PLAY_REQ, &b);
        EXPECT_EQ(Req(o, TO_PAUSE_REQ), 1u);
        ASSERT_TRUE(Pump([] { return !g_ntf.empty() && g_ntf.back().code == TO_PAUSED_NTF; }));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_VIBRA_NTF, 1}, {TO_PAUSED_NTF, 1}}));
        const auto requests = MidiRequests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0][1], MIDI_PLAY_REQ);
        EXPECT_EQ(requests[1], (Bytes{0, MIDI_PAUSE_REQ, 1}));
        EXPECT_EQ(AudioIds(), (std::vector<std::uint8_t>{AUD_LAYER_CREATE_REQ, AUD_ATTRIBUTE_SET_REQ,
                                                          AUD_LAYER_DELETE_REQ}));
        EXPECT_EQ(AudioLog()[2].bytes, (Bytes{0, AUD_LAYER_DELETE_REQ, kLayer, 0}));
        // Resumed: a new layer, then the resume request.
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 1u);
        ASSERT_TRUE(Pump([] { return g_ntf.back().code == TO_RESUMED_NTF; }));
        EXPECT_EQ(MidiOf(MIDI_RESUME_REQ), (std::vector<Bytes>{{0, MIDI_RESUME_REQ, 1}}));
        EXPECT_EQ(AudioIds().size(), 5u);
        // Step volume in any state.
        const SrvtoneToUpdate u{3, 0xFF, 0xFF};
        EXPECT_EQ(Req(o, TO_UPDATE_REQ, &u), 1u);
        // The song's end: the layer goes, then finished.
        ASSERT_TRUE(Pump([] { return MidiOf(MIDI_STEP_VOLUME_REQ).size() == 1; }));
        EXPECT_EQ(MidiOf(MIDI_STEP_VOLUME_REQ)[0], (Bytes{0, MIDI_STEP_VOLUME_REQ, 1, 0, 3}));
        ASSERT_TRUE(MidiSongEnd(1));
        ASSERT_TRUE(Pump([] { return g_ntf.back().code == TO_FINISHED_NTF; }));
        EXPECT_EQ(AudioIds().back(), AUD_LAYER_DELETE_REQ);
        ooc_send0(o, OOC_DELETE);
    });
}

TEST(MidiToneObject, StopInEveryState) {
    RunPhone([] {
        // Waiting: finished at once.
        void* o = srvtone_toneobject_midi_create();
        EXPECT_EQ(Req(o, TO_STOP_REQ), 1u);
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_FINISHED_NTF, 0}}));
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 0u);
        ooc_send0(o, OOC_DELETE);

        // Before the layer: the play goes out, is stopped after its reply.
        Reset();
        MidiReset();
        o = srvtone_toneobject_midi_create();
        SrvtonePlayBlock b = MidiBlock(0);
        Req(o, TO_PLAY_REQ, &b);
        EXPECT_EQ(Req(o, TO_STOP_REQ), 1u);
        EXPECT_EQ(Req(o, TO_STOP_REQ), 0u) << "stopping already";
        ASSERT_TRUE(Pump([] { return !g_ntf.empty(); }));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_FINISHED_NTF, 0}}));
        EXPECT_EQ(MidiOf(MIDI_STOP_REQ), (std::vector<Bytes>{{0, MIDI_STOP_REQ, 1}}));
        EXPECT_EQ(AudioIds().back(), AUD_LAYER_DELETE_REQ);
        ooc_send0(o, OOC_DELETE);

        // Playing: stop, its answer, the layer released, finished.
        Reset();
        MidiReset();
        MidiScriptPlay(9, 5, 1);
        o = MidiPlaying();
        g_ntf.clear();
        Req(o, TO_STOP_REQ);
        ASSERT_TRUE(Pump([] { return !g_ntf.empty(); }));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_FINISHED_NTF, 0}}));
        EXPECT_EQ(MidiOf(MIDI_STOP_REQ), (std::vector<Bytes>{{0, MIDI_STOP_REQ, 9}}));
        ooc_send0(o, OOC_DELETE);

        // Paused (no layer): aborted, finished on the abort's answer.
        Reset();
        MidiReset();
        o = MidiPlaying();
        Req(o, TO_PAUSE_REQ);
        ASSERT_TRUE(Pump([] { return g_ntf.back().code == TO_PAUSED_NTF; }));
        const std::size_t audio = AudioLog().size();
        g_ntf.clear();
        Req(o, TO_STOP_REQ);
        ASSERT_TRUE(Pump([] { return !g_ntf.empty(); }));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_FINISHED_NTF, 0}}));
        EXPECT_EQ(MidiOf(MIDI_ABORT_REQ), (std::vector<Bytes>{{0, MIDI_ABORT_REQ, 1}}));
        EXPECT_EQ(AudioLog().size(), audio) << "no layer to release";
        ooc_send0(o, OOC_DELETE);

        // Resuming (layer held again): aborted, the layer released, finished.
        Reset();
        MidiReset();
        MidiHold(MIDI_RESUME_REQ, true);
        o = MidiPlaying();
        Req(o, TO_PAUSE_REQ);
        ASSERT_TRUE(Pump([] { return g_ntf.back().code == TO_PAUSED_NTF; }));
        Req(o, TO_RESUME_REQ);
        ASSERT_TRUE(Pump([] { return MidiOf(MIDI_RESUME_REQ).size() == 1; }));
        g_ntf.clear();
        Req(o, TO_STOP_REQ);
        ASSERT_TRUE(Pump([] { return !g_ntf.empty(); }));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_FINISHED_NTF, 0}}));
        EXPECT_EQ(AudioIds().back(), AUD_LAYER_DELETE_REQ);
        ooc_send0(o, OOC_DELETE);
        MidiReset();
    });
}

// A play the MIDI server refuses, a layer the audio server refuses and a
// routing it refuses.
TEST(MidiToneObject, FailedPlayRefusedLayerAndRefusedRouting) {
    RunPhone([] {
        // A failed load (song 255) and the busy answer of a server that
        // still plays another song (its song, no vibra code, status 44).
        struct Refusal {
            std::uint8_t play_id, vibra_code, status;
        } const refusals[] = {{0xFF, MIDI_VIBRA_NONE, 0}, {1, 0, MIDI_STATUS_BUSY}};
        void* o = nullptr;
        SrvtonePlayBlock b;
        for (const Refusal& r : refusals) {
            Reset();
            MidiReset();
            MidiScriptPlay(r.play_id, r.vibra_code, r.status);
            o = srvtone_toneobject_midi_create();
            b = MidiBlock(1);
            Req(o, TO_PLAY_REQ, &b);
            ASSERT_TRUE(Pump([] { return !g_ntf.empty(); })) << "status " << int(r.status);
            EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 0}}));
            EXPECT_EQ(AudioIds(), (std::vector<std::uint8_t>{AUD_LAYER_CREATE_REQ, AUD_ATTRIBUTE_SET_REQ,
                                                              AUD_LAYER_DELETE_REQ}));
            ooc_send0(o, OOC_DELETE);
        }

        // The layer refused: could not start, no play request, the parked
        // source deleted.
        Reset();
        MidiReset();
        const std::uint32_t base = kt::live_blocks();
        {
            std::lock_guard<std::mutex> g(g_partners.lock);
            g_partners.fail_layer = true;
        }
        const unsigned long asserts = host::assert_report_count();
        o = srvtone_toneobject_midi_create();
        b = MidiBlock(1);
        Req(o, TO_PLAY_REQ, &b);
        ASSERT_TRUE(Pump([] { return !g_ntf.empty(); }));
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 0}}));
        EXPECT_TRUE(MidiRequests().empty());
        EXPECT_EQ(host::assert_report_count(), asserts);
        EXPECT_EQ(Req(o, TO_STOP_REQ), 1u) << "waiting again";
        EXPECT_EQ(g_ntf.back(), (Ntf{TO_FINISHED_NTF, 0}));
        ooc_send0(o, OOC_DELETE);
        ExpectBlocks(base, "after the refused layer");

        // The routing refused: logged, the song plays.
        Reset();
        {
            std::lock_guard<std::mutex> g(g_partners.lock);
            g_partners.fail_attribute = true;
        }
        o = MidiPlaying(0);
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}}));
        EXPECT_EQ(host::assert_report_count(), asserts);
        ooc_send0(o, OOC_DELETE);

        // A second play request is a programming error.
        Reset();
        o = MidiPlaying(0);
        SrvtonePlayBlock again = MidiBlock(0);
        EXPECT_EQ(Req(o, TO_PLAY_REQ, &again), 0u);
        EXPECT_EQ(host::assert_report_count(), asserts + 1);
        ooc_send0(again.source, OOC_DELETE);
        ooc_send0(o, OOC_DELETE);
        // A resume with volume 0 does nothing.
        Reset();
        o = srvtone_toneobject_midi_create();
        b = MidiBlock(1);
        b.volume = 0;
        Req(o, TO_PLAY_REQ, &b);
        ASSERT_TRUE(Pump([] { return !g_ntf.empty() && g_ntf.back().code == TO_STARTED_NTF; }));
        Req(o, TO_PAUSE_REQ);
        ASSERT_TRUE(Pump([] { return g_ntf.back().code == TO_PAUSED_NTF; }));
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 0u);
        ooc_send0(o, OOC_DELETE);
    });
}

// ---- The vibra object ----

std::vector<std::uint8_t> AccSwitches() {
    std::vector<std::uint8_t> out;
    for (const Got& g : AccLog()) {
        EXPECT_EQ(g.key, ACC_RESOURCE << 8 | ACC_VIBRA_CTRL_REQ);
        EXPECT_EQ(g.bytes.size(), 3u);
        if (g.bytes.size() == 3) out.push_back(g.bytes[2]);
    }
    return out;
}

TEST(VibraToneObject, SilentRepeatPulsesSixTimesThenFinishes) {
    RunPhone([] {
        void* o = srvtone_toneobject_vibra_create();
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(ooc_class_of(o)->name, "Vibra Toneobject");
        const std::uint32_t timer = srvtone_toneobject_vibra_timer(o);
        SrvtonePlayBlock b = Block(nullptr);
        b.repeat = SRVTONE_REPEAT_SMS_SILENT;
        b.vibra = 1;
        b.report_vibra = 1;
        EXPECT_EQ(Req(o, TO_PLAY_REQ, &b), 1u);
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}}));
        const std::uint32_t pattern[] = {40, 40, 40, 40, 40, 200, 40, 40, 40, 40, 40, 200};
        for (int i = 0; i < 12; ++i) {
            ASSERT_EQ(CM_Timer_Started(timer), pattern[i]) << "expiry " << i;
            EXPECT_LE(CM_Timer_Remaining(timer), pattern[i]);
            ASSERT_TRUE(Pump([i] { return AccLog().size() == static_cast<std::size_t>(i + 1); }));
            ASSERT_EQ(CM_Timer_FireForTest(timer), 1);
            if (i < 11) {
                ASSERT_TRUE(Pump([i] { return AccLog().size() == static_cast<std::size_t>(i + 2); }));
            } else {
                ASSERT_TRUE(Pump([] { return g_ntf.size() == 2; }));
            }
        }
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}, {TO_FINISHED_NTF, 0}}));
        EXPECT_EQ(AccSwitches(), (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
        EXPECT_EQ(CM_Timer_Started(timer), 0u) << "stopped";
        ooc_send0(o, OOC_DELETE);
    });
}

TEST(VibraToneObject, WithoutTheVibraByteNeverSwitchesNorFinishes) {
    RunPhone([] {
        void* o = srvtone_toneobject_vibra_create();
        SrvtonePlayBlock b = Block(nullptr);
        b.repeat = SRVTONE_REPEAT_SMS_SILENT;
        b.vibra = 0;
        EXPECT_EQ(Req(o, TO_PLAY_REQ, &b), 1u);
        EXPECT_EQ(CM_Timer_Started(srvtone_toneobject_vibra_timer(o)), 0u);
        EXPECT_EQ(CM_Timer_FireForTest(srvtone_toneobject_vibra_timer(o)), 0);
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 1u);
        EXPECT_EQ(Req(o, TO_PAUSE_REQ), 1u);
        EXPECT_TRUE(g_ntf.empty()) << "no report";
        // Requests: 8 answers 1, 7 and the add buffer 0.
        EXPECT_EQ(Req(o, TO_DATA_VIBRA_REQ), 1u);
        EXPECT_EQ(Req(o, TO_RESERVED_REQ), 0u);
        EXPECT_EQ(Req(o, TO_ADD_BUFFER_REQ, &b), 0u);
        EXPECT_EQ(Req(o, 9), 0u);
        // The update switches it on; 0xFF leaves it; 0 off and disabled.
        const SrvtoneToUpdate on{0xFF, 0xFF, 1}, same{0xFF, 0xFF, 0xFF}, off{0xFF, 0xFF, 0};
        EXPECT_EQ(Req(o, TO_UPDATE_REQ, &on), 1u);
        EXPECT_EQ(CM_Timer_Started(srvtone_toneobject_vibra_timer(o)), 40u);
        EXPECT_EQ(Req(o, TO_UPDATE_REQ, &same), 1u);
        EXPECT_EQ(Req(o, TO_UPDATE_REQ, &off), 1u);
        EXPECT_EQ(CM_Timer_Started(srvtone_toneobject_vibra_timer(o)), 0u);
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 1u);
        ASSERT_TRUE(Pump([] { return AccLog().size() == 2; }));
        EXPECT_EQ(AccSwitches(), (std::vector<std::uint8_t>{1, 0}));
        const unsigned long asserts = host::assert_report_count();
        const SrvtoneToUpdate bad{0xFF, 0xFF, 2};
        Req(o, TO_UPDATE_REQ, &bad);
        EXPECT_EQ(host::assert_report_count(), asserts + 1);
        EXPECT_EQ(CM_Timer_Started(srvtone_toneobject_vibra_timer(o)), 0u) << "unchanged";
        ooc_send0(o, OOC_DELETE);
    });
}

TEST(VibraToneObject, DeleteWaitsForTheAccessoryServersAnswers) {
    RunPhone([] {
        {
            std::lock_guard<std::mutex> g(g_partners.lock);
            g_partners.hold_acc = true;
        }
        const std::uint16_t count = g_dyn_x.ComMgr_Count;
        void* o = srvtone_toneobject_vibra_create();
        EXPECT_EQ(g_dyn_x.ComMgr_Count, count + 1);
        SrvtonePlayBlock b = Block(nullptr);
        b.vibra = 1;
        b.report_vibra = 1;
        Req(o, TO_PLAY_REQ, &b);
        EXPECT_EQ(Req(o, TO_PAUSE_REQ), 1u);
        EXPECT_EQ(g_ntf, (std::vector<Ntf>{{TO_STARTED_NTF, 1}, {TO_PAUSED_NTF, 1}}));
        EXPECT_EQ(Req(o, TO_RESUME_REQ), 1u);
        EXPECT_EQ(g_ntf.back().code, TO_RESUMED_NTF);
        EXPECT_EQ(Req(o, TO_STOP_REQ), 1u);
        EXPECT_EQ(g_ntf.back(), (Ntf{TO_FINISHED_NTF, 0}));
        ASSERT_TRUE(Pump([] { return AccLog().size() == 4; }));
        ooc_send0(o, OOC_DELETE);
        EXPECT_EQ(g_dyn_x.ComMgr_Count, count + 1) << "four answers outstanding";
        for (int i = 0; i < 3; ++i) Inject(o, ACC_RESOURCE, {0, ACC_VIBRA_CTRL_RESP, 0});
        EXPECT_EQ(g_dyn_x.ComMgr_Count, count + 1) << "one answer outstanding";
        Inject(o, ACC_RESOURCE, {0, ACC_VIBRA_CTRL_RESP, 0});
        EXPECT_EQ(g_dyn_x.ComMgr_Count, count) << "deleted with the last answer";
    });
}

}  // namespace

}  // namespace toneobject_test
