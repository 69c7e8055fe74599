// The check states in a running UI task: a test object in the toolkit
// server's place (object 0x49) runs one state after the other through the
// framework's own sends, against fake servers for resources 9 (SIM), 1
// (call) and 3 (phonebook) and a fake UI provider in another task, and gets
// the GSM stack services' answers posted locally into its task.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fw_test_support.h"
#include "kmf_params.h"
#include "simatk_st.h"
#include "zn.h"

namespace {

using namespace fwt;

constexpr os_task_id kUiTask = SIMATK_ST_UI_TASK;  // where the local answers go
constexpr os_task_id kServerTask = kTaskY;
constexpr std::uint16_t kServerObject = 0x49;   // the toolkit server's number
constexpr std::uint16_t kCallObject = 0x46;     // resource 1 by the fixed names
constexpr std::uint16_t kPhonebookObject = 0x45;  // resource 3 by the fixed names
constexpr std::uint16_t kSimObject = 0x32;      // resource 9, registered at run time
constexpr std::uint16_t kUiObject = 0x33;       // the UI provider
constexpr std::uint8_t kTid = 0xB4;

CM_ComMgrDyn dyn_ui, dyn_y;
CM_ComMgrRecord rec_ui[8], rec_y[8];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstUi = {&dyn_ui, rec_ui, kNoStart, nullptr, "CM_UI", 8, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_Y", 8, 0, kCmY};
const CM_TaskLoopConfig kLoopUi = {&kInstUi, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

TestObj server_mem, call_mem, pb_mem, sim_mem, ui_mem;
TestObj *Server, *Call, *Phonebook, *Sim, *Ui;
std::vector<Seen> seen_server, seen_call, seen_pb, seen_sim, seen_ui;
CLProxy ui_proxy;

// What the fake servers and the UI received: the key and the payload.
struct Got {
    std::uint16_t key;
    std::uint16_t sender_object;
    std::vector<std::uint8_t> payload;
};
std::vector<Got> got_servers, got_ui;

void Routes() {
    static const std::array<std::uint8_t, 0x60> table = [] {
        std::array<std::uint8_t, 0x60> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kUiTask;
        t[kCmY] = kServerTask;
        t[kServerObject] = kUiTask;
        for (std::uint16_t o : {kCallObject, kPhonebookObject, kSimObject, kUiObject}) t[o] = kServerTask;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

std::uint8_t* Payload(const std::vector<std::uint8_t>& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

void Record(std::vector<Got>* log, void* sender, const std::uint8_t* p, std::uint16_t key) {
    log->push_back({key, static_cast<std::uint16_t>(ooc_send0(sender, CL_ADDRESS) & 0x3FF),
                    std::vector<std::uint8_t>(p, p + CM_KMFMes_GetLength(p))});
}

// The fake servers answer with their resource, as the real ones do.
void CallHook(TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    Record(&got_servers, sender, p, key);
    const std::uint8_t tid = p[0];
    CM_KMFMes_Free(p);
    // Not an emergency number.
    ConnLayer_SendWithResource(sender, self, 0x01, Payload({tid, 0x62, 0, 0}));
}

void PhonebookHook(TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    Record(&got_servers, sender, p, key);
    const std::uint8_t tid = p[0];
    CM_KMFMes_Free(p);
    // The number is a fixed dialling number: no status sub-block.
    kmf_msg_node* node = kmf_msg_node_new(0x08);
    node->header[0] = tid;
    std::uint8_t* answer = nullptr;
    kmf_msg_build(node, &answer);
    kmf_msg_node_free(node);
    ConnLayer_SendWithResource(sender, self, 0x03, answer);
}

void SimHook(TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    Record(&got_servers, sender, p, key);
    const std::uint8_t tid = p[0];
    CM_KMFMes_Free(p);
    // Allowed with a new address "0999" and an alpha identifier "OK".
    ConnLayer_SendWithResource(sender, self, 0x09,
                               Payload({tid, 0xD1, 0x75, 0x53, 0, 2, 0, 0,
                                        0, 0x22, 0, 20, 1, 0x81, 5, 0, 0, '0', 0, '9', 0, '9', 0, '9', 0, 0, 0, 0,
                                        0, 0x23, 0, 12, 2, 0, 0, 0, 0, 'O', 0, 'K'}));
}

void UiHook(TestObj* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    Record(&got_ui, sender, p, key);
    const std::uint8_t tid = p[0], id = p[1];
    CM_KMFMes_Free(p);
    std::uint8_t* answer = nullptr;
    if (id == SIMATK_ALPHA_NTF) {
        answer = Payload({tid, SIMATK_RESULT_NTF, 1, 0, 0});
    } else if (id == SIMATK_SETUP_CALL_REQ) {
        SimatkResult r{};
        r.general = 0x00;
        answer = simatk_setup_call_resp_pack(&r);
        answer[0] = tid;
    } else {
        answer = Payload({tid, static_cast<std::uint8_t>(id + 10), 0xFA, 0x00, 0x00});
    }
    ConnLayer_SendWithResource(sender, self, ZN_SIM_ATK, answer);
}

// ---- The sequence the toolkit server's stand-in runs ----

SimatkDest number;
SimatkBcc bcc;
SimatkText alpha;
class_st_service* service;
class_st_chkemerg* emerg;
class_st_fdn* fdn;
class_st_local_info* info;
class_st_cc* cc;
class_st_alpha* alpha_state;
class_st_pcmdcall* call;
class_st_csinfo* csinfo;
class_st_pcmdother* other;
std::vector<void*> order;
std::size_t current = 0;
std::vector<std::uint16_t> answer_keys;
std::uint8_t* consultation_msg;
std::vector<std::uint8_t> other_answer;

template <class T>
T* New(const OocClass& cls) {
    auto* st = static_cast<T*>(ooc_new(&cls, nullptr, kTid, 0));
    order.push_back(st);
    return st;
}

void SetUpStates() {
    tlv_dest_clear(&number);
    number.length = 4;
    number.ton_npi = 0x81;
    std::memcpy(number.chars, "0123", 4);
    tlv_bcc_clear(&bcc);
    bcc.ccp1_length = 1;
    bcc.ccp1[0] = 0xA0;
    tlv_text_init(&alpha);
    service = New<class_st_service>(class_st_service_Class);
    emerg = New<class_st_chkemerg>(class_st_chkemerg_Class);
    fdn = New<class_st_fdn>(class_st_fdn_Class);
    info = New<class_st_local_info>(class_st_local_info_Class);
    cc = New<class_st_cc>(class_st_cc_Class);
    alpha_state = New<class_st_alpha>(class_st_alpha_Class);
    call = New<class_st_pcmdcall>(class_st_pcmdcall_Class);
    csinfo = New<class_st_csinfo>(class_st_csinfo_Class);
    other = New<class_st_pcmdother>(class_st_pcmdother_Class);
    class_st_service_setup(service);
    class_st_chkemerg_setup(emerg, number.chars, number.length);
    class_st_fdn_setup(fdn, &number);
    class_st_local_info_setup(info);
    // The call-control state takes the location learnt before it (set up
    // when its turn comes).
    class_st_csinfo_setup(csinfo, 4);
    consultation_msg = Payload({0x11, 0x43, 0xFA, 1, 2});
    class_st_pcmdother_setup(other, consultation_msg);
}

void Check();

// Runs states from the current one until one waits.
void RunFrom() {
    while (current < order.size()) {
        void* st = order[current];
        if (st == cc) class_st_cc_setup(cc, SIMATK_CALL, &number, &bcc, class_st_local_info_result(info), 0);
        if (st == alpha_state) {
            const SimatkCcResult* r = class_st_cc_result(cc);
            ASSERT_NE(r, nullptr);
            ASSERT_NE(r->alpha, nullptr);
            tlv_text_assign(&alpha, r->alpha);
            class_st_alpha_setup(alpha_state, &alpha, 1);
        }
        if (st == call) class_st_pcmdcall_setup(call, class_st_cc_result(cc)->new_dest, &alpha, &bcc, 0, 0, nullptr);
        if (!class_st_run(st)) return;
        ++current;
    }
    Check();
    kt::finish();
}

void ServerHook(TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    if (key == 0x7001) {  // the fake servers are ready
        CM_KMFMes_Free(p);
        RunFrom();
        return;
    }
    answer_keys.push_back(key);
    ASSERT_LT(current, order.size());
    EXPECT_EQ(p[0], kTid);
    const bool complete = class_st_answer(order[current], p, key);
    // The consultation's answer is kept as a pointer only: it is read while
    // its message is being handled.
    if (order[current] == other && class_st_pcmdother_result(other) == p)
        other_answer.assign(p, p + CM_KMFMes_GetLength(p));
    CM_KMFMes_Free(p);
    EXPECT_TRUE(complete);
    ++current;
    RunFrom();
}

void Check() {
    // Every answer came to the toolkit server's object in its task, in order.
    EXPECT_EQ(answer_keys, (std::vector<std::uint16_t>{0x3201, 0x0162, 0x0308, 0x3201, 0x09D1, 0x5A11, 0x5A52,
                                                       0x3201, 0x5A4D}));
    // The fake servers saw the requests with the state's transaction id,
    // from the toolkit server.
    ASSERT_EQ(got_servers.size(), 3u);
    EXPECT_EQ(got_servers[0].payload[1], 0x61);
    EXPECT_EQ(got_servers[1].payload[1], 0x07);
    EXPECT_EQ(got_servers[2].payload[1], 0xD0);
    for (const Got& g : got_servers) {
        EXPECT_EQ(g.payload[0], kTid);
        EXPECT_EQ(g.sender_object, kServerObject);
    }
    EXPECT_EQ(got_servers[2].payload[3], 0);  // not for a proactive command
    // The location the call-control request carried is the local answer's.
    EXPECT_EQ(std::vector<std::uint8_t>(got_servers[2].payload.begin() + 8, got_servers[2].payload.begin() + 20),
              (std::vector<std::uint8_t>{0, 0x27, 0, 12, 0x00, 0xF1, 0x20, 0x00, 0x01, 0x00, 0x01, 0}));
    // The UI saw the alpha, the set-up and the consultation, with resource
    // 0x5A, the state's transaction id, from the toolkit server.
    ASSERT_EQ(got_ui.size(), 3u);
    EXPECT_EQ(got_ui[0].key, 0x5A10);
    EXPECT_EQ(got_ui[1].key, 0x5A48);
    EXPECT_EQ(got_ui[2].key, 0x5A43);
    for (const Got& g : got_ui) {
        EXPECT_EQ(g.payload[0], kTid);
        EXPECT_EQ(g.sender_object, kServerObject);
    }
    // The results.
    ASSERT_NE(class_st_service_result(service), nullptr);
    EXPECT_EQ(*class_st_service_result(service), 1);
    ASSERT_NE(class_st_chkemerg_result(emerg), nullptr);
    EXPECT_EQ(*class_st_chkemerg_result(emerg), 0);
    ASSERT_NE(class_st_fdn_result(fdn), nullptr);
    EXPECT_EQ(*class_st_fdn_result(fdn), 1);
    const SimatkCcResult* r = class_st_cc_result(cc);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->result, SIMATK_ST_CC_MODIFIED);
    ASSERT_NE(r->new_dest, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->new_dest->chars), r->new_dest->length), "0999");
    EXPECT_EQ(class_st_alpha_result(alpha_state), 1);
    EXPECT_NE(class_st_pcmdcall_result(call), nullptr);
    const SimatkCsInfo* cs = class_st_csinfo_result(csinfo);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->bearer.bc_repeat, 3);
    EXPECT_EQ(cs->bearer.ccp1_length, 9);
    EXPECT_EQ(cs->bearer.ccp2_length, 4);
    EXPECT_EQ(other_answer, (std::vector<std::uint8_t>{kTid, 0x4D, 0xFA, 0x00, 0x00}));
    for (void* st : order) ooc_send0(st, OOC_DELETE);
    tlv_text_free(&alpha);
    CM_KMFMes_Free(consultation_msg);
}

void TaskUi() {
    Routes();
    zn_init();
    CM_TaskLoop_Init(kLoopUi);
    Server = make_obj(&server_mem, kServerObject, 0, &seen_server);
    Server->hook = ServerHook;
    CM_ComMgr_SetReady(Server);
    global_server = Server;
    CLProxy_Init(&ui_proxy, &CLProxyAuto_Class, kUiObject, 0, 0, ZN_DEV_OWN);
    global_uiprovider = &ui_proxy;
    SetUpStates();
    for (;;) CM_TaskLoop_Handle(kLoopUi, os_msg_receive());
}

void TaskServers() {
    CM_TaskLoop_Init(kLoopY);
    Call = make_obj(&call_mem, kCallObject, 0, &seen_call);
    Call->hook = CallHook;
    Phonebook = make_obj(&pb_mem, kPhonebookObject, 0, &seen_pb);
    Phonebook->hook = PhonebookHook;
    Sim = make_obj(&sim_mem, kSimObject, 0x09, &seen_sim);
    Sim->hook = SimHook;
    Ui = make_obj(&ui_mem, kUiObject, 0, &seen_ui);
    Ui->hook = UiHook;
    for (TestObj* o : {Call, Phonebook, Sim, Ui}) CM_ComMgr_SetReady(o);
    CM_ComMgr_SendToAddress(kServerObject, Ui, 0x70, msg(0x01, 0));  // go
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

TEST(SimatkStTask, StatesRunAgainstFakeServersTheUiAndTheLocalAnswers) {
    kt::Tables t;
    t.task(kUiTask, "UI_TASK", TaskUi, 10, 32, 4);
    t.task(kServerTask, "TASK_Y", TaskServers, 5, 32, 4);
    kt::resume_order({kUiTask, kServerTask});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace
