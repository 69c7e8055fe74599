// The IrDA media module's discovery control on a running kernel: the state
// machine's events, the slots it opens for each service, the stop and close
// replies, the link layer's answers, the timer values, the simulated peer,
// and a whole discovery that ends with the end point created. What the
// module hands to the link layer is captured; the manager's and the media
// module's tasks record their OS messages.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "irda_mgr.h"
#include "irda_mm.h"
#include "irda_tasks.h"
#include "irlap_codec.h"
#include "kavo_irda_mm_04.h"
#include "kavo_irda_simulation.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

constexpr os_task_id kDriver = 2;
constexpr os_timer_id kWait = 2;

using Bytes = std::vector<std::uint8_t>;
using Post = std::pair<os_task_id, SimWord>;
std::mutex g_postsLock;
std::vector<Post> g_posts;
// While set, the manager task answers the discovery's message 359 as the
// stack does: the simulated peer, then the result.
bool g_manager_discovers = false;

// What the module sent: resource and message id of each.
std::vector<Bytes> g_out;
void capture(std::uint8_t* m, bool) {
    g_out.push_back(Bytes(m, m + kmf_block_size(m)));
    kmf_block_free(m);
}
std::string sent() {
    std::string s;
    for (const Bytes& b : g_out) {
        char t[16];
        std::snprintf(t, sizeof t, "%02X/%02X ", b[3], b.size() > 9 ? b[9] : 0);
        s += t;
    }
    return s;
}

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
void stack_task() {
    for (;;) (void)os_msg_receive();
}

void expect_posts(const std::vector<Post>& want) {
    EXPECT_TRUE(kt::idle_until(kWait, [&] { return posts().size() >= want.size(); }));
    EXPECT_EQ(posts(), want);
}

// The module, the discovery log (names freed) and the per-device table
// back to their start.
void reset() {
    irda_mm_output_capture(capture);
    irda_mm_clear_for_test();
    for (auto& e : irlap_discovery_log) {
        if (e.nickname) os_block_dealloc(e.nickname);
        e = {};
    }
    kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESET);
    g_out.clear();
    std::lock_guard<std::mutex> g(g_postsLock);
    g_posts.clear();
}

void run(void (*scenario)()) {
    kt::Tables t;
    t.task(kDriver, "IRDA_TEST_TASK", scenario, 20);
    t.task(IRDA_MGR_TASK, "IRDA_MGR_TASK", manager_task, 5);
    t.task(IRDA_ZN_TASK, "IRDA_ZN_TASK", link_adapter_task, 5);
    t.task(IRDA_TASK, "IRDA_TASK", stack_task, 5);
    t.timer(kWait, "WAIT_TIMER", kDriver);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, kDriver});
    EXPECT_EQ(kt::run_phone(t, 120000), 0);
}

// A device in entry `i` of the discovery log, with the device key, found
// flags and Zolari LSAP given.
void put_device(unsigned i, std::uint8_t flags, std::uint8_t key, std::uint8_t zolari = 0) {
    irlap_discovery_log[i].address = 0x100 + i;
    irda_mgr_devices[i].key = key;
    irda_mgr_devices[i].found = flags;
    irda_mgr_devices[i].zolari_lsap = zolari;
}

// ---- The state machine's events ----

void events_scenario() {
    const struct {
        const char* name;
        std::uint8_t active;
        int event;
        std::vector<Post> posts;
        std::uint8_t active_after;
        std::uint8_t state_after;
    } cases[] = {
        {"start while idle", 0, KAVO_IRDA_EVENT_START, {{IRDA_MGR_TASK, 359}}, 1, IRDA_MM_DISCOVERY},
        {"start while active", 1, KAVO_IRDA_EVENT_START, {}, 1, IRDA_MM_STARTED},
        {"result while idle", 0, KAVO_IRDA_EVENT_RESULT, {}, 0, IRDA_MM_STARTED},
        {"unknown event while idle", 0, 2, {}, 0, IRDA_MM_STARTED},
        {"unknown event while active", 1, 3, {}, 1, IRDA_MM_STARTED},
        {"reset while active", 1, KAVO_IRDA_EVENT_RESET, {}, 0, IRDA_MM_STARTED},
        // A reset recovers a lost state.
        {"reset of a lost state", 7, KAVO_IRDA_EVENT_RESET, {}, 0, IRDA_MM_STARTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        irda_mm.state = IRDA_MM_STARTED;
        put_device(2, 0x44, 7, 9);
        irda_mm.discovery_active = c.active;
        kavo_irda_mm_discovery(c.event);
        expect_posts(c.posts);
        EXPECT_TRUE(g_out.empty());
        EXPECT_EQ(irda_mm.discovery_active, c.active_after);
        EXPECT_EQ(irda_mm.state, c.state_after);
        EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_FREE);
        if (c.event == KAVO_IRDA_EVENT_RESET) {
            for (const auto& d : irda_mgr_devices) {
                EXPECT_EQ(d.key, IRDA_KEY_NONE);
                EXPECT_EQ(d.found, 0);
                for (std::uint8_t l : {d.obex_lsap, d.irlpt_lsap, d.ircomm_lsap, d.zolari_lsap, d.games_lsap}) {
                    EXPECT_EQ(l, IRDA_KEY_NONE);
                }
            }
        } else {
            EXPECT_EQ(irda_mgr_devices[2].key, 7) << "the device entries are kept";
        }
    }
    kt::finish();
}

TEST(IrdaDiscovery, EventsTable) { run(events_scenario); }

// ---- The result, by requested service ----

void results_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    const struct {
        const char* name;
        std::uint8_t kind;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> devices;  // per entry from 0: flags, key
        bool busy;  // the slot is taken already
        std::string sent;
        std::vector<Post> posts;
        std::uint8_t slot_state, type, device;
        std::uint16_t reg_id;
        std::uint8_t state_after;
    } cases[] = {
        {"kind 4, device key known: the end point at once", 4, {{0x04, 0x80}}, false, "DB/05 ",
         {{IRDA_MGR_TASK, 359}}, IRDA_SLOT_EP_REQUESTED, IRDA_OBJ_OBEX, 0, 0x2345, IRDA_MM_STARTED},
        {"kind 4, device not registered: the registration", 4, {{0, 0}, {0x05, IRDA_KEY_NONE}}, false, "D0/23 ",
         {{IRDA_MGR_TASK, 359}}, IRDA_SLOT_REGISTERING, IRDA_OBJ_OBEX, 1, 0x2345, IRDA_MM_STARTED},
        {"kind 64", 64, {{0x40, 0x8C}}, false, "DB/05 ", {{IRDA_MGR_TASK, 359}}, IRDA_SLOT_EP_REQUESTED,
         IRDA_OBJ_GAMES, 0, 0x7890, IRDA_MM_STARTED},
        {"kind 16: message 357, no slot", 16, {{0x10, 2}}, false, "", {{IRDA_MGR_TASK, 359}, {IRDA_MGR_TASK, 357}},
         IRDA_SLOT_FREE, 0, IRDA_DEVICE_NONE, 0, IRDA_MM_STARTED},
        {"a device without the requested service", 4, {{0x40, 0x80}, {0x10, 0x84}}, false, "",
         {{IRDA_MGR_TASK, 359}}, IRDA_SLOT_FREE, 0, IRDA_DEVICE_NONE, 0, IRDA_MM_STARTED},
        {"two devices, one slot: the first takes it", 4, {{0x04, 0x80}, {0x04, 0x84}}, false, "DB/05 ",
         {{IRDA_MGR_TASK, 359}}, IRDA_SLOT_EP_REQUESTED, IRDA_OBJ_OBEX, 0, 0x2345, IRDA_MM_STARTED},
        {"the slot is in use", 4, {{0x04, 0x80}}, true, "", {{IRDA_MGR_TASK, 359}}, IRDA_SLOT_CONNECTED,
         IRDA_OBJ_IRCOMM, IRDA_DEVICE_NONE, 0, IRDA_MM_ACTIVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        irda_mm.state = IRDA_MM_STARTED;
        for (unsigned i = 0; i < c.devices.size(); ++i) {
            if (c.devices[i].first) put_device(i, c.devices[i].first, c.devices[i].second, 0x5A);
        }
        if (c.busy) {
            ASSERT_EQ(irda_mm_slot_alloc(), 0);
            irda_mm.slot.state = IRDA_SLOT_CONNECTED;
            irda_mm.slot.object_type = IRDA_OBJ_IRCOMM;
        }
        irda_mm.requested_kind = c.kind;
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESULT);
        expect_posts(c.posts);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(irda_mm.slot.state, c.slot_state);
        EXPECT_EQ(irda_mm.slot.object_type, c.type);
        EXPECT_EQ(irda_mm.slot.device, c.device);
        EXPECT_EQ(irda_mm.slot.reg_id, c.reg_id);
        if (c.slot_state != IRDA_SLOT_FREE && !c.busy) EXPECT_EQ(irda_mm.slot.frame_size, 255);
        EXPECT_EQ(irda_mm.state, c.state_after);
        EXPECT_EQ(irda_mm.discovery_active, 0);
    }

    // The client's command reply held while discovering goes out with the
    // result; a peer's message held for the link-message service stays.
    for (const std::uint8_t id : {IRDA_MC_COMMAND_REPLY, std::uint8_t{0x02}}) {
        SCOPED_TRACE(int(id));
        reset();
        irda_mm.state = IRDA_MM_STARTED;
        irda_mm.requested_kind = 16;
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_START);
        irda_mm.pending = irda_zn_msg_new(nullptr, 12);
        ASSERT_NE(irda_mm.pending, nullptr);
        zn_msg_id_set(irda_mm.pending, id);
        kavo_irda_mm_discovery(KAVO_IRDA_EVENT_RESULT);
        const bool sent_now = id == IRDA_MC_COMMAND_REPLY;
        EXPECT_EQ(irda_mm.pending == nullptr, sent_now);
        EXPECT_EQ(g_out.size(), sent_now ? 1u : 0u);
        EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    }
    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaDiscovery, ResultsByServiceTable) { run(results_scenario); }

// ---- Stop and close replies ----

void requests_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    // The request the reply is made from: its addressing is swapped.
    std::uint8_t* from = irda_zn_msg_new(nullptr, 12);
    ASSERT_NE(from, nullptr);
    zn_receiver_set(from, 0x1234);
    zn_sender_set(from, 0x0078);
    zn_tid_set(from, 0x44);

    const struct {
        const char* name;
        std::uint8_t state;
        bool pending;  // a reply is held before
        std::uint8_t new_state;
        std::uint8_t state_after;
        bool held;         // the new reply is the held one afterwards
        std::string sent;  // what went out
    } cases[] = {
        {"active, stop: held, the slot closed", IRDA_MM_ACTIVE, false, IRDA_MM_STOPPING, IRDA_MM_STOPPING, true,
         "DB/07 "},
        {"active, close: held, the slot closed", IRDA_MM_ACTIVE, false, IRDA_MM_CLOSING, IRDA_MM_CLOSING, true,
         "DB/07 "},
        {"discovering with a reply held: it goes first, the stop waits", IRDA_MM_DISCOVERY, true, IRDA_MM_STOPPING,
         IRDA_MM_STOPPING, true, "D7/0A "},
        {"discovering with a reply held, close: both go", IRDA_MM_DISCOVERY, true, IRDA_MM_CLOSING,
         IRDA_MM_STARTED, false, "D7/0A D7/08 "},
        {"started, close: at once", IRDA_MM_STARTED, false, IRDA_MM_CLOSING, IRDA_MM_STARTED, false, "D7/08 "},
        {"stopping with a reply held: the older one goes first", IRDA_MM_STOPPING, true, IRDA_MM_STOPPING,
         IRDA_MM_STOPPING, true, "D7/0A "},
        {"pending start, stop: held", IRDA_MM_START_PENDING, false, IRDA_MM_STOPPING, IRDA_MM_STOPPING, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        irda_mm.state = c.state;
        irda_mm.discovery_active = c.state == IRDA_MM_DISCOVERY ? 1 : 0;
        ASSERT_EQ(irda_mm_slot_alloc(), 0);
        irda_mm.slot.state = IRDA_SLOT_EP_CREATED;
        irda_mm.slot.object_type = IRDA_OBJ_OBEX;
        if (c.pending) {
            irda_mm.pending = irda_zn_msg_new(nullptr, 12);
            zn_msg_id_set(irda_mm.pending, IRDA_MC_COMMAND_REPLY);
        }
        kavo_irda_mm_request(from, c.new_state, 12, c.new_state == IRDA_MM_CLOSING ? 0x08 : 0x06);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(irda_mm.state, c.state_after);
        EXPECT_EQ(irda_mm.pending != nullptr, c.held);
        if (c.state == IRDA_MM_DISCOVERY) EXPECT_EQ(irda_mm.discovery_active, 0);
        EXPECT_EQ(irda_mm.slot.state, c.state == IRDA_MM_ACTIVE ? IRDA_SLOT_CLOSING : IRDA_SLOT_EP_CREATED);
        if (std::uint8_t* m = irda_mm.pending) {
            const std::uint8_t want[12] = {0x14, 0x00, 0x12, 0xD7, 6, 0, 0x78, 0x34, 0x44,
                                           c.new_state == IRDA_MM_CLOSING ? std::uint8_t{8} : std::uint8_t{6}, 0x14, 0};
            EXPECT_EQ(0, std::memcmp(m, want, sizeof want));
        }
    }

    // Too small a size for the fields: no message, the state follows all
    // the same; one with room for its id only.
    reset();
    irda_mm.state = IRDA_MM_STARTED;
    kavo_irda_mm_request(from, IRDA_MM_CLOSING, 4, 1);
    EXPECT_TRUE(g_out.empty());
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    kavo_irda_mm_request(from, IRDA_MM_CLOSING, 10, 0x21);
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0].size(), 10u);
    EXPECT_EQ(g_out[0][9], 0x21);

    kmf_block_free(from);
    reset();
    EXPECT_EQ(kt::live_blocks(), blocks);
    kt::finish();
}

TEST(IrdaRequests, StateTable) { run(requests_scenario); }

// ---- The link layer's answers ----

// An answer of `resource` with the payload given, addressed to (device, object).
std::uint8_t* answer(std::uint8_t resource, Bytes payload, std::uint8_t device, std::uint8_t object) {
    const auto size = static_cast<std::uint32_t>(KMF_HEADER_SIZE + payload.size());
    auto* m = kmf_block_alloc(size, false);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    zn_media_set(m, 0x14);
    zn_resource_set(m, resource);
    zn_size_set(m, size);
    zn_receiver_set(m, zn_address_make(device, object));
    std::memcpy(m + KMF_HEADER_SIZE, payload.data(), payload.size());
    return m;
}

void frames_scenario() {
    const std::uint32_t blocks = kt::live_blocks();
    const struct {
        const char* name;
        std::uint8_t slot_state;
        std::uint8_t resource;
        Bytes payload;
        std::uint8_t device, object;
        std::string sent;
        std::uint8_t state_after;
        std::uint8_t key_after;  // entry 2's
    } cases[] = {
        {"registering, our identifier: the end point", IRDA_SLOT_REGISTERING, 0xD0, {0x45, 0x23, 2, 0x88}, 0xFE, 3,
         "DB/05 ", IRDA_SLOT_EP_REQUESTED, 0x88},
        {"registering, another identifier", IRDA_SLOT_REGISTERING, 0xD0, {0x46, 0x23, 2, 0x88}, 0xFE, 3, "",
         IRDA_SLOT_REGISTERING, IRDA_KEY_NONE},
        {"registering, the identifier high byte first", IRDA_SLOT_REGISTERING, 0xD0, {0x23, 0x45, 2, 0x88}, 0xFE, 3,
         "", IRDA_SLOT_REGISTERING, IRDA_KEY_NONE},
        {"requested, created for the slot's device", IRDA_SLOT_EP_REQUESTED, 0xDB, {0, 6, 0}, 0x84, 4, "",
         IRDA_SLOT_EP_CREATED, 0x84},
        {"requested, refused: freed, the device released", IRDA_SLOT_EP_REQUESTED, 0xDB, {0, 6, 3}, 0x84, 4, "D0/00 ",
         IRDA_SLOT_FREE, IRDA_KEY_NONE},
        {"requested, another device", IRDA_SLOT_EP_REQUESTED, 0xDB, {0, 6, 0}, 0x88, 4, "", IRDA_SLOT_EP_REQUESTED,
         0x84},
        {"closing, removed for the slot's object", IRDA_SLOT_CLOSING, 0xDB, {0, 8, 0}, 0x84, 4, "D0/00 ",
         IRDA_SLOT_FREE, IRDA_KEY_NONE},
        {"closing after the service, removed", IRDA_SLOT_CLOSING_ENDED, 0xDB, {0, 8, 0}, 0x84, 4, "D0/00 ",
         IRDA_SLOT_FREE, IRDA_KEY_NONE},
        {"closing, another object", IRDA_SLOT_CLOSING, 0xDB, {0, 8, 0}, 0x84, 64, "", IRDA_SLOT_CLOSING, 0x84},
        {"created: nothing awaited", IRDA_SLOT_EP_CREATED, 0xDB, {0, 6, 0}, 0x84, 4, "", IRDA_SLOT_EP_CREATED, 0x84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        irda_mm.state = IRDA_MM_ACTIVE;
        ASSERT_EQ(irda_mm_slot_alloc(), 0);
        irda_mm_slot& s = irda_mm.slot;
        s.state = c.slot_state;
        s.object_type = IRDA_OBJ_OBEX;
        s.reg_id = 0x2345;
        s.device = 2;
        if (c.slot_state != IRDA_SLOT_REGISTERING) {
            s.own_device = 0x84;
            irda_mgr_devices[2].key = 0x84;
        }
        std::uint8_t* m = answer(c.resource, c.payload, c.device, c.object);
        ASSERT_NE(m, nullptr);
        kavo_irda_mm_frame_in(m);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(s.state, c.state_after);
        EXPECT_EQ(irda_mgr_devices[2].key, c.key_after);
        EXPECT_TRUE(os_block_known(m)) << "the caller keeps the answer";
        kmf_block_free(m);
    }

    // Answers too short for their fields are dropped, whatever their length
    // field claims.
    for (const std::uint32_t bytes : {8u, 10u, 11u}) {
        SCOPED_TRACE(bytes);
        reset();
        ASSERT_EQ(irda_mm_slot_alloc(), 0);
        irda_mm.slot.state = IRDA_SLOT_REGISTERING;
        auto* m = kmf_block_alloc(bytes, false);
        ASSERT_NE(m, nullptr);
        std::memset(m, 0, bytes);
        zn_resource_set(m, 0xD0);
        zn_size_set(m, 200);
        kavo_irda_mm_frame_in(m);
        EXPECT_TRUE(g_out.empty());
        EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_REGISTERING);
        kmf_block_free(m);
    }
    kavo_irda_mm_frame_in(nullptr);
    EXPECT_TRUE(g_out.empty());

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

    reset();
    const std::uint32_t blocks = kt::live_blocks();
    irlap_discovery_log[0].hints = 0x1111;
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
    EXPECT_EQ(irlap_discovery_log[1].address, 0u) << "only entry 0";
    // Every discovery writes the peer again; its name does not pile up.
    EXPECT_EQ(kt::live_blocks(), blocks + 1);
    kavo_irda_peer_setup();
    kavo_irda_peer_setup();
    EXPECT_EQ(kt::live_blocks(), blocks + 1);

    // A whole discovery for kind 4 as the stack runs it: the client's command
    // 12 posts 359, the manager writes the peer and asks for the result, the
    // peer's device is known, the end point is asked for at once, the
    // client's reply goes out, and the link layer's answer creates it.
    reset();
    g_manager_discovers = true;
    irda_mm.state = IRDA_MM_STARTED;
    {
        std::uint8_t* cmd = irda_zn_msg_new(nullptr, 13);
        ASSERT_NE(cmd, nullptr);
        zn_sender_set(cmd, 0x7A);
        zn_msg_id_set(cmd, IRDA_MC_COMMAND);
        cmd[10] = 0x14;
        cmd[11] = 12;
        cmd[12] = 4;
        irda_mm_dispatch(cmd);
    }
    EXPECT_TRUE(kt::idle_until(kWait, [] { return irda_mm.discovery_active == 0 && irda_mm.state != IRDA_MM_DISCOVERY; }));
    g_manager_discovers = false;
    EXPECT_EQ(posts(), (std::vector<Post>{{IRDA_MGR_TASK, 359}}));
    // The reply first: the client learns that the peer is being connected
    // before the end point's name is announced.
    EXPECT_EQ(sent(), "D7/0A DB/05 ");
    EXPECT_EQ(g_out[0][11], 13) << "the reply to command 12";
    // Started again: the slot's pipe connect is the peer's first service.
    EXPECT_EQ(irda_mm.state, IRDA_MM_STARTED);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_EP_REQUESTED);
    std::uint8_t* m = answer(0xDB, {0, 6, 0}, 0, IRDA_OBJ_OBEX);
    ASSERT_NE(m, nullptr);
    kavo_irda_mm_frame_in(m);
    kmf_block_free(m);
    EXPECT_EQ(irda_mm.slot.state, IRDA_SLOT_EP_CREATED);
    EXPECT_EQ(irda_mm.slot.object_type, IRDA_OBJ_OBEX);
    EXPECT_EQ(irda_mm.slot.ep_kind, 5);

    reset();
    irda_mm_output_capture(nullptr);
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
                irda_mm.discovery_active = 2;
                kavo_irda_mm_discovery(event);
            },
            "!\"IRDA_MM_04: loss of state in discovery control state machine\"")
            << event;
    }
}

}  // namespace
