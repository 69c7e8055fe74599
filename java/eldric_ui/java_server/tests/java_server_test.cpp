// The Java server under the kernel: the server in a Java task of the
// test's own (its loop: one message, then a VM slice when none is pending),
// a client object in a second task that sends the requests and records the
// answers and indications byte for byte. A console suite compiled at test
// time runs through it; the JAM's notifications are turned into their
// indications.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "java_display.h"
#include "fs.h"
#include "fw_test_support.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_server.h"
#include "java_suite_support.h"
#include "kmf_msg.h"
#include "kvm_port.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace java_server_test {

namespace {

using namespace fwt;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kServer = 0x21, kClient = 0x31;
constexpr std::uint8_t kOther = 0x33;  // the client's resource: a server the natives ask
constexpr std::uint8_t kNowhere = 0x3E;  // a resource no server holds
constexpr SimWord kNotifyBase = 2000, kMachinery = 2100, kDone = 2200, kDeactivate = 2300, kWatch = 2400;
constexpr std::uint16_t kTickTimer = 153;  // a timer of the test task, below the port's

CM_ComMgrDyn dyn_x, dyn_y;
CM_ComMgrRecord rec_x[4], rec_y[4];
const CM_StartEntry kNoStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstX = {&dyn_x, rec_x, kNoStart, nullptr, "CM_X", 4, 0, kCmX};
const CM_ComMgrInstance kInstY = {&dyn_y, rec_y, kNoStart, nullptr, "CM_Y", 4, 0, kCmY};
const CM_TaskLoopConfig kLoopX = {&kInstX, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopY = {&kInstY, nullptr, 0, nullptr, nullptr, nullptr};

java_test::SuiteFiles g_suite_files;
std::uint32_t g_suite = 0;

// ---- The Java task ----

std::vector<std::string> g_machinery;  // what the request machinery did, as text

bool Answered(void* context, std::uint32_t, void*, std::uint8_t* payload, std::uint16_t key) {
    char line[64];
    std::snprintf(line, sizeof line, "answer %p %04x %u", context, key, payload ? payload[2] : 0);
    g_machinery.emplace_back(line);
    return true;
}

std::vector<int> g_told;  // what the state waiter was told

std::vector<int> g_told_stopped;  // what a waiter of a suite stopped while it runs was told
bool ToldStopped(void*, std::uint32_t, void* state, std::uint8_t*, std::uint16_t) {
    g_told_stopped.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(state)));
    return true;
}

bool Told(void*, std::uint32_t, void* state, std::uint8_t*, std::uint16_t) {
    g_told.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(state)));
    return true;
}

void Machinery() {
    // Two requests to the same server: the second waits for the first's
    // answer.
    std::uint8_t* first = CM_KMFMes_Alloc(3);
    first[1] = 0x01;
    first[2] = 7;
    g_machinery.push_back(java_api_request_send(Answered, &g_machinery, 0, kOther, first) ? "sent" : "refused");
    std::uint8_t* second = CM_KMFMes_Alloc(3);
    second[1] = 0x02;
    second[2] = 8;
    g_machinery.push_back(java_api_request_send(Answered, &g_machinery, 0, kOther, second) ? "sent" : "refused");
    // Without a callback nothing is sent.
    std::uint8_t* third = CM_KMFMes_Alloc(3);
    g_machinery.push_back(java_api_request_send(nullptr, &g_machinery, 0, 0x34, third) ? "sent" : "refused");
    // A request to a resource no server holds is not sent, and leaves no
    // pending entry that would refuse the next one for good.
    for (int i = 0; i < 2; ++i) {
        const std::size_t pending = java_api_pending_count();
        std::uint8_t* lost = CM_KMFMes_Alloc(3);
        g_machinery.push_back(java_api_request_send(Answered, &g_machinery, 0, kNowhere, lost) ? "sent" : "refused");
        if (java_api_pending_count() != pending) g_machinery.emplace_back("left pending");
    }
}

void JavaTask() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    pmm_init();
    fs_content_preload();
    // The client's suite, stored as the phone stores one.
    g_suite = java_test::InstallSuite(g_suite_files);

    java_server_create(kServer);
    ooc_send0(java_server_object_get(), CL_START);
    // The display the widget makes when the start is accepted: the MIDlet
    // runs once it is bound.
    const JAVA_ZONE zone = {0, 0, 128, 128};
    java_display_test_close();
    ASSERT_EQ(java_display_create(0, &zone, &zone, &zone, &zone), 1);
    // The request machinery's tables.
    const int before = static_cast<int>(java_api_pending_count());
    int last = 0, wraps = 0;
    for (int i = 0; i < 300; ++i) {
        const int tid = java_api_pending_add(0, Answered, nullptr, 0x40, 0);
        if (tid == 0) ADD_FAILURE() << "transaction id 0";
        if (tid < last) ++wraps;
        last = tid;
    }
    EXPECT_EQ(wraps, 1) << "255 wraps to 1";
    java_api_pending_clear_all();
    EXPECT_EQ(static_cast<int>(java_api_pending_count()), before);
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(java_server_ind_subscribe(0x50, static_cast<std::uint8_t>(i)));
    EXPECT_TRUE(java_server_ind_subscribe(0x50, 3)) << "held already";
    EXPECT_FALSE(java_server_ind_subscribe(0x50, 9)) << "the ninth";
    int state = -1;
    EXPECT_TRUE(java_api_state_wait(Told, &g_told, &state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(java_api_state_wait(Told, &g_told, &state)) << "one waiter per callback";
    EXPECT_EQ(java_api_service_setting_get(), 0xFF);
    for (;;) {
        if (!kvm_port_started()) os_timer_start(kTickTimer, 2);
        const SimWord w = os_msg_receive();
        if (w >= kNotifyBase && w < kNotifyBase + 20) {
            const int type = static_cast<int>(w - kNotifyBase);
            void* record = nullptr;
            if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
                auto* r = static_cast<JamExitRecord*>(os_block_alloc(sizeof(JamExitRecord)));
                char* t1 = static_cast<char*>(os_block_alloc(4));
                char* t2 = static_cast<char*>(os_block_alloc(3));
                std::memcpy(t1, "Err", 4);
                std::memcpy(t2, "x\n", 3);
                *r = JamExitRecord{2, 5, t1, t2};
                record = r;
            } else if (type != JAM_NOTIFY_RUNNING) {
                auto* r = static_cast<JamUiRecord*>(os_block_alloc(sizeof(JamUiRecord)));
                auto* text = static_cast<std::uint16_t*>(os_block_alloc(4));
                text[0] = 0x0041;
                text[1] = 0x20AC;
                *r = JamUiRecord{{0x01020304, 0x0A0B0C0D}, 2, text};
                if (type != JAM_NOTIFY_SOFT_LABEL && type != JAM_NOTIFY_STATUS_ZONE) {
                    os_block_dealloc(text);
                    r->text = nullptr;
                }
                record = r;
            }
            java_server_notify(JAM_APP_ID, type, record);
        } else if (w == kMachinery) {
            Machinery();
        } else if (w == kWatch) {
            int now = -1;
            EXPECT_TRUE(java_api_state_wait(ToldStopped, &g_told_stopped, &now));
        } else if (w == kDeactivate) {
            ooc_send0(java_server_object_get(), CL_DEACTIVATE);
        } else if (w == kDone) {
            char answer[64];
            std::snprintf(answer, sizeof answer, "answer %p %04x %u", static_cast<void*>(&g_machinery), kOther << 8 | 0x81, 42u);
            EXPECT_EQ(g_machinery, (std::vector<std::string>{"sent", "refused", "refused", "refused", "refused", answer}));
            // Told 2 when the start was accepted (and when the MIDlet
            // started), 4 at the exit, and then removed.
            ASSERT_FALSE(g_told.empty());
            EXPECT_EQ(g_told.front(), 2);
            EXPECT_EQ(g_told.back(), 4);
            // The waiter of the suite stopped while it ran: told 2 as it
            // started, then 4 once, at the stop (which reported no end),
            // and removed.
            ASSERT_FALSE(g_told_stopped.empty());
            EXPECT_EQ(g_told_stopped.front(), 2);
            EXPECT_EQ(g_told_stopped.back(), 4);
            EXPECT_EQ(std::count(g_told_stopped.begin(), g_told_stopped.end(), 4), 1);
            kt::finish();
        } else if (w != OS_TIMER_MSG_BASE + kTickTimer && !jam_java_timer_expired(w)) {
            CM_TaskLoop_Handle(kLoopX, w);
        }
        while (CM_ComMgr_DrainLocalQueue() != 0) {
        }
        if (os_msg_count_read() == 0) jam_run_vm_slice();
    }
}

// ---- The client ----

TestObj g_client_mem;
TestObj* g_client = nullptr;
std::vector<Seen> g_seen;
std::vector<Bytes> g_got;  // payloads that reached the client, in order

std::vector<std::uint16_t> g_keys;

void Keep(TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.emplace_back(p, p + kmf_payload_available(p));
    g_keys.push_back(key);
    CM_KMFMes_Free(p);
}

// Runs the client's loop until `n` messages have come (bounded).
bool WaitUntil(const std::function<bool()>& done, std::uint32_t limit_ms = 20000) {
    const std::int64_t end = kt::now_us() + std::int64_t{limit_ms} * 1000;
    while (!done()) {
        if (kt::now_us() > end) return false;
        os_timer_start(kTickTimer - 1, 2);
        const SimWord w = os_msg_receive();
        if (w != OS_TIMER_MSG_BASE + kTickTimer - 1) CM_TaskLoop_Handle(kLoopY, w);
        while (CM_ComMgr_DrainLocalQueue() != 0) {
        }
    }
    return true;
}

bool WaitFor(std::size_t n, std::uint32_t limit_ms = 20000) {
    return WaitUntil([n] { return g_got.size() >= n; }, limit_ms);
}

// The MIDlet's first display update (here the zone selection of a layout
// change) runs the paint hook that reports it running.
bool FirstDisplayUpdate() {
    return WaitUntil([] {
        const JavaDisplayContext* c = java_display_test_context();
        return c && c->hook;
    }) && java_display_zone_select(1, 0) == 1;
}

void Send(const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::memcpy(m, payload.data(), payload.size());
    CM_ComMgr_SendToAddress(kServer, g_client, JAVA_SERVER_RESOURCE, m);
}

// A reply expected (key and payload) to a request, or none.
struct Exchange {
    const char* what;
    Bytes request;
    Bytes reply;  // key (2 bytes) and payload; empty: no reply
};

void ExpectExchanges(const std::vector<Exchange>& table) {
    for (const Exchange& e : table) {
        const std::size_t before = g_got.size();
        Send(e.request);
        // A marker that comes back as not identified ends each exchange.
        Send({0xEE, 0x7F});
        ASSERT_TRUE(WaitFor(before + (e.reply.empty() ? 1 : 2))) << e.what;
        if (!e.reply.empty()) EXPECT_EQ(g_got[before], e.reply) << e.what;
        EXPECT_EQ(g_got.back(), (Bytes{0xEE, 0xF0, 1, 0x7F, 0, 0, 0, 0})) << e.what;
    }
}

Bytes Start(std::uint16_t timeout, std::uint32_t suite, const std::string& arg = "") {
    Bytes b = {1, 0x01, static_cast<std::uint8_t>(timeout >> 8), static_cast<std::uint8_t>(timeout),
               static_cast<std::uint8_t>(suite >> 24), static_cast<std::uint8_t>(suite >> 16),
               static_cast<std::uint8_t>(suite >> 8), static_cast<std::uint8_t>(suite)};
    b.insert(b.end(), arg.begin(), arg.end());
    b.push_back(0);
    return b;
}

Bytes Reply(std::uint8_t id, std::uint8_t tid, std::uint16_t app, std::uint32_t status, std::uint32_t value) {
    return {tid, id, static_cast<std::uint8_t>(app >> 8), static_cast<std::uint8_t>(app), 0, 0, 0,
            static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(value >> 24),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

// The next message that is not a marker reply.
Bytes Next(std::size_t& at) {
    while (at < g_got.size()) {
        const Bytes& b = g_got[at++];
        if (!(b.size() > 3 && b[1] == 0xF0 && b[3] == 0x7F)) return b;
    }
    return {};
}

void Client() {
    CM_TaskLoop_Init(kLoopY);
    g_client = make_obj(&g_client_mem, kClient, kOther, &g_seen);
    g_client->hook = Keep;
    CM_ComMgr_SetReady(g_client);

    Bytes version = {9, 0xF0, 3, 1, 0, 0, 1, 4, 2, 21};
    version.insert(version.end(), JAVA_SERVER_BANNER, JAVA_SERVER_BANNER + 21);
    ASSERT_EQ(version.size(), 31u);
    ExpectExchanges({
        {"version", {9, 0xF0, 2}, version},
        {"another common message", {4, 0xF0, 5}, {4, 0xF0, 1, 0xF0, 0, 5, 0, 0}},
        {"a not-identified reply is not answered", {4, 0xF0, 1, 0xF0}, {}},
        {"an unknown request", {6, 0x20, 0, 1}, {6, 0xF0, 1, 0x20, 0, 0, 0, 0}},
        {"a start without its text's end", {1, 0x01, 0, 0, 0, 0, 0, 1}, Reply(0x81, 1, 0, 1, 0)},
        {"a start of a missing suite", Start(100, 0x1FFF0), Reply(0x81, 1, 0, 1, KVM_PORT_NO_ATTRIBUTES)},
        {"a MIDlet start before a start", {2, 0x02, 0, 1, 0, 1}, Reply(0x82, 2, 0, 1, 0)},
        {"a destroy before a start", {3, 0x03, 0, 1, 0, 0}, Reply(0x83, 3, 0, 1, 0)},
        {"a key while none runs", {0, 0x05, 0, 1, 0, 0, 0, '5'}, {}},
        {"a stop of another application", {0, 0x0A, 0, 9}, {}},
    });

    // Every request cut short at each length is refused or ignored: the
    // server still answers the next message (and reads nothing beyond a
    // payload under the sanitizers).
    const std::vector<Bytes> requests = {Start(100, 0x1FFF0, "arg"),  {2, 0x02, 0, 9, 0, 1}, {3, 0x03, 0, 9, 0, 0},
                                         {0, 0x04, 0, 9},             {0, 0x05, 0, 9, 0, 0, 0, '5'},
                                         {0, 0x08, 0, 9},             {0, 0x0A, 0, 9},       {9, 0xF0, 2}};
    for (const Bytes& r : requests) {
        for (std::size_t cut = 1; cut < r.size(); ++cut) {
            const std::size_t before = g_got.size();
            Send(Bytes(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(cut)));
            Send({0xEE, 0x7F});
            ASSERT_TRUE(WaitFor(before + 1)) << "cut at " << cut;
            while (g_got.back() != Bytes{0xEE, 0xF0, 1, 0x7F, 0, 0, 0, 0}) ASSERT_TRUE(WaitFor(g_got.size() + 1));
            for (std::size_t i = before; i + 1 < g_got.size(); ++i) {
                const Bytes& a = g_got[i];
                // Only refusals come back for a cut request.
                const bool refusal = a.size() == 12 && a[7] == 1;
                const bool not_identified = a.size() == 8 && a[1] == 0xF0;
                EXPECT_TRUE(refusal || not_identified) << "request " << int(r[1]) << " cut at " << cut;
            }
        }
    }

    // A suite: started (0x81 status 0), its display bound (0x82, then the
    // running state), a second start refused, destroyed with a time-out of
    // 0x8000 or more (the start's exit timeout) and stopped.
    const std::size_t from = g_got.size();
    Send(Start(300, g_suite));
    ASSERT_TRUE(WaitFor(from + 1));
    EXPECT_EQ(g_got[from], Reply(0x81, 1, 1, 0, 0));
    Send({2, 0x02, 0, 1, 0, 1});
    ASSERT_TRUE(FirstDisplayUpdate());
    ASSERT_TRUE(WaitFor(from + 3));
    std::size_t at = from + 1;
    Bytes a = Next(at), b = Next(at);
    if (a.size() < 2 || a[1] != 0x82) std::swap(a, b);
    EXPECT_EQ(a, Reply(0x82, 2, 1, 0, 0));
    Bytes running(28, 0);
    running[1] = 0xA1;
    running[3] = 1;
    running[7] = 1;
    EXPECT_EQ(b, running);
    ExpectExchanges({{"a second start", Start(100, g_suite), Reply(0x81, 1, 1, 1, 0)}});

    // Every notification as its indication.
    const std::size_t notes = g_got.size();
    for (int type : {1, 2, 3, 4, 5}) os_msg_send_no_wait(kTaskX, kNotifyBase + type);
    ASSERT_TRUE(WaitFor(notes + 5));
    const std::uint8_t w1[] = {1, 2, 3, 4}, w2[] = {0x0A, 0x0B, 0x0C, 0x0D};
    auto head = [](std::uint8_t id) { return Bytes{0, id, 0, 1}; };
    Bytes layout = head(0xA3);
    layout.insert(layout.end(), w1, w1 + 4);
    Bytes label = head(0xA2);
    label.insert(label.end(), w1, w1 + 4);
    label.insert(label.end(), {0, 2});
    const std::uint16_t units[2] = {0x0041, 0x20AC};
    const auto* u = reinterpret_cast<const std::uint8_t*>(units);
    label.insert(label.end(), u, u + 4);
    label.insert(label.end(), {0, 0});
    Bytes zone = head(0xA4);
    zone.insert(zone.end(), {0, 2});
    zone.insert(zone.end(), u, u + 4);
    zone.insert(zone.end(), {0, 0});
    Bytes indicator = head(0xA5);
    indicator.insert(indicator.end(), w1, w1 + 4);
    indicator.insert(indicator.end(), w2, w2 + 4);
    Bytes scroll = head(0xA6);
    scroll.insert(scroll.end(), w1, w1 + 4);
    const std::vector<Bytes> expected = {layout, label, zone, indicator, scroll};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_got[notes + i], expected[i]) << "notification " << i + 1;
        EXPECT_EQ(g_keys[notes + i], JAVA_SERVER_RESOURCE << 8 | expected[i][1]);
    }

    // The machinery's requests reach the client's resource; the second for
    // the same server waits; the answer reaches its callback.
    const std::size_t asked = g_got.size();
    os_msg_send_no_wait(kTaskX, kMachinery);
    ASSERT_TRUE(WaitFor(asked + 1));
    const Bytes request = g_got[asked];
    EXPECT_EQ(g_keys[asked], kOther << 8 | 0x01);
    EXPECT_EQ(request[2], 7);
    std::uint8_t* answer = CM_KMFMes_Alloc(3);
    answer[0] = request[0];  // its transaction id
    answer[1] = 0x81;
    answer[2] = 42;
    CM_ComMgr_SendToAddress(kServer, g_client, kOther, answer);
    // An answer nobody waits for is not identified.
    std::uint8_t* stray = CM_KMFMes_Alloc(3);
    stray[0] = 200;
    stray[1] = 0x81;
    stray[2] = 0;
    CM_ComMgr_SendToAddress(kServer, g_client, kOther, stray);
    ASSERT_TRUE(WaitFor(asked + 2));
    EXPECT_EQ(g_got.back(), (Bytes{200, 0xF0, 1, 0x81, 0, 0, 0, 0})) << "an answer nobody waits for";

    // A destroy: exit begun at once, then the end.
    const std::size_t destroyed = g_got.size();
    Send({3, 0x03, 0, 1, 0x80, 0});
    ASSERT_TRUE(WaitFor(destroyed + 3));
    at = destroyed;
    std::vector<Bytes> seq = {Next(at), Next(at), Next(at)};
    Bytes begun(28, 0);
    begun[1] = 0xA1;
    begun[3] = 1;
    begun[7] = 2;
    begun[11] = 1;
    // The exit is announced as the destroy request is taken, before its
    // answer.
    EXPECT_EQ(seq[0], begun);
    EXPECT_EQ(seq[1], Reply(0x83, 3, 1, 0, 0));
    Bytes end(28, 0);
    end[1] = 0xA1;
    end[3] = 1;
    EXPECT_EQ(seq[2], end) << "ended, without a record";
    ExpectExchanges({{"the stop", {0, 0x0A, 0, 1}, {}}, {"a stop again", {0, 0x0A, 0, 1}, {}}});

    // A stop while the suite runs: its state waiters are told it is
    // gone; the next start is accepted again.
    os_msg_send_no_wait(kTaskX, kWatch);
    std::size_t again = g_got.size();
    Send(Start(300, g_suite));
    Send({2, 0x02, 0, 1, 0, 1});
    ASSERT_TRUE(FirstDisplayUpdate());
    ASSERT_TRUE(WaitFor(again + 3));
    EXPECT_EQ(g_got[again], Reply(0x81, 1, 1, 0, 0));
    ExpectExchanges({{"a stop while running", {0, 0x0A, 0, 1}, {}}});
    again = g_got.size();
    Send(Start(300, g_suite));
    ASSERT_TRUE(WaitFor(again + 1));
    EXPECT_EQ(g_got[again], Reply(0x81, 1, 1, 0, 0)) << "started after a stop while running";
    ExpectExchanges({{"its stop", {0, 0x0A, 0, 1}, {}}});

    // The exit indications with a record, byte for byte.
    const std::size_t exits = g_got.size();
    os_msg_send_no_wait(kTaskX, kNotifyBase + JAM_NOTIFY_EXIT_BEGIN);
    os_msg_send_no_wait(kTaskX, kNotifyBase + JAM_NOTIFY_ENDED);
    ASSERT_TRUE(WaitFor(exits + 2));
    // After the stop the application id is 0.
    const Bytes with_record = {0, 0xA1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 2,
                               'E', 'r', 'r', 'x', '\n', 0, 0, 0, 0};
    EXPECT_EQ(g_got[exits], with_record);
    Bytes ended = with_record;
    ended[7] = 0;
    EXPECT_EQ(g_got[exits + 1], ended);

    // Deactivated while a MIDlet runs: the MIDlet is asked to exit, and
    // the exit indications say reason 1 without the record's value and
    // texts.
    again = g_got.size();
    Send(Start(300, g_suite));
    Send({2, 0x02, 0, 1, 0, 1});
    ASSERT_TRUE(FirstDisplayUpdate());
    ASSERT_TRUE(WaitFor(again + 3));
    EXPECT_EQ(g_got[again], Reply(0x81, 1, 1, 0, 0));
    const std::size_t deactivated = g_got.size();
    os_msg_send_no_wait(kTaskX, kDeactivate);
    Bytes plain_end(28, 0);
    plain_end[1] = 0xA1;
    plain_end[3] = 1;
    ASSERT_TRUE(WaitUntil([&] {
        for (std::size_t i = deactivated; i < g_got.size(); ++i)
            if (g_got[i] == plain_end) return true;
        return false;
    })) << "the MIDlet ends";
    const std::size_t marks = g_got.size();
    os_msg_send_no_wait(kTaskX, kNotifyBase + JAM_NOTIFY_EXIT_BEGIN);
    ASSERT_TRUE(WaitFor(marks + 1));
    Bytes plain(28, 0);
    plain[1] = 0xA1;
    plain[3] = 1;
    plain[7] = 2;
    plain[11] = 1;
    EXPECT_EQ(g_got[marks], plain) << "reason 1, no value, no texts";

    os_msg_send_no_wait(kTaskX, kDone);
    for (;;) os_msg_receive();
}

TEST(JavaServerTest, RequestsIndicationsAndASuiteThroughTheServer) {
    PmmTestFolder folder;
    const java_test::SuiteFiles suite = java_test::MakeSuite(
        folder.path + "/suite", "Console",
        "public class Console extends javax.microedition.midlet.MIDlet {\n"
        " protected void startApp() { System.out.println(\"console\"); }\n"
        " protected void pauseApp() {}\n protected void destroyApp(boolean u) {}\n}\n",
        false, {}, "c", "\n");
    ASSERT_FALSE(::testing::Test::HasFailure());
    g_suite_files = suite;
    kt::Tables t;
    t.task(kTaskX, "JAVA_TASK", JavaTask, 12, 32, 5);
    t.task(kTaskY, "CLIENT", Client, 10, 16, 4);
    t.timer(kTickTimer, "TICK_TIMER", kTaskX);
    for (int slot = 0; slot < KVM_PORT_TIMER_SLOTS; ++slot)
        t.timer(static_cast<os_timer_id>(KVM_PORT_FIRST_TIMER + slot), "JAVA_TIMER", kTaskX);
    t.timer(kTickTimer - 1, "CLIENT_TIMER", kTaskY);
    kt::resume_order({kTaskX, kTaskY});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

}  // namespace

}  // namespace java_server_test
