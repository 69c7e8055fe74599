// The network message router on its ports with the test as the network, the
// RM control task's requests and answers, and the RM blocks to the network
// server, which the test takes in place of CS_MAIN_TASK.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "KavoNWMessage.h"
#include "SimConfig.h"
#include "SimOS.h"
#include "host/fatal.h"
#include "kavo_mm_router.h"
#include "os_mem.h"
#include "rm_net.h"
#include "rm_sim.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// A limit, not a delay: a wait ends as soon as its condition holds.
constexpr std::uint32_t kWaitMs = 30000;

// What the phone side wrote: network messages, trace lines, RM blocks.
struct Capture {
    // Guards the members below, which are filled from the router's threads as well as the test's
    // own.
    std::mutex lock;
    std::condition_variable changed;
    // Whole messages, header included. They are not cleared between cases, so a case compares
    // counts with those it took at its start.
    std::vector<Bytes> out;
    std::vector<std::string> traces;
    // Owned by the capture until a fixture's TearDown frees them.
    std::vector<RM_BLOCK*> blocks;
    unsigned sentinels = 0;

    // Runs `done` with the lock held, so a predicate reads the members directly and must not take
    // g.lock itself. Returns false if the condition still fails after kWaitMs.
    template <class Pred>
    bool wait(Pred done) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::milliseconds(kWaitMs), [&] { return done(); });
    }
};
// Never destroyed: the router's threads outlive the tests.
Capture& g = *new Capture;

// Stands in for the network at the router's output port and keeps a copy of the bytes for later
// checks.
void TakeOut(SimHandle, std::uint32_t length, const void* data) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    {
        std::lock_guard<std::mutex> l(g.lock);
        g.out.emplace_back(p, p + length);
    }
    g.changed.notify_all();
}

void TakeTrace(SimHandle, std::uint32_t length, const void* data) {
    {
        std::lock_guard<std::mutex> l(g.lock);
        g.traces.emplace_back(static_cast<const char*>(data), length);
    }
    g.changed.notify_all();
}

// The sink takes the block over: nobody else frees it, and pointers to it are good until the next
// TearDown.
void TakeBlock(RM_BLOCK* block) {
    {
        std::lock_guard<std::mutex> l(g.lock);
        g.blocks.push_back(block);
    }
    g.changed.notify_all();
}

// An answer the RM side ignores: once it has been handled, so has every
// answer before it (the router delivers in order).
constexpr std::uint16_t kSentinel = 0x157C;

// The answers run on the router's thread here: the blocks go to the test.
bool RunHere(void (*function)(SimWord), SimWord argument) {
    // Read before the call, because the handler frees the message.
    const bool sentinel = reinterpret_cast<KavoNWMessage*>(argument)->Header.MessageId == kSentinel;
    function(argument);
    // Counted only after the handler has returned, so whoever sees the new count knows that the
    // sentinel and the answers ahead of it are done.
    if (sentinel) {
        {
            std::lock_guard<std::mutex> l(g.lock);
            ++g.sentinels;
        }
        g.changed.notify_all();
    }
    // True says the message was taken. With false, rm_sim_rpc_callback would free it a second
    // time.
    return true;
}

KavoNWHeader HeaderOf(const Bytes& m) {
    KavoNWHeader h{};
    KavoNWHeaderRead(m.data(), m.size(), &h);
    return h;
}

// A message id is its module's own: the router's 1050 (NUMBER_CHANGED) is
// also RM's 0x41A (CS_POWER_ON).
bool IsOut(const Bytes& m, std::uint16_t id, const char* module) {
    const KavoNWHeader h = HeaderOf(m);
    return h.MessageId == id && KavoNWModuleIs(h, module);
}

// The caller holds g.lock, either itself or by calling from a g.wait predicate.
std::size_t CountOut(std::uint16_t id, const char* module) {
    std::size_t n = 0;
    for (const Bytes& m : g.out) n += IsOut(m, id, module);
    return n;
}

// Searches from the newest message back. The pointer leads into g.out, which may move when it
// grows, so it is good only while g.lock stays held.
const Bytes* LastOut(std::uint16_t id, const char* module) {
    for (auto it = g.out.rbegin(); it != g.out.rend(); ++it)
        if (IsOut(*it, id, module)) return &*it;
    return nullptr;
}

// Plays the network's side: the bytes go in as the router would read them from its port, whether
// well formed or not.
void ToMobile(const Bytes& message) {
    HWOutput(kavo_mm_router_port_to_mobile(), static_cast<std::uint32_t>(message.size()), message.data());
}

Bytes FromNetwork(const char* module, std::uint16_t id, std::uint16_t connection, const Bytes& payload = {}) {
    return KavoNWMessageBuild(KAVO_NW_TO_MOBILE, module, id, 0, connection, payload.data(), payload.size());
}

constexpr std::uint16_t kMobile = 5;

// One router for the process: started once, registered once with mobile 5.
class RouterTest : public ::testing::Test {
protected:
    // The static flag keeps a repeated run of the suite in one process from starting the router
    // and the tasks a second time.
    static void SetUpTestSuite() {
        static bool started = false;
        if (started) return;
        started = true;
        SimNetworkPeerOnSet(false);
        // The handlers and the remote call are in place before the router starts, so that its
        // first registration is captured; Registered waits for that message.
        HWOutputHandlerSet(KAVO_NW_PORT_TO_NETWORK, TakeOut);
        HWOutputHandlerSet(KAVO_MMR_PORT_TRACE_OUT, TakeTrace);
        rm_sim_remote_call_set(RunHere);
        kavo_mm_router_start();
        SimTaskStarterStart();
        SimTaskSetMainStarted();
        SimTaskStarterSignal();
    }

    // The blocks' sink every case: the intake's fuzz replay sets its own and
    // leaves none.
    void SetUp() override {
        // Also clears the signal latch, without which just one case per process could see the
        // first signal sample.
        rm_sim_reset_for_test();
        rm_block_sink_set(TakeBlock);
    }

    // Draining comes first: a late answer would otherwise put its block into the next case's
    // capture. The cases with tables call this between rows too, so each row starts without blocks
    // or traces.
    void TearDown() override {
        Drain();
        std::lock_guard<std::mutex> l(g.lock);
        for (RM_BLOCK* b : g.blocks) rm_block_free(b);
        g.blocks.clear();
        g.traces.clear();
    }

    // Waits until the router has handed on everything sent to the mobile.
    static void Drain() {
        // Before registration the mobile id is not 5, the sentinel would not be delivered, and the
        // wait would run to its limit.
        if (kavo_mm_router_mobile_id() != kMobile) return;
        // Taken before the sentinel is sent; read afterwards, it could already include it and the
        // wait would never see a higher count.
        unsigned before = 0;
        {
            std::lock_guard<std::mutex> l(g.lock);
            before = g.sentinels;
        }
        ToMobile(FromNetwork(KAVO_NW_MODULE_RM, kSentinel, kMobile));
        EXPECT_TRUE(g.wait([before] { return g.sentinels > before; }));
    }

    // Registers the mobile as 5 (once).
    static void Registered() {
        // Makes the cases independent of their order: whichever runs first registers, and the
        // others return here.
        if (kavo_mm_router_mobile_id() == kMobile) return;
        ASSERT_TRUE(g.wait([] { return CountOut(KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK) >= 1; }));
        Bytes wrong(4, 0);
        // One bit away from the right key. The answer must be counted as dropped and leave the
        // mobile without an id before the right key is tried.
        const std::uint32_t bad = kavo_mm_router_key() ^ 1;
        std::memcpy(wrong.data(), &bad, 4);
        const unsigned dropped = kavo_mm_router_dropped();
        ToMobile(FromNetwork(KAVO_NW_MODULE_NETWORK, KAVO_NW_REGISTERED, kMobile, wrong));
        EXPECT_EQ(kavo_mm_router_dropped(), dropped + 1);
        EXPECT_EQ(kavo_mm_router_mobile_id(), 0);
        Bytes key(4, 0);
        const std::uint32_t k = kavo_mm_router_key();
        std::memcpy(key.data(), &k, 4);
        ToMobile(FromNetwork(KAVO_NW_MODULE_NETWORK, KAVO_NW_REGISTERED, kMobile, key));
        // A failed ASSERT here ends only this helper, not the case that called it.
        ASSERT_TRUE(g.wait([] { return CountOut(KAVO_NW_GROUP, KAVO_NW_MODULE_NETWORK) >= 1; }));
        EXPECT_EQ(kavo_mm_router_mobile_id(), kMobile);
        // The RM module registers as its task starts, after the first 1010,
        // as on the phone: the network hears its group then.
        KavoMMRouterRegistration rm{};
        std::strcpy(rm.GroupName, "GSM");
        std::memcpy(rm.ModuleName, "RM", 2);
        rm.Callback = rm_sim_rpc_callback;
        kavo_mm_router_register(rm);
        // The first group message answered the registration, the second follows from the RM module
        // joining.
        ASSERT_TRUE(g.wait([] { return CountOut(KAVO_NW_GROUP, KAVO_NW_MODULE_NETWORK) >= 2; }));
    }

    // Runs one request through the task's handling.
    static void Request(std::uint16_t id, std::uint8_t transaction, Bytes params = {}) {
        // The layout Wrapped reads: outer id in bytes 0-1, wrapped id in 2-3, transaction in byte
        // 4, parameters after it.
        Bytes m = {0, 0, 0, 0, transaction};
        const std::uint16_t wrapped = RM_WRAPPED_REQUEST;
        std::memcpy(m.data(), &wrapped, 2);
        std::memcpy(m.data() + 2, &id, 2);
        m.insert(m.end(), params.begin(), params.end());
        // It has to be an OS block, because rm_sim_request gives it back with os_block_dealloc.
        // The request is handled on the test's thread and is finished when this returns.
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(m.size())));
        std::memcpy(block, m.data(), m.size());
        rm_sim_request(reinterpret_cast<SimWord>(block));
    }

    // Only puts the answer on the port. Its effects come from the router's thread, so a case waits
    // for a block or drains before it checks them.
    static void Answer(std::uint16_t id, const Bytes& payload = {}) {
        ToMobile(FromNetwork(KAVO_NW_MODULE_RM, id, kMobile, payload));
    }

    // The last block with `id` once one has come.
    static RM_BLOCK* WaitId(std::uint16_t id) {
        // Each match overwrites the one before, which leaves the newest. Stays null if none comes
        // in time.
        RM_BLOCK* found = nullptr;
        g.wait([&] {
            for (RM_BLOCK* b : g.blocks)
                if (b->id == id) found = b;
            return found != nullptr;
        });
        return found;
    }

    // `n` counts from one: WaitBlock(1) returns blocks[0] once there is at least one block.
    static RM_BLOCK* WaitBlock(std::size_t n) {
        if (!g.wait([n] { return g.blocks.size() >= n; })) return nullptr;
        std::lock_guard<std::mutex> l(g.lock);
        return g.blocks[n - 1];
    }
};

TEST_F(RouterTest, RegistersWithTheKeyAndAnnouncesTheGroup) {
    Registered();
    std::lock_guard<std::mutex> l(g.lock);
    // The case that changes the phone number puts the first one back, so the last registration is
    // the right one to look at in whatever order the cases run.
    const Bytes* reg = LastOut(KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK);
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg->size(), KAVO_NW_REGISTER_PAYLOAD_BYTES + KAVO_NW_EMPTY_LENGTH);
    std::uint32_t key = 0;
    // The payload starts at byte 24 with the four-byte key, which puts the number's text at 24 + 4
    // = 28.
    std::memcpy(&key, reg->data() + 24, 4);
    EXPECT_EQ(key, kavo_mm_router_key());
    // Both 16-bit halves of the key must be non-zero.
    EXPECT_NE(key & 0xFFFF, 0u);
    EXPECT_NE(key >> 16, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reg->data() + 28)), "740740");
    // The 1100 answering the 1010 had no group yet; the RM's registration
    // sent it.
    std::vector<std::string> groups;
    // Collected in sending order, so the comparison below checks the sequence as well as the
    // texts, and that there were exactly two.
    for (const Bytes& m : g.out) {
        if (!IsOut(m, KAVO_NW_GROUP, KAVO_NW_MODULE_NETWORK)) continue;
        EXPECT_EQ(HeaderOf(m).ConnectionId, kMobile);
        groups.emplace_back(reinterpret_cast<const char*>(m.data() + 24));
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"", "GSM"}));
    EXPECT_EQ(kavo_mm_router_group(), "GSM");
}

TEST_F(RouterTest, IntakeDropsWhatIsNotForThisMobileOrMalformed) {
    Registered();
    struct Case {
        const char* what;
        Bytes message;
    };
    Bytes shortLength = FromNetwork(KAVO_NW_MODULE_RM, RM_NW_CS_SUSPEND_DONE, kMobile);
    // The length field is at byte 20. A message without payload is 28 bytes long, so 27 is one too
    // few.
    const std::uint32_t below = 27;
    std::memcpy(shortLength.data() + 20, &below, 4);
    Bytes longLength = FromNetwork(KAVO_NW_MODULE_RM, RM_NW_CS_SUSPEND_DONE, kMobile);
    // One more than the bytes really sent.
    const std::uint32_t above = static_cast<std::uint32_t>(longLength.size() + 1);
    std::memcpy(longLength.data() + 20, &above, 4);
    Bytes index = FromNetwork(KAVO_NW_MODULE_RM, RM_NW_CS_SUSPEND_DONE, kMobile);
    index[16] = 10;
    const Case cases[] = {
        {"length field 27", shortLength},
        {"length field past the bytes", longLength},
        {"connection index 10", index},
        {"another mobile", FromNetwork(KAVO_NW_MODULE_RM, RM_NW_CS_SUSPEND_DONE, kMobile + 1)},
        {"23 bytes", Bytes(23, 0)},
    };
    for (const Case& c : cases) {
        // Read again for each row, so that a failure names its own row and does not carry over
        // into the next.
        const unsigned before = kavo_mm_router_dropped();
        ToMobile(c.message);
        EXPECT_EQ(kavo_mm_router_dropped(), before + 1) << c.what;
    }
    // One step inside: exactly 28 bytes, index 9, this mobile.
    Bytes fine = FromNetwork(KAVO_NW_MODULE_RM, RM_NW_CS_SUSPEND_DONE, kMobile);
    // Index 9 is let through where 10 was dropped above.
    fine[16] = 9;
    const unsigned before = kavo_mm_router_dropped();
    ToMobile(fine);
    EXPECT_EQ(kavo_mm_router_dropped(), before);
    ASSERT_NE(WaitBlock(1), nullptr);
    // A single block in the capture also shows that none of the messages above got as far as the
    // RM handler.
    EXPECT_TRUE(g.blocks.size() == 1 && g.blocks[0]->id == RM_NET_CS_CONTROL_RESP);
}

TEST_F(RouterTest, ConnectionIdsAndPhoneNumberChanges) {
    Registered();
    // The messages of earlier cases stay in the capture: counted from here.
    std::size_t calls = 0, registrations = 0, leaves = 0;
    {
        std::lock_guard<std::mutex> l(g.lock);
        // Taken under the lock as starting values; the checks below look for exact increases over
        // them.
        calls = CountOut(0x777, KAVO_NW_MODULE_CALL);
        registrations = CountOut(KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK);
        leaves = CountOut(KAVO_NW_NUMBER_CHANGED, KAVO_NW_MODULE_NETWORK);
    }
    KavoNWMessage* m = kavo_net_message_new(0x777, 3, 0, KAVO_NW_MODULE_CALL);
    kavo_mm_router_send(m);
    ASSERT_TRUE(g.wait([&] { return CountOut(0x777, KAVO_NW_MODULE_CALL) == calls + 1; }));
    {
        std::lock_guard<std::mutex> l(g.lock);
        EXPECT_EQ(HeaderOf(*LastOut(0x777, KAVO_NW_MODULE_CALL)).ConnectionId, kMobile + 512);
    }
    const std::string same = "740740";
    // Sending the number already in use must cause no registration. Both numbers go out before the
    // wait, and the count may rise by one only, for the second.
    HWOutput(kavo_mm_router_port_phone_number(), static_cast<std::uint32_t>(same.size()), same.data());
    const std::string other = "555123";
    HWOutput(kavo_mm_router_port_phone_number(), static_cast<std::uint32_t>(other.size()), other.data());
    ASSERT_TRUE(g.wait([&] { return CountOut(KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK) == registrations + 1; }));
    {
        std::lock_guard<std::mutex> l(g.lock);
        EXPECT_EQ(CountOut(KAVO_NW_NUMBER_CHANGED, KAVO_NW_MODULE_NETWORK), leaves + 1);
        const Bytes* reg = LastOut(KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reg->data() + 28)), "555123");
        // 1050 goes before 1000 and keeps the mobile id.
        std::size_t leave = 0, again = 0;
        // Each match overwrites the index, so both end at the newest message of their kind and
        // older pairs from other cases do not count.
        for (std::size_t i = 0; i < g.out.size(); ++i) {
            if (IsOut(g.out[i], KAVO_NW_NUMBER_CHANGED, KAVO_NW_MODULE_NETWORK)) leave = i;
            if (IsOut(g.out[i], KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK)) again = i;
        }
        EXPECT_LT(leave, again);
        EXPECT_EQ(HeaderOf(g.out[leave]).ConnectionId, kMobile);
    }
    // The start number back for the cases after this one: the router's
    // last registration is of its start number again.
    HWOutput(kavo_mm_router_port_phone_number(), static_cast<std::uint32_t>(same.size()), same.data());
    // One registration for the changed number and one for the return make two.
    ASSERT_TRUE(g.wait([&] { return CountOut(KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK) == registrations + 2; }));
    std::lock_guard<std::mutex> l(g.lock);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LastOut(KAVO_NW_REGISTER, KAVO_NW_MODULE_NETWORK)->data() + 28)),
              same);
}

// 1 stands for ModuleA and 2 for ModuleB, in the order of the calls.
std::vector<int> g_module_calls;  // under g.lock: which module took "XX"
void ModuleA(KavoNWMessage* m) {
    {
        std::lock_guard<std::mutex> l(g.lock);
        g_module_calls.push_back(1);
    }
    g.changed.notify_all();
    // A module's callback owns the message it is given and has to free it.
    kavo_net_message_free(m);
}
void ModuleB(KavoNWMessage* m) {
    {
        std::lock_guard<std::mutex> l(g.lock);
        g_module_calls.push_back(2);
    }
    g.changed.notify_all();
    kavo_net_message_free(m);
}

TEST_F(RouterTest, FirstModuleOfANameTakesItsMessagesAndTheTableHoldsTen) {
    Registered();
    // The table is the process's: the case fills it from where it stands
    // and gives its rows back at its end.
    const std::size_t at_start = kavo_mm_router_module_count();
    // The two modules registered below need two free rows.
    ASSERT_LE(at_start + 2, KAVO_MMR_MODULES);
    {
        std::lock_guard<std::mutex> l(g.lock);
        g_module_calls.clear();
    }
    KavoMMRouterRegistration a{}, b{};
    std::strcpy(a.GroupName, "COMMON");
    std::memcpy(a.ModuleName, "XX", 2);
    a.Callback = ModuleA;
    // Same group and name, different callback: only the order of registration tells the two apart.
    b = a;
    b.Callback = ModuleB;
    kavo_mm_router_register(a);
    kavo_mm_router_register(b);
    ToMobile(FromNetwork("XX", 1, kMobile));
    ASSERT_TRUE(g.wait([] { return !g_module_calls.empty(); }));
    // The wait above ends with the first call. Draining gives a second delivery, to ModuleB, the
    // time to show up before the check.
    Drain();
    {
        std::lock_guard<std::mutex> l(g.lock);
        EXPECT_EQ(g_module_calls, std::vector<int>{1});
    }
    EXPECT_EQ(kavo_mm_router_group(), "GSM") << "COMMON modules leave the group";
    // The table fills up to ten; the eleventh is refused.
    KavoMMRouterRegistration filler = a;
    std::memcpy(filler.ModuleName, "YY", 2);
    const unsigned long reported = host::assert_report_count();
    while (kavo_mm_router_module_count() < KAVO_MMR_MODULES) {
        const std::size_t before = kavo_mm_router_module_count();
        kavo_mm_router_register(filler);
        // Besides checking the count, this ends the loop if a registration adds no row; the loop
        // would otherwise not finish.
        ASSERT_EQ(kavo_mm_router_module_count(), before + 1);
    }
    EXPECT_EQ(host::assert_report_count(), reported);
    // With the table full, the refusal shows as one more assert report while the count stays the
    // same.
    kavo_mm_router_register(filler);
    EXPECT_EQ(host::assert_report_count(), reported + 1);
    EXPECT_EQ(kavo_mm_router_module_count(), KAVO_MMR_MODULES);
    // Drops the rows added here. Without it the full table would be left to any later case that
    // registers a module.
    kavo_mm_router_modules_keep(at_start);
    EXPECT_EQ(kavo_mm_router_module_count(), at_start);
}

TEST_F(RouterTest, SuspendCarriesItsTransactionToBlockZero) {
    Registered();
    Request(CS_SUSPEND, 7);
    // The message and its trace line reach the capture through different ports, so each is waited
    // for.
    ASSERT_TRUE(g.wait([] { return CountOut(RM_NW_CS_SUSPEND, KAVO_NW_MODULE_RM) >= 1; }));
    ASSERT_TRUE(g.wait([] { return !g.traces.empty(); }));
    {
        std::lock_guard<std::mutex> l(g.lock);
        EXPECT_EQ(g.traces.back(), "RM -> NW : CS_SUSPEND");
    }
    Answer(RM_NW_CS_SUSPEND_DONE);
    RM_BLOCK* b = WaitBlock(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->one, 1);
    EXPECT_EQ(b->layer, RM_BLOCK_LAYER);
    EXPECT_EQ(b->id, RM_NET_CS_CONTROL_RESP);
    // The transaction is not in the network's answer; it is the 7 that the request left in
    // g_transaction.
    EXPECT_EQ(b->transaction, 7);
    EXPECT_EQ(b->cause, 0);
}

TEST_F(RouterTest, ForwardedRequestsAndTheirNetworkMessages) {
    Registered();
    // One row per request: its parameters, the message and payload the network must see, the trace
    // line and the state byte left behind.
    struct Case {
        std::uint16_t request;
        Bytes params;
        std::uint16_t message;
        Bytes payload;
        const char* trace;
        std::uint8_t state;
    };
    // The power-on parameters pass unchanged. The manual selections turn BCD into characters, 00
    // F1 20 into "00102?", and their fourth parameter byte must not appear. State 4 marks the
    // requests that are no selection.
    const Case cases[] = {
        {NET_RM_REQUEST_REQ, {7, 0}, RM_NW_CS_POWER_ON, {7, 0}, "RM -> NW : NET_RM_REQUEST_REQ:CS_POWER_ON", 4},
        {CS_PLMN_PREPROG_SELECTION, {}, RM_NW_AUTOMATIC_SELECTION, {}, "RM -> NW : CS_PLMN_PREPROG_SELECTION", 2},
        {CS_RESUME, {}, RM_NW_CS_RESUME, {}, "RM -> NW : CS_RESUME", 4},
        {NET_RM_AVAILABLE_CANCEL_REQ, {}, RM_NW_SEARCH_CANCEL, {}, "RM -> NW : NET_RM_AVAILABLE_CANCEL_REQ", 4},
        {CS_PLMN_SEARCH_REQ, {2, 0}, RM_SEARCH_NEXT_NETWORK_REQ, {}, "RM -> NW : RM_SEARCH_NEXT_NETWORK_REQ", 4},
        {CS_PLMN_MANUAL_SELECTION, {0x00, 0xF1, 0x20, 3}, RM_NW_MANUAL_SELECTION, {'0', '0', '1', '0', '2', '?'},
         "RM -> NW : CS_PLMN_MANUAL_SELECTION", 1},
        {CS_PLMN_MANUAL_SELECTION, {0x13, 0x00, 0x62, 3}, RM_NW_MANUAL_SELECTION, {'3', '1', '0', '2', '6', '0'},
         "RM -> NW : CS_PLMN_MANUAL_SELECTION", 1},
    };
    std::uint8_t transaction = 20;
    for (const Case& c : cases) {
        TearDown();
        // Messages with the same id may be left from other cases or from the row before, as with
        // the two manual selections.
        const std::size_t before = [&] {
            std::lock_guard<std::mutex> l(g.lock);
            return CountOut(c.message, KAVO_NW_MODULE_RM);
        }();
        // Every row gets a new transaction, 21 to 27, so a value kept from the row before would be
        // noticed.
        Request(c.request, ++transaction, c.params);
        EXPECT_EQ(rm_sim_transaction(), transaction);
        EXPECT_EQ(rm_sim_state(), c.state);
        ASSERT_TRUE(g.wait([&] { return CountOut(c.message, KAVO_NW_MODULE_RM) == before + 1; })) << c.trace;
        // Held to the end of the row, which keeps the reference into g.out good.
        std::lock_guard<std::mutex> l(g.lock);
        const Bytes& m = *LastOut(c.message, KAVO_NW_MODULE_RM);
        EXPECT_EQ(std::string(HeaderOf(m).ModuleName), "RM");
        EXPECT_EQ(HeaderOf(m).ConnectionId, kMobile);
        // The payload lies between the 24 header bytes and the 4 bytes that close the message.
        EXPECT_EQ(Bytes(m.begin() + 24, m.end() - 4), c.payload);
        ASSERT_FALSE(g.traces.empty());
        EXPECT_EQ(g.traces.back(), c.trace);
    }
    // The answer carries the transaction of the last request forwarded.
    TearDown();
    Answer(RM_NW_CS_RESUME_DONE);
    RM_BLOCK* b = WaitId(RM_NET_CS_CONTROL_RESP);
    ASSERT_NE(b, nullptr);
    // 27, the number given to the last row.
    EXPECT_EQ(b->transaction, transaction);
}

// The case needs no registered mobile, since nothing here goes to the network, and no waits, since
// the blocks are built during Request on the test's own thread.
TEST_F(RouterTest, RequestsWithoutNetworkAnswerAreAnsweredOrTraced) {
    struct Case {
        std::uint16_t id;
        // An int, so that -1 can stand beside the 16-bit block ids.
        int block;  // -1: none
        std::uint8_t extra;
        const char* trace;
    };
    const Case cases[] = {
        {CS_POWER_OFF, RM_NET_CS_CONTROL_RESP, 0, "RM -> NW : Unhandelled rm_message_ujx_request: (5501)"},
        {5545, RM_NET_SERVICE_CNF, 0, "RM -> NW : Unhandelled rm_message_ujx_request: (5545)"},
        {5547, RM_NET_SERVICE_CNF, 2, "RM -> NW : Unhandelled rm_message_ujx_request: (5547)"},
        {RM_INFO_REQ, RM_NET_INFO_CNF, 0, "RM -> NW : Unhandelled rm_message_ujx_request: (5569)"},
        {5570, -1, 0, "RM -> NW : Unhandelled rm_message_ujx_request: (5570)"},
        {CS_PLMN_SELECTION_MODE, -1, 0, "RM -> NW : Unhandelled CS_PLMN_SELECTION_MODE"},
    };
    for (const Case& c : cases) {
        TearDown();
        Request(c.id, 9);
        std::lock_guard<std::mutex> l(g.lock);
        // Exactly one line: a request that was also forwarded would have traced a second.
        ASSERT_EQ(g.traces.size(), 1u) << c.id;
        EXPECT_EQ(g.traces[0], c.trace);
        if (c.block < 0) {
            EXPECT_TRUE(g.blocks.empty()) << c.id;
            continue;
        }
        ASSERT_EQ(g.blocks.size(), 1u) << c.id;
        EXPECT_EQ(g.blocks[0]->id, c.block);
        EXPECT_EQ(g.blocks[0]->transaction, 9);
        EXPECT_EQ(g.blocks[0]->cause, 0);
        // For the service modes this is the id's distance from 5545, so 5547 gives 2.
        EXPECT_EQ(g.blocks[0]->extra, c.extra);
        EXPECT_EQ(g.blocks[0]->count, 0);
    }
}

TEST_F(RouterTest, SearchReportsTheFoundNetworksInOrder) {
    Registered();
    // Sets transaction 3 without asking for a network. A search request would send the first
    // "next" message itself, and the count below would be one higher.
    Request(NET_RM_USER_RESELECTION_REQ, 3);
    const std::size_t next = [] {
        std::lock_guard<std::mutex> l(g.lock);
        return CountOut(RM_SEARCH_NEXT_NETWORK_REQ, KAVO_NW_MODULE_RM);
    }();
    const char* networks[] = {"00101?", "00102?", "310260"};
    for (const char* plmn : networks) {
        Bytes payload(plmn, plmn + 6);
        // Band 1, item byte 2 and value A 1 complete the nine bytes that one row of the found list
        // takes.
        payload.insert(payload.end(), {0x01, 0x02, 0x01});
        Answer(RM_NW_NETWORK_FOUND, payload);
    }
    // One step short of its fields: dropped.
    Answer(RM_NW_NETWORK_FOUND, Bytes(8, '0'));
    Answer(RM_NW_SEARCH_COMPLETE);
    RM_BLOCK* b = WaitBlock(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id, RM_NET_SEARCH_CNF);
    EXPECT_EQ(b->transaction, 3);
    // The list is still there after the result has been reported; the next search request empties
    // it.
    EXPECT_EQ(rm_sim_found_count(), 3u);
    // Each network found asks for the next.
    EXPECT_TRUE(g.wait([&] { return CountOut(RM_SEARCH_NEXT_NETWORK_REQ, KAVO_NW_MODULE_RM) == next + 3; }));
    // Two sub-blocks for each of the three networks: all the search items come first, then all the
    // PLMN infos.
    ASSERT_EQ(b->count, 6);
    const std::uint8_t* p = b->data;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[0], NET_SB_SEARCH_ITEM);
        EXPECT_EQ(p[3], i) << "index";
        EXPECT_EQ(p[2], 2) << "item byte";
        // Byte 1 of a sub-block is its own length, so adding it leads to the next one.
        p += p[1];
    }
    // "310260" packs to 13 00 62. The two-digit MNCs leave F in the high half of byte 1.
    const Bytes plmns[] = {{0x00, 0xF1, 0x10}, {0x00, 0xF1, 0x20}, {0x13, 0x00, 0x62}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[0], NET_SB_PLMN_INFO);
        EXPECT_EQ(p[1], 8);
        EXPECT_EQ(Bytes(p + 2, p + 5), plmns[i]);
        EXPECT_EQ(p[5], 0) << "band bits 1";
        EXPECT_EQ(p[6], 1) << "value A";
        p += p[1];
    }
    // The sub-block lengths must add up exactly to the block's length.
    EXPECT_EQ(p, b->data + b->length);
    EXPECT_NE(b->extra_data, nullptr);
    // The next search starts with an empty list.
    TearDown();
    Request(CS_PLMN_SEARCH_REQ, 4, {2, 0});
    // Can be checked without a wait, as the request clears the count before it returns.
    EXPECT_EQ(rm_sim_found_count(), 0u);
    EXPECT_EQ(rm_sim_transaction(), 4);
}

TEST_F(RouterTest, SelectionCausesAndTheCurrentRecord) {
    Registered();
    struct Case {
        std::uint8_t result, cause;
    };
    // 204 is not in the translation table and takes the default. Success comes last, so the
    // registration and signal blocks checked after the loop are still in the capture.
    const Case cases[] = {{120, 9}, {204, 204}, {100, 1}, {150, 10}, {0, 0}};
    // A record kept from an earlier case could equal the one reported here, and an unchanged
    // record is not reported again.
    rm_net_clear_for_test();
    Request(NET_RM_USER_RESELECTION_REQ, 4);
    for (const Case& c : cases) {
        TearDown();
        // Result, a byte not used, MCC and MNC characters, band bits 4, another byte not used,
        // value A 2.
        Bytes payload = {c.result, 0, '0', '0', '1', '0', '1', '?', 0x04, 0, 0x02};
        Answer(RM_NW_SELECTION_DONE, payload);
        RM_BLOCK* b = WaitId(RM_NET_SELECT_CNF);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->cause, c.cause) << int(c.result);
        EXPECT_EQ(b->transaction, 4);
    }
    // Cause 0: the selected network is the mobile's, reported as block 1.
    RM_BLOCK* reg = WaitId(RM_NET_REG_STATUS_IND);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->id, RM_NET_REG_STATUS_IND);
    ASSERT_EQ(reg->count, 2);
    EXPECT_EQ(reg->data[0], NET_SB_REG_STATUS);
    EXPECT_EQ(reg->data[2], 0) << "registered";
    // The first sub-block's length byte leads to the cell sub-block behind it.
    const std::uint8_t* cell = reg->data + reg->data[1];
    EXPECT_EQ(cell[0], NET_SB_CELL);
    EXPECT_EQ(cell[1], 20);
    EXPECT_EQ(Bytes(cell + 8, cell + 11), (Bytes{0x00, 0xF1, 0x10}));
    EXPECT_EQ(cell[11], 1) << "band bit 2 only";
    EXPECT_EQ(cell[12], 2) << "value A";
    EXPECT_EQ(cell[15], 1) << "value D: short messages on the circuit side";
    // In a cell: the signal report's first sample follows.
    RM_BLOCK* signal = WaitId(RM_NET_SIGNAL_IND);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->cause, 80);
    EXPECT_EQ(signal->extra, 0);
    const RM_NET_RECORD& now = rm_net_current();
    EXPECT_EQ(now.bytes[RM_REC_NO_CELL], 0);
    // The state byte of the user reselection request, which no later request has replaced.
    EXPECT_EQ(now.bytes[RM_REC_MODE], 3);
    // The names changed: the same record once more.
    TearDown();
    // A bare message is just its two id bytes.
    auto* bare = static_cast<std::uint8_t*>(os_block_alloc(2));
    const std::uint16_t names = NET_RM_OPER_NAMES_CHANGED_IND;
    std::memcpy(bare, &names, 2);
    rm_sim_request(reinterpret_cast<SimWord>(bare));
    // Exactly one block and no wait: the report is built while the request is handled, and
    // TearDown has cleared what came before.
    ASSERT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(g.blocks[0]->id, RM_NET_REG_STATUS_IND);
}

TEST_F(RouterTest, SelectionRecordTakesTheStateByte) {
    Registered();
    // The answer comes before the task takes another request.
    rm_net_clear_for_test();
    Request(NET_RM_USER_RESELECTION_REQ, 2);
    // Only the selection requests leave something other than 4 here, and the answer below must
    // pick this value up.
    EXPECT_EQ(rm_sim_state(), 3);
    Bytes payload = {110, 0, '0', '0', '1', '0', '2', '?', 0x01, 0, 0x00};
    Answer(RM_NW_SELECTION_DONE, payload);
    RM_BLOCK* b = WaitId(RM_NET_SELECT_CNF);
    ASSERT_NE(b, nullptr);
    // Result 110 is translated to 5. The registration status is still reported and the record
    // still takes the mode, although the selection did not succeed.
    EXPECT_EQ(b->cause, 5);
    // The record's byte 1 was the state byte 3; it became the mode.
    RM_BLOCK* reg = WaitId(RM_NET_REG_STATUS_IND);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(rm_net_current().bytes[RM_REC_MODE], 3);
}

// ---- The RM blocks' builders alone ----

class RmNetTest : public ::testing::Test {
protected:
    // Frees what other suites may have left, since the capture is shared by the whole program. No
    // draining is needed: the builders are called on the test's thread.
    void SetUp() override {
        TearDown();
        rm_block_sink_set(TakeBlock);
        rm_net_clear_for_test();
    }
    void TearDown() override {
        std::lock_guard<std::mutex> l(g.lock);
        for (RM_BLOCK* b : g.blocks) rm_block_free(b);
        g.blocks.clear();
    }
    // Bytes not listed are zero, which for RM_REC_NO_CELL means that there is a cell. The record
    // is handed to the rm_net call it is made for and is not freed here.
    static RM_NET_RECORD* Record(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
        auto* r = static_cast<RM_NET_RECORD*>(os_block_alloc(sizeof(RM_NET_RECORD)));
        std::memset(r, 0, sizeof *r);
        for (auto [at, v] : bytes) r->bytes[at] = v;
        return r;
    }
};

TEST_F(RmNetTest, CausesBandsAndEmptySearches) {
    struct CauseCase {
        std::uint8_t rm, block;
    };
    // 0 and 7 stay as they are, 8, 11 and 13 have numbers of their own, and the values tried above
    // 13 fall back to 1.
    for (const CauseCase c : {CauseCase{0, 0}, {7, 7}, {8, 10}, {11, 17}, {13, 18}, {14, 1}, {200, 1}})
        EXPECT_EQ(rm_net_cause(c.rm), c.block) << int(c.rm);

    // A null list is a search that found nothing: the block still goes out, with its cause
    // translated from 11 to 17 and no data.
    rm_net_search_result(6, 11, nullptr);
    ASSERT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(g.blocks[0]->id, RM_NET_SEARCH_CNF);
    EXPECT_EQ(g.blocks[0]->count, 0);
    EXPECT_EQ(g.blocks[0]->data, nullptr);
    EXPECT_EQ(g.blocks[0]->cause, 17);

    struct BandCase {
        std::uint8_t bits, band;
    };
    // Either of the two lowest bits gives band 0, even next to bit 2 (0x05); bit 2 alone gives 1;
    // none of the three gives 2.
    for (const BandCase c : {BandCase{0x01, 0}, {0x02, 0}, {0x05, 0}, {0x04, 1}, {0x00, 2}, {0x08, 2}}) {
        // The zeroed link makes each entry a list of one, which is handed over with the call.
        auto* e = static_cast<RM_FOUND_NETWORK*>(os_block_alloc(sizeof(RM_FOUND_NETWORK)));
        std::memset(e, 0, sizeof *e);
        e->band = c.bits;
        e->value_a = 9;
        rm_net_search_result(0, 0, e);
        // The blocks of earlier rows stay in the capture, so the newest is the last.
        const RM_BLOCK* b = g.blocks.back();
        ASSERT_EQ(b->count, 2);
        // Skips the search item by its length byte to reach the PLMN info.
        const std::uint8_t* info = b->data + b->data[1];
        EXPECT_EQ(info[5], c.band) << int(c.bits);
        EXPECT_EQ(info[6], 3) << "value A 9 maps to 3";
    }
}

TEST_F(RmNetTest, RecordsReportOnceAndOutsideACellWithoutNames) {
    // Outside a cell the selection carries one sub-block of 8 bytes and no names. Status 2 comes
    // out as 3, and mode 1 unchanged.
    rm_net_select_result(1, 8, Record({{RM_REC_NO_CELL, 1}, {RM_REC_STATUS, 2}, {RM_REC_MODE, 1}}));
    ASSERT_GE(g.blocks.size(), 1u);
    const RM_BLOCK* sel = g.blocks[0];
    EXPECT_EQ(sel->id, RM_NET_SELECT_CNF);
    ASSERT_EQ(sel->count, 1);
    EXPECT_EQ(sel->length, 8);
    EXPECT_EQ(Bytes(sel->data, sel->data + 4), (Bytes{NET_SB_REG_STATUS, 8, 3, 1}));
    TearDown();

    rm_net_reg_status(Record({{RM_REC_NO_CELL, 1}, {RM_REC_STATUS, 7}, {RM_REC_EXTRA_FLAG, 1}, {RM_REC_EXTRA, 0x42}}));
    // An equal record in a separate block: the comparison is by content, and the second call must
    // add nothing.
    rm_net_reg_status(Record({{RM_REC_NO_CELL, 1}, {RM_REC_STATUS, 7}, {RM_REC_EXTRA_FLAG, 1}, {RM_REC_EXTRA, 0x42}}));
    ASSERT_EQ(g.blocks.size(), 1u);
    const RM_BLOCK* reg = g.blocks[0];
    EXPECT_EQ(reg->id, RM_NET_REG_STATUS_IND);
    ASSERT_EQ(reg->count, 2);
    EXPECT_EQ(reg->data[2], 8) << "status 7 is reported as 8";
    // The first sub-block is 8 bytes long, so the service extra starts at offset 8.
    EXPECT_EQ(Bytes(reg->data + 8, reg->data + 12), (Bytes{NET_SB_SERVICE_EXTRA, 4, 0x42, 0}));
    TearDown();

    // The reset value: no cell, status 7 (8), mode 100 (0).
    rm_net_clear_for_test();
    rm_net_reset();
    ASSERT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(Bytes(g.blocks[0]->data, g.blocks[0]->data + 4), (Bytes{NET_SB_REG_STATUS, 8, 8, 0}));
}

// Writes no terminator; the returned count alone gives the length, and it never exceeds `room`.
std::uint16_t TestPlmnName(const std::uint8_t*, gsm_ucs2* out, std::uint16_t room) {
    const char* name = "Test Network";
    std::uint16_t n = 0;
    for (; name[n] && n < room; ++n) out[n] = static_cast<gsm_ucs2>(name[n]);
    return n;
}

TEST_F(RmNetTest, NamesGoIntoTheRegistrationStatus) {
    static const RmNetNameSource names = {TestPlmnName, nullptr, nullptr};
    rm_net_name_source_set(&names);
    rm_net_reg_status(Record({{RM_REC_PLMN, 0x00}, {RM_REC_PLMN + 1, 0xF1}, {RM_REC_PLMN + 2, 0x10}, {RM_REC_MODE, 4}}));
    // Taken out right after the one call that needs it, and before the first ASSERT, so a failure
    // cannot leave the names to later cases.
    rm_net_name_source_set(nullptr);
    ASSERT_EQ(g.blocks.size(), 1u);
    const std::uint8_t* sb = g.blocks[0]->data;
    EXPECT_EQ(sb[0], NET_SB_REG_STATUS);
    // The header takes 6 bytes and the twelve characters 24, together 30, which becomes 32.
    EXPECT_EQ(sb[1], 32) << "6 + 2 * 12 rounded up";
    EXPECT_EQ(sb[4], 0) << "no second name";
    ASSERT_EQ(sb[5], 12);
    std::string text;
    // Each character takes two bytes with the high one first, so the text is in every second byte
    // from offset 7.
    for (int i = 0; i < 12; ++i) text.push_back(static_cast<char>(sb[6 + 2 * i + 1]));
    EXPECT_EQ(text, "Test Network");
}

}  // namespace

// ---- The intake's fuzz seeds ----

#include "rm_fuzz.h"
#include "seed_replay.h"

namespace {

TEST(RmFuzzSeeds, ReplayThroughTheIntake) {
    auto message = [](std::uint16_t id, Bytes payload) {
        return KavoNWMessageBuild(KAVO_NW_TO_MOBILE, KAVO_NW_MODULE_RM, id, 0, 5, payload.data(), payload.size());
    };
    // Ten payload bytes are one too few for a selection answer, whose last field read is byte 10.
    Bytes shortField = message(RM_NW_SELECTION_DONE, Bytes(10, '1'));
    // The payload has its full eleven bytes, 24 + 11 + 4 = 39 in all; only the length field is
    // wrong.
    Bytes lying = message(RM_NW_SELECTION_DONE, Bytes(11, '1'));
    lying[20] = 200;  // a length past the bytes read
    const std::vector<Bytes> seeds = {
        message(RM_NW_CS_POWER_ON_DONE, {}),
        message(RM_NW_NETWORK_FOUND, {'0', '0', '1', '0', '1', '?', 1, 2, 1}),
        message(RM_NW_NETWORK_FOUND, Bytes(8, '9')),
        message(RM_NW_SEARCH_COMPLETE, {}),
        message(RM_NW_SEARCH_CANCELLED, {18}),
        message(RM_NW_SEARCH_CANCELLED, {}),
        message(RM_NW_SELECTION_DONE, {0, 0, '0', '0', '1', '0', '1', '?', 4, 0, 2}),
        shortField,
        lying,
        Bytes(27, 0),
    };
    rm_net_clear_for_test();
    // Eight of the ten seeds count. The lying length and the 27 bytes fail as messages, while
    // short payloads pass the intake and are dropped later by rm_sim_network_message.
    EXPECT_EQ(fuzz_seeds_replay(seeds, "rm_intake", rm_intake_fuzz_one), 8u);
}

}  // namespace
