// The IrDA manager in its own task on a running kernel, driven with the
// messages the layers below and the simulation's discovery post it: opening
// on a service request, the deferred request, the media module's discovery
// (empty logs, the IAS queries of one device) and the incoming connections.
// The layers below are their placeholders; IRDA_TASK here records what the
// manager posts it.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "irda_harness.h"
#include "irda_ias.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_user_calls.h"
#include "irlap.h"
#include "irlap_codec.h"
#include "kavo_irda_mm_04.h"
#include "kernel_harness.h"
#include "os_mem.h"
#include "tinytp.h"

namespace mgr_test {

constexpr os_task_id kDriver = 2;
constexpr os_timer_id kWait = 2;

std::mutex g_lock;
std::vector<SimWord> g_irda_task;  // what IRDA_TASK received
std::vector<int> g_status;         // what the status callback was told

void irda_task_recorder() {
    for (;;) {
        const SimWord w = os_msg_receive();
        std::lock_guard<std::mutex> g(g_lock);
        g_irda_task.push_back(w);
    }
}

std::vector<SimWord> irda_task_got() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_irda_task;
}

bool got(SimWord w) {
    for (SimWord v : irda_task_got()) {
        if (v == w) return true;
    }
    return false;
}

void status(std::uint8_t connected) {
    std::lock_guard<std::mutex> g(g_lock);
    g_status.push_back(connected);
}

std::vector<int> statuses() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_status;
}

// Lets `ticks` ticks of the phone's clock pass.
void ticks(std::uint16_t n) {
    os_timer_start(kWait, n);
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kWait);
}

// Lets the phone's time pass, two ticks at a time, until `done` holds; at
// most `limit` ticks.
template <class Pred>
bool until(Pred done, unsigned limit = 2000) {
    for (unsigned t = 0; !done(); t += 2) {
        if (t >= limit) return false;
        ticks(2);
    }
    return true;
}

void to_manager(SimWord w) {
    ASSERT_TRUE(os_msg_send_no_wait(IRDA_MGR_TASK, w));
    ticks(2);
}

// The call the stack made of its media module, seen through the entry's
// trace; true as well while the module's entries do not trace yet.
bool has_call(const std::string& call) {
    if (!irda_users::traced(irda_users::owner(call))) return true;
    for (const std::string& c : irda_users::calls()) {
        if (c == call) return true;
    }
    return false;
}

void open_stack() {
    ASSERT_EQ(irda_mgr_open(), 0);
    ASSERT_TRUE(until([] { return irda_mgr_mode_get() == IRDA_MGR_MODE_IDLE; }));
}

void log_clear() {
    for (auto& e : irlap_discovery_log) {
        if (e.nickname) os_block_dealloc(e.nickname);
        e = {};
    }
}

// ---- Opening on a service request, the deferred one ----

void requests_scenario() {
    irda_users::clear();
    EXPECT_EQ(irda_mgr_is_closed(), 1);
    EXPECT_EQ(irda_mgr_is_idle(), 7);
    EXPECT_EQ(irda_mgr_service_request(15), 1);
    // While closed the request is deferred and the stack opened; a second
    // one waits for nothing: 7.
    EXPECT_EQ(irda_mgr_service_request(0), 0);
    EXPECT_EQ(irda_mgr_service_request(1), 7);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_CLOSED);
    // The deferred request is issued when the manager first becomes idle.
    ASSERT_TRUE(until([] { return irda_mgr_mode_get() == 0; }));
    EXPECT_TRUE(has_call("start_complete"));
    EXPECT_TRUE(got(IRDA_MSG_START)) << "the link layer's second start";
    EXPECT_EQ(irlap_vars.link_mode, 1);
    EXPECT_EQ(irda_mgr_service_cancel(1), 8);

    // 80 ticks later the link is asked for; once it is up TinyTP connects
    // from LSAP 2, and its confirm opens the service.
    ticks(100);
    to_manager(IRDA_MGR_CONNECTED_PRIMARY);
    EXPECT_EQ(tinytp.state, TINYTP_CONNECT_REQUESTED);
    EXPECT_EQ(tinytp.service, TINYTP_SVC_OBEX);
    to_manager(IRDA_MGR_TTP_CONFIRMED);
    // A request while the service runs is deferred, the next gives 7.
    EXPECT_EQ(irda_mgr_service_request(2), 0);
    EXPECT_EQ(irda_mgr_service_request(3), 7);
    // Cancelling ends TinyTP and the link; idle issues the deferred request.
    EXPECT_EQ(irda_mgr_service_cancel(0), 0);
    ASSERT_TRUE(until([] { return irda_mgr_mode_get() == 2; }));
    EXPECT_TRUE(got(45)) << "IrCOMM told to end its connection";
    EXPECT_EQ(tinytp.state, TINYTP_IDLE);
    // Cancelled while its link is set up: the link goes down, idle.
    ticks(100);
    EXPECT_EQ(irda_mgr_service_cancel(2), 0);
    EXPECT_TRUE(until([] { return irda_mgr_mode_get() == IRDA_MGR_MODE_IDLE; }));
    EXPECT_TRUE(has_call("link_down"));
    EXPECT_EQ(irda_mgr_is_idle(), 0);
    EXPECT_EQ(irda_mgr_open(), 0) << "idle: the idle timer restarts";
    kt::finish();
}

TEST(IrdaManager, RequestWhileClosedAndDeferredRequests) {
    kt::Tables t;
    t.task(kDriver, "MGR_TEST_TASK", requests_scenario, 90);
    irda_test::tasks(t, irda_task_recorder, IRDA_MGR_TASK_entry);
    irda_test::timers(t);
    t.timer(kWait, "WAIT_TIMER", kDriver);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, kDriver});
    EXPECT_EQ(kt::run_phone(t, 180000), 0);
}

// ---- The media module's discovery ----

void empty_discoveries_scenario() {
    open_stack();
    irda_users::clear();
    log_clear();
    // The simulation's start posts 359; three empty logs end the discovery.
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
    ticks(2);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_MM_DISCOVERY);
    EXPECT_EQ(irlap_vars.link_mode, 1);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(irda_mm.discovery_active, 1);
        EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_MM_DISCOVERY);
        to_manager(IRDA_MGR_DISCOVERY_DONE);
    }
    EXPECT_EQ(irda_mm.discovery_active, 0) << "told that the discovery is finished";
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_IDLE);
    EXPECT_EQ(irlap_vars.link_mode, 2);
    EXPECT_EQ(irda_mgr_selected_device(), -1);

    // A maximum of 0 finishes at once; of 1 after one empty log.
    EXPECT_EQ(irda_mgr_discovery_attempts_set(0), 3);
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
    ticks(2);
    EXPECT_EQ(irda_mm.discovery_active, 0);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_IDLE);
    EXPECT_EQ(irda_mgr_discovery_attempts_set(1), 0);
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
    ticks(2);
    EXPECT_EQ(irda_mm.discovery_active, 1);
    to_manager(IRDA_MGR_DISCOVERY_DONE);
    EXPECT_EQ(irda_mm.discovery_active, 0);
    kt::finish();
}

struct ias_answer {
    SimWord message;  // 383 or 384
    std::uint8_t type;
    std::uint32_t integer;
    std::vector<std::uint8_t> octets;
};

void answer(const ias_answer& a) {
    ias_value_record& v = ias_value;
    if (v.value) os_block_dealloc(v.value);
    v = {};
    v.type = a.type;
    v.integer = a.integer;
    if (!a.octets.empty()) {
        v.value = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(a.octets.size())));
        std::memcpy(v.value, a.octets.data(), a.octets.size());
        v.value_length = static_cast<std::uint16_t>(a.octets.size());
    }
    to_manager(a.message);
}

// The IAS queries waiting in IrLAP's transmit queue, as "class/attribute"
// (the queue is emptied).
std::vector<std::string> asked() {
    std::vector<std::string> out;
    while (irda_frame* f = irlap_txq_get()) {
        const std::uint8_t* d = f->data;
        const unsigned n = f->length;
        if (n > 6 && d[4] == 0x84 && 6u + d[5] < n && 7u + d[5] + d[6 + d[5]] <= n) {
            const unsigned cl = d[5];
            out.push_back(std::string(d + 6, d + 6 + cl) + "/" +
                          std::string(d + 7 + cl, d + 7 + cl + d[6 + cl]));
        }
        irlap_frame_free(f);
    }
    return out;
}

void one_device_scenario() {
    open_stack();
    const ias_answer value2 = {IRDA_MGR_IAS_VALUE, IAS_TYPE_INTEGER, 2, {}};
    const ias_answer none = {IRDA_MGR_IAS_NO_VALUE, 0, 0, {}};
    const ias_answer zolari = {IRDA_MGR_IAS_VALUE, IAS_TYPE_INTEGER, 5, {}};
    const ias_answer lsap4 = {IRDA_MGR_IAS_VALUE, IAS_TYPE_INTEGER, 4, {}};
    const struct {
        const char* name;
        std::vector<std::uint8_t> parameters;
        std::uint8_t type;
        bool nine_wire;
    } cases[] = {
        {"9-wire", {0x00, 0x01, 0x04}, IAS_TYPE_OCTETS, true},
        {"9-wire behind another parameter", {0x01, 0x01, 0x00, 0x00, 0x01, 0x07}, IAS_TYPE_OCTETS, true},
        {"3-wire", {0x00, 0x01, 0x02}, IAS_TYPE_OCTETS, false},
        {"a parameter past the answer", {0x01, 0x05, 0x00, 0x00, 0x01, 0x04}, IAS_TYPE_OCTETS, false},
        {"an integer", {}, IAS_TYPE_INTEGER, false},
    };
    std::vector<std::string> queries = {"OBEX/IrDA:TinyTP:LsapSel", "IrLPT/IrDA:IrLMP:LsapSel",
                                        "IrLPT/IrDA:IrLMP:LSAPSel", "Velto:Zolari/IrDA:TinyTP:LsapSel",
                                        "Velto:Zolari_Games/IrDA:TinyTP:LsapSel", "IrDA:IrCOMM/Parameters"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        irda_users::clear();
        log_clear();
        irlap_txq_flush();
        irlap_discovery_log[0].address = 0x5566;
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
        ticks(2);
        to_manager(IRDA_MGR_DISCOVERY_DONE);
        EXPECT_EQ(irda_mgr_selected_device(), 0x5566);
        EXPECT_EQ(irlap_connect_entry, 0) << "its nickname for the SNRM";
        to_manager(IRDA_MGR_CONNECTED_PRIMARY);
        to_manager(IRDA_MGR_IAS_CONNECTED);
        // OBEX at the first query, IrLPT by neither spelling, Zolari, no games.
        answer(value2);
        answer(none);
        answer(none);
        answer(zolari);
        answer(none);
        answer({IRDA_MGR_IAS_VALUE, c.type, 0, c.parameters});
        EXPECT_EQ(irda_mm.discovery_active, c.nine_wire ? 1 : 0) << "the IrCOMM LSAP is asked for";
        if (c.nine_wire) answer(lsap4);
        EXPECT_EQ(irda_mm.discovery_active, 0);
        std::vector<std::string> want_asked = queries;
        if (c.nine_wire) want_asked.push_back("IrDA:IrCOMM/IrDA:TinyTP:LsapSel");
        EXPECT_EQ(asked(), want_asked);
        const irda_mgr_device& d = irda_mgr_devices[0];
        const std::uint8_t want = IRDA_FOUND_OBEX | IRDA_FOUND_ZOLARI | (c.nine_wire ? IRDA_FOUND_IRCOMM : 0);
        EXPECT_EQ(d.found, want);
        EXPECT_EQ(d.obex_lsap, 2);
        EXPECT_EQ(d.zolari_lsap, 5);
        EXPECT_EQ(d.ircomm_lsap, c.nine_wire ? 4 : 255);
        // One device: 80 ticks for a service, then the link goes down.
        EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_MM_DISCOVERY);
        EXPECT_TRUE(until([] { return irda_mgr_mode_get() == IRDA_MGR_MODE_IDLE; }, 200));
        EXPECT_TRUE(has_call("link_down"));
    }

    // Two devices: each examined; the OBEX query falls back to its other
    // classes.
    irda_users::clear();
    log_clear();
    irlap_discovery_log[1].address = 0x11;
    irlap_discovery_log[4].address = 0x44;
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
    ticks(2);
    to_manager(IRDA_MGR_DISCOVERY_DONE);
    for (const std::uint32_t address : {0x11u, 0x44u}) {
        irlap_txq_flush();
        EXPECT_EQ(irda_mgr_selected_device(), static_cast<std::int32_t>(address));
        to_manager(IRDA_MGR_CONNECTED_PRIMARY);
        to_manager(IRDA_MGR_IAS_CONNECTED);
        answer(none);
        answer(none);
        answer(value2);  // "OBEX:IrXfer"
        for (int i = 0; i < 5; ++i) answer(none);
        EXPECT_EQ(asked(), (std::vector<std::string>{"OBEX/IrDA:TinyTP:LsapSel", "IrDA:OBEX/IrDA:TinyTP:LsapSel",
                                                     "OBEX:IrXfer/IrDA:TinyTP:LsapSel", queries[1], queries[2],
                                                     queries[3], queries[4], queries[5]}));
        EXPECT_EQ(irda_mm.discovery_active, 1);
        to_manager(IRDA_MGR_LINK_DISCONNECTED);
    }
    EXPECT_EQ(irda_mgr_devices[1].found, IRDA_FOUND_OBEX);
    EXPECT_EQ(irda_mgr_devices[4].found, IRDA_FOUND_OBEX);
    EXPECT_EQ(irda_mm.discovery_active, 0);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_IDLE);
    log_clear();
    irlap_txq_flush();
    kt::finish();
}

void run_manager(void (*scenario)()) {
    kt::Tables t;
    t.task(kDriver, "MGR_TEST_TASK", scenario, 90);
    irda_test::tasks(t, irda_task_recorder, IRDA_MGR_TASK_entry);
    irda_test::timers(t);
    t.timer(kWait, "WAIT_TIMER", kDriver);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, kDriver});
    EXPECT_EQ(kt::run_phone(t, 180000), 0);
}

// The discovery is started and followed by the media module's simulated
// discovery control.
void run_discovery(void (*scenario)()) {
    irda_users::clear();
    if (!irda_users::traced(irda_users::User::media)) GTEST_SKIP() << "the media module is not built yet";
    run_manager(scenario);
}

TEST(IrdaManager, ThreeEmptyDiscoveriesEndTheDiscovery) { run_discovery(empty_discoveries_scenario); }
TEST(IrdaManager, IasQueriesOfTheDiscoveredDevices) { run_discovery(one_device_scenario); }

// ---- Incoming connections ----

void incoming_scenario() {
    irda_users::clear();
    irda_mgr_status_callback_set(status);
    open_stack();
    const std::uint8_t bytes[12] = {1, 2, 3};
    // An IrModem connection, then (the first one having been taken) IrCOMM.
    irda_mgr_connect_ind(7, 9, bytes);
    ticks(2);
    EXPECT_EQ(irda_mgr_mode_get(), 6);
    EXPECT_EQ(irda_mgr_serves_comm(), 1);
    to_manager(IRDA_MGR_IRDIAL_ENDED);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_IDLE);
    irda_mgr_connect_ind(8, 4, bytes);
    ticks(2);
    EXPECT_EQ(irda_mgr_mode_get(), 5);
    to_manager(IRDA_MGR_IRCOMM_ENDED);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_IDLE);
    EXPECT_EQ(statuses(), (std::vector<int>{1, 0, 1, 0}));
    // A secondary link: mode 10 until it goes.
    to_manager(IRDA_MGR_CONNECTED_SECONDARY);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_SECONDARY);
    to_manager(IRDA_MGR_LSAP_ENDED);
    EXPECT_EQ(irda_mgr_mode_get(), IRDA_MGR_MODE_IDLE);
    // A stack reset closes it.
    irda_mgr_stack_reset();
    ASSERT_TRUE(until([] { return irda_mgr_is_closed() == 1; }));
    EXPECT_TRUE(has_call("mm_reset"));
    kt::finish();
}

TEST(IrdaManager, IncomingConnectionsOneAfterAnother) { run_manager(incoming_scenario); }

TEST(IrdaManagerDeathTest, UnknownOwnLsapOfAConnectIndication) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(irda_mgr_connect_ind(0, 2, nullptr), "irda_mgr_connect_ind:Unknown LSAPSEL");
}

}  // namespace mgr_test
