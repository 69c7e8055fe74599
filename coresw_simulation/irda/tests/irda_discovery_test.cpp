// The IrDA media module's discovery on a running kernel: the state machine's
// events, the connections it opens for each service, the stack's requests,
// the link-service replies, the timer values, the simulated peer, and a
// whole discovery that ends connected. The IrDA stack's stand-in records the
// calls; its manager and link adapter tasks here record the OS messages.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "IrdaStack.h"
#include "irda_mgr.h"
#include "irlap_codec.h"
#include "kavo_irda_mm_04.h"
#include "kavo_irda_simulation.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

constexpr os_task_id kDriver = 2;
constexpr os_timer_id kWait = 2;
constexpr std::int64_t kMinuteUs = 60'000'000;

using Post = std::pair<os_task_id, SimWord>;
std::mutex g_postsLock;
std::vector<Post> g_posts;
// While set, the manager task answers the discovery's message 359 as the
// stack does: the simulated peer, then the result.
bool g_manager_discovers = false;

std::vector<Post> posts() {
    std::lock_guard<std::mutex> g(g_postsLock);
    return g_posts;
}

void record_posts(os_task_id self) {
    for (;;) {
        const SimWord w = os_msg_receive();
        {
            std::lock_guard<std::mutex> g(g_postsLock);
            g_posts.emplace_back(self, w);
        }
        if (self == IRDA_MGR_TASK && w == KAVO_IRDA_MSG_DISCOVERY && g_manager_discovers) {
            kavo_irda_peer_setup();
            kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESULT);
        }
    }
}
void manager_task() { record_posts(IRDA_MGR_TASK); }
void link_adapter_task() { record_posts(IRDA_ZN_TASK); }

// Lets simulated time pass until `done` holds or a minute has gone by.
template <class Pred>
bool idle_until(Pred done) {
    const std::int64_t from = kt::now_us();
    while (!done()) {
        if (kt::now_us() - from > kMinuteUs) return false;
        os_timer_start(kWait, 2);
        EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + kWait);
    }
    return true;
}

// Waits until the tasks have taken `n` posts in all.
void expect_posts(const std::vector<Post>& want) {
    EXPECT_TRUE(idle_until([&] { return posts().size() >= want.size(); }));
    EXPECT_EQ(posts(), want);
}

void devices_clear() {
    for (auto& d : irda_mgr_devices) {
        d = {};
        d.key = IRDA_SAP_NONE;
        d.obex_lsap = d.irlpt_lsap = d.ircomm_lsap = d.zolari_lsap = d.games_lsap = IRDA_SAP_NONE;
    }
}

// The media module's records, the discovery log (names freed) and the
// per-device table back to their start.
void reset() {
    irda_standin_clear();
    for (auto& e : irlap_discovery_log) {
        if (e.nickname) os_block_dealloc(e.nickname);
        e = {};
    }
    devices_clear();
    std::lock_guard<std::mutex> g(g_postsLock);
    g_posts.clear();
}

std::string T(kavo_irda_trace id) { return "trace " + std::to_string(id); }
using Calls = std::vector<std::string>;

// The steps' traces go to the monitor, not to the stand-in's record: the
// calls expected without them.
Calls untraced(const Calls& calls) {
    Calls out;
    for (const std::string& c : calls) {
        if (c.rfind("trace ", 0) != 0) out.push_back(c);
    }
    return out;
}

void run(void (*scenario)()) {
    kt::Tables t;
    t.task(kDriver, "IRDA_TEST_TASK", scenario, 20);
    t.task(IRDA_MGR_TASK, "IRDA_MGR_TASK", manager_task, 5);
    t.task(IRDA_ZN_TASK, "IRDA_ZN_TASK", link_adapter_task, 5);
    t.timer(kWait, "WAIT_TIMER", kDriver);
    kt::resume_order({IRDA_MGR_TASK, IRDA_ZN_TASK, kDriver});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

// A device in `slot` of the discovery log, with the service access point
// (the device's key), found flags and Zolari LSAP given.
void put_device(unsigned slot, std::uint8_t flags, std::uint8_t sap, std::uint8_t zolari = 0) {
    irlap_discovery_log[slot].address = 0x100 + slot;
    irda_mgr_devices[slot].key = sap;
    irda_mgr_devices[slot].found = flags;
    irda_mgr_devices[slot].zolari_lsap = zolari;
}

// ---- The state machine's events ----

void events_scenario() {
    const struct {
        const char* name;
        std::uint8_t active;
        int event;
        Calls calls;
        std::vector<Post> posts;
        std::uint8_t active_after;
        std::uint8_t state_after;
    } cases[] = {
        {"start while idle", 0, KAVO_IRDA_EVENT_START, {T(KAVO_IRDA_TRACE_START)}, {{IRDA_MGR_TASK, 359}}, 1,
         IRDA_MM_DISCOVERING},
        {"start while active", 1, KAVO_IRDA_EVENT_START, {T(KAVO_IRDA_TRACE_EVENT_IGNORED)}, {}, 1, IRDA_MM_IDLE},
        {"result while idle", 0, KAVO_IRDA_EVENT_RESULT, {T(KAVO_IRDA_TRACE_EVENT_IGNORED)}, {}, 0, IRDA_MM_IDLE},
        {"unknown event while idle", 0, 2, {T(KAVO_IRDA_TRACE_EVENT_IGNORED)}, {}, 0, IRDA_MM_IDLE},
        {"unknown event while active", 1, 3, {T(KAVO_IRDA_TRACE_EVENT_IGNORED)}, {}, 1, IRDA_MM_IDLE},
        {"reset while active", 1, KAVO_IRDA_EVENT_RESET, {T(KAVO_IRDA_TRACE_RESET)}, {}, 0, IRDA_MM_IDLE},
        // A reset recovers a lost state.
        {"reset of a lost state", 7, KAVO_IRDA_EVENT_RESET, {T(KAVO_IRDA_TRACE_RESET)}, {}, 0, IRDA_MM_IDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        put_device(2, 0x44, 7, 9);
        irda_mm_state.discovery_active = c.active;
        kavo_irda_mm_discovery(c.event);
        expect_posts(c.posts);
        EXPECT_EQ(irda_standin_calls(), untraced(c.calls));
        EXPECT_EQ(irda_mm_state.discovery_active, c.active_after);
        EXPECT_EQ(irda_mm_state.state, c.state_after);
        EXPECT_EQ(irda_mm_connection.state, IRDA_CONN_FREE);
        if (c.event == KAVO_IRDA_EVENT_RESET) {
            for (const auto& d : irda_mgr_devices) {
                EXPECT_EQ(d.key, IRDA_SAP_NONE);
                EXPECT_EQ(d.found, 0);
                for (std::uint8_t l : {d.obex_lsap, d.irlpt_lsap, d.ircomm_lsap, d.zolari_lsap, d.games_lsap}) {
                    EXPECT_EQ(l, IRDA_SAP_NONE);
                }
            }
        } else {
            EXPECT_EQ(irda_mgr_devices[2].key, 7) << "slot states are kept";
        }
    }
    kt::finish();
}

TEST(IrdaDiscovery, EventsTable) { run(events_scenario); }

// ---- The result, by requested service ----

struct expected_connection {
    std::uint8_t state, kind, slot, hint;
    std::uint16_t ns_request, connect_parameter;
    std::uint8_t sap;
    std::uint8_t further[6];
};

void expect_connection(const expected_connection& e) {
    const irda_mm_connection_record& c = irda_mm_connection;
    EXPECT_EQ(c.state, e.state);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.slot, e.slot);
    EXPECT_EQ(c.hint, e.hint);
    EXPECT_EQ(c.ns_request, e.ns_request);
    EXPECT_EQ(c.connect_parameter, e.connect_parameter);
    EXPECT_EQ(c.sap, e.sap);
    EXPECT_EQ(0, std::memcmp(c.further, e.further, sizeof e.further));
}

const expected_connection kFree = {IRDA_CONN_FREE, 0, 0, 0, 0, 0, IRDA_SAP_NONE, {}};

void results_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    const struct {
        const char* name;
        std::uint8_t hint;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> devices;  // per slot from 0: flags, sap
        bool busy;  // the connection record is taken already
        Calls calls;
        std::vector<Post> posts;
        expected_connection connection;
    } cases[] = {
        {"hint 4, service access point known: connect at once",
         4,
         {{0x04, 0}},
         false,
         {T(KAVO_IRDA_TRACE_START), "take", T(KAVO_IRDA_TRACE_CONNECT_HINT4), "sap_query 0", "connect 0",
          T(KAVO_IRDA_TRACE_RESULT)},
         {{IRDA_MGR_TASK, 359}},
         {IRDA_CONN_REQUESTED, 5, 0, 4, 9029, 1497, 0, {2, 128, 0, 0, 255, 0}}},
        {"hint 4, service access point unknown: the name service is asked",
         4,
         {{0, 0}, {0x05, IRDA_SAP_NONE}},
         false,
         {T(KAVO_IRDA_TRACE_START), "take", T(KAVO_IRDA_TRACE_CONNECT_HINT4), "sap_query 1", "name_request 1",
          T(KAVO_IRDA_TRACE_RESULT)},
         {{IRDA_MGR_TASK, 359}},
         {IRDA_CONN_CONNECTING, 5, 1, 4, 9029, 1497, IRDA_SAP_NONE, {2, 128, 0, 0, 255, 0}}},
        {"hint 64",
         64,
         {{0x40, 3}},
         false,
         {T(KAVO_IRDA_TRACE_START), "take", T(KAVO_IRDA_TRACE_CONNECT_HINT64), "sap_query 0", "connect 3",
          T(KAVO_IRDA_TRACE_RESULT)},
         {{IRDA_MGR_TASK, 359}},
         {IRDA_CONN_REQUESTED, 8, 0, 64, 30864, 2265, 3, {2, 128, 0, 0, 255, 9}}},
        {"hint 16: message 357, no connection",
         16,
         {{0x10, 2}},
         false,
         {T(KAVO_IRDA_TRACE_START), T(KAVO_IRDA_TRACE_SERVICE_HINT16), T(KAVO_IRDA_TRACE_RESULT)},
         {{IRDA_MGR_TASK, 359}, {IRDA_MGR_TASK, 357}},
         kFree},
        {"a device without the requested service",
         4,
         {{0x40, 0}, {0x10, 0}},
         false,
         {T(KAVO_IRDA_TRACE_START), T(KAVO_IRDA_TRACE_RESULT)},
         {{IRDA_MGR_TASK, 359}},
         kFree},
        {"two devices, one connection record: the first takes it",
         4,
         {{0x04, 0}, {0x04, 1}},
         false,
         {T(KAVO_IRDA_TRACE_START), "take", T(KAVO_IRDA_TRACE_CONNECT_HINT4), "sap_query 0", "connect 0", "take",
          T(KAVO_IRDA_TRACE_CONNECTION_BUSY), T(KAVO_IRDA_TRACE_RESULT)},
         {{IRDA_MGR_TASK, 359}},
         {IRDA_CONN_REQUESTED, 5, 0, 4, 9029, 1497, 0, {2, 128, 0, 0, 255, 0}}},
        {"the connection record is in use",
         4,
         {{0x04, 0}},
         true,
         {T(KAVO_IRDA_TRACE_START), "take", T(KAVO_IRDA_TRACE_CONNECTION_BUSY), T(KAVO_IRDA_TRACE_RESULT)},
         {{IRDA_MGR_TASK, 359}},
         {IRDA_CONN_CONNECTED, 0, 0, 0, 0, 0, IRDA_SAP_NONE, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (unsigned slot = 0; slot < c.devices.size(); ++slot) {
            if (c.devices[slot].first) put_device(slot, c.devices[slot].first, c.devices[slot].second, 0x5A);
        }
        if (c.busy) irda_mm_connection.state = IRDA_CONN_CONNECTED;
        irda_mm_state.requested_hint = c.hint;
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESULT);
        expect_posts(c.posts);
        EXPECT_EQ(irda_standin_calls(), untraced(c.calls));
        expect_connection(c.connection);
        EXPECT_EQ(irda_mm_state.state, IRDA_MM_IDLE);
        EXPECT_EQ(irda_mm_state.discovery_active, 0);
        if (c.hint == 16) {
            EXPECT_EQ(irda_mm_state.service_selector, 8);
            EXPECT_EQ(irda_mm_state.hint_buffer[4], 0x5A) << "the device's Zolari LSAP";
        } else {
            EXPECT_EQ(irda_mm_state.service_selector, 0);
        }
    }

    // A request pending while discovering is freed with the result; one
    // pending in another state is kept.
    for (const std::uint8_t state : {IRDA_MM_DISCOVERING, IRDA_MM_REQUESTED}) {
        SCOPED_TRACE(state);
        reset();
        irda_mm_state.discovery_active = 1;
        irda_mm_state.state = state;
        irda_mm_state.pending = irda_zn_msg_new(nullptr, 12);
        ASSERT_NE(irda_mm_state.pending, nullptr);
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESULT);
        const bool freed = state == IRDA_MM_DISCOVERING;
        EXPECT_EQ(irda_mm_state.pending == nullptr, freed);
        Calls want = {"msg_new 12"};
        if (freed) want.push_back("msg_free");
        want.push_back(T(KAVO_IRDA_TRACE_RESULT));
        EXPECT_EQ(irda_standin_calls(), untraced(want));
        EXPECT_EQ(irda_mm_state.state, IRDA_MM_IDLE);
        irda_zn_msg_free(irda_mm_state.pending);
    }
    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaDiscovery, ResultsByServiceTable) { run(results_scenario); }

// ---- Requests of the stack ----

void requests_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    // The request the new message is made from: its addressing is copied.
    std::uint8_t* from = irda_zn_msg_new(nullptr, 12);
    ASSERT_NE(from, nullptr);
    zn_receiver_set(from, 0x1234);
    zn_sender_set(from, 0x5678);

    const struct {
        const char* name;
        std::uint8_t state;
        bool pending;  // a request is pending before
        bool discovering;
        std::uint8_t new_state;
        std::uint8_t state_after;
        bool kept;  // the new message is the pending one afterwards
        Calls calls_after_new;  // after "trace request", "msg_new 14"
    } cases[] = {
        {"closing: the new state, the message kept, connections closed", IRDA_MM_CLOSING, false, false,
         IRDA_MM_REQUESTED, IRDA_MM_REQUESTED, true, {"close_hint 125", "close"}},
        {"closing, new state 9", IRDA_MM_CLOSING, false, false, IRDA_MM_STOPPED, IRDA_MM_STOPPED, true,
         {"close_hint 125", "close"}},
        {"discovering with a request: freed, discovery reset", IRDA_MM_DISCOVERING, true, true, IRDA_MM_REQUESTED,
         IRDA_MM_REQUESTED, true, {"msg_free", T(KAVO_IRDA_TRACE_RESET)}},
        {"discovering with a request, new state 9", IRDA_MM_DISCOVERING, true, true, IRDA_MM_STOPPED, IRDA_MM_IDLE,
         false, {"msg_free", T(KAVO_IRDA_TRACE_RESET), "msg_free"}},
        {"discovering without a request", IRDA_MM_DISCOVERING, false, true, IRDA_MM_REQUESTED, IRDA_MM_REQUESTED,
         true, {}},
        {"idle, new state 9: the message is freed", IRDA_MM_IDLE, false, false, IRDA_MM_STOPPED, IRDA_MM_IDLE, false,
         {"msg_free"}},
        {"idle", IRDA_MM_IDLE, false, false, IRDA_MM_REQUESTED, IRDA_MM_REQUESTED, true, {}},
        {"idle, any other new state", IRDA_MM_IDLE, false, false, 5, IRDA_MM_REQUESTED, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        irda_mm_state.state = c.state;
        irda_mm_state.discovery_active = c.discovering ? 1 : 0;
        irda_mm_connection.state = IRDA_CONN_CONNECTED;
        irda_mm_connection.hint = 4;
        if (c.pending) irda_mm_state.pending = irda_zn_msg_new(nullptr, 12);
        Calls want = c.pending ? Calls{"msg_new 12"} : Calls{};
        want.insert(want.end(), {T(KAVO_IRDA_TRACE_REQUEST), "msg_new 14"});
        want.insert(want.end(), c.calls_after_new.begin(), c.calls_after_new.end());

        kavo_irda_mm_request(from + 0, c.new_state, 14, 0x33);
        EXPECT_EQ(irda_standin_calls(), untraced(want));
        EXPECT_EQ(irda_mm_state.state, c.state_after);
        EXPECT_EQ(irda_mm_state.pending != nullptr, c.kept);
        if (c.discovering && c.pending) {
            EXPECT_EQ(irda_mm_state.discovery_active, 0);
        }
        const bool closes = c.state == IRDA_MM_CLOSING;
        EXPECT_EQ(irda_mm_connection.state, closes ? IRDA_CONN_FREE : IRDA_CONN_CONNECTED);
        if (std::uint8_t* m = irda_mm_state.pending) {
            const std::uint8_t want_bytes[14] = {2, 0x12, 0x56, 0xD7, 8, 0, 0x34, 0x78, 0, 0x33, 20, 0, 0, 0};
            EXPECT_EQ(0, std::memcmp(m, want_bytes, sizeof want_bytes));
            irda_zn_msg_free(m);
            irda_mm_state.pending = nullptr;
        }
    }

    // The mask closes connections of the hints 4, 16 and 64, not of 2.
    for (const std::uint8_t hint : {2, 4, 16, 64}) {
        reset();
        irda_mm_state.state = IRDA_MM_CLOSING;
        irda_mm_connection.state = IRDA_CONN_CONNECTED;
        irda_mm_connection.hint = hint;
        kavo_irda_mm_request(nullptr, IRDA_MM_IDLE, 12, 1);
        EXPECT_EQ(irda_mm_connection.state, hint == 2 ? IRDA_CONN_CONNECTED : IRDA_CONN_FREE) << int(hint);
        irda_zn_msg_free(irda_mm_state.pending);
    }

    // Too small a size for the fields: the stack gets no message, the state
    // follows all the same.
    reset();
    kavo_irda_mm_request(from, IRDA_MM_REQUESTED, 4, 1);
    EXPECT_EQ(irda_mm_state.pending, nullptr);
    EXPECT_EQ(irda_mm_state.state, IRDA_MM_REQUESTED);
    // A message with room for its id only.
    kavo_irda_mm_request(from, IRDA_MM_REQUESTED, 10, 0x21);
    ASSERT_NE(irda_mm_state.pending, nullptr);
    EXPECT_EQ(irda_mm_state.pending[9], 0x21);
    EXPECT_EQ(kmf_block_size(irda_mm_state.pending), 10u);
    irda_zn_msg_free(irda_mm_state.pending);

    irda_zn_msg_free(from);
    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaRequests, StateTable) { run(requests_scenario); }

// ---- Link-service replies ----

std::uint8_t* frame(std::uint8_t sap, std::uint8_t type, std::uint8_t address, std::uint8_t hint,
                    std::uint16_t request) {
    auto* m = kmf_block_alloc(sizeof(irda_mm_frame), false);
    if (!m) return nullptr;
    irda_mm_frame f{};
    f.sap = sap;
    f.type = type;
    f.address = address;
    f.hint = hint;
    f.request = request;
    std::memcpy(m, &f, sizeof f);
    zn_size_set(m, sizeof f);
    return m;
}

void frames_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    const struct {
        const char* name;
        std::uint8_t state;
        std::uint8_t sap;  // the record's
        std::uint8_t f_sap, f_type, f_address, f_hint;
        std::uint16_t f_request;
        Calls calls;
        std::uint8_t state_after;
        std::uint8_t slot_sap_after;  // slot 2's
    } cases[] = {
        {"connecting, the request answered: connect", IRDA_CONN_CONNECTING, IRDA_SAP_NONE, 9, 0, 0, 0, 0x2345,
         {T(KAVO_IRDA_TRACE_FRAME_SAP), "connect 9"}, IRDA_CONN_REQUESTED, 9},
        {"connecting, another request", IRDA_CONN_CONNECTING, IRDA_SAP_NONE, 9, 0, 0, 0, 0x2346,
         {T(KAVO_IRDA_TRACE_FRAME_IGNORED)}, IRDA_CONN_CONNECTING, IRDA_SAP_NONE},
        {"requested, success from the peer's access point", IRDA_CONN_REQUESTED, 5, 0, 0, 5 << 2 | 3, 0, 0,
         {T(KAVO_IRDA_TRACE_FRAME_CONNECTED)}, IRDA_CONN_CONNECTED, IRDA_SAP_NONE},
        {"requested, refused", IRDA_CONN_REQUESTED, 5, 0, 1, 5 << 2, 0, 0,
         {T(KAVO_IRDA_TRACE_FRAME_REFUSED), "close", "release 5"}, IRDA_CONN_FREE, IRDA_SAP_NONE},
        {"requested, another access point", IRDA_CONN_REQUESTED, 5, 0, 0, 6 << 2, 0, 0,
         {T(KAVO_IRDA_TRACE_FRAME_IGNORED)}, IRDA_CONN_REQUESTED, IRDA_SAP_NONE},
        {"closing, the hint matches", IRDA_CONN_CLOSING, 5, 0, 0, 0, 4, 0,
         {T(KAVO_IRDA_TRACE_FRAME_CLOSED), "close", "release 5"}, IRDA_CONN_FREE, IRDA_SAP_NONE},
        {"closing, another hint", IRDA_CONN_CLOSING, 5, 0, 0, 0, 64, 0, {T(KAVO_IRDA_TRACE_FRAME_IGNORED)},
         IRDA_CONN_CLOSING, IRDA_SAP_NONE},
        {"connected", IRDA_CONN_CONNECTED, 5, 5, 0, 5 << 2, 4, 0x2345, {T(KAVO_IRDA_TRACE_FRAME_IGNORED)},
         IRDA_CONN_CONNECTED, IRDA_SAP_NONE},
        {"free", IRDA_CONN_FREE, 5, 5, 0, 5 << 2, 4, 0x2345, {T(KAVO_IRDA_TRACE_FRAME_IGNORED)}, IRDA_CONN_FREE,
         IRDA_SAP_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        irda_mm_connection.state = c.state;
        irda_mm_connection.sap = c.sap;
        irda_mm_connection.slot = 2;
        irda_mm_connection.hint = 4;
        irda_mm_connection.ns_request = 0x2345;
        std::uint8_t* m = frame(c.f_sap, c.f_type, c.f_address, c.f_hint, c.f_request);
        ASSERT_NE(m, nullptr);
        kavo_irda_mm_frame_in(m);
        EXPECT_EQ(irda_standin_calls(), untraced(c.calls));
        EXPECT_EQ(irda_mm_connection.state, c.state_after);
        EXPECT_EQ(irda_mgr_devices[2].key, c.slot_sap_after);
        EXPECT_TRUE(os_block_known(m)) << "the caller keeps the reply";
        kmf_block_free(m);
    }

    // Replies from the peer too short for their fields are dropped, whatever
    // their length field claims.
    for (const std::uint32_t bytes : {8u, 10u, 13u}) {
        reset();
        irda_mm_connection.state = IRDA_CONN_CONNECTING;
        irda_mm_connection.ns_request = 0;
        auto* m = kmf_block_alloc(bytes, false);
        ASSERT_NE(m, nullptr);
        std::memset(m, 0, bytes);
        zn_size_set(m, 200);
        kavo_irda_mm_frame_in(m);
        EXPECT_EQ(irda_standin_calls(), Calls{}) << bytes;
        EXPECT_EQ(irda_mm_connection.state, IRDA_CONN_CONNECTING);
        kmf_block_free(m);
    }
    kavo_irda_mm_frame_in(nullptr);
    EXPECT_EQ(irda_standin_calls(), Calls{});

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaFrames, ConnectionStateTable) { run(frames_scenario); }

// ---- Timer values, the simulated peer, a whole discovery ----

void peer_and_timer_scenario() {
    reset();
    kavo_irda_mm_timer(0xC5);
    kavo_irda_mm_timer(0x1234);
    expect_posts({{IRDA_ZN_TASK, 0xC5}, {IRDA_ZN_TASK, 0x1234}});
    EXPECT_EQ(irda_standin_calls(), untraced((Calls{T(KAVO_IRDA_TRACE_TIMER), T(KAVO_IRDA_TRACE_TIMER)})));

    reset();
    const std::uint32_t blocks = kt::live_blocks();
    irda_mm_state.hint_buffer[4] = 0x77;
    irda_mm_state.hint_buffer[3] = 0x66;
    irlap_discovery_log[0].hints = 0x1111;
    irda_mgr_devices[0].key = IRDA_SAP_NONE;
    kavo_irda_peer_setup();
    const irlap_discovery_entry& peer = irlap_discovery_log[0];
    EXPECT_EQ(peer.address, 3745u);
    EXPECT_EQ(peer.hints, 0);
    ASSERT_NE(peer.nickname, nullptr);
    EXPECT_STREQ(peer.nickname, "Kavo");
    EXPECT_TRUE(os_block_known(peer.nickname)) << "a copy in phone memory";
    EXPECT_EQ(irda_mgr_devices[0].key, 0);
    EXPECT_EQ(irda_mgr_devices[0].found, IRDA_FOUND_OBEX);
    EXPECT_EQ(irda_mgr_devices[0].obex_lsap, 0);
    EXPECT_EQ(irda_mm_state.hint_buffer[4], 0);
    EXPECT_EQ(irda_mm_state.hint_buffer[3], 0x66);
    EXPECT_EQ(irlap_discovery_log[1].address, 0u) << "only entry 0";
    // Every discovery writes the peer again; its name does not pile up.
    EXPECT_EQ(kt::live_blocks(), blocks + 1);
    kavo_irda_peer_setup();
    kavo_irda_peer_setup();
    EXPECT_EQ(kt::live_blocks(), blocks + 1);
    EXPECT_STREQ(irlap_discovery_log[0].nickname, "Kavo");

    // A whole discovery for hint 4 as the stack runs it: the start posts 359,
    // the manager writes the peer and asks for the result, the connect
    // request goes out at once, and the peer's success reply connects.
    reset();
    g_manager_discovers = true;
    irda_mm_state.requested_hint = 4;
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
    EXPECT_TRUE(idle_until([] { return irda_mm_state.discovery_active == 0; }));
    g_manager_discovers = false;
    EXPECT_EQ(posts(), (std::vector<Post>{{IRDA_MGR_TASK, 359}}));
    EXPECT_EQ(irda_standin_calls(), untraced((Calls{T(KAVO_IRDA_TRACE_START), "take", T(KAVO_IRDA_TRACE_CONNECT_HINT4),
                                           "sap_query 0", "connect 0", T(KAVO_IRDA_TRACE_RESULT)})));
    EXPECT_EQ(irda_mm_state.state, IRDA_MM_IDLE);
    std::uint8_t* m = frame(0, 0, 0 << 2, 4, 0);
    ASSERT_NE(m, nullptr);
    kavo_irda_mm_frame_in(m);
    kmf_block_free(m);
    EXPECT_EQ(irda_mm_connection.state, IRDA_CONN_CONNECTED);
    EXPECT_EQ(irda_mm_connection.kind, 5);
    EXPECT_EQ(irda_mm_connection.sap, 0);

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaPeer, TimerValuesPeerAndAWholeDiscovery) { run(peer_and_timer_scenario); }

// ---- A lost state ----

TEST(IrdaDiscoveryDeathTest, ALostActiveFlagIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int event : {KAVO_IRDA_EVENT_RESULT, KAVO_IRDA_EVENT_START, 2}) {
        EXPECT_DEATH(
            {
                irda_mm_state.discovery_active = 2;
                kavo_irda_mm_discovery(event);
            },
            "!\"IRDA_MM_04: loss of state in discovery control state machine\"")
            << event;
    }
}

}  // namespace
