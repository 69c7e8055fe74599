// The simulated card behind its link on a running kernel, each scenario in a
// process of its own, on the run folder's test card; every wait is for an
// event, bounded.
//   - The phone's SIM link layer in SIM_L2_TASK resets the card and, for a
//     task in the upper layer's place, reads EF IMSI through
//     SIMULATION_SIM_SIMULATOR_TASK and the host task "SimSimulatorTask";
//     then the link layer is idle and a host thread plays the PC side: the
//     "SIM_IF" ports, bytes written to "SIMTestInput" (their answers reach
//     the link layer's character driver, which takes no answer it did not
//     ask for), and the function keys that remove and insert the card, save
//     its data and load and run toolkit scripts.
//   - The SIM card server's three tasks start the card: the SIM server in
//     SIM_SERVER_TASK reports the card ready to a client that subscribed at
//     start-up and answers what the network server, the browser settings
//     and the operator colours ask it; the home PLMN and the name services
//     as the network side reads them; the server's state as the card
//     simulator reads it.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#if R740_HAVE_OSMOGSM
extern "C" {
#include <osmocom/gsm/gsm23003.h>
#include <osmocom/gsm/gsm48.h>
}
#endif

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "SimOS.h"
#include "card_fixture.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "kernel_harness.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_atktest.h"
#include "sim_cache.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator.h"
#include "sim_simulator_if.h"
#include "sim_start.h"
#include "simulation_ext_if.h"
#include "zn.h"

namespace {

using sim_test::Bytes;
using sim_test::H;

constexpr os_task_id kClient = fwt::kTaskX;
constexpr std::uint16_t kClientObject = 0x124;
constexpr std::uint32_t kWaitMs = 30000;

const Bytes kAtr = {0x3B, 0x15, 0x11, 0x52, 0x37, 0x34, 0x30, 0x53};
// EF IMSI of the run folder's test card: 001010123456789.
const Bytes kImsi = {0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};

// ---- What the ports, the character driver and the client saw ----

std::mutex g_lock;
std::vector<Bytes> g_from_sim;  // "SIMFromSIM"
std::vector<Bytes> g_to_sim;    // "SIMToSIM"
std::vector<Bytes> g_received;  // the card's blocks the character driver took
std::vector<Bytes> g_indications;
std::vector<Bytes> g_answers;

void FromSim(SimHandle, std::uint32_t length, const void* data) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> lock(g_lock);
    g_from_sim.emplace_back(p, p + length);
}
void ToSim(SimHandle, std::uint32_t length, const void* data) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::lock_guard<std::mutex> lock(g_lock);
    g_to_sim.emplace_back(p, p + length);
}
std::size_t FromSimCount() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_from_sim.size();
}
void Taken(std::uint8_t direction, std::uint8_t, const std::uint8_t* bytes, std::uint32_t count) {
    if (direction != SIM_DIRECTION_TO_PHONE) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_received.emplace_back(bytes, bytes + count);
}
std::vector<Bytes> Received() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_received;
}

// The phone's rows of the SIM tasks' timers.
void SimTimers(kt::Tables& t) {
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_timer_table_entry& row = os_builtin_tables.timers[i];
        if (row.owner != SIM_UPL_TASK && row.owner != SIM_L2_TASK && row.owner != SIM_SERVER_TASK) continue;
        t.timers[i] = row;
        t.timer_names[i] = os_builtin_tables.timer_names[i];
    }
}

// The runtime's side of the start: the ways into the phone OS, the function
// keys, the card's ports and the card.
void CardAndPorts() {
    zn_init();
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    HWOutputHandlerSet("SIMFromSIM", FromSim);
    HWOutputHandlerSet("SIMToSIM", ToSim);
    sim_card_capture_use(Taken);
    sim_simulator_create();
}

// ---- The link layer with the PC side ----

std::atomic<bool> g_started{false};
Bytes g_read_imsi;

// In the upper layer's place: the card activated and EF IMSI read, then
// nothing more is asked of the link layer.
void CardStart() {
    EXPECT_EQ(sim_cmd_activate(), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_OK);
    EXPECT_EQ(sim_cmd_select_ef(0x6F07), SIM_ANS_OK);
    void* answer = nullptr;
    EXPECT_EQ(sim_cmd_read_binary(0, 9, &answer), SIM_ANS_READ_BINARY);
    if (answer) {
        const auto* a = static_cast<const sim_l2_answer_data*>(answer);
        g_read_imsi.assign(a->bytes, a->bytes + a->length);
        os_block_dealloc(answer);
    }
    g_started.store(true);
    for (;;) {
        void* m = reinterpret_cast<void*>(os_msg_receive());
        if (os_block_known(m)) os_block_dealloc(m);
    }
}

std::string g_scratch;

// Writes the bytes to "SIMTestInput" and gives the card's answer as the
// link layer's character driver received it.
Bytes Exchange(const Bytes& bytes) {
    const std::size_t before = Received().size();
    EXPECT_EQ(HWOutput(sim_simulator_test_input_port, static_cast<std::uint32_t>(bytes.size()), bytes.data()), SIM_OK);
    EXPECT_TRUE(kt::wait_until([&] { return Received().size() > before; }, kWaitMs));
    const std::vector<Bytes> all = Received();
    EXPECT_EQ(all.size(), before + 1);
    return all.size() > before ? all[before] : Bytes{};
}
Bytes StatusWordOf(const Bytes& answer) {
    return answer.size() >= 2 ? Bytes(answer.end() - 2, answer.end()) : Bytes{};
}

std::atomic<int> g_marks{0};
std::uint16_t Mark(KavoNOS_RPCMsg*) {
    g_marks.fetch_add(1);
    return 1;
}
// The keys pressed before have run inside the phone OS: the gateway serves
// the posted requests in order, the keys' and then this mark.
void KeysDone() {
    const int before = g_marks.load();
    KavoNOS_RPC_post(Mark, 0, 0, 0);
    EXPECT_TRUE(kt::wait_until([before] { return g_marks.load() > before; }, kWaitMs));
}
void Press(unsigned key) {
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 1));
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 0));
}

std::uint16_t RunScript(KavoNOS_RPCMsg* m) {
    SimAtkTest* script = sim_atktest_create(reinterpret_cast<const char*>(m->argument1));
    if (!script) return 0;
    sim_atktest_run(script);
    sim_atktest_free(script);
    return 1;
}

// Fetches the announced command of `length` bytes and answers it.
Bytes FetchAndAnswer(std::uint8_t length, std::uint8_t number, std::uint8_t type, std::uint8_t qualifier) {
    const Bytes fetched = Exchange(H(0x12, 0, 0, length));
    EXPECT_EQ(Exchange(H(0x14, 0, 0, 12)), Bytes{0x14});
    EXPECT_EQ(Exchange(sim_test::TerminalResponse(number, type, qualifier, 0x00)), (Bytes{0x90, 0x00}));
    return fetched;
}

void PcSide() {
    // The start: the reset's ATR on "SIMFromSIM" and at the driver; the IMSI
    // read on "SIMToSIM", each command's header and data after the card's
    // procedure byte.
    ASSERT_TRUE(kt::wait_until([] { return FromSimCount() > 0; }, kWaitMs));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        EXPECT_EQ(g_from_sim.front(), kAtr);
    }
    ASSERT_TRUE(kt::wait_until([] { return g_started.load(); }, kWaitMs));
    EXPECT_EQ(Received().front(), kAtr);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const std::vector<Bytes> expected = {{0xA0, 0xA4, 0x00, 0x00, 0x02}, {0x7F, 0x20},
                                             {0xA0, 0xA4, 0x00, 0x00, 0x02}, {0x6F, 0x07},
                                             {0xA0, 0xB0, 0x00, 0x00, 0x09}};
        EXPECT_EQ(g_to_sim, expected);
    }
    EXPECT_EQ(g_read_imsi, kImsi);
#if R740_HAVE_OSMOGSM
    osmo_mobile_identity mi{};
    ASSERT_EQ(osmo_mobile_identity_decode(&mi, g_read_imsi.data() + 1, g_read_imsi[0], false), 0);
    EXPECT_EQ(mi.type, GSM_MI_TYPE_IMSI);
    EXPECT_STREQ(mi.imsi, "001010123456789");
#endif

    // A tool's STATUS through "SIMTestInput": the answer reaches the driver
    // and "SIMFromSIM".
    const std::size_t from_before = FromSimCount();
    const Bytes status = Exchange(H(0xF2, 0, 0, 23));
    ASSERT_EQ(status.size(), 26u);
    EXPECT_EQ(status.front(), 0xF2);
    EXPECT_EQ(StatusWordOf(status), (Bytes{0x90, 0x00}));
    EXPECT_EQ(FromSimCount(), from_before + 1);
    // A card frame that is not an answer reaches nobody.
    const Bytes toolkit = sim_link_frame_make(SIM_FRAME_TOOLKIT, {0x90, 0x00});
    sim_simulator_link_send(SIM_LINK_NAME, toolkit.data(), static_cast<unsigned>(toolkit.size()));
    EXPECT_EQ(FromSimCount(), from_before + 1);
    // More than one command's bytes at once are refused.
    const std::size_t received = Received().size();
    const Bytes flood(SIM_TEST_INPUT_MAX + 1, 0xA0);
    HWOutput(sim_simulator_test_input_port, static_cast<std::uint32_t>(flood.size()), flood.data());
    EXPECT_EQ(Exchange(H(0xF2, 0, 0, 23)).size(), 26u);
    EXPECT_EQ(Received().size(), received + 1);

    // Function key 32 removes the card: a reset gets no answer; pressed
    // again, the card is back and the next reset answers.
    const std::size_t answers = Received().size();
    Press(32);
    KeysDone();
    EXPECT_EQ(sim_simulator_if_reset(), SIM_OK);
    Press(32);
    KeysDone();
    EXPECT_EQ(sim_simulator_if_reset(), SIM_OK);
    ASSERT_TRUE(kt::wait_until([&] { return Received().size() > answers; }, kWaitMs));
    EXPECT_EQ(Exchange(H(0xF2, 0, 0, 23)).size(), 26u);
    {
        const std::vector<Bytes> all = Received();
        ASSERT_EQ(all.size(), answers + 2);
        EXPECT_EQ(all[answers], kAtr);
    }

    // Keys 6 and 7: the first script of the list loaded and run; its
    // command is announced at the next STATUS, fetched and answered.
    const Bytes display_text = {0xD0, 0x12, 0x81, 0x03, 0x01, 0x21, 0x81, 0x82, 0x02, 0x81, 0x02,
                                0x8D, 0x07, 0x04, 0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x21};
    Press(6);
    Press(7);
    KeysDone();
    EXPECT_EQ(StatusWordOf(Exchange(H(0xF2, 0, 0, 23))), (Bytes{0x91, 0x14}));
    Bytes fetched = FetchAndAnswer(0x14, 1, 0x21, 0x81);
    EXPECT_EQ(fetched, [&] {
        Bytes b = {0x12};
        b.insert(b.end(), display_text.begin(), display_text.end());
        b.insert(b.end(), {0x90, 0x00});
        return b;
    }());
    EXPECT_EQ(StatusWordOf(Exchange(H(0xF2, 0, 0, 23))), (Bytes{0x90, 0x00}));
    // Key 7 twice sends the command twice.
    Press(7);
    Press(7);
    KeysDone();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StatusWordOf(Exchange(H(0xF2, 0, 0, 23))), (Bytes{0x91, 0x14}));
        EXPECT_EQ(FetchAndAnswer(0x14, 1, 0x21, 0x81).size(), 23u);
    }
    EXPECT_EQ(StatusWordOf(Exchange(H(0xF2, 0, 0, 23))), (Bytes{0x90, 0x00}));

    // A script that starts with a call-control result: the result is the
    // reply to the next call control, the rest a command.
    const std::string script = g_scratch + "call_control.tkt";
    if (std::FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs("[call control, then a command]\n0x02 0x01 0x00 D0 0B 81 03 02 21 80 82 02 81 02 8D 00\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(KavoNOS_RPC(RunScript, reinterpret_cast<SimWord>(script.c_str()), 0, 0), 1);
    EXPECT_EQ(Exchange(H(0xC2, 0, 0, 2)), Bytes{0xC2});
    EXPECT_EQ(Exchange({0xD4, 0x00}), (Bytes{0x9F, 0x03}));
    EXPECT_EQ(Exchange(H(0xC0, 0, 0, 3)), (Bytes{0xC0, 0x02, 0x01, 0x00, 0x90, 0x00}));
    EXPECT_EQ(StatusWordOf(Exchange(H(0xF2, 0, 0, 23))), (Bytes{0x91, 0x0D}));
    EXPECT_EQ(FetchAndAnswer(0x0D, 2, 0x21, 0x80).size(), 16u);

    // Function key 8 writes sim_data.txt into the current folder.
    const std::string saved = g_scratch + "sim_data.txt";
    Press(8);
    ASSERT_TRUE(kt::wait_until(
        [&] {
            const std::string text = sim_test::ScratchFolder::Read(saved);
            return text.size() > 15 && text.compare(text.size() - 15, 15, "\n! END OF FILE\n") == 0;
        },
        kWaitMs));
    EXPECT_EQ(sim_test::ScratchFolder::Read(saved).rfind("! SIM-card data contents after simulation", 0), 0u);
}

// SIMULATION_SIM_SIMULATOR_TASK's place: the start, then the card's
// delivery.
void CardPlace() {
    CardAndPorts();
    os_task_resume(SIM_L2_TASK);
    os_task_resume(SIM_UPL_TASK);
    std::thread([] {
        PcSide();
        kt::finish();
    }).detach();
    sim_simulator_phone_task();
}

// Runs the scenario's tables on the run folder's card, the current folder a
// scratch one.
int RunOnTheTestCard(kt::Tables& t) {
    const char* home = std::getenv("R740_HOME");
    const std::string rundir = std::string(home ? home : R740_RUN_FOLDER) + "/";
    SimConfigSetProperty("rundir", rundir.c_str());
    char previous[4096];
    if (!getcwd(previous, sizeof previous)) return -1;
    if (chdir(g_scratch.c_str()) != 0) return -1;
    const int r = kt::run_phone(t);
    if (chdir(previous) != 0) return -1;
    return r;
}

TEST(SimCardOnThePhone, TheLinkLayerReadsTheCardAndThePcSideDrivesIt) {
    sim_test::ScratchFolder folder;
    g_scratch = folder.path();
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(SIMULATION_SIM_SIMULATOR_TASK, "SIMULATION_SIM_SIMULATOR_TASK", CardPlace, 22);
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", CardStart, 90, 30, 5);
    t.task(SIM_L2_TASK, "SIM_L2_TASK", SIM_L2_TASK_entry, 91, 30, 5);
    SimTimers(t);
    kt::resume_order({KAVORPC_TASK, SIMULATION_SIM_SIMULATOR_TASK});
    EXPECT_EQ(RunOnTheTestCard(t), 0);
}

// ---- The SIM card server ----

CM_ComMgrDyn g_server_dyn;
CM_ComMgrRecord g_server_records[2];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kServerInstance = {&g_server_dyn, g_server_records, kNoStart, nullptr, "CM_SIM_SERVER", 2, 0, 5};
// Simple events are broadcast to the task's objects, as the SIM server's
// task does.
int ServerEvent(CM_SimpleEvent* e) {
    const std::uint16_t id = CM_SimpleEvent_Id(e);
    const SimWord a[3] = {e->args[0], e->args[1], e->args[2]};
    os_block_dealloc(e);
    CM_ComMgr_BroadcastEvent(id, a[0], a[1], a[2]);
    return 1;
}
const CM_TaskLoopConfig kServerLoop = {&kServerInstance, nullptr, 0, nullptr, ServerEvent, nullptr};

void SimServerTask() {
    CM_TaskLoop_Init(kServerLoop);
    SIM_Server_create(SIM_SRV_OBJECT);
    // Started as the group start would start it: the start sends the upper
    // layer its start message.
    CM_ComMgr_SetReady(sim_srv_server());
    ooc_send0(sim_srv_server(), CL_START);
    for (;;) CM_TaskLoop_Handle(kServerLoop, os_msg_receive());
}

CM_ComMgrDyn g_client_dyn;
CM_ComMgrRecord g_client_records[2];
const CM_ComMgrInstance kClientInstance = {&g_client_dyn, g_client_records, kNoStart, nullptr, "CM_CLIENT", 2, 0,
                                           fwt::kCmX};
const CM_TaskLoopConfig kClientLoop = {&kClientInstance, nullptr, 0, nullptr, nullptr, nullptr};
fwt::TestObj g_client_mem;
std::vector<fwt::Seen> g_seen;
const std::uint16_t kHeard[] = {0xFFFF, 0x0900 | SIM_IND_CARD, 0x0900 | SIM_IND, 0};
const std::uint16_t* const kSubscriptions[] = {kHeard, nullptr};

void SendToServer(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    CM_ComMgr_SendToResource(SIM_SRV_RESOURCE, &g_client_mem, m);
}

// Keeps what reaches the client, its key in front: indications and
// answers apart. Once the server reports the state change to ready the
// client asks what the network server (the operator list, a name record,
// the SIM's name, the card's refresh check), the browser settings (the
// subscriber identity) and the operator colours (the home network) ask.
void KeepMessage(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    const Bytes b = [&] {
        Bytes k = {static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
        k.insert(k.end(), p, p + kmf_payload_available(p));
        return k;
    }();
    CM_KMFMes_Free(p);
    const bool indication = b.size() > 2 && b[2] == 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        (indication ? g_indications : g_answers).push_back(b);
    }
    const bool ready = key == (0x0900 | SIM_IND) && b.size() >= 7 && b[4] == 5 && b[5] == SIM_SRV_STATUS_STATE_CHANGE &&
                       b[6] == SIM_SRV_STATE_READY;
    if (!ready) return;
    SendToServer({1, 0x33, 19, 0});
    SendToServer({2, 0x33, 20, 0, 5});
    SendToServer({3, 0x33, 62, 0});
    SendToServer({4, 0x3B, 104, 0});
    SendToServer({5, 0x1D, 45, 0});
    SendToServer({6, 0x19, 0x2F, 0});
}

// What the PC side reads of the phone, read inside the phone (on the RPC
// gateway's task, one phone task at a time like the SIM tasks).
struct CardServerView {
    std::uint8_t server_state = 0;
    int imsi_held = 0;
    Bytes imsi;
    int home_held = 0;
    Bytes home;
    int is_home = 0;
    int name_services = -1;
};
CardServerView g_view;
std::uint16_t ReadView(KavoNOS_RPCMsg*) {
    CardServerView v;
    v.server_state = sim_srv_status_byte_get();
    std::uint8_t imsi[9] = {};
    v.imsi_held = sim_cache_imsi_get(imsi);
    v.imsi.assign(imsi, imsi + 9);
    std::uint8_t plmn[3] = {};
    v.home_held = sim_imsi_home_plmn_get(plmn);
    v.home.assign(plmn, plmn + 3);
    const std::uint8_t network[3] = {0x00, 0xF1, 0x10};
    v.is_home = gsm_plmn_is_home(network);
    v.name_services = sim_name_services_available();
    g_view = v;
    return 1;
}
CardServerView View() {
    EXPECT_EQ(KavoNOS_RPC(ReadView, 0, 0, 0), 1);
    return g_view;
}

void ServerPcSide() {
    // The card's start-up ran to its end: the server is ready, the client
    // heard it.
    ASSERT_TRUE(kt::wait_until([] { return View().server_state == SIM_SRV_STATE_READY; }, kWaitMs));
    // The IMSI the start-up read into the data cache; its home PLMN 001-010
    // as the network side reads it (always three MNC digits), which makes
    // 001-01 the home network.
    const CardServerView v = View();
    EXPECT_EQ(v.imsi_held, 1);
    EXPECT_EQ(v.imsi, kImsi);
    EXPECT_EQ(v.home_held, 1);
    EXPECT_EQ(v.home, (Bytes{0x00, 0x01, 0x10}));
#if R740_HAVE_OSMOGSM
    osmo_plmn_id id{};
    osmo_plmn_from_bcd(v.home.data(), &id);
    EXPECT_EQ(id.mcc, 1);
    EXPECT_EQ(id.mnc, 10);
    EXPECT_TRUE(id.mnc_3_digits);
#endif
    EXPECT_EQ(v.is_home, 1);
    // The start-up reads 12 bytes of the service table: services 51 and 52
    // are not among them.
    EXPECT_EQ(v.name_services, 0);
    // The client's requests, answered in order: the operator list as empty
    // (the test card has none), the SIM's name (EF ONS) as not held, the
    // ICCID as another card's than the one recorded (none: a fresh
    // permanent memory), the IMSI, the home network 001-01 (the SIM server's
    // own reading: a two-digit MNC when digit 6 is 0); the name record 5,
    // which the upper layer reads from the card, as empty, when the card has
    // answered (after the answers from the data cache as a rule, so it is
    // looked for on its own).
    ASSERT_TRUE(kt::wait_until(
        [] {
            std::lock_guard<std::mutex> lock(g_lock);
            return g_answers.size() >= 6;
        },
        kWaitMs));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Bytes name = {0x09, 0x34, 3, 0x34, 62, 0x24};
        name.resize(2 + 54, 0);
        const Bytes record = {0x09, 0x34, 2, 0x34, 20, 0x24, 5, 0, 0, 0};
        const auto at = std::find(g_answers.begin(), g_answers.end(), record);
        EXPECT_NE(at, g_answers.end());
        if (at != g_answers.end()) g_answers.erase(at);
        const std::vector<Bytes> expected = {
            {0x09, 0x34, 1, 0x34, 19, 0x24, 0, 0, 0, 0},
            name,
            {0x09, 0x3C, 4, 0x3C, 104, 0x4A},
            {0x09, 0x1E, 5, 0x1E, 45, 0x01, 0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98},
            {0x09, 0x1A, 6, 0x1A, 0x2F, 0x01, 0x00, 0xF1, 0x10, 0x00},
        };
        EXPECT_EQ(g_answers, expected);
    }
    // The card simulator reads the server's state at the phone's next
    // command to the card (the upper layer's presence poll at the latest).
    EXPECT_TRUE(kt::wait_until([] { return sim_simulator_if_last_server_state() == SIM_SRV_STATE_READY; }, 60000));
}

void ServerCardPlace() {
    CardAndPorts();
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, g_scratch.c_str(), 0);
    pmm_init();
    EXPECT_TRUE(pmm_started());
    // The client subscribes before the card is read.
    os_task_resume(kClient);
    for (os_task_id id : {SIM_SERVER_TASK, SIM_L2_TASK, SIM_UPL_TASK}) os_task_resume(id);
    std::thread([] {
        ServerPcSide();
        kt::finish();
    }).detach();
    sim_simulator_phone_task();
}

void Client() {
    CM_TaskLoop_Init(kClientLoop);
    fwt::TestObj* client = fwt::make_obj(&g_client_mem, kClientObject, 0, &g_seen);
    client->hook = KeepMessage;
    CM_ComMgr_SetReady(client);
    CM_ComMgr_SetSubscriptions(client, kSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    for (;;) CM_TaskLoop_Handle(kClientLoop, os_msg_receive());
}

// The phone's routes with the client's objects in the client's task and the
// SIM server's in SIM_SERVER_TASK.
void RoutesUse() {
    static std::array<std::uint8_t, 0x400> table;
    zn_object_table_use(nullptr, 0);
    for (std::uint16_t o = 0; o < table.size(); ++o)
        table[o] = zn_object_task(static_cast<zn_address>((ZN_DEV_OWN / 4) << 10 | o));
    table[fwt::kCmX] = table[kClientObject] = kClient;
    table[5] = table[SIM_SRV_OBJECT] = SIM_SERVER_TASK;
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

TEST(SimCardOnThePhone, TheSimCardServerStartsTheCardAndAnswersTheServersQuestions) {
    sim_test::ScratchFolder folder;
    g_scratch = folder.path();
    kt::Tables t;
    t.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 20);
    t.task(SIMULATION_SIM_SIMULATOR_TASK, "SIMULATION_SIM_SIMULATOR_TASK", ServerCardPlace, 22);
    t.task(kClient, "SIM_CLIENT", Client, 30);
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", SIM_UPL_TASK_entry, 90, 30, 5);
    t.task(SIM_L2_TASK, "SIM_L2_TASK", SIM_L2_TASK_entry, 91, 30, 5);
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", SimServerTask, 92, 30, 5);
    SimTimers(t);
    kt::resume_order({KAVORPC_TASK, SIMULATION_SIM_SIMULATOR_TASK});
    RoutesUse();
    const int result = RunOnTheTestCard(t);
    zn_object_table_use(nullptr, 0);
    EXPECT_EQ(result, 0);
}

}  // namespace
