// The tone server on its own ports in one phone task, a client in another:
// the tone type settings loaded from the run directory's pack into a fresh
// permanent memory, the built-in tone played from the tone source of
// category 7, the energy request and the profile server's stand-in asked at
// start, a catalogue request answered by the catalogue side. The tone
// objects are small fakes of the test's own (the note sequence object needs
// the tune player's task). Every wait is for a message, bounded by the
// kernel harness.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "UPfServer.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_toneobject.h"
#include "srvtone_tunecontrol.h"
#include "zn.h"

namespace srvtone_server_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace fwt;

constexpr std::uint16_t kClientObject = 0x31, kEnergyObject = 0x23;
constexpr os_timer_id kShort = 2, kMedium = 3, kLong = 4;
constexpr SimWord kGo = 1000;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[8], rec_y[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kNoStart, nullptr, "CM_TUNECONTROL_TEST", 8, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_CLIENT", 8, 0, kCmY};
const CM_TimerPair kPairs[] = {{kShort, 1}, {kMedium, 1}, {kLong, 3}};
const CM_TaskLoopConfig kLoopX = {&kInstX, kPairs, 3, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

// ---- Fake note sequence objects: started at once, finished at a stop ----

std::mutex g_lock;
std::vector<Bytes> g_played;  // the data of every play request

struct Fake {
    const OocClass* cls;
};
OocWord FakeRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    switch (a2) {
    case TO_PLAY_REQ: {
        auto* block = ooc_as<SrvtonePlayBlock>(a3);
        Bytes data(256);
        data.resize(CM_Source_Peek(block->source, data.data(), 256));
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_played.push_back(data);
        }
        ooc_send0(block->source, OOC_DELETE);
        ooc_send(ooc_as<void>(a1), SRVTONE_TO_NOTIFY, ooc_ptr(o), TO_STARTED_NTF, 1);
        return 1;
    }
    case TO_STOP_REQ: ooc_send(ooc_as<void>(a1), SRVTONE_TO_NOTIFY, ooc_ptr(o), TO_FINISHED_NTF, 0); return 1;
    case TO_DATA_VIBRA_REQ: return 1;
    default: return 0;
    }
}
const OocEvent kFakeEvents[] = {{SRVTONE_TO_REQUEST, FakeRequest}, {0, nullptr}};
const OocClass kFakeClass = {&kFakeClass, &Object_Class, kFakeEvents, 1, sizeof(Fake), "TestToneObject"};
void* MakeFake() { return ooc_new(&kFakeClass, nullptr, 0, 0); }
const SrvtoneToneObjectMakers kMakers = {MakeFake, MakeFake, MakeFake};

// ---- The client ----

TestObj g_client_mem, g_energy_mem;
struct Got {
    std::uint16_t key;
    Bytes payload;
};
std::vector<Got> g_got, g_energy_got;
void ClientHook(TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}
void EnergyHook(TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_energy_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}
const std::uint16_t kHeard[] = {0xFFFF, 0x1F06, 0x1F20, 0};
const std::uint16_t* const kClientSubscriptions[] = {kHeard, nullptr};

// The first message of `key` not taken yet (waiting for it).
Bytes Next(std::uint16_t key) {
    for (;;) {
        for (std::size_t i = 0; i < g_got.size(); ++i)
            if (g_got[i].key == key) {
                Bytes b = g_got[i].payload;
                g_got.erase(g_got.begin() + static_cast<std::ptrdiff_t>(i));
                return b;
            }
        CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    }
}
// The request's answer (whatever its id), its id checked.
Bytes Ask(const Bytes& request, std::uint8_t answer) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(SRVTONE_RESOURCE, &g_client_mem, m), 0);
    for (;;) {
        for (std::size_t i = 0; i < g_got.size(); ++i) {
            const std::uint8_t id = static_cast<std::uint8_t>(g_got[i].key);
            if (id == TONE_EVENT_IND || id == TUNE_FINISHED_IND) continue;
            Bytes b = g_got[i].payload;
            g_got.erase(g_got.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_EQ(id, answer) << "answer " << int(b.size() > 2 ? b[2] : 0);
            return b;
        }
        CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    }
}

Bytes ToneData(std::uint16_t tone) {
    const CM_SourceId id = {tone, SRVTONE_SOURCE_CATEGORY};
    CM_Source* s = CM_Source_Create(&id);
    if (!s) return {};
    Bytes data(256);
    data.resize(CM_Source_Peek(s, data.data(), 256));
    ooc_send0(s, OOC_DELETE);
    return data;
}

void Scenario() {
    // At start the server asked energy management and the profile.
    while (upf_server_standin_requests().empty() || g_energy_got.empty()) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    EXPECT_EQ(g_energy_got[0].payload, (Bytes{0, 0x00, 1}));
    EXPECT_EQ(g_energy_got[0].key, 0x1700);

    // Tone 12 of its own type: the type's settings were loaded from the pack.
    const std::uint8_t type = srvtone_tone_type(12);
    ASSERT_NE(type, 0);
    SrvtoneTypeSettings settings{};
    ASSERT_TRUE(srvtone_settings_read(type, &settings));
    // Not silent, whatever the profile made of the type's flags (the
    // request's mask on bit 0).
    EXPECT_EQ(Ask({1, TONE_PLAY_REQ, 0, 12, 0, 0, 0, 0x10, 5, 0, 0, 0, 0, 0, 0, 0}, TONE_PLAY_RESP),
              (Bytes{1, TONE_PLAY_RESP, 0, 12, type}))
        << "type " << int(type) << " flags " << std::hex << settings.flags;
    EXPECT_EQ(Next(0x1F06), (Bytes{0, TONE_EVENT_IND, SRVTONE_EVENT_STARTED, type, 0, 12, 0, 0}));
    {
        std::lock_guard<std::mutex> g(g_lock);
        ASSERT_EQ(g_played.size(), 1u);
        EXPECT_EQ(g_played[0], ToneData(12));
        EXPECT_FALSE(g_played[0].empty());
    }
    // The status names the client's object.
    const Bytes st = Ask({2, TONE_STATUS_REQ}, TONE_STATUS_RESP);
    ASSERT_EQ(st.size(), 36u);
    EXPECT_EQ(st[4 + 3], type);
    EXPECT_EQ(st[4 + 4], SRVTONE_STATE_PLAYING);
    EXPECT_EQ(st[4 + 6], kClientObject & 0xFF);
    // A catalogue request goes to the catalogue side.
    EXPECT_EQ(Ask({3, TONE_LIST_REQ, 0, 0, 0, SRVTONE_LIST_NONE, 0, 0}, TONE_LIST_RESP), (Bytes{3, TONE_LIST_RESP, 0, 0}));
    EXPECT_EQ(Ask({4, TONE_GET_REQ, 0x01, 0x94}, TONE_GET_FAIL_RESP), (Bytes{4, TONE_GET_FAIL_RESP, SRVTONE_ERR_NO_TONE}));
    // Stopped: the answer, then the finished event.
    EXPECT_EQ(Ask({5, TONE_STOP_REQ, 0, 0, 0, 0, 0, 0}, TONE_STOP_RESP), (Bytes{5, TONE_STOP_RESP, SRVTONE_OK}));
    EXPECT_EQ(Next(0x1F06), (Bytes{0, TONE_EVENT_IND, SRVTONE_EVENT_FINISHED, type, 0, 12, SRVTONE_REASON_STOPPED, 0}));
    // A tone the pack does not hold gives 3.
    EXPECT_EQ(Ask({6, TONE_PLAY_REQ, 0x01, 0x90, 3, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}, TONE_PLAY_FAIL_RESP),
              (Bytes{6, TONE_PLAY_FAIL_RESP, SRVTONE_ERR_NO_TONE}));
}

void UseRoutes() {
    static const std::array<std::uint8_t, 0x50> table = [] {
        std::array<std::uint8_t, 0x50> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        t[kCmY] = kTaskY;
        t[SRVTONE_OBJECT] = kTaskX;
        t[kClientObject] = kTaskY;
        t[kEnergyObject] = kTaskY;
        t[UPF_SERVER_OBJECT] = kTaskY;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

void ToneTask() {
    UseRoutes();
    zn_init();
    pmm_init();
    CM_TaskLoop_Init(kLoopX);
    srvtone_tunecontrol_makers_set(&kMakers);
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoopX, w);
    srvtone_tunecontrol_create(SRVTONE_OBJECT);
    SRVTONE_TuneControl* server = srvtone_tunecontrol_instance();
    EXPECT_NE(server, nullptr);
    if (server) {
        EXPECT_EQ(server->tone_table_found, 1);
        CM_ComMgr_UpdateSubscriptions();
        ooc_send0(server, CL_START);
    }
    for (;;) CM_TaskLoop_Handle(kLoopX, os_msg_receive());
}

void ClientTask() {
    CM_TaskLoop_Init(kLoopY);
    ASSERT_NE(upf_server_standin_create(), nullptr);
    TestObj* client = make_obj(&g_client_mem, kClientObject, 0, nullptr);
    client->hook = ClientHook;
    CM_ComMgr_SetSubscriptions(client, kClientSubscriptions);
    CM_ComMgr_SetReady(client);
    TestObj* energy = make_obj(&g_energy_mem, kEnergyObject, 0x17, nullptr);
    energy->hook = EnergyHook;
    CM_ComMgr_SetReady(energy);
    CM_ComMgr_UpdateSubscriptions();
    os_msg_send_no_wait(kTaskX, kGo);
    Scenario();
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(SrvToneServerTasks, BuiltInToneFromThePackThroughTheServersOwnPorts) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    pack_test::PackFile::UseRunDirectoryPack();
    upf_server_standin_reset();
    kt::Tables t;
    t.task(kTaskX, "TUNECONTROL_TEST", ToneTask, 10, 32, 4);
    t.task(kTaskY, "CLIENT_TASK", ClientTask, 5, 32, 4);
    t.timer(kShort, "TONE_T_SHORT", kTaskX);
    t.timer(kMedium, "TONE_T_MEDIUM", kTaskX);
    t.timer(kLong, "TONE_T_LONG", kTaskX);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace

}  // namespace srvtone_server_phone_test
