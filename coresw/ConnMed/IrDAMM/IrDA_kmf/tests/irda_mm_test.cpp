// The IrDA media module on a running kernel: requests dispatched by the
// module's state, the replies it holds and sends, the peer's registration
// and end points as the link layer answers them, the connection slot, and
// the simulation's hooks. What the module hands to the link layer is
// captured; the manager's and the stack's tasks record their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "irda_harness.h"
#include "irda_mgr.h"
#include "irda_mm.h"
#include "kavo_rpc.h"
#include "irlap_codec.h"
#include "kavo_irda_mm_04.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "zn.h"

namespace {

constexpr os_task_id kDriver = 2;

using Bytes = std::vector<std::uint8_t>;
struct Out {
    Bytes bytes;
    bool checked;
};
std::vector<Out> g_out;

void capture(std::uint8_t* m, bool checked) {
    g_out.push_back({Bytes(m, m + kmf_block_size(m)), checked});
    kmf_block_free(m);
}

std::mutex g_postsLock;
std::vector<std::pair<os_task_id, SimWord>> g_posts;
void record(os_task_id self) {
    for (;;) {
        const SimWord w = os_msg_receive();
        std::lock_guard<std::mutex> g(g_postsLock);
        g_posts.emplace_back(self, w);
    }
}
void manager_task() { record(IRDA_MGR_TASK); }
void stack_task() { record(IRDA_TASK); }

constexpr os_timer_id kWait = 2;

void reset() {
    irda_mm_clear_for_test();
    for (auto& e : irlap_discovery_log) {
        if (e.nickname) os_block_dealloc(e.nickname);
        e = {};
    }
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESET);
    g_out.clear();
}

// A request of `payload` bytes from a local client (device 0, object 0x2A).
std::uint8_t* request(std::uint8_t resource, Bytes payload, std::uint8_t media = ZN_MEDIA_CONTROL_BYTE) {
    const auto size = static_cast<std::uint32_t>(KMF_HEADER_SIZE + payload.size());
    auto* m = kmf_block_alloc(size, false);
    EXPECT_NE(m, nullptr);
    std::memset(m, 0, size);
    zn_media_set(m, media);
    zn_resource_set(m, resource);
    zn_size_set(m, size);
    zn_sender_set(m, 0x2A);
    std::memcpy(m + KMF_HEADER_SIZE, payload.data(), payload.size());
    return m;
}

void dispatch(std::uint8_t resource, Bytes payload) { irda_mm_dispatch(request(resource, std::move(payload))); }

// The captured messages' resource, message id and payload bytes 2 on.
std::string show(const std::vector<Out>& out) {
    std::string s;
    for (const Out& o : out) {
        char b[8];
        std::snprintf(b, sizeof b, "%02X:", o.bytes[3]);
        s += b;
        for (std::size_t i = KMF_HEADER_SIZE + 1; i < o.bytes.size(); ++i) {
            std::snprintf(b, sizeof b, " %02X", o.bytes[i]);
            s += b;
        }
        s += "; ";
    }
    return s;
}

void run(void (*scenario)()) {
    kt::Tables t;
    t.task(kDriver, "IRDA_MM_TEST_TASK", scenario, 20);
    irda_test::tasks(t, stack_task, manager_task);
    irda_test::timers(t);
    t.timer(kWait, "WAIT_TIMER", kDriver);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, kDriver});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

// A slot of the OBEX type on device entry 0 in `slot_state`, registered
// with device key 0x80.
void put_slot(std::uint8_t slot_state, std::uint8_t type = IRDA_OBJ_OBEX) {
    ASSERT_EQ(irda_mm_slot_alloc(), 0);
    irda_mm_slot& s = irda_mm.slot;
    s.state = slot_state;
    s.object_type = type;
    s.own_object = type;
    s.device = 0;
    s.own_device = 0x80;
    s.ep_id[0] = 0xD9;
    s.ep_id[1] = 0x05;
    irda_mgr_devices[0].key = 0x80;
}

// A held start reply.
std::uint8_t* reply_for_test() {
    std::uint8_t* r = irda_zn_msg_new(nullptr, 12);
    zn_msg_id_set(r, IRDA_MC_START_REPLY);
    return r;
}

// ---- Media control by state ----

void media_control_scenario() {
    irda_mm_output_capture(capture);
    const std::uint32_t blocks = kt::live_blocks();

    // A start from idle is held until the stack is up; a second start while
    // it is pending gets the default reply with error 12.
    reset();
    dispatch(0xD7, {1, 0x03, 0x14});
    EXPECT_EQ(irda_mm.state, IRDA_MM_START_PENDING);
    EXPECT_FALSE(irda_mm_available());
    EXPECT_TRUE(g_out.empty());
    dispatch(0xD7, {2, 0x03, 0x14});
    EXPECT_EQ(show(g_out), "D7: 04 14 0C; ");
    EXPECT_EQ(g_out[0].bytes[KMF_HEADER_SIZE], 2) << "the second request's transaction";
    g_out.clear();
    irda_mm_start_complete();
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    // The first start's reply, then the link status 0 to the subscribers.
    EXPECT_EQ(show(g_out), "D7: 04 14 00; D7: 0B 14 00 00 00; ");
    EXPECT_EQ(g_out[0].bytes[KMF_HEADER_SIZE], 1);
    EXPECT_EQ(g_out[0].bytes[6], 0x2A) << "to the requester";
    // The start opened the stack: the manager got its open message.
    EXPECT_TRUE(kt::idle_until(kWait, [] {
        std::lock_guard<std::mutex> g(g_postsLock);
        for (const auto& p : g_posts) {
            if (p == std::pair<os_task_id, SimWord>{IRDA_MGR_TASK, IRDA_MGR_OPEN}) return true;
        }
        return false;
    }));

    // The state query is answered in every state but the field test's.
    for (std::uint8_t state = 0; state <= 9; ++state) {
        SCOPED_TRACE(int(state));
        reset();
        irda_mm.state = state;
        dispatch(0xD7, {7, 0x09, 0x14, 14});
        ASSERT_EQ(g_out.size(), 1u);
        EXPECT_EQ(show(g_out), "D7: 0A 14 0F " + [&] {
            char b[4];
            std::snprintf(b, sizeof b, "%02X", state);
            return std::string(b);
        }() + "; ");
    }

    // The default replies: media control with error 12, pipes with 10.
    const struct {
        const char* name;
        std::uint8_t resource;
        Bytes payload;
        std::string out;
    } defaults[] = {
        {"stop while idle", 0xD7, {1, 0x05, 0x14}, "D7: 06 14 0C; "},
        {"close while idle", 0xD7, {1, 0x07, 0x14}, "D7: 08 14 0C; "},
        {"another command", 0xD7, {1, 0x09, 0x14, 99}, "D7: 0A 14 0C 00; "},
        {"0x18", 0xD7, {1, 0x18, 0x14}, "D7: 19 0C; "},
        {"an indication", 0xD7, {1, 0x0B, 0x14}, ""},
        {"pipe connect", 0xD9, {1, 0x40, 7, 0}, "D9: 41 07 0A; "},
        {"pipe disconnect", 0xD9, {1, 0x42, 7, 0}, "D9: 43 07 0A; "},
        {"pipe 0x44", 0xD9, {1, 0x44, 7, 0}, "D9: 45 07 0A; "},
        {"pipe enable", 0xD9, {1, 0x46, 7, 0}, "D9: 47 07 0A; "},
        {"pipe 0x4A", 0xD9, {1, 0x4A, 7, 0}, "D9: 4B 07 0A; "},
        {"pipe 0x4C", 0xD9, {1, 0x4C, 7, 0}, "D9: 4D 07 0A; "},
        {"pipe 0x48: bytes 3 and 4 swapped", 0xD9, {1, 0x48, 7, 0x33, 0x44}, "D9: 49 07 44 33 0A; "},
        {"pipe data", 0xD9, {1, 0x20, 7, 0}, ""},
    };
    for (const auto& c : defaults) {
        SCOPED_TRACE(c.name);
        reset();
        dispatch(c.resource, c.payload);
        EXPECT_EQ(show(g_out), c.out);
    }

    // Too short for its ids: dropped, nothing answered.
    reset();
    dispatch(0xD7, {1});
    EXPECT_TRUE(g_out.empty());

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);

    // In the field test's state the field test takes every message, the
    // state query too (what it keeps is its own: no block count here).
    irda_mm.state = IRDA_MM_FIELD_TEST;
    dispatch(0xD7, {7, 0x09, 0x14, 14});
    EXPECT_TRUE(g_out.empty());
    reset();
    irda_mm_output_capture(nullptr);
    kt::finish();
}

TEST(IrdaMmDispatch, MediaControlByState) { run(media_control_scenario); }

// ---- Stop and close with services active ----

void stop_scenario() {
    irda_mm_output_capture(capture);
    const std::uint32_t blocks = kt::live_blocks();

    // A stop while a service is active closes it; 0x06 goes out only after
    // the end point is removed and the stack reset.
    reset();
    irda_mm.state = IRDA_MM_ACTIVE;
    put_slot(IRDA_SLOT_CONNECTED);
    dispatch(0xD7, {3, 0x05, 0x14});
    EXPECT_EQ(irda_mm.state, IRDA_MM_STOPPING);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_CLOSING_ENDED);
    EXPECT_EQ(show(g_out), "DB: 07 00 00 D9 05 00 00; ") << "only the removal";
    g_out.clear();
    // The removal answered (as the name service answers, to the slot's object).
    std::uint8_t* a = request(ZN_RES_NAME, {0, 0x08, 0});
    zn_receiver_set(a, zn_address_make(0x80, IRDA_OBJ_OBEX));
    irda_mm_dispatch(a);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_FREE);
    EXPECT_EQ(irda_mm.state, IRDA_MM_IDLE);
    EXPECT_TRUE(irda_mm_available());
    // The device released, the stop answered, the media reset indicated.
    EXPECT_EQ(show(g_out), "D7: 06 14 00; D7: 0B 14 00 04 00; D0:; ");
    EXPECT_EQ(g_out[0].bytes[KMF_HEADER_SIZE], 3);
    EXPECT_EQ(irda_mgr_devices[0].key, IRDA_KEY_NONE);

    // A second stop while stopping: the first reply goes out, the second is
    // held and answered by the reset; nothing is left behind.
    reset();
    irda_mm.state = IRDA_MM_ACTIVE;
    put_slot(IRDA_SLOT_EP_CREATED);
    dispatch(0xD7, {1, 0x05, 0x14});
    g_out.clear();
    dispatch(0xD7, {2, 0x05, 0x14});
    EXPECT_EQ(show(g_out), "D7: 06 14 00; ");
    EXPECT_EQ(g_out[0].bytes[KMF_HEADER_SIZE], 1) << "the first requester is answered";
    ASSERT_NE(irda_mm.pending, nullptr);
    EXPECT_EQ(irda_mm.pending[KMF_HEADER_SIZE], 2);
    g_out.clear();
    irda_mm_slot_free(0);
    EXPECT_EQ(show(g_out), "D7: 06 14 00; D7: 0B 14 00 04 00; ");
    EXPECT_EQ(g_out[0].bytes[KMF_HEADER_SIZE], 2);
    EXPECT_EQ(irda_mm.pending, nullptr);

    // A stop with nothing open resets at once.
    reset();
    irda_mm.state = IRDA_MM_STARTED;
    dispatch(0xD7, {4, 0x05, 0x14});
    EXPECT_EQ(show(g_out), "D7: 06 14 00; D7: 0B 14 00 04 00; ");
    EXPECT_EQ(irda_mm.state, IRDA_MM_IDLE);

    // Close connections: from active it waits for the slot, else at once.
    reset();
    irda_mm.state = IRDA_MM_ACTIVE;
    put_slot(IRDA_SLOT_EP_CREATED);
    dispatch(0xD7, {5, 0x07, 0x14});
    EXPECT_EQ(irda_mm.state, IRDA_MM_CLOSING);
    EXPECT_EQ(show(g_out), "DB: 07 00 00 D9 05 00 00; ");
    g_out.clear();
    irda_mm_slot_free(0);
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    EXPECT_EQ(show(g_out), "D7: 08 14 00; ");
    reset();
    irda_mm.state = IRDA_MM_STARTED;
    dispatch(0xD7, {6, 0x07, 0x14});
    EXPECT_EQ(show(g_out), "D7: 08 14 00; ");
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    irda_mm_output_capture(nullptr);
    kt::finish();
}

TEST(IrdaMmStop, RepliesHeldUntilTheResetAndNeverOverwritten) { run(stop_scenario); }

// ---- Registration and end points as the link layer answers them ----

void registration_scenario() {
    irda_mm_output_capture(capture);
    const std::uint32_t blocks = kt::live_blocks();
    reset();
    irda_mm.state = IRDA_MM_STARTED;
    const std::uint8_t text[] = {'a', 'b', 'c'};
    irda_mm_open_obex(512, text, sizeof text);
    EXPECT_EQ(irda_mm.state, IRDA_MM_ACTIVE);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_REGISTERING);
    EXPECT_EQ(irda_mm.slot.frame_size, 512);
    EXPECT_EQ(irda_mm.slots_used, 1);
    ASSERT_EQ(irda_mm.slot.stored_length, 3);
    EXPECT_EQ(0, std::memcmp(irda_mm.slot.stored, text, 3));
    ASSERT_EQ(g_out.size(), 1u);
    const Bytes reg = {0x14, 0x00, 0xFE, 0xD0, 11, 0, 2, 0, 0x45, 0x23, 2, 128, 0, 0, 0, 0, 0};
    EXPECT_EQ(g_out[0].bytes, reg);
    EXPECT_TRUE(g_out[0].checked);

    // The answer as the link layer's device service makes it from the
    // request: type 3 in the receiver object, the device in payload byte 3.
    auto answer_from = [](const Bytes& q, std::uint8_t id_low, std::uint8_t device) {
        auto* m = kmf_block_alloc(static_cast<std::uint32_t>(q.size()), false);
        std::memcpy(m, q.data(), q.size());
        m[6] = 3;
        m[8] = id_low;
        m[11] = device;
        zn_rdev_set(m, ZN_DEV_NO_ADDRESS);
        zn_sdev_set(m, ZN_DEV_OWN);
        return m;
    };
    // Another identifier: not ours.
    g_out.clear();
    irda_mm_dispatch(answer_from(reg, 0x46, 0x84));
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_REGISTERING);
    EXPECT_TRUE(g_out.empty());
    // Too short for the device byte: dropped.
    {
        auto* m = kmf_block_alloc(11, false);  // payload bytes 0 to 2
        std::memcpy(m, reg.data(), 11);
        m[6] = 3;
        zn_length_set(m, 5);
        irda_mm_dispatch(m);
        EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_REGISTERING);
        EXPECT_TRUE(g_out.empty());
    }
    irda_mm_dispatch(answer_from(reg, 0x45, 0x84));
    EXPECT_EQ(irda_mgr_devices[0].key, 0x84);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_EP_REQUESTED);
    ASSERT_EQ(g_out.size(), 1u);
    const Out ep = g_out[0];
    ASSERT_EQ(ep.bytes.size(), 20u);
    EXPECT_EQ(Bytes(ep.bytes.begin(), ep.bytes.begin() + 8), (Bytes{0x14, 0x00, 0x84, 0xDB, 14, 0, 0, 4}));
    EXPECT_EQ(Bytes(ep.bytes.begin() + 9, ep.bytes.end()),
              (Bytes{0x05, 0, 0, 0xD9, 0x05, 0, 0, 0x84, 4, 0, 0}));

    // The name service's answer goes back to the end point's sender.
    auto ep_answer = [](std::uint8_t device, std::uint8_t result) {
        std::uint8_t* a = request(ZN_RES_NAME, {0, 0x06, result}, 0x14);
        zn_receiver_set(a, zn_address_make(device, IRDA_OBJ_OBEX));
        return a;
    };
    g_out.clear();
    irda_mm_dispatch(ep_answer(0x88, 0));
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_EP_REQUESTED) << "another device's answer";
    irda_mm_dispatch(ep_answer(0x84, 0));
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_EP_CREATED);
    EXPECT_TRUE(g_out.empty());

    // A refused end point frees the slot and releases the device.
    irda_mm.slot.state = IRDA_SLOT_EP_REQUESTED;
    irda_mm_dispatch(ep_answer(0x84, 5));
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_FREE);
    EXPECT_EQ(irda_mm.slots_used, 0);
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0].bytes, (Bytes{0x14, 0x00, 0x84, 0xD0, 2, 0, 8, 0}));
    EXPECT_EQ(irda_mgr_devices[0].key, IRDA_KEY_NONE);

    // A registered device: the end point is asked for at once.
    g_out.clear();
    irda_mgr_devices[0].key = 0x8C;
    irda_mm_open_games(255, nullptr, 0);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_EP_REQUESTED);
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0].bytes[3], 0xDB);
    EXPECT_EQ(Bytes(g_out[0].bytes.begin() + 12, g_out[0].bytes.begin() + 18), (Bytes{0xD9, 0x08, 0, 0, 0x8C, 64}));
    EXPECT_EQ(irda_mm.slot.reg_id, 0x7890);
    EXPECT_EQ(irda_mm.slot.service, 9);
    // A second opener finds no slot.
    irda_mm_open_ircomm();
    EXPECT_EQ(irda_mm.slot.object_type, IRDA_OBJ_GAMES);
    EXPECT_EQ(irda_mm.slots_used, 1);

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    irda_mm_output_capture(nullptr);
    kt::finish();
}

TEST(IrdaMmRegistration, AnswersAsTheLinkLayerSendsThem) { run(registration_scenario); }

// ---- The slot: allocation, close by state, link down ----

void slot_scenario() {
    irda_mm_output_capture(capture);
    const std::uint32_t blocks = kt::live_blocks();

    // Allocation: one slot, then none; the last free resets the stack in
    // state 8 and returns to 3 otherwise.
    for (const std::uint8_t state : {IRDA_MM_STOPPING, IRDA_MM_ACTIVE}) {
        SCOPED_TRACE(int(state));
        reset();
        irda_mm.state = state;
        EXPECT_EQ(irda_mm_slot_alloc(), 0);
        EXPECT_NE(irda_mm.slot.retry_q, nullptr);
        EXPECT_NE(irda_mm.slot.out_q, nullptr);
        EXPECT_EQ(irda_mm_slot_alloc(), 1);
        EXPECT_EQ(irda_mm.slots_used, 1);
        irda_mm_slot_free(1);
        EXPECT_EQ(irda_mm.slots_used, 1) << "only index 0 is a slot";
        irda_mm_slot_free(0);
        EXPECT_EQ(irda_mm.slots_used, 0);
        EXPECT_EQ(irda_mm.slot.retry_q, nullptr);
        EXPECT_EQ(irda_mm.slot.device, IRDA_DEVICE_NONE);
        if (state == IRDA_MM_STOPPING) {
            EXPECT_EQ(irda_mm.state, IRDA_MM_IDLE) << "the stack reset";
            EXPECT_EQ(show(g_out), "D7: 0B 14 00 04 00; ");
        } else {
            EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
            EXPECT_TRUE(g_out.empty());
        }
    }

    // Closing by the slot's state.
    const struct {
        std::uint8_t slot_state;
        std::uint8_t mask;
        std::uint8_t after;
        std::string out;
    } closes[] = {
        {IRDA_SLOT_ALLOCATED, IRDA_OBJ_ALL, IRDA_SLOT_FREE, ""},
        {IRDA_SLOT_REGISTERING, IRDA_OBJ_ALL, IRDA_SLOT_FREE, ""},
        {IRDA_SLOT_EP_REQUESTED, IRDA_OBJ_ALL, IRDA_SLOT_CLOSING, "DB: 07 00 00 D9 05 00 00; "},
        {IRDA_SLOT_EP_CREATED, IRDA_OBJ_ALL, IRDA_SLOT_CLOSING, "DB: 07 00 00 D9 05 00 00; "},
        {IRDA_SLOT_CONNECTED, IRDA_OBJ_ALL, IRDA_SLOT_CLOSING_ENDED, "DB: 07 00 00 D9 05 00 00; "},
        {IRDA_SLOT_CONNECTED, IRDA_OBJ_GAMES, IRDA_SLOT_CONNECTED, ""},
        {IRDA_SLOT_CLOSING, IRDA_OBJ_ALL, IRDA_SLOT_CLOSING, ""},
    };
    for (const auto& c : closes) {
        SCOPED_TRACE(int(c.slot_state) * 1000 + c.mask);
        reset();
        irda_mm.state = IRDA_MM_ACTIVE;
        put_slot(c.slot_state);
        irda_mm_close_types(c.mask);
        EXPECT_EQ(irda_mm.slot.state, c.after);
        EXPECT_EQ(show(g_out), c.out);
    }

    // Link down: nothing when started; discovering with a held reply sends
    // it and returns to started; otherwise the slots close.
    reset();
    irda_mm.state = IRDA_MM_STARTED;
    irda_mm_link_down();
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);

    reset();
    irda_mm.state = IRDA_MM_STARTED;
    dispatch(0xD7, {9, 0x09, 0x14, 12, 4});  // discovery for OBEX
    EXPECT_EQ(irda_mm.state, IRDA_MM_DISCOVERY);
    EXPECT_NE(irda_mm.pending, nullptr);
    EXPECT_TRUE(g_out.empty());
    irda_mm_link_down();
    EXPECT_EQ(show(g_out), "D7: 0A 14 0D 00; ");
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    EXPECT_EQ(irda_mm.discovery_active, 0);

    reset();
    irda_mm.state = IRDA_MM_ACTIVE;
    put_slot(IRDA_SLOT_EP_CREATED);
    irda_mm_link_down();
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_CLOSING);
    EXPECT_EQ(show(g_out), "DB: 07 00 00 D9 05 00 00; ");

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    irda_mm_output_capture(nullptr);
    kt::finish();
}

TEST(IrdaMmSlot, AllocationCloseByStateAndLinkDown) { run(slot_scenario); }

// ---- The simulation's hooks ----

// The hook as the RPC gateway runs it, on this phone task.
void hook(std::uint32_t code) {
    KavoNOS_RPCMsg request{};
    request.argument1 = code;
    irda_kavo_hook(&request);
}

void hooks_scenario() {
    irda_mm_output_capture(capture);
    const std::uint32_t blocks = kt::live_blocks();

    // Below 7: a status indication.
    for (const std::uint32_t code : {0u, 6u}) {
        reset();
        hook(code);
        ASSERT_EQ(g_out.size(), 1u);
        EXPECT_EQ(g_out[0].bytes, (Bytes{0, 0, 0, 0xD7, 8, 0, 0, 0, 0, 0x0B, 0x14, 0, static_cast<std::uint8_t>(code), 0}));
    }
    // Between: the 14-byte command from the control application's object.
    for (const std::uint32_t code : {7u, 202u, 209u}) {
        reset();
        hook(code);
        ASSERT_EQ(g_out.size(), 1u);
        EXPECT_EQ(g_out[0].bytes, (Bytes{0, 0, 0, 0xD7, 7, 0, 0, 0x7A, 1, 0x09, 0x14, static_cast<std::uint8_t>(code), 0, 0}));
        EXPECT_EQ(zn_size(g_out[0].bytes.data()), 13u) << "the length field counts 7";
        EXPECT_FALSE(g_out[0].checked);
    }
    // 210 and above: the test slot with "TESTI".
    for (const std::uint32_t code : {210u, 255u}) {
        reset();
        irda_mm.state = IRDA_MM_STARTED;
        hook(code);
        EXPECT_EQ(irda_mm.state, IRDA_MM_ACTIVE);
        EXPECT_EQ(irda_mm.slot.object_type, IRDA_OBJ_OBEX);
        EXPECT_EQ(irda_mm.slot.frame_size, 1024);
        ASSERT_EQ(irda_mm.slot.stored_length, 5);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(irda_mm.slot.stored), 5), "TESTI");
        EXPECT_EQ(show(g_out), "D0: 23 02 80 00 00 00 00 00; ") << "the registration request";
    }

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    irda_mm_output_capture(nullptr);
    kt::finish();
}

TEST(IrdaMmHooks, SimulationCodes) { run(hooks_scenario); }

// ---- Commands by state, the idle notice, pipe enabled, release ----

void commands_scenario() {
    irda_mm_output_capture(capture);
    const std::uint32_t blocks = kt::live_blocks();

    // Command 203 in state 3 is the discovery command for OBEX: reply 0x0A
    // 13 held, discovery started.
    reset();
    irda_mm.state = IRDA_MM_STARTED;
    dispatch(0xD7, {1, 0x09, 0x14, 203, 0});
    EXPECT_EQ(irda_mm.requested_kind, 4);
    EXPECT_EQ(irda_mm.state, IRDA_MM_DISCOVERY);
    EXPECT_EQ(irda_mm.discovery_active, 1);
    ASSERT_NE(irda_mm.pending, nullptr);
    EXPECT_EQ(irda_mm.pending[KMF_HEADER_SIZE + 3], 13);
    EXPECT_TRUE(g_out.empty());
    // 201 while discovering: the simulated peer is entered and the result
    // delivered: the OBEX slot for it, the held reply sent.
    dispatch(0xD7, {2, 0x09, 0x14, 201});
    EXPECT_EQ(irlap_discovery_log[0].address, 3745u);
    EXPECT_EQ(irda_mm.discovery_active, 0);
    EXPECT_EQ(irda_mm.slot.object_type, IRDA_OBJ_OBEX);
    // Started again: the pipe's connect to the slot is the peer's first
    // service, which connects TinyTP.
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    // The peer's key (0) is known: the reply, then the end point at once.
    EXPECT_EQ(show(g_out), "D7: 0A 14 0D 00; DB: 05 00 00 D9 05 00 00 00 04 00 00; ");

    // A peer's device message while started: held for the link-message
    // service, kind 16, discovery started.
    reset();
    irda_mm.state = IRDA_MM_STARTED;
    {
        std::uint8_t* m = request(ZN_RES_DEVICE, {0, 1}, IRDA_MM_MEDIA);
        zn_sdev_set(m, ZN_DEV_PEER);
        irda_mm_dispatch(m);
        EXPECT_EQ(irda_mm.pending, m);
    }
    EXPECT_EQ(irda_mm.requested_kind, 16);
    EXPECT_EQ(irda_mm.state, IRDA_MM_DISCOVERY);

    // 202 completes a pending start, in the states that wait.
    for (const std::uint8_t state : {IRDA_MM_START_PENDING, IRDA_MM_DISCOVERY}) {
        SCOPED_TRACE(int(state));
        reset();
        irda_mm.state = state;
        irda_mm.pending = reply_for_test();
        dispatch(0xD7, {3, 0x09, 0x14, 202});
        const bool completes = state == IRDA_MM_START_PENDING;
        EXPECT_EQ(irda_mm.state, completes ? IRDA_MM_STARTED : state);
        EXPECT_EQ(g_out.size(), completes ? 2u : 0u);
    }

    // 206 while active: the OBEX frame size 1024, link up indicated.
    reset();
    irda_mm.state = IRDA_MM_ACTIVE;
    put_slot(IRDA_SLOT_CONNECTED);
    dispatch(0xD7, {4, 0x09, 0x14, 206});
    EXPECT_EQ(irda_mm.slot.frame_size, 1024);
    EXPECT_EQ(show(g_out), "D7: 0B 14 00 01 00; ");

    // The pipe enabled for the connected slot of its type only.
    reset();
    irda_mm.state = IRDA_MM_STOPPING;
    put_slot(IRDA_SLOT_CONNECTED);
    irda_mm_pipe_enabled(300, IRDA_OBJ_GAMES);
    EXPECT_EQ(irda_mm.state, IRDA_MM_STOPPING);
    irda_mm_pipe_enabled(300, IRDA_OBJ_OBEX);
    EXPECT_EQ(irda_mm.state, IRDA_MM_ACTIVE);
    EXPECT_EQ(irda_mm.slot.frame_size, 300);

    // Release: the slot freed at once, its device released.
    reset();
    irda_mm.state = IRDA_MM_ACTIVE;
    put_slot(IRDA_SLOT_CONNECTED);
    irda_mm_release_types(IRDA_OBJ_GAMES);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_CONNECTED);
    irda_mm_release_types(IRDA_OBJ_OBEX);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_FREE);
    EXPECT_EQ(show(g_out), "D0:; ");
    EXPECT_EQ(irda_mgr_devices[0].key, IRDA_KEY_NONE);

    // The idle notice: 11 bytes, media 0, message 0x05 for media 0x14.
    reset();
    irda_mm_idle_notice();
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0].bytes, (Bytes{0, 0, 0, 0xD7, 5, 0, 0, 0, 0, 0x05, 0x14}));

    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    irda_mm_output_capture(nullptr);
    kt::finish();
}

TEST(IrdaMmCommands, ByStateAndTheModulesOwnMessages) { run(commands_scenario); }

}  // namespace
