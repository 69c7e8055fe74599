// The catalogue on two phone tasks: a test object stands for the tone
// server (object 0x4A, resource 0x1F) in one task and hands what reaches it
// to the catalogue side; a client in another task sends the requests with
// the client's pack routines and reads the answers with its unpack
// routines, beside the profile server's stand-in, which answers the
// server's settings request and announces a change. Every wait is for a
// message, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "UPfServer.h"
#include "fw_test_support.h"
#include "kmf_msg.h"
#include "pack_file.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace fwt;

constexpr std::uint16_t kClientObject = 0x31;
constexpr SimWord kGo = 1000;

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[8], rec_y[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kNoStart, nullptr, "CM_TONE", 8, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_CLIENT", 8, 0, kCmY};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

TestObj g_server_mem, g_client_mem;
std::vector<Seen> g_server_seen, g_client_seen;
SrvtoneCatalogue g_catalogue{};
unsigned g_profile_answers = 0, g_profile_changes = 0;

// The server's side: the profile's answer and indication, the catalogue
// requests; the hook owns every message.
void ServerHook(TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    if (key == 0x3902) {
        srvtone_profile_answer(p);
        ++g_profile_answers;
    } else if (key == 0x390B) {
        srvtone_profile_changed(p);
        ++g_profile_changes;
    } else if (!srvtone_catalogue_handle(self, &g_catalogue, sender, p)) {
        ADD_FAILURE() << "not a catalogue request: " << std::hex << key;
    }
    CM_KMFMes_Free(p);
}

struct Got {
    std::uint16_t key;
    Bytes payload;
};
std::vector<Got> g_got;

void ClientHook(TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}

// Sends a request to resource 0x1F; its answer.
Bytes Ask(std::uint8_t* request, std::uint8_t answer) {
    const std::uint8_t tid = request[0];
    EXPECT_EQ(CM_ComMgr_SendToResource(SRVTONE_RESOURCE, &g_client_mem, request), 0);
    for (;;) {
        for (std::size_t i = 0; i < g_got.size(); ++i)
            if (g_got[i].key == (SRVTONE_RESOURCE << 8 | answer) && g_got[i].payload[0] == tid) {
                Bytes b = g_got[i].payload;
                g_got.erase(g_got.begin() + static_cast<std::ptrdiff_t>(i));
                return b;
            }
        CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    }
}

// Unpacks a copy of an answer's bytes.
template <typename R, typename F>
R Unpack(const Bytes& b, F unpack, R r = R{}) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    EXPECT_TRUE(unpack(m, &r));
    CM_KMFMes_Free(m);
    return r;
}

SrvtoneTypeSettings Settings(std::uint8_t type) {
    SrvtoneTypeSettings s{};
    EXPECT_TRUE(srvtone_settings_read(type, &s)) << "type " << int(type);
    return s;
}

void Scenario() {
    // The server's settings request reached the stand-in, which answered
    // at once: whatever the client asks from now on comes after it.
    while (upf_server_standin_requests().empty()) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    EXPECT_EQ(upf_server_standin_requests()[0],
              (Bytes{0, 0x01, 1, 7, 1, 4, 0xFF, 0, 1, 4, 0xFF, 2, 1, 4, 0xFF, 3, 1, 4, 0xFF, 4, 1, 4, 0xFF, 5, 1, 4,
                     0xFF, 7, 1, 4, 0xFF, 6}));

    const Bytes sequence = {0, SRVTONE_SEQ_FREQUENCIES, 0xB8, 0x01, 0, 0, 64, 25, SRVTONE_SEQ_END};
    const std::uint16_t name[] = {'O', 'w', 'n'};
    ToneSaveReq save{1, SRVTONE_TONE_FIRST_FREE, 3, 3, name, static_cast<std::uint16_t>(sequence.size()), sequence.data(), 0};
    EXPECT_EQ(Ask(srvtone_kmf_tone_save_req_pack(&save), TONE_SAVE_RESP), (Bytes{1, TONE_SAVE_RESP, SRVTONE_OK, 0}));
    EXPECT_EQ(g_profile_answers, 1u);
    // Ringing type 2 rings type 1 once; message tone 4 is tone 43, rising.
    EXPECT_EQ(Settings(1).repeat, 1);
    EXPECT_EQ(Settings(3).main_number, 43u);
    EXPECT_EQ(Settings(3).flags & 0x0033, 0x0032);

    ToneListReq list_req{2, 0, 0, SRVTONE_LIST_STORED | SRVTONE_LIST_FREE_SPACE};
    ToneListResp list{};
    list.options = list_req.options;
    list = Unpack(Ask(srvtone_kmf_tone_list_req_pack(&list_req), TONE_LIST_RESP), srvtone_kmf_tone_list_unpack, list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries->tone_id, 404);
    EXPECT_EQ(list.entries->kind, 2);
    EXPECT_EQ(list.entries->name[0], 'O');
    EXPECT_GT(list.free_space, 0);
    srvtone_tone_list_free(list.entries);

    ToneGetResp got = Unpack<ToneGetResp>(Ask(srvtone_kmf_tone_get_req_pack(3, 404), TONE_GET_RESP),
                                          srvtone_kmf_tone_get_resp_unpack);
    EXPECT_EQ(got.tone_type, 3);
    EXPECT_EQ(Bytes(got.data, got.data + got.data_length), sequence);
    srvtone_tone_get_resp_free(&got);

    // Another ringing type announced: type 1 rings endlessly again.
    ASSERT_TRUE(upf_server_standin_indicate(UPF_SETTING_RINGING_TYPE, 0));
    EXPECT_EQ(Ask(srvtone_kmf_tone_delete_req_pack(4, 200), TONE_DELETE_RESP),
              (Bytes{4, TONE_DELETE_RESP, SRVTONE_ERR_NO_TONE}));
    EXPECT_EQ(g_profile_changes, 1u);
    EXPECT_EQ(Settings(1).repeat, SRVTONE_REPEAT_ENDLESS);

    EXPECT_EQ(Ask(srvtone_kmf_tone_delete_req_pack(5, SRVTONE_TONE_ALL_STORED), TONE_DELETE_RESP),
              (Bytes{5, TONE_DELETE_RESP, SRVTONE_OK}));
    EXPECT_EQ(Ask(srvtone_kmf_tone_get_req_pack(6, 404), TONE_GET_FAIL_RESP),
              (Bytes{6, TONE_GET_FAIL_RESP, SRVTONE_ERR_NO_TONE}));
}

void UseRoutes() {
    static const std::array<std::uint8_t, 0x50> table = [] {
        std::array<std::uint8_t, 0x50> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        t[kCmY] = kTaskY;
        t[SRVTONE_OBJECT] = kTaskX;
        t[kClientObject] = kTaskY;
        t[UPF_SERVER_OBJECT] = kTaskY;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

const std::uint16_t kProfileKeys[] = {0xFFFF, 0x390B, 0};
const std::uint16_t* const kServerSubscriptions[] = {kProfileKeys, nullptr};

void ToneTask() {
    UseRoutes();
    zn_init();
    pmm_init();
    CM_TaskLoop_Init(kLoopX);
    TestObj* server = make_obj(&g_server_mem, SRVTONE_OBJECT, SRVTONE_RESOURCE, &g_server_seen);
    server->hook = ServerHook;
    CM_ComMgr_SetSubscriptions(server, kServerSubscriptions);
    CM_ComMgr_SetReady(server);
    CM_ComMgr_UpdateSubscriptions();
    // What the server does when it is constructed.
    EXPECT_EQ(srvtone_tonetable_load(false), 1);
    toneserver_tune_source_register();
    for (SimWord w = os_msg_receive(); w != kGo; w = os_msg_receive()) CM_TaskLoop_Handle(kLoopX, w);
    srvtone_profile_request_send(server);
    for (;;) CM_TaskLoop_Handle(kLoopX, os_msg_receive());
}

void ClientTask() {
    CM_TaskLoop_Init(kLoopY);
    ASSERT_NE(upf_server_standin_create(), nullptr);
    upf_server_standin_setting_set(UPF_SETTING_RINGING_TYPE, 2);
    upf_server_standin_setting_set(5, 4);  // the message alert tone
    TestObj* client = make_obj(&g_client_mem, kClientObject, 0, &g_client_seen);
    client->hook = ClientHook;
    CM_ComMgr_SetReady(client);
    CM_ComMgr_UpdateSubscriptions();
    // The server asks the profile only once the stand-in is there.
    os_msg_send_no_wait(kTaskX, kGo);
    Scenario();
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(SrvToneCatalogueTasks, RequestsAndTheProfileBetweenTwoTasks) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    pack_test::PackFile::UseRunDirectoryPack();
    upf_server_standin_reset();
    kt::Tables t;
    t.task(kTaskX, "TONE_TASK", ToneTask, 10, 32, 4);
    t.task(kTaskY, "CLIENT_TASK", ClientTask, 5, 32, 4);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
    zn_object_table_use(nullptr, 0);
}

}  // namespace
