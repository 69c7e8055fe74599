// The tone server in a task of its own under the kernel: a client object
// sends the requests of resource 0x1F and hears the answers, notifications
// and indications; test objects stand for the call server (0x01), energy
// management (0x17), the accessory server (0x1C) and the profile server
// (0x39), and their answers and indications are sent by the test. The tone
// objects are fakes that record every request and answer or notify at once
// or later as each case scripts; the tone type settings and the tone data
// are the test's own. Guard timers are read with CM_Timer_Remaining and
// brought forward with CM_Timer_FireForTest.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "srvtone.h"
#include "srvtone_toneobject.h"
#include "srvtone_tunecontrol.h"
#include "zn.h"

namespace srvtone_server_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr os_task_id kTask = fwt::kTaskX;
constexpr os_timer_id kShort = 2, kMedium = 3, kLong = 4;
constexpr std::uint16_t kServerObject = 0x4A;
// The resources' names are fixed to these object numbers.
constexpr std::uint16_t kCallObject = 0x46, kEnergyObject = 0x23, kAccObject = 0x1F, kProfileObject = 0x42;
constexpr std::uint16_t kClientObject = 0x21, kOtherObject = 0x26;
constexpr std::uint8_t kProfileResource = 0x39;
constexpr std::uint32_t kTuneCategory = 9;

CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[16];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kNoStart, nullptr, "CM_TONE_TEST", 16, 0, fwt::kCmX};
const CM_TimerPair kTimerPairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
const CM_TaskLoopConfig kLoop = {&kInstance, kTimerPairs, 3, nullptr, nullptr, nullptr};

void Routes() {
    static const std::array<std::uint8_t, 0x60> table = [] {
        std::array<std::uint8_t, 0x60> t{};
        t.fill(ZN_TASK_NONE);
        t[fwt::kCmX] = kTask;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTask;
        for (std::uint16_t o : {kServerObject, kCallObject, kEnergyObject, kAccObject, kProfileObject}) t[o] = kTask;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

// ---- What reaches the test's objects ----

struct Got {
    char who;  // 'c' client, 'o' the other client, 'l' call, 'e' energy, 'a' accessory, 'p' profile
    std::uint16_t key;
    Bytes payload;
};
std::vector<Got> g_got;

char WhoOf(fwt::TestObj* o) {
    switch (o->cl.object) {
    case kClientObject: return 'c';
    case kOtherObject: return 'o';
    case kCallObject: return 'l';
    case kEnergyObject: return 'e';
    case kAccObject: return 'a';
    default: return 'p';
    }
}
void Keep(fwt::TestObj* self, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({WhoOf(self), key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}

fwt::TestObj g_mem[6];
fwt::TestObj *g_client, *g_other, *g_call, *g_energy, *g_acc, *g_profile;
const std::uint16_t kHeard[] = {0xFFFF, 0x1F06, 0x1F20, 0};
const std::uint16_t* const kClientSubscriptions[] = {kHeard, nullptr};

// ---- Fake tone objects ----

struct Script {
    bool start_at_once = true;   // TO_PLAY_REQ: started (1, 1) at once
    bool fail_start = false;     // TO_PLAY_REQ: could not start (1, 0) at once
    bool finish_at_stop = true;  // TO_STOP_REQ: finished at once
    bool pause_at_pause = true;  // TO_PAUSE_REQ: paused at once
    bool resume_at_once = true;  // TO_RESUME_REQ: resumed at once
    OocWord take_add = 0;        // TO_ADD_BUFFER_REQ's answer
    bool finish_at_add = false;  // TO_ADD_BUFFER_REQ: finished at once
    OocWord data_vibra = 1;      // request 8's answer
};

struct Fake {
    const OocClass* cls;
    int id;
    char kind;  // 'n' note sequence, 'm' MIDI, 'v' vibra
};

struct ToCall {
    int id;
    char kind;
    std::uint8_t code;
    SrvtonePlayBlock block;  // TO_PLAY_REQ and TO_ADD_BUFFER_REQ
    SrvtoneToUpdate update;  // TO_UPDATE_REQ
    std::vector<std::uint8_t> data;  // the block's source's first bytes
};
std::vector<ToCall> g_to;
std::map<int, Script> g_scripts;
std::map<int, Fake*> g_fakes;
std::vector<int> g_deleted;
Script g_default;
int g_next_id = 1;
bool g_no_objects = false;
void* g_server = nullptr;

void NotifyFrom(Fake* f, std::uint8_t code, std::uint8_t flag) {
    ooc_send(g_server, SRVTONE_TO_NOTIFY, ooc_ptr(f), code, flag);
}

Bytes PeekAll(CM_Source* s) {
    Bytes b(64);
    b.resize(s ? CM_Source_Peek(s, b.data(), 64) : 0);
    return b;
}

OocWord FakeRequest(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* f = static_cast<Fake*>(o);
    const int id = f->id;
    const Script sc = g_scripts[id];
    ToCall c{id, f->kind, static_cast<std::uint8_t>(a2), {}, {}, {}};
    if ((c.code == TO_PLAY_REQ || c.code == TO_ADD_BUFFER_REQ) && a3) {
        c.block = *ooc_as<SrvtonePlayBlock>(a3);
        c.data = PeekAll(c.block.source);
    }
    if (c.code == TO_UPDATE_REQ && a3) c.update = *ooc_as<SrvtoneToUpdate>(a3);
    g_to.push_back(c);
    switch (c.code) {
    case TO_ADD_BUFFER_REQ:
        if (sc.finish_at_add) NotifyFrom(f, TO_FINISHED_NTF, 0);
        return sc.take_add;
    case TO_DATA_VIBRA_REQ: return sc.data_vibra;
    case TO_PLAY_REQ:
        // The note sequence and MIDI objects take the source over.
        if (f->kind != 'v' && a3 && ooc_as<SrvtonePlayBlock>(a3)->source)
            ooc_send0(ooc_as<SrvtonePlayBlock>(a3)->source, OOC_DELETE);
        if (sc.fail_start) NotifyFrom(f, TO_STARTED_NTF, 0);
        else if (sc.start_at_once) NotifyFrom(f, TO_STARTED_NTF, 1);
        return 1;
    case TO_STOP_REQ:
        if (sc.finish_at_stop) NotifyFrom(f, TO_FINISHED_NTF, 0);
        return 1;
    case TO_PAUSE_REQ:
        if (sc.pause_at_pause) NotifyFrom(f, TO_PAUSED_NTF, 0);
        return 1;
    case TO_RESUME_REQ:
        if (sc.resume_at_once) NotifyFrom(f, TO_RESUMED_NTF, 0);
        return 1;
    default: return 0;
    }
}
OocWord FakeFinalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* f = static_cast<Fake*>(o);
    g_deleted.push_back(f->id);
    g_fakes.erase(f->id);
    return 0;
}
const OocEvent kFakeEvents[] = {{SRVTONE_TO_REQUEST, FakeRequest}, {OOC_FINALIZE, FakeFinalize}, {0, nullptr}};
const OocClass kFakeClass = {&kFakeClass, &Object_Class, kFakeEvents, 2, sizeof(Fake), "TestToneObject"};

void* Make(char kind) {
    if (g_no_objects) return nullptr;
    auto* f = static_cast<Fake*>(ooc_new(&kFakeClass, nullptr, 0, 0));
    f->id = g_next_id++;
    f->kind = kind;
    g_fakes[f->id] = f;
    if (!g_scripts.count(f->id)) g_scripts[f->id] = g_default;
    return f;
}
void* MakeNote() { return Make('n'); }
void* MakeMidi() { return Make('m'); }
void* MakeVibra() { return Make('v'); }
const SrvtoneToneObjectMakers kMakers = {MakeNote, MakeMidi, MakeVibra};

// ---- Tone data and settings of the test's own ----

const Bytes kPlain = {0, 64 + 30, 10, 11};
std::map<std::uint32_t, Bytes> g_tones;  // category 7 and the tune category: number -> data
std::map<std::uint16_t, std::uint8_t> g_tone_types;
std::map<std::uint8_t, SrvtoneTypeSettings> g_settings;

OocWord SourceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kSourceEvents[] = {{OOC_CONSTRUCT, SourceConstruct}, {0, nullptr}};
const OocClass kSourceClass = {&kSourceClass, &CM_Source_Class, kSourceEvents, 1, sizeof(CM_Source), "TestTone"};
OocWord SourceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kSourceClass, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    auto it = g_tones.find(s->id.number);
    const Bytes& d = it == g_tones.end() ? kPlain : it->second;
    if (!d.empty()) {
        auto* copy = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(d.size())));
        std::memcpy(copy, d.data(), d.size());
        CM_Source_Write(s, CM_Fragment_Init(nullptr, copy, static_cast<std::uint32_t>(d.size()), 0, nullptr));
    }
    CM_Source_EndOfData(s);
    return ooc_ptr(o);
}

SrvtoneTypeSettings Record(std::uint8_t volume, std::uint8_t priority, std::uint16_t flags = 0,
                           std::uint8_t repeat = 1, std::int8_t transposition = 0) {
    SrvtoneTypeSettings r{};
    r.main_category = 7;
    r.main_number = 100;
    r.alt_category = 7;
    r.alt_number = 101;
    r.volume = volume;
    r.transposition = transposition;
    r.priority = priority;
    r.repeat = repeat;
    r.flags = flags;
    r.option = 0x11;
    r.routing = 0;
    return r;
}

bool SettingsRead(std::uint8_t type, SrvtoneTypeSettings* out) {
    auto it = g_settings.find(type);
    if (it == g_settings.end()) return false;
    *out = it->second;
    return true;
}
std::uint8_t ToneType(std::uint16_t id) {
    auto it = g_tone_types.find(id);
    return it == g_tone_types.end() ? 3 : it->second;
}
// The header byte and the end code.
std::uint32_t SequenceCheck(CM_Source* source, int) {
    const Bytes b = PeekAll(source);
    return !b.empty() && (b[0] == 0 || b[0] == 12) && b.back() == 11 ? 1 : 0;
}
std::uint8_t Construct(SRVTONE_TuneControl*) {
    CM_Source_RegisterCategory(7, &kSourceClass);
    CM_Source_RegisterCategory(kTuneCategory, &kSourceClass);
    return 1;
}
void Start(SRVTONE_TuneControl* s) {
    const std::uint8_t energy[] = {0, 0x00, 1};
    srvtone_tunecontrol_default_ports()->to_resource(s, 0x17, energy, sizeof energy);
}
bool Catalogue(SRVTONE_TuneControl*, void*, std::uint8_t*) { return false; }
std::vector<std::uint16_t> g_profile_keys;
void Profile(std::uint16_t key, const std::uint8_t*, std::uint32_t) { g_profile_keys.push_back(key); }
std::vector<int> g_resets;
void Reset(std::uint8_t all) { g_resets.push_back(all); }

SrvtoneTuneControlPorts g_ports;

// ---- The scenario's frame ----

void Pump() {
    while (CM_ComMgr_DrainLocalQueue() > 0) {
    }
}

SRVTONE_TuneControl* Server() { return static_cast<SRVTONE_TuneControl*>(g_server); }

void Fresh() {
    srvtone_tunecontrol_delete();
    g_got.clear();
    g_to.clear();
    g_scripts.clear();
    g_deleted.clear();
    g_default = Script{};
    g_no_objects = false;
    g_next_id = 1;
    g_tones.clear();
    g_tone_types.clear();
    g_settings.clear();
    for (std::uint8_t t = 1; t < 32; ++t) g_settings[t] = Record(5, 10);
    g_settings[29] = Record(5, 10);
    g_settings[0xFF] = Record(5, 10);
    g_settings.erase(0xFF);
    srvtone_tunecontrol_create(kServerObject);
    g_server = srvtone_tunecontrol_instance();
    ASSERT_NE(g_server, nullptr);
    Pump();
}

void Run(void (*body)()) {
    Routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    g_client = fwt::make_obj(&g_mem[0], kClientObject, 0, nullptr);
    g_other = fwt::make_obj(&g_mem[1], kOtherObject, 0, nullptr);
    g_call = fwt::make_obj(&g_mem[2], kCallObject, 0x01, nullptr);
    g_energy = fwt::make_obj(&g_mem[3], kEnergyObject, 0x17, nullptr);
    g_acc = fwt::make_obj(&g_mem[4], kAccObject, 0x1C, nullptr);
    g_profile = fwt::make_obj(&g_mem[5], kProfileObject, kProfileResource, nullptr);
    for (fwt::TestObj* o : {g_client, g_other, g_call, g_energy, g_acc, g_profile}) {
        o->hook = Keep;
        CM_ComMgr_SetReady(o);
    }
    CM_ComMgr_SetSubscriptions(g_client, kClientSubscriptions);
    CM_ComMgr_SetSubscriptions(g_other, kClientSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    g_ports = *srvtone_tunecontrol_default_ports();
    g_ports.settings_read = SettingsRead;
    g_ports.tone_type = ToneType;
    g_ports.sequence_check = SequenceCheck;
    g_ports.construct = Construct;
    g_ports.start = Start;
    g_ports.catalogue = Catalogue;
    g_ports.profile = Profile;
    g_ports.factory_reset = Reset;
    srvtone_tunecontrol_ports_set(&g_ports);
    srvtone_tunecontrol_makers_set(&kMakers);
    // The framework's stores (timers, names) are made on first use.
    Fresh();
    srvtone_tunecontrol_delete();
    const std::uint32_t before = fwt::live_blocks();
    Fresh();
    body();
    srvtone_tunecontrol_delete();
    Pump();
    EXPECT_TRUE(g_fakes.empty()) << g_fakes.size() << " tone objects left";
    g_got.clear();
    EXPECT_EQ(fwt::live_blocks(), before) << "blocks left after the server was deleted";
    srvtone_tunecontrol_makers_set(nullptr);
    srvtone_tunecontrol_ports_set(nullptr);
    kt::finish();
}

void RunOnPhone(void (*body)()) {
    static void (*s_body)() = nullptr;
    s_body = body;
    kt::Tables t;
    t.task(kTask, "TONE_TEST", [] { Run(s_body); }, 10, 16, 4);
    t.timer(kShort, "TONE_T_SHORT", kTask);
    t.timer(kMedium, "TONE_T_MEDIUM", kTask);
    t.timer(kLong, "TONE_T_LONG", kTask);
    kt::resume_order({kTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// ---- Requests and what comes back ----

void SendFrom(fwt::TestObj* from, std::uint8_t resource, const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    if (resource == SRVTONE_RESOURCE) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, from, m);
    else CM_ComMgr_SendToAddress(zn_name_query(SRVTONE_RESOURCE), from, resource, m);
    Pump();
}

bool IsAnswer(const Got& g) {
    const std::uint8_t id = static_cast<std::uint8_t>(g.key);
    return (g.key >> 8) == SRVTONE_RESOURCE && id != TONE_EVENT_IND && id != TUNE_FINISHED_IND && id != TUNE_EVENT_NTF;
}

// The client's request; its answer (empty when none came).
Bytes Ask(const Bytes& b, fwt::TestObj* from = nullptr) {
    from = from ? from : g_client;
    const std::size_t before = g_got.size();
    SendFrom(from, SRVTONE_RESOURCE, b);
    for (std::size_t i = before; i < g_got.size(); ++i)
        if (g_got[i].who == WhoOf(from) && IsAnswer(g_got[i])) return g_got[i].payload;
    return {};
}

// A message of another resource to the server (an indication or an answer).
void Tell(std::uint8_t resource, const Bytes& b) {
    fwt::TestObj* from = resource == 0x01 ? g_call : resource == 0x17 ? g_energy : resource == 0x1C ? g_acc : g_profile;
    SendFrom(from, resource, b);
}

Bytes PlayReq(std::uint16_t tone, std::uint8_t type, std::uint8_t volume = 0xFF, std::uint8_t priority = 0,
              std::uint16_t flags = 0, std::uint8_t repeat = 0, std::int8_t transposition = 0,
              std::uint8_t note = 0, std::uint8_t tid = 1) {
    return {tid, TONE_PLAY_REQ, static_cast<std::uint8_t>(tone >> 8), static_cast<std::uint8_t>(tone), type, repeat,
            static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags), volume, priority,
            static_cast<std::uint8_t>(transposition), note, 0, 0, 0, 0};
}
Bytes SeqReq(std::uint8_t type, const Bytes& seq, std::uint8_t blocks = 1, std::uint8_t priority = 0,
             std::uint8_t note = 0) {
    Bytes b = PlayReq(SRVTONE_TONE_DATA_B, type, 0xFF, priority, 0, 0, 0, note);
    b[15] = blocks;
    const auto n = static_cast<std::uint16_t>(seq.size());
    Bytes sb = {TONE_SB_TONE_SEQUENCE, 0, static_cast<std::uint8_t>((n + 6) >> 8), static_cast<std::uint8_t>(n + 6),
                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    b.insert(b.end(), sb.begin(), sb.end());
    b.insert(b.end(), seq.begin(), seq.end());
    return b;
}
Bytes TuneReq(std::uint32_t number, std::uint8_t type, std::uint8_t volume = 0xFF, std::uint8_t priority = 0,
              std::uint16_t flags = 0, std::uint8_t format = 0, std::uint8_t keep = 0, std::uint8_t tid = 7) {
    return {tid, TUNE_PLAY_REQ, 0, static_cast<std::uint8_t>(kTuneCategory), static_cast<std::uint8_t>(number >> 24),
            static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number), format, keep, type, 0, static_cast<std::uint8_t>(flags >> 8),
            static_cast<std::uint8_t>(flags), volume, priority, 0, 0, 0, 0};
}

Bytes Answer(std::uint8_t tid, std::uint8_t id, std::uint16_t handle, std::uint8_t type) {
    return {tid, id, static_cast<std::uint8_t>(handle >> 8), static_cast<std::uint8_t>(handle), type};
}

int Entries() {
    int n = 0;
    for (const SrvtoneQueueEntry* e : Server()->queue) n += e != nullptr;
    return n;
}

// The tone objects' requests of one code, in order.
std::vector<ToCall> Calls(std::uint8_t code) {
    std::vector<ToCall> out;
    for (const ToCall& c : g_to)
        if (c.code == code) out.push_back(c);
    return out;
}
// The client's messages of one id, in order.
std::vector<Bytes> Seen(std::uint8_t id, char who = 'c') {
    std::vector<Bytes> out;
    for (const Got& g : g_got)
        if (g.who == who && g.key == (SRVTONE_RESOURCE << 8 | id)) out.push_back(g.payload);
    return out;
}
std::vector<Bytes> ToResource(char who) {
    std::vector<Bytes> out;
    for (const Got& g : g_got)
        if (g.who == who) out.push_back(g.payload);
    return out;
}
// The order of the client's messages as "R<id>" and "I<id>" (indications)
// and "N<event>" (tune notifications).
std::string Order() {
    std::string s;
    for (const Got& g : g_got) {
        if (g.who != 'c') continue;
        const std::uint8_t id = static_cast<std::uint8_t>(g.key);
        char b[16];
        if (id == TONE_EVENT_IND) std::snprintf(b, sizeof b, "E%02X/%u ", g.payload[2], g.payload[6]);
        else if (id == TUNE_EVENT_NTF) std::snprintf(b, sizeof b, "N%02X ", g.payload[2]);
        else if (id == TUNE_FINISHED_IND) std::snprintf(b, sizeof b, "F ");
        else std::snprintf(b, sizeof b, "R%02X ", id);
        s += b;
    }
    return s;
}
std::uint16_t Get16Of(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
Fake* Object(int id) { return g_fakes.count(id) ? g_fakes[id] : nullptr; }

// ---- The cases ----

// Five requests of one priority: four entries; the fifth is refused with
// 18 and its new object deleted. The first plays, the others wait.
void FifthOfEqualPriority() {
    // Objects that never report: the displaced entries stay.
    g_default.finish_at_stop = false;
    for (std::uint8_t t = 1; t <= 5; ++t) g_settings[t] = Record(5, 10);
    for (std::uint8_t t = 1; t <= 4; ++t)
        EXPECT_EQ(Ask(PlayReq(t, t, 5, 0, 0, 0, 0, 0, t)), Answer(t, TONE_PLAY_RESP, t, t)) << int(t);
    EXPECT_EQ(Entries(), 4);
    EXPECT_EQ(Ask(PlayReq(5, 5, 5, 0, 0, 0, 0, 0, 5)), (Bytes{5, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_QUEUE_FULL}));
    EXPECT_EQ(g_deleted, std::vector<int>{5});
    EXPECT_EQ(Entries(), 4);
    // Each same-priority request was offered to the entries before it.
    EXPECT_EQ(Calls(TO_ADD_BUFFER_REQ).size(), 1u + 2u + 3u + 4u);
    // The newest goes first: the one playing was displaced (stop sent while
    // playing), the later ones were stopped before they started.
    EXPECT_EQ(Calls(TO_PLAY_REQ).size(), 1u);
    const Bytes st = Ask({9, TONE_STATUS_REQ});
    ASSERT_EQ(st.size(), 36u);
    const std::uint8_t states[] = {SRVTONE_STATE_WAITING, SRVTONE_STATE_CANCELLED, SRVTONE_STATE_CANCELLED,
                                   SRVTONE_STATE_STOPPING};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(st[4 + 8 * i + 4], states[i]) << i;
        EXPECT_EQ(st[4 + 8 * i + 3], 4 - i) << i;
        EXPECT_EQ(st[4 + 8 * i + 2], SRVTONE_KIND_SEQUENCE);
        EXPECT_EQ(st[4 + 8 * i + 6], kClientObject);
        EXPECT_EQ(Get16Of(st, 4 + 8 * i), 0xF0F0);
    }
}
TEST(SrvToneServer, FifthRequestOfEqualPriorityFindsTheQueueFull) { RunOnPhone(FifthOfEqualPriority); }


// The first request of type 24 plays; a less important one is refused,
// unless the playing one is of type 24 or 25 and position 1 is free or less
// important: then it waits at 1 and starts when position 0 finishes.
struct LessCase {
    const char* name;
    std::uint8_t playing_type;
    std::uint8_t second_priority;  // 0: no second entry
    std::uint8_t status;           // for the request of priority 20
};
void LessImportant() {
    const LessCase cases[] = {
        {"plain type refuses", 3, 0, SRVTONE_ERR_REFUSED},
        {"type 24, position 1 free", 24, 0, SRVTONE_OK},
        {"type 25, position 1 free", 25, 0, SRVTONE_OK},
        {"type 24, position 1 more important", 24, 15, SRVTONE_ERR_REFUSED},
        {"type 24, position 1 as important", 24, 20, SRVTONE_OK},
    };
    for (const LessCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_settings[c.playing_type] = Record(5, 10);
        g_settings[4] = Record(5, 20);
        g_settings[5] = Record(5, 0);
        EXPECT_EQ(Ask(PlayReq(1, c.playing_type))[1], TONE_PLAY_RESP);
        if (c.second_priority) EXPECT_EQ(Ask(PlayReq(2, 5, 5, c.second_priority))[1], TONE_PLAY_RESP);
        const Bytes r = Ask(PlayReq(3, 4, 5, 20));
        if (c.status != SRVTONE_OK) {
            EXPECT_EQ(r, (Bytes{1, TONE_PLAY_FAIL_RESP, c.status}));
            continue;
        }
        EXPECT_EQ(r, Answer(1, TONE_PLAY_RESP, 3, 4));
        ASSERT_NE(Server()->queue[1], nullptr);
        EXPECT_EQ(Server()->queue[1]->handle, 3);
        EXPECT_EQ(Server()->queue[1]->state, SRVTONE_STATE_WAITING);
        EXPECT_EQ(Calls(TO_PLAY_REQ).size(), 1u);
        // Position 0 finishes: the waiting one starts.
        g_got.clear();
        NotifyFrom(Object(1), TO_FINISHED_NTF, 0);
        Pump();
        ASSERT_EQ(Calls(TO_PLAY_REQ).size(), 2u);
        EXPECT_EQ(Server()->queue[0]->handle, 3);
        EXPECT_EQ(Server()->queue[0]->state, SRVTONE_STATE_PLAYING);
        EXPECT_EQ(Order(), "E0D/3 E0F/0 ");
    }
}
TEST(SrvToneServer, LessImportantRequestIsRefusedOrWaitsBehindTypes24And25) { RunOnPhone(LessImportant); }

// A request of the same priority as a playing note sequence is offered to
// its object first; taken, it is answered at once and gets no entry.
void SamePriorityJoins() {
    const Bytes waiting = {12, 13, 14, 11};
    g_settings[24] = Record(5, 10);
    EXPECT_EQ(Ask(SeqReq(24, waiting))[1], TONE_PLAY_RESP);
    g_scripts[1].take_add = 1;
    EXPECT_EQ(Ask(SeqReq(24, waiting, 1, 0, '5')), Answer(1, TONE_PLAY_RESP, SRVTONE_TONE_DATA_B, 24));
    const auto offers = Calls(TO_ADD_BUFFER_REQ);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].id, 1);
    EXPECT_EQ(offers[0].block.note_value, '5');
    EXPECT_EQ(offers[0].data, waiting);
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(g_next_id, 2) << "no object was made for it";
    // Not taken: a type 24 beside a type 24 is refused.
    g_scripts[1].take_add = 0;
    EXPECT_EQ(Ask(SeqReq(24, waiting, 1, 0, '6')), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_REFUSED}));
    EXPECT_EQ(Entries(), 1);
    EXPECT_TRUE(g_deleted.empty());
    // A continue request (note value 0xFF) of another priority that no
    // object took: the type-24 entry is stopped, status 19.
    EXPECT_EQ(Ask(SeqReq(24, waiting, 1, 12, SRVTONE_NOTE_CONTINUE)),
              (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_NOT_CONTINUED}));
    EXPECT_EQ(Entries(), 0);
    // An object that finishes while it is offered the request: the scan goes
    // on with the entry that moved into its place.
    Fresh();
    g_default.finish_at_stop = false;
    EXPECT_EQ(Ask(PlayReq(1, 3))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Ask(PlayReq(2, 4))[1], TONE_PLAY_RESP);
    ASSERT_EQ(Entries(), 2);
    g_scripts[2].finish_at_add = true;
    g_to.clear();
    EXPECT_EQ(Ask(PlayReq(3, 5)), Answer(1, TONE_PLAY_RESP, 3, 5));
    const auto offered = Calls(TO_ADD_BUFFER_REQ);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].id, 2);
    EXPECT_EQ(offered[1].id, 1) << "the entry behind it was offered the request too";
    EXPECT_EQ(Entries(), 2);
}
TEST(SrvToneServer, SamePriorityRequestJoinsThePlayingSequence) { RunOnPhone(SamePriorityJoins); }

// Stop with handle 0 and type 0 stops every entry, those that move forward
// while stopping included; the answers by the handle's bit 15.
void StopAll() {
    g_default.finish_at_stop = false;
    for (std::uint8_t t = 1; t <= 3; ++t) EXPECT_EQ(Ask(PlayReq(t, t))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Ask(TuneReq(1, 4))[1], TUNE_PLAY_RESP);
    EXPECT_EQ(Entries(), 4);
    for (auto& [id, sc] : g_scripts) sc.finish_at_stop = true;
    g_got.clear();
    EXPECT_EQ(Ask({3, TONE_STOP_REQ, 0, 0, 0, 0, 0, 0}), (Bytes{3, TONE_STOP_RESP, SRVTONE_OK}));
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(g_deleted.size(), 4u);
    EXPECT_EQ(Order(), "N0D F E0D/1 E0D/1 E0D/1 R05 ");
    EXPECT_EQ(Seen(TUNE_FINISHED_IND).size(), 1u);
    EXPECT_EQ(Ask({4, TONE_STOP_REQ, 0, 0, 0, 0, 0, 0}), (Bytes{4, TONE_STOP_RESP, SRVTONE_ERR_NO_MATCH}));
    // A tune's handle on ToneStopReq: answered as a tune; TuneStopReq
    // without bit 15: status 3, nothing stopped.
    EXPECT_EQ(Ask(PlayReq(9, 3))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Ask({5, TONE_STOP_REQ, 0x80, 0x02, 0, 0, 0, 0}), (Bytes{5, TUNE_STOP_RESP, SRVTONE_ERR_NO_MATCH}));
    EXPECT_EQ(Ask({6, TUNE_STOP_REQ, 0, 9, 0, 0, 0, 0}), (Bytes{6, TUNE_STOP_RESP, SRVTONE_ERR_NO_TONE}));
    EXPECT_EQ(Entries(), 1);
    // Type 0xFE is read as 1: no entry of type 1.
    EXPECT_EQ(Ask({7, TONE_STOP_REQ, 0, 9, 0xFE, 0, 0, 0}), (Bytes{7, TONE_STOP_RESP, SRVTONE_ERR_NO_MATCH}));
    EXPECT_EQ(Ask({8, TONE_STOP_REQ, 0, 9, 3, 0, 0, 0}), (Bytes{8, TONE_STOP_RESP, SRVTONE_OK}));
}
TEST(SrvToneServer, StopOfEverythingTakesEntriesThatMoveForward) { RunOnPhone(StopAll); }

// A MIDI or RMF tune at volume 0 with vibra plays through a vibra object,
// repeat 0xF0 (0xFF for tone type 1) and report vibra 1; at volume 5 a MIDI
// object. Format detection on the data.
struct FormatCase {
    const char* name;
    Bytes data;
    std::uint8_t type, volume, format_given, keep;
    char kind;  // 0: refused
    std::uint8_t format, repeat, status;
};
const Bytes kMidi0 = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
const Bytes kMidi1 = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2};
const Bytes kRmf = {'I', 'R', 'E', 'Z', 1, 2};
void Formats() {
    const FormatCase cases[] = {
        {"sequence", kPlain, 3, 5, 0, 0, 'n', 6, 1, 0},
        {"waiting sequence", {12, 13, 14, 11}, 3, 5, 0, 0, 'n', 6, 1, 0},
        {"MIDI 0", kMidi0, 3, 5, 0, 0, 'm', 4, 1, 0},
        {"MIDI 1", kMidi1, 3, 5, 0, 0, 'm', 5, 1, 0},
        {"RMF", kRmf, 3, 5, 0, 0, 'm', 7, 1, 0},
        {"MIDI 0 silent", kMidi0, 3, 0, 0, 0, 'v', 4, SRVTONE_REPEAT_SMS_SILENT, 0},
        {"RMF silent, type 1", kRmf, 1, 0, 0, 0, 'v', 7, SRVTONE_REPEAT_ENDLESS, 0},
        {"MThd of format 2", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 2, 0, 1}, 3, 5, 0, 0, 0, 0, 0, SRVTONE_ERR_FORMAT},
        {"MThd one byte short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, 3, 5, 0, 0, 0, 0, 0, SRVTONE_ERR_FORMAT},
        {"IREZ one byte short", {'I', 'R', 'E'}, 3, 5, 0, 0, 0, 0, 0, SRVTONE_ERR_FORMAT},
        {"format kept", kPlain, 3, 5, 4, 1, 'm', 4, 1, 0},
        {"format 0 with keep detects", kMidi1, 3, 5, 0, 1, 'm', 5, 1, 0},
        {"format given, not kept", kMidi1, 3, 5, 4, 0, 'm', 5, 1, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_tones[500] = c.data;
        const std::uint16_t flags = c.volume == 0 ? srvtone_flag_masked(SRVTONE_FLAG_VIBRA) : 0;
        const Bytes r = Ask(TuneReq(500, c.type, c.volume, 0, flags, c.format_given, c.keep));
        if (!c.kind) {
            EXPECT_EQ(r, (Bytes{7, TUNE_PLAY_FAIL_RESP, c.status}));
            EXPECT_EQ(Entries(), 0);
            continue;
        }
        EXPECT_EQ(r, Answer(7, TUNE_PLAY_RESP, 0x8001, c.type));
        const auto plays = Calls(TO_PLAY_REQ);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].kind, c.kind);
        EXPECT_EQ(plays[0].block.format, c.format);
        EXPECT_EQ(plays[0].block.repeat, c.repeat);
        EXPECT_EQ(plays[0].block.report_vibra, c.kind == 'v' ? 1 : 0);
        EXPECT_EQ(plays[0].data, c.data);
    }
}
TEST(SrvToneServer, FormatDetectionAndTheSilentMidiTuneOnTheVibraObject) { RunOnPhone(Formats); }

// The call status list: with a data call active a tone of type 3 becomes
// type 8 playing tone 16 once; with as many voice calls as calls type 3 is
// left alone (types 9, 10, 11 are replaced either way).
Bytes CallList(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> calls) {
    Bytes b = {0, 0x21, static_cast<std::uint8_t>(calls.size()), 0};
    for (auto [status, mode] : calls) {
        const Bytes sb = {100, 8, 0, 0, status, 0, 0, mode};
        b.insert(b.end(), sb.begin(), sb.end());
    }
    return b;
}
struct CallCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> calls;
    std::uint8_t type, played_type;
    std::uint32_t tone;
    std::uint8_t repeat;
};
void DuringACall() {
    const CallCase cases[] = {
        {"no call", {}, 3, 3, 200, 2},
        {"data call: type 3 replaced", {{2, 0}}, 3, 8, 16, 1},
        {"voice call: type 3 kept", {{2, 1}}, 3, 3, 200, 2},
        {"voice call, mode 8: type 3 kept", {{5, 8}}, 3, 3, 200, 2},
        {"voice call: type 10 replaced", {{3, 1}}, 10, 8, 16, 1},
        {"a voice and a data call: type 3 replaced", {{2, 1}, {6, 0}}, 3, 8, 16, 1},
        {"a released call counts not", {{1, 0}}, 3, 3, 200, 2},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        g_tones[16] = {0, 64 + 16, 5, 11};
        g_tones[200] = {0, 64 + 20, 5, 11};
        Bytes list = {0, 0x21, static_cast<std::uint8_t>(c.calls.size()), 0};
        for (auto [status, mode] : c.calls) {
            const Bytes sb = {100, 8, 0, 0, status, 0, 0, mode};
            list.insert(list.end(), sb.begin(), sb.end());
        }
        Tell(0x01, list);
        EXPECT_EQ(Ask(PlayReq(200, c.type, 5, 0, 0, 2)), Answer(1, TONE_PLAY_RESP, 200, c.played_type));
        const auto plays = Calls(TO_PLAY_REQ);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].block.tone_type, c.played_type);
        EXPECT_EQ(plays[0].block.repeat, c.repeat);
        EXPECT_EQ(plays[0].data, g_tones[c.tone]);
        // A call silences to volume 1 unless the routing value is 1.
        EXPECT_EQ(plays[0].block.volume, c.calls.empty() || c.calls[0].first == 1 ? 5 : 1);
    }
    // A MIDI tune during a call: 23; a resume during a call: 23.
    Fresh();
    g_tones[500] = kMidi0;
    Tell(0x01, {0, 0x21, 1, 0, 100, 8, 0, 0, 2, 0, 0, 1});
    EXPECT_EQ(Ask(TuneReq(500, 3, 5)), (Bytes{7, TUNE_PLAY_FAIL_RESP, SRVTONE_ERR_CALL}));
    // A list whose sub-block claims more than the message holds is read to
    // its end only.
    Tell(0x01, {0, 0x21, 2, 0, 100, 40, 0, 0, 2});
    EXPECT_EQ(Server()->active_calls, 1);
    Tell(0x01, {0, 0x21, 2, 0, 100, 0});
    EXPECT_EQ(Server()->active_calls, 0);
}
TEST(SrvToneServer, DuringACallType3BecomesType8Tone16) { RunOnPhone(DuringACall); }

// A tone object that never reports after TO_STOP_REQ is removed by its
// guard timer 200 ticks later, with its finished event; once all four
// guard timers are busy an entry stopped then stays until its object
// reports.
bool SawFinished(std::uint16_t handle) {
    for (const Bytes& b : Seen(TONE_EVENT_IND))
        if (b[2] == SRVTONE_EVENT_FINISHED && Get16Of(b, 4) == handle) return true;
    return false;
}
void UntilFinished(std::uint16_t handle) {
    while (!SawFinished(handle)) {
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
        Pump();
    }
}
void Guards() {
    g_default.finish_at_stop = false;
    g_settings[3] = Record(5, 10);
    g_settings[4] = Record(5, 5);
    EXPECT_EQ(Ask(PlayReq(1, 3))[1], TONE_PLAY_RESP);
    {
        kt::ClockHold hold;
        EXPECT_EQ(Ask({2, TONE_STOP_REQ, 0, 1, 0, 0, 0, 0}), (Bytes{2, TONE_STOP_RESP, SRVTONE_OK}));
        EXPECT_EQ(CM_Timer_Remaining(Server()->guard_timers[0]), 200u);
    }
    EXPECT_EQ(Server()->queue[0]->state, SRVTONE_STATE_STOPPING);
    EXPECT_EQ(Server()->queue[0]->guard, 0);
    EXPECT_FALSE(SawFinished(1));
    g_got.clear();
    EXPECT_EQ(CM_Timer_FireForTest(Server()->guard_timers[0]), 1);
    UntilFinished(1);
    EXPECT_EQ(Order(), "E0D/1 ");
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(g_deleted, std::vector<int>{1});
    EXPECT_EQ(Server()->guard_busy[0], 0);

    // Four stops of one entry take the four guards; a second entry stopped
    // then gets none and stays.
    EXPECT_EQ(Ask(PlayReq(2, 3))[1], TONE_PLAY_RESP);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Ask({2, TONE_STOP_REQ, 0, 2, 0, 0, 0, 0})[2], SRVTONE_OK);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(CM_Timer_Started(Server()->guard_timers[g]), 200u) << g;
    EXPECT_EQ(Ask(PlayReq(3, 4))[1], TONE_PLAY_RESP);  // more important: in front
    ASSERT_EQ(Server()->queue[0]->handle, 3);
    EXPECT_EQ(Ask({2, TONE_STOP_REQ, 0, 3, 0, 0, 0, 0})[2], SRVTONE_OK);
    EXPECT_EQ(Server()->queue[0]->guard, SRVTONE_GUARD_NONE);
    // The entry of handle 2 holds the last guard; the three before it run
    // out without an entry and are freed.
    g_got.clear();
    for (int g = 0; g < 4; ++g) EXPECT_EQ(CM_Timer_FireForTest(Server()->guard_timers[g]), 1);
    UntilFinished(2);
    while (Server()->guard_busy[0] || Server()->guard_busy[1] || Server()->guard_busy[2] || Server()->guard_busy[3])
        CM_TaskLoop_Handle(kLoop, os_msg_receive());
    Pump();
    EXPECT_EQ(Order(), "E0D/1 ") << "the entry finished once, by its last guard";
    ASSERT_EQ(Entries(), 1);
    EXPECT_EQ(Server()->queue[0]->handle, 3);
    EXPECT_EQ(Server()->queue[0]->state, SRVTONE_STATE_CANCELLED);
    // Its object reports at last.
    NotifyFrom(Object(3), TO_FINISHED_NTF, 0);
    Pump();
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(SawFinished(3));
}
TEST(SrvToneServer, GuardTimerRemovesAnObjectThatNeverReports) { RunOnPhone(Guards); }

// Pause and resume of a tune: pause ids, the notifications, unknown ids
// (35), a call (23), a more important sound (15).
void PauseResume() {
    g_settings[3] = Record(5, 10);
    g_settings[4] = Record(5, 5);
    EXPECT_EQ(Ask(TuneReq(1, 3)), Answer(7, TUNE_PLAY_RESP, 0x8001, 3));
    EXPECT_EQ(Ask({1, TUNE_PAUSE_REQ, 0, 1, 0}), (Bytes{1, TUNE_PAUSE_RESP, 0, SRVTONE_ERR_NO_TONE}));
    EXPECT_EQ(Ask({1, TUNE_PAUSE_REQ, 0x80, 0x09, 0}), (Bytes{1, TUNE_PAUSE_RESP, 0, SRVTONE_ERR_NO_MATCH}));
    g_got.clear();
    EXPECT_EQ(Ask({2, TUNE_PAUSE_REQ, 0x80, 0x01, 0}), (Bytes{2, TUNE_PAUSE_RESP, 1, SRVTONE_OK}));
    EXPECT_EQ(Order(), "R37 ") << "a pause asked for is not announced";
    EXPECT_EQ(Server()->queue[0]->state, SRVTONE_STATE_PAUSED);
    EXPECT_EQ(Ask({3, TUNE_RESUME_REQ, 2}), (Bytes{3, TUNE_RESUME_RESP, SRVTONE_ERR_PAUSE_ID}));
    Tell(0x01, {0, 0x21, 1, 0, 100, 8, 0, 0, 2, 0, 0, 1});
    EXPECT_EQ(Ask({4, TUNE_RESUME_REQ, 1}), (Bytes{4, TUNE_RESUME_RESP, SRVTONE_ERR_CALL}));
    Tell(0x01, {0, 0x21, 0, 0});
    g_got.clear();
    EXPECT_EQ(Ask({5, TUNE_RESUME_REQ, 1}), (Bytes{5, TUNE_RESUME_RESP, SRVTONE_OK}));
    EXPECT_EQ(Order(), "R39 ") << "the resume of a pause id is not announced";
    EXPECT_EQ(Server()->queue[0]->state, SRVTONE_STATE_PLAYING);
    EXPECT_EQ(Server()->queue[0]->pause_id, 0);
    EXPECT_EQ(Calls(TO_RESUME_REQ).size(), 1u);
    // A second pause takes the next id; a more important sound refuses the
    // resume.
    EXPECT_EQ(Ask({6, TUNE_PAUSE_REQ, 0x80, 0x01, 3}), (Bytes{6, TUNE_PAUSE_RESP, 2, SRVTONE_OK}));
    g_scripts[1].finish_at_stop = false;
    EXPECT_EQ(Ask(PlayReq(2, 4))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Ask({7, TUNE_RESUME_REQ, 2}), (Bytes{7, TUNE_RESUME_RESP, SRVTONE_ERR_REFUSED}));
    // A resumed notification of a tune without a pause id is announced.
    g_got.clear();
    Server()->queue[1]->pause_id = 0;
    NotifyFrom(Object(1), TO_RESUMED_NTF, 0);
    Pump();
    EXPECT_EQ(Order(), "N11 ");
    EXPECT_EQ(Seen(TUNE_EVENT_NTF)[0], (Bytes{7, TUNE_EVENT_NTF, SRVTONE_EVENT_RESUMED, 3, 0x80, 0x01, 0}));
}
TEST(SrvToneServer, PauseAndResumeOfATune) { RunOnPhone(PauseResume); }

// ToneVolumeReq: 0xFF takes the type's volume (6 without settings), above
// 10 is 6, a match updates the object.
void Volumes() {
    g_settings[3] = Record(7, 10);
    EXPECT_EQ(Ask(PlayReq(1, 3, 4))[1], TONE_PLAY_RESP);
    g_settings.erase(6);
    struct Case {
        Bytes request;
        std::uint8_t status;
        std::uint8_t volume;  // the update sent, 0 none
    } cases[] = {
        {{1, TONE_VOLUME_REQ, 0, 0, 6, 0xFF, 0, 0}, SRVTONE_ERR_PARAMETER, 0},
        {{1, TONE_VOLUME_REQ, 0, 0, 3, 11, 0, 0}, SRVTONE_ERR_PARAMETER, 0},
        {{1, TONE_VOLUME_REQ, 0, 0, 3, 10, 0, 0}, SRVTONE_OK, 10},
        {{1, TONE_VOLUME_REQ, 0, 0, 3, 0xFF, 0, 0}, SRVTONE_OK, 7},
        {{1, TONE_VOLUME_REQ, 0, 1, 0, 0, 0, 0}, SRVTONE_OK, 0xF0},
        {{1, TONE_VOLUME_REQ, 0, 2, 0, 3, 0, 0}, SRVTONE_ERR_NO_MATCH, 0},
        {{1, TONE_VOLUME_REQ, 0, 0, 0xFE, 3, 0, 0}, SRVTONE_ERR_NO_MATCH, 0},
    };
    for (const Case& c : cases) {
        g_to.clear();
        EXPECT_EQ(Ask(c.request), (Bytes{1, TONE_VOLUME_RESP, c.status})) << int(c.request[5]);
        const auto updates = Calls(TO_UPDATE_REQ);
        ASSERT_EQ(updates.size(), c.volume ? 1u : 0u) << int(c.request[5]);
        if (!c.volume) continue;
        EXPECT_EQ(updates[0].update.volume, c.volume == 0xF0 ? 0 : c.volume);
        EXPECT_EQ(updates[0].update.ceiling, 0xFF);
        EXPECT_EQ(updates[0].update.vibra, 0xFF);
    }
}
TEST(SrvToneServer, VolumeRequestsAndTheirChecks) { RunOnPhone(Volumes); }

// TonePlayReq with its own sequence: type 0 or 29 gives 13, a count of
// sub-blocks other than 1 gives 6, one plays the sequence in host order.
void OwnSequence() {
    const Bytes seq = {0, 18, 0x01, 0xB8, 0, 0, 64, 20, 11};
    std::uint16_t hz;
    EXPECT_EQ(Ask(SeqReq(0, seq)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_SEQUENCE_TYPE}));
    EXPECT_EQ(Ask(SeqReq(29, seq)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_SEQUENCE_TYPE}));
    EXPECT_EQ(Ask(SeqReq(3, seq, 2)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_PARAMETER}));
    EXPECT_EQ(Ask(SeqReq(3, seq, 0)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_PARAMETER}));
    Bytes a = SeqReq(3, seq);
    a[3] = 0xFC;
    EXPECT_EQ(Ask(a), Answer(1, TONE_PLAY_RESP, SRVTONE_TONE_DATA_A, 3));
    const auto plays = Calls(TO_PLAY_REQ);
    ASSERT_EQ(plays.size(), 1u);
    ASSERT_EQ(plays[0].data.size(), seq.size());
    std::memcpy(&hz, &plays[0].data[2], 2);
    EXPECT_EQ(hz, 440) << "the frequency value in host order";
    EXPECT_EQ(plays[0].block.format, 6);
    // The sub-block's length names a sequence longer than the message: 6.
    Bytes longer = SeqReq(3, seq);
    longer[21] = static_cast<std::uint8_t>(seq.size() + 1);
    EXPECT_EQ(Ask(longer), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_PARAMETER}));
    // An empty sequence: no data, 3.
    EXPECT_EQ(Ask(SeqReq(3, {})), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_NO_TONE}));
}
TEST(SrvToneServer, PlayRequestWithItsOwnSequence) { RunOnPhone(OwnSequence); }

// Every request one byte short of its layout is refused with status 6 (or
// the failure response) and never read past its end; at its exact length
// it works.
void ShortRequests() {
    struct Case {
        const char* name;
        Bytes request;
        Bytes exact_answer;  // its first bytes
        Bytes short_answer;
    };
    const Bytes seq = {0, 64, 5, 11};
    const Case cases[] = {
        {"TonePlayReq", PlayReq(1, 3), {1, TONE_PLAY_RESP}, {1, TONE_PLAY_FAIL_RESP, 6}},
        {"TonePlayReq with its sequence", SeqReq(3, seq), {1, TONE_PLAY_RESP}, {1, TONE_PLAY_FAIL_RESP, 6}},
        {"TunePlayReq", TuneReq(1, 3), {7, TUNE_PLAY_RESP}, {7, TUNE_PLAY_FAIL_RESP, 6}},
        {"ToneStopReq", {2, TONE_STOP_REQ, 0, 9, 0, 0, 0, 0}, {2, TONE_STOP_RESP, 8}, {2, TONE_STOP_RESP, 6}},
        {"TuneStopReq", {2, TUNE_STOP_REQ, 0x80, 9, 0, 0, 0, 0}, {2, TUNE_STOP_RESP, 8}, {2, TUNE_STOP_RESP, 6}},
        {"ToneVolumeReq", {2, TONE_VOLUME_REQ, 0, 9, 0, 5, 0, 0}, {2, TONE_VOLUME_RESP, 8}, {2, TONE_VOLUME_RESP, 6}},
        {"ToneOverrideReq", {2, TONE_OVERRIDE_REQ, 0xFF, 0xFF}, {0, TONE_OVERRIDE_RESP, 0, 0},
         {0, TONE_OVERRIDE_RESP, 6, 0}},
        {"TunePauseReq", {2, TUNE_PAUSE_REQ, 0x80, 9, 0}, {2, TUNE_PAUSE_RESP, 0, 8}, {2, TUNE_PAUSE_RESP, 0, 6}},
        {"TuneResumeReq", {2, TUNE_RESUME_REQ, 9}, {2, TUNE_RESUME_RESP, 35}, {2, TUNE_RESUME_RESP, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const Bytes exact = Ask(c.request);
        ASSERT_GE(exact.size(), c.exact_answer.size());
        EXPECT_EQ(Bytes(exact.begin(), exact.begin() + static_cast<long>(c.exact_answer.size())), c.exact_answer);
        Fresh();
        EXPECT_EQ(Ask(Bytes(c.request.begin(), c.request.end() - 1)), c.short_answer);
        EXPECT_EQ(Entries(), 0);
    }
    // The status request needs nothing but its id.
    EXPECT_EQ(Ask({3, TONE_STATUS_REQ}).size(), 36u);
}
TEST(SrvToneServer, RequestsShortOfTheirLayoutAreRefused) { RunOnPhone(ShortRequests); }

// The resolution against the type's record and the global record.
struct ResolveCase {
    const char* name;
    SrvtoneTypeSettings type_record, global;
    Bytes request;  // a TonePlayReq
    std::uint8_t type;
    std::uint16_t flags;
    std::uint8_t repeat, volume, priority, rising;
    std::int8_t transposition;
    std::uint8_t option, routing;
    std::uint32_t tone;  // whose data is played
};
SrvtoneTypeSettings With(SrvtoneTypeSettings r, std::uint8_t option, std::uint8_t routing) {
    r.option = option;
    r.routing = routing;
    return r;
}
void Resolution() {
    const ResolveCase cases[] = {
        {"flags: the global record under its mask, the request under its own", Record(5, 10, 0x0006),
         Record(5, 10, 0x4040), PlayReq(1, 3, 5, 0, 0x0044), 3, 0xF0F6, 1, 5, 10, 1, 0, 0x11, 0, 1},
        {"flags: request mask without value clears", Record(5, 10, 0x0006), Record(5, 10), PlayReq(1, 3, 5, 0, 0x0020),
         3, 0xF0F4, 1, 5, 10, 0, 0, 0x11, 0, 1},
        {"repeat 0 takes the record's", Record(5, 10, 0, 3), Record(5, 10), PlayReq(1, 3, 5, 0, 0, 0), 3, 0xF0F0, 3, 5,
         10, 0, 0, 0x11, 0, 1},
        {"repeat of the request", Record(5, 10, 0, 3), Record(5, 10), PlayReq(1, 3, 5, 0, 0, 2), 3, 0xF0F0, 2, 5, 10,
         0, 0, 0x11, 0, 1},
        {"volume 0xFF takes the record's", Record(7, 10), Record(5, 10), PlayReq(1, 3), 3, 0xF0F0, 1, 7, 10, 0, 0,
         0x11, 0, 1},
        {"volume above 10 is 10", Record(7, 10), Record(5, 10), PlayReq(1, 3, 12), 3, 0xF0F0, 1, 10, 10, 0, 0, 0x11, 0,
         1},
        {"priority 0 takes the record's", Record(5, 9), Record(5, 10), PlayReq(1, 3, 5, 0), 3, 0xF0F0, 1, 5, 9, 0, 0,
         0x11, 0, 1},
        {"record priority 0 is 0xFF", Record(5, 0), Record(5, 10), PlayReq(1, 3, 5, 0), 3, 0xF0F0, 1, 5, 0xFF, 0, 0,
         0x11, 0, 1},
        {"priority of the request", Record(5, 9), Record(5, 10), PlayReq(1, 3, 5, 4), 3, 0xF0F0, 1, 5, 4, 0, 0, 0x11,
         0, 1},
        {"transposition clamped up", Record(5, 10, 0, 1, 100), Record(5, 10), PlayReq(1, 3, 5, 0, 0, 0, 100), 3,
         0xF0F0, 1, 5, 10, 0, 127, 0x11, 0, 1},
        {"transposition clamped down", Record(5, 10, 0, 1, -100), Record(5, 10), PlayReq(1, 3, 5, 0, 0, 0, -100), 3,
         0xF0F0, 1, 5, 10, 0, -128, 0x11, 0, 1},
        {"transposition added", Record(5, 10, 0, 1, -3), Record(5, 10), PlayReq(1, 3, 5, 0, 0, 0, 5), 3, 0xF0F0, 1, 5,
         10, 0, 2, 0x11, 0, 1},
        {"option and routing from the record", With(Record(5, 10), 0x22, 1), Record(5, 10), PlayReq(1, 3, 5), 3, 0xF0F0,
         1, 5, 10, 0, 0, 0x22, 1, 1},
        {"beep: tone 73, repeat 1", Record(5, 10, 0, 3), Record(5, 10), PlayReq(1, 3, 5, 0, 0x0088, 2), 3, 0xF0F8, 1, 5,
         10, 0, 0, 0x11, 0, 73},
        {"beep of type 1: tone 72", Record(5, 10), Record(5, 10), PlayReq(1, 1, 5, 0, 0x0088), 1, 0xF0F8, 1, 5, 10, 0,
         0, 0x11, 0, 72},
        {"beep of tone 65, type 28: kept", Record(5, 10), Record(5, 10), PlayReq(65, 28, 5, 0, 0x0088), 28, 0xF0F8, 1,
         5, 10, 0, 0, 0x11, 0, 65},
        {"type 8, tone 63", Record(5, 10), Record(5, 10), PlayReq(63, 8, 5), 8, 0xF4F0, 1, 5, 10, 0, 0, 0xFF, 0x80, 63},
        {"tone 42 rises", Record(5, 10), Record(5, 10), PlayReq(42, 3, 5), 3, 0xF0F2, 1, 5, 10, 1, 0, 0x11, 0, 42},
        {"tone 0: the type's main source", Record(5, 10), Record(5, 10), PlayReq(0, 3, 5), 3, 0xF0F0, 1, 5, 10, 0, 0,
         0x11, 0, 100},
        {"type 0: the tone's own", Record(5, 10), Record(5, 10), PlayReq(7, 0, 5), 3, 0xF0F0, 1, 5, 10, 0, 0, 0x11, 0,
         7},
        {"type 0xFE is 1", Record(5, 10), Record(5, 10), PlayReq(7, 0xFE, 5), 1, 0xF0F0, 1, 5, 10, 0, 0, 0x11, 0, 7},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        for (std::uint32_t t : {1u, 7u, 42u, 63u, 65u, 72u, 73u, 100u, 101u})
            g_tones[t] = {0, static_cast<std::uint8_t>(64 + t % 100), 5, 11};
        g_settings[c.type] = c.type_record;
        g_settings[29] = c.global;
        const Bytes r = Ask(c.request);
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(r[1], TONE_PLAY_RESP);
        EXPECT_EQ(r[4], c.type);
        const auto plays = Calls(TO_PLAY_REQ);
        ASSERT_EQ(plays.size(), 1u);
        const SrvtonePlayBlock& b = plays[0].block;
        EXPECT_EQ(b.tone_type, c.type);
        EXPECT_EQ(b.repeat, c.repeat);
        EXPECT_EQ(b.volume, c.volume);
        EXPECT_EQ(b.rising, c.rising);
        EXPECT_EQ(b.transposition, c.transposition);
        EXPECT_EQ(b.option, c.option);
        EXPECT_EQ(b.routing, c.routing);
        EXPECT_EQ(b.vibra, (c.flags & SRVTONE_FLAG_VIBRA) ? 1 : 0);
        EXPECT_EQ(plays[0].data, g_tones[c.tone]);
        ASSERT_NE(Server()->queue[0], nullptr);
        EXPECT_EQ(Server()->queue[0]->flags, c.flags);
        EXPECT_EQ(Server()->queue[0]->priority, c.priority);
    }
    // No record for the type, no global record, a tone without a type: 6, 6, 3.
    Fresh();
    g_settings.erase(3);
    EXPECT_EQ(Ask(PlayReq(1, 3)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_PARAMETER}));
    Fresh();
    g_settings.erase(29);
    EXPECT_EQ(Ask(PlayReq(1, 3)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_PARAMETER}));
    Fresh();
    g_tone_types[9] = 0;
    EXPECT_EQ(Ask(PlayReq(9, 0)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_NO_TONE}));
    // The main source without data: the alternative one.
    Fresh();
    g_tones[100] = {};
    g_tones[101] = {0, 64 + 1, 5, 11};
    EXPECT_EQ(Ask(PlayReq(0, 3, 5))[1], TONE_PLAY_RESP);
    ASSERT_EQ(Calls(TO_PLAY_REQ).size(), 1u);
    EXPECT_EQ(Calls(TO_PLAY_REQ)[0].data, g_tones[101]);
    // Silent without vibra: nothing to play, 16.
    Fresh();
    EXPECT_EQ(Ask(PlayReq(1, 3, 0)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_NOTHING}));
    // A tune source of a category no source can have: 3, logged.
    Fresh();
    Bytes t = TuneReq(1, 3);
    t[3] = 0x40;
    EXPECT_EQ(Ask(t), (Bytes{7, TUNE_PLAY_FAIL_RESP, SRVTONE_ERR_NO_TONE}));
}
TEST(SrvToneServer, ResolutionAgainstTheToneTypeSettings) { RunOnPhone(Resolution); }

// The events of a tone and of a tune, in order; a tone object that could
// not start gives reason 24.
void Events() {
    EXPECT_EQ(Ask(PlayReq(1, 3, 5)), Answer(1, TONE_PLAY_RESP, 1, 3));
    NotifyFrom(Object(1), TO_FINISHED_NTF, 0);
    Pump();
    EXPECT_EQ(Order(), "E0F/0 R02 E0D/3 ");
    EXPECT_EQ(Seen(TONE_EVENT_IND)[1], (Bytes{0, TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, 3, 0, 1, 3, 0}));
    g_got.clear();
    EXPECT_EQ(Ask(TuneReq(1, 3, 5, 0, 0, 0, 0, 0x33)), Answer(0x33, TUNE_PLAY_RESP, 0x8001, 3));
    NotifyFrom(Object(2), TO_FINISHED_NTF, 0);
    Pump();
    EXPECT_EQ(Order(), "N0F R1C N0D F ");
    EXPECT_EQ(Seen(TUNE_EVENT_NTF)[0], (Bytes{0x33, TUNE_EVENT_NTF, SRVTONE_EVENT_STARTED, 3, 0x80, 0x01, 0, 0}));
    EXPECT_EQ(Seen(TUNE_EVENT_NTF)[1], (Bytes{0x33, TUNE_EVENT_NTF, SRVTONE_EVENT_FINISHED, 3, 0x80, 0x01, 3, 0}));
    EXPECT_EQ(Seen(TUNE_FINISHED_IND)[0], (Bytes{0, TUNE_FINISHED_IND, 0x80, 0x01, 3}));
    // The other client hears the indications, not the tune's notifications.
    EXPECT_EQ(Seen(TUNE_FINISHED_IND, 'o').size(), 1u);
    EXPECT_TRUE(Seen(TUNE_EVENT_NTF, 'o').empty());
    // Could not start: reason 24, the object deleted.
    g_got.clear();
    g_default.fail_start = true;
    EXPECT_EQ(Ask(PlayReq(2, 3, 5))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Order(), "E0D/24 R02 ");
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(g_deleted.back(), 3);
    // The tune handles count on: 0x8002 next.
    g_default.fail_start = false;
    EXPECT_EQ(Ask(TuneReq(1, 3, 5)), Answer(7, TUNE_PLAY_RESP, 0x8002, 3));
    Server()->last_tune_handle = 0xFFFF;
    EXPECT_EQ(Ask(TuneReq(1, 3, 5)), Answer(7, TUNE_PLAY_RESP, 0x8000, 3));
    // A notification of an object the server does not know is ignored.
    Fake stranger{&kFakeClass, 99, 'n'};
    const std::size_t before = g_got.size();
    NotifyFrom(&stranger, TO_FINISHED_NTF, 0);
    Pump();
    EXPECT_EQ(g_got.size(), before);
    EXPECT_EQ(Entries(), 1);
}
TEST(SrvToneServer, EventsNotificationsAndIndicationsInOrder) { RunOnPhone(Events); }

// Displacing: a more important request stops the playing one (reason 2),
// or pauses it when the entry at position 1 asks for it (flag 0x0004);
// the paused one resumes when it is first again.
void Displacing() {
    g_settings[3] = Record(5, 10);
    g_settings[4] = Record(5, 5);
    EXPECT_EQ(Ask(PlayReq(1, 3, 5))[1], TONE_PLAY_RESP);
    g_got.clear();
    EXPECT_EQ(Ask(PlayReq(2, 4, 5))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Order(), "E0D/2 E0F/0 R02 ");
    Fresh();
    g_settings[3] = Record(5, 10);
    g_settings[4] = Record(5, 5);
    EXPECT_EQ(Ask(TuneReq(1, 3, 5, 0, srvtone_flag_masked(SRVTONE_FLAG_PAUSE_DISPLACED)))[1], TUNE_PLAY_RESP);
    g_got.clear();
    EXPECT_EQ(Ask(PlayReq(2, 4, 5))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Order(), "N10 E0F/0 R02 ");
    ASSERT_EQ(Entries(), 2);
    EXPECT_EQ(Server()->queue[1]->state, SRVTONE_STATE_WAITING);
    g_got.clear();
    NotifyFrom(Object(2), TO_FINISHED_NTF, 0);
    Pump();
    EXPECT_EQ(Order(), "E0D/3 N11 ");
    EXPECT_EQ(Calls(TO_RESUME_REQ).size(), 1u);
    EXPECT_EQ(Server()->queue[0]->state, SRVTONE_STATE_PLAYING);
    // Mixing refused: a type 25 request while type 1 plays.
    Fresh();
    EXPECT_EQ(Ask(PlayReq(1, 1, 5))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Ask(PlayReq(2, 25, 5)), (Bytes{1, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_REFUSED}));
    EXPECT_EQ(Ask(PlayReq(3, 8, 5))[1], TONE_PLAY_RESP);
}
TEST(SrvToneServer, DisplacingStopsOrPausesThePlayingEntry) { RunOnPhone(Displacing); }

// The silence conditions: a call, packet data, energy management and the
// accessory change what plays (TO_UPDATE_REQ's volume, ceiling and vibra).
std::vector<SrvtoneToUpdate> Updates(int id) {
    std::vector<SrvtoneToUpdate> out;
    for (const ToCall& c : Calls(TO_UPDATE_REQ))
        if (c.id == id) out.push_back(c.update);
    return out;
}
bool Same(const SrvtoneToUpdate& a, std::uint8_t v, std::uint8_t c, std::uint8_t b) {
    return a.volume == v && a.ceiling == c && a.vibra == b;
}
void Silence() {
    const std::uint16_t vibra = srvtone_flag_masked(SRVTONE_FLAG_VIBRA);
    EXPECT_EQ(Ask(PlayReq(1, 3, 6, 0, vibra))[1], TONE_PLAY_RESP);
    EXPECT_EQ(ToResource('a'), (std::vector<Bytes>{{0, SRVTONE_ACC_VIBRA_ALERT_REQ, 1}}));
    Tell(0x01, CallList({{2, 1}}));
    Tell(0x01, CallList({}));
    Tell(0x1C, {0, 0x12, 64});
    Tell(0x1C, {0, 0x12, 63});
    const auto u = Updates(1);
    ASSERT_EQ(u.size(), 4u);
    EXPECT_TRUE(Same(u[0], 0xFF, 1, 0)) << "a call: ceiling 1, vibra off";
    EXPECT_TRUE(Same(u[1], 6, 0xFF, 1)) << "the call over: the volume back, vibra on";
    EXPECT_TRUE(Same(u[2], 0xFF, 0xFF, 0)) << "the accessory: vibra off";
    EXPECT_TRUE(Same(u[3], 0xFF, 0xFF, 1));
    // From one condition to another: nothing changes.
    Tell(0x1C, {0, 0x12, 64});
    Tell(0x01, CallList({{2, 1}}));
    Tell(0x1C, {0, 0x12, 10});
    EXPECT_EQ(Updates(1).size(), 5u);
    Tell(0x01, CallList({}));
    // Packet data: set by its context, cleared only by the same context.
    Tell(0x31, {0, 0x25, 5, 2});
    EXPECT_EQ(Server()->silence, SRVTONE_SILENCE_PACKET_DATA);
    Tell(0x31, {0, 0x2F, 6});
    EXPECT_EQ(Server()->silence, SRVTONE_SILENCE_PACKET_DATA);
    Tell(0x31, {0, 0x2F, 5});
    EXPECT_EQ(Server()->silence, 0);
    // Energy management: bit 0 of byte 2, bytes 3 and 6; a short answer is dropped.
    Tell(0x17, {0, 0x01, 1, 1, 0, 0, 1});
    EXPECT_EQ(Server()->silence, SRVTONE_SILENCE_ENERGY);
    Tell(0x17, {0, 0x01, 1, 1, 0, 0});
    EXPECT_EQ(Server()->silence, SRVTONE_SILENCE_ENERGY);
    Tell(0x17, {0, 0x01, 1, 1, 0, 0, 0});
    EXPECT_EQ(Server()->silence, 0);
    // A MIDI tune with vibra: when the silence ends it gets a vibra companion;
    // the MIDI object is not told a volume it keeps.
    Fresh();
    g_tones[500] = kMidi0;
    EXPECT_EQ(Ask(TuneReq(500, 3, 5, 0, vibra))[1], TUNE_PLAY_RESP);
    Tell(0x1C, {0, 0x12, 70});
    Tell(0x1C, {0, 0x12, 10});
    ASSERT_NE(Server()->queue[0]->vibra, nullptr);
    const auto updates = Calls(TO_UPDATE_REQ);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].kind, 'v');
    EXPECT_TRUE(Same(updates[0].update, 0xFF, 0xFF, 1));
}
TEST(SrvToneServer, SilenceConditionsUpdateWhatPlays) { RunOnPhone(Silence); }

// Vibra: the accessory server is told at start and stop; its not-supported
// answer to the alert is dropped; a tone object that wants vibra gets a
// companion.
void Vibra() {
    const std::uint16_t vibra = srvtone_flag_masked(SRVTONE_FLAG_VIBRA);
    g_default.data_vibra = 0;
    EXPECT_EQ(Ask(PlayReq(1, 3, 5, 0, vibra))[1], TONE_PLAY_RESP);
    ASSERT_NE(Server()->queue[0]->vibra, nullptr) << "the data does not drive the vibra: a companion";
    const auto plays = Calls(TO_PLAY_REQ);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].kind, 'v') << "the companion first";
    EXPECT_EQ(plays[1].kind, 'n');
    EXPECT_EQ(plays[1].block.vibra, 1);
    Tell(0x1C, {0, 0xF0, SRVTONE_COMMON_NOT_IDENTIFIED, 0x63});
    EXPECT_TRUE(ToResource('a').size() == 1u) << "the not-supported answer is not answered";
    EXPECT_EQ(Ask({1, TONE_STOP_REQ, 0, 1, 0, 0, 0, 0})[2], SRVTONE_OK);
    EXPECT_EQ(ToResource('a'), (std::vector<Bytes>{{0, 0x63, 1}, {0, 0x63, 0}, {0, 0x63, 0}}));
    EXPECT_EQ(g_deleted.size(), 2u);
    // Type 12 without the override's vibra: no companion; request 8 not asked.
    Fresh();
    g_default.data_vibra = 0;
    EXPECT_EQ(Ask(PlayReq(1, 12, 5, 0, vibra))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Server()->queue[0]->vibra, nullptr);
    EXPECT_TRUE(Calls(TO_DATA_VIBRA_REQ).empty());
    // Notification 8: vibra wanted (a companion playing a vibra block), or
    // handled by the data.
    Fresh();
    EXPECT_EQ(Ask(PlayReq(1, 3, 5))[1], TONE_PLAY_RESP);
    NotifyFrom(Object(1), TO_VIBRA_NTF, 0);
    EXPECT_EQ(Server()->queue[0]->vibra_by_data, 1);
    NotifyFrom(Object(1), TO_VIBRA_NTF, 1);
    ASSERT_NE(Server()->queue[0]->vibra, nullptr);
    const auto last = Calls(TO_PLAY_REQ).back();
    EXPECT_EQ(last.kind, 'v');
    EXPECT_EQ(last.block.vibra, 1);
    EXPECT_EQ(last.block.source, nullptr);
    NotifyFrom(Object(1), TO_VIBRA_NTF, 1);
    EXPECT_EQ(g_next_id, 3) << "one companion at a time";
}
TEST(SrvToneServer, VibraAlertsAndCompanions) { RunOnPhone(Vibra); }

// The common messages, other resources' messages, the override, the
// call server's and energy management's indications, start and reset.
void Common() {
    Bytes v = Ask({4, 0xF0, SRVTONE_COMMON_VERSION});
    ASSERT_EQ(v.size(), 35u);
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 10), (Bytes{4, 0xF0, 3, 1, 0x32, 1, 2, 3, 0x0B, 0x19}));
    EXPECT_STREQ(reinterpret_cast<const char*>(&v[10]), "MIDI enabled ToneServer");
    EXPECT_EQ(Ask({5, 0xF0, SRVTONE_COMMON_KMF_VERSION}), (Bytes{5, 0xF0, 0x13, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Ask({6, 0xF0, SRVTONE_COMMON_NOT_IDENTIFIED}), Bytes{});
    // A notice that an answer of the server's was not delivered: not answered.
    EXPECT_EQ(Ask({6, 0xF0, KMF_UNDELIVERABLE, 0x02, 1, 0, 0, 0}), Bytes{});
    // Nor is a message too short to have an id.
    EXPECT_EQ(Ask({6}), Bytes{});
    EXPECT_EQ(Ask({7, 0xF0, 0x05}), (Bytes{7, 0xF0, 1, 0xF0, 0, 5, 0, 0}));
    EXPECT_EQ(Ask({8, 0x99, 0x42}), (Bytes{8, 0xF0, 1, 0x99, 0, 0x42, 0, 0}));
    EXPECT_EQ(Ask({8, TONE_LIST_REQ, 0, 0, 0, 0, 0, 0}), (Bytes{8, 0xF0, 1, TONE_LIST_REQ, 0, 0, 0, 0}));
    // Another resource's message: answered under that resource.
    Tell(0x17, {9, 0x55, 1});
    ASSERT_EQ(ToResource('e').size(), 1u);
    EXPECT_EQ(ToResource('e')[0], (Bytes{9, 0xF0, 1, 0x55, 0, 1, 0, 0}));
    EXPECT_EQ(g_got.back().key, 0x17F0);
    // Override: stored, answered with transaction id 0.
    EXPECT_EQ(Ask({3, TONE_OVERRIDE_REQ, 4, 1}), (Bytes{0, TONE_OVERRIDE_RESP, 0, 0}));
    EXPECT_EQ(Ask(PlayReq(1, 12, 9))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Calls(TO_PLAY_REQ).back().block.volume, 4) << "the type-12 volume override";
    // Call setup: the list asked; type 12 stopped at once on 0x0103; type 7
    // lowered by 2 while the call is set up.
    g_got.clear();
    Tell(0x01, {0, 0x03});
    EXPECT_EQ(ToResource('l'), (std::vector<Bytes>{{0, SRVTONE_CALL_STATUS_LIST_REQ}}));
    EXPECT_EQ(Calls(TO_STOP_REQ).size(), 1u);
    EXPECT_EQ(Server()->call_setup, 1);
    EXPECT_EQ(Entries(), 0) << "its object reported at once";
    EXPECT_EQ(Ask(PlayReq(2, 7, 5))[1], TONE_PLAY_RESP);
    EXPECT_EQ(Calls(TO_PLAY_REQ).back().block.volume, 3);
    Tell(0x01, {0, 0x09});
    EXPECT_EQ(Server()->call_setup, 0);
    EXPECT_EQ(ToResource('l').size(), 2u);
    Tell(0x01, {0, 0x53});
    Tell(0x01, {0, 0x04});
    EXPECT_EQ(ToResource('l').size(), 4u);
    // Energy management asks again; start asks first.
    Tell(0x17, {0, 0x21});
    ooc_send0(Server(), CL_START);
    Pump();
    EXPECT_EQ(ToResource('e'), (std::vector<Bytes>{{0, 0, 1}, {0, 0, 1}}));
    // Factory reset and the profile's settings go to the catalogue side.
    Tell(0x30, {0, 0x01, 0xFF});
    Tell(0x30, {0, 0x01, 0});
    EXPECT_EQ(g_resets, (std::vector<int>{1, 0}));
    Tell(kProfileResource, {0, 0x02, 1});
    Tell(kProfileResource, {0, 0x0B, 1});
    EXPECT_EQ(g_profile_keys, (std::vector<std::uint16_t>{0x3902, 0x390B}));
    // Ignored keys get no answer.
    const std::size_t before = g_got.size();
    Tell(0x1C, {0, 0x64});
    EXPECT_EQ(g_got.size(), before);
}
TEST(SrvToneServer, CommonMessagesIndicationsAndOverride) { RunOnPhone(Common); }

// ---- The test view of what reached the server ----

// Every message of resource 0x1F is kept with its bytes as they came, short
// or not, at the phone's time of arrival; the other resources' messages are
// not; the reset forgets them.
void RequestView() {
    g_settings[3] = Record(5, 10);
    srvtone_tunecontrol_requests_reset();
    const Bytes play = PlayReq(1, 3);
    const Bytes status = {9, TONE_STATUS_REQ};
    const Bytes short_play = {4, TONE_PLAY_REQ, 0};
    std::uint32_t at = 0;
    {
        kt::ClockHold hold;
        at = os_hw_time_ms_get();
        EXPECT_EQ(Ask(play)[1], TONE_PLAY_RESP);
        Tell(0x17, {0, 0x01, 1, 1, 0, 0, 1});
        Tell(0x1C, {0, 0x12, 0});
        EXPECT_EQ(Ask(status)[1], TONE_STATUS_RESP);
        Ask(short_play);
    }
    EXPECT_EQ(srvtone_tunecontrol_requests(), (std::vector<Bytes>{play, status, short_play}));
    EXPECT_EQ(srvtone_tunecontrol_request_ms(), (std::vector<std::uint32_t>{at, at, at}));
    srvtone_tunecontrol_requests_reset();
    EXPECT_TRUE(srvtone_tunecontrol_requests().empty());
    EXPECT_TRUE(srvtone_tunecontrol_request_ms().empty());
}
TEST(SrvToneServer, RequestViewKeepsResource1FMessagesInOrder) { RunOnPhone(RequestView); }

}  // namespace

}  // namespace srvtone_server_test
