// ZN_TASK on a booted kernel: the task's row and timers of the phone's own
// tables, the phone's own object-to-task table, and a test task in the place
// of MONITOR_TASK (which hosts object 0x09) sending requests as the link
// layer's other users do. Expected answers are written out byte by byte.
#include <bit>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "link_task_support.h"
#include "fw_test_support.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "zn.h"
#include "zn_function.h"

namespace link_task_test {

namespace {

using namespace lt;

// Messages for other devices, as the trace sees them on their way out.
std::vector<Bytes> g_out;
void TraceOut(std::uint8_t* m) {
    std::uint16_t length;
    std::memcpy(&length, m + 4, 2);
    if ((m[1] & 0xFC) != 0) g_out.emplace_back(m, m + length + 6);
}

SimWord Sum(SimWord a, SimWord b) { return a + b; }
const char kText[] = "R740";
SimWord Text(SimWord, SimWord) { return reinterpret_cast<SimWord>(kText); }

// ---- Name, device and remote-call requests ----

void ServicesTask() {
    zn_init();
    zn_function_register(0x40, {Sum, nullptr, 0, false});
    zn_function_register(0x41, {Text, kText, sizeof kText, false});
    zn_set_trace_hook(TraceOut);
    const std::uint32_t live = fwt::live_blocks();

    // Name query: the fixed entry of the state-control server.
    ASSERT_EQ(Send(NameQuery(0x31, 0x15, 0xFFFFFFFF)), ZN_OK);
    EXPECT_EQ(Receive(), (Bytes{0, 0, 0, 0xDB, 18, 0, kSelf, 0, 0x31, 2, 0, 1, 0, 1, 0, 0,  //
                                0, 0, 0, 0x15, 0, 0x28, 2, 0}));  // fixed entries are permanent (flags 2)
    // Nothing matches: one answer without entries.
    ASSERT_EQ(Send(NameQuery(0x32, 0xABCD, 0xFFFFFFFF)), ZN_OK);
    EXPECT_EQ(Receive(), (Bytes{0, 0, 0, 0xDB, 10, 0, kSelf, 0, 0x32, 2, 0, 0, 0, 0, 0, 0}));

    // Add, then remove: done; a fixed name: 1; an unknown one: 3.
    auto answer = [](std::uint8_t tid, std::uint8_t id, std::uint8_t result) {
        const Bytes r = Receive();
        ASSERT_GE(r.size(), 11u);
        EXPECT_GE(r[4] | r[5] << 8, 5);
        EXPECT_EQ(Bytes(r.begin(), r.begin() + 4), (Bytes{0, 0, 0, 0xDB}));
        EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 11), (Bytes{kSelf, 0, tid, id, result}));
    };
    ASSERT_EQ(Send(Msg(0, 0, 0, 0xDB, 0, kSelf, {0x33, 5, 0, 0, 0, 0, 0xAB, 0xCD, 0x01, 0x1A, 0})), ZN_OK);
    answer(0x33, 6, 0);
    EXPECT_EQ(zn_name_query(0xABCD), 0x011A);  // object bits 9..8 travel in the device byte
    ASSERT_EQ(Send(NameQuery(0x34, 0xABCD, 0xFFFFFFFF)), ZN_OK);
    EXPECT_EQ(Receive(), (Bytes{0, 0, 0, 0xDB, 18, 0, kSelf, 0, 0x34, 2, 0, 1, 0, 1, 0, 0,  //
                                0, 0, 0xAB, 0xCD, 0x01, 0x1A, 0, 0}));
    for (const auto& [name, result] : {std::pair<std::uint8_t, std::uint8_t>{0xCD, 0}, {0x08, 1}, {0xCD, 3}}) {
        const std::uint8_t high = name == 0xCD ? 0xAB : 0;
        ASSERT_EQ(Send(Msg(0, 0, 0, 0xDB, 0, kSelf, {0x35, 7, 0, 0, 0, 0, high, name})), ZN_OK);
        answer(0x35, 8, result);
    }

    // Ten run-time names fit: the tenth add request is done, the eleventh
    // finds the table full.
    for (std::uint8_t i = 0; i <= 10; ++i) {
        ASSERT_EQ(Send(Msg(0, 0, 0, 0xDB, 0, kSelf, {0x36, 5, 0, 0, 0, 0, 0xE0, i, 0, 0x1A, 0})), ZN_OK);
        answer(0x36, 6, i < 10 ? 0 : 2);
    }
    for (std::uint8_t i = 0; i < 10; ++i) ASSERT_EQ(zn_name_remove(0xE000u | i), ZN_OK);

    // An answer carries at most 10 entries. Names 0x00 to 0x0F: nine fixed
    // ones, and the run-time ones added here (searched first).
    const Bytes fixed_low = {0x0C, 0x1B, 0x0B, 0x33, 0x0E, 0x40, 0x03, 0x45, 0x01,
                             0x46, 0x08, 0x47, 0x06, 0x48, 0x0A, 0x4F, 0x02, 0x50};
    auto entries = [](Bytes& out, const Bytes& pairs, std::size_t first, std::size_t count, std::uint8_t flags) {
        for (std::size_t i = first; i < first + count; ++i) {
            out.insert(out.end(), {0, 0, 0, pairs[2 * i], 0, pairs[2 * i + 1], flags, 0});
        }
    };
    ASSERT_EQ(zn_name_add(0x04, 0, 0x1A, 0), ZN_OK);
    ASSERT_EQ(Send(NameQuery(0x3A, 0, 0xFFFFFFF0)), ZN_OK);
    Bytes ten = {0, 0, 0, 0xDB, 90, 0, kSelf, 0, 0x3A, 2, 0, 10, 0, 10, 0, 0, 0, 0, 0, 0x04, 0, 0x1A, 0, 0};
    entries(ten, fixed_low, 0, 9, 2);
    EXPECT_EQ(Receive(), ten);
    ASSERT_EQ(zn_name_add(0x05, 0, 0x1A, 4), ZN_OK);  // own device only
    ASSERT_EQ(Send(NameQuery(0x3B, 0, 0xFFFFFFF0)), ZN_OK);
    Bytes first = {0, 0, 0, 0xDB, 90, 0, kSelf, 0, 0x3B, 2, 0, 11, 0, 10, 0, 0,
                   0, 0, 0, 0x04, 0, 0x1A, 0, 0, 0, 0, 0, 0x05, 0, 0x1A, 4, 0};
    entries(first, fixed_low, 0, 8, 2);
    EXPECT_EQ(Receive(), first);
    Bytes second = {0, 0, 0, 0xDB, 18, 0, kSelf, 0, 0x3B, 2, 0, 1, 0, 1, 0, 0};
    entries(second, fixed_low, 8, 1, 2);
    EXPECT_EQ(Receive(), second);
    // Asked from another device, the own-device entry stays hidden; the
    // answer leaves by the medium the question came in on.
    ASSERT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xDB, 0, 0x21, {0x3C, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0})),
              ZN_OK);
    Barrier(0x3D);
    ASSERT_EQ(g_out.size(), 1u);
    Bytes remote = {ZN_MEDIA_YBUS, 0x10, 0, 0xDB, 90, 0, 0x21, 0, 0x3C, 2, 0, 10, 0, 10, 0, 0,
                    0, 0, 0, 0x04, 0, 0x1A, 0, 0};
    entries(remote, fixed_low, 0, 9, 2);
    EXPECT_EQ(g_out[0], remote);
    g_out.clear();
    ASSERT_EQ(zn_name_remove(0x04), ZN_OK);
    ASSERT_EQ(zn_name_remove(0x05), ZN_OK);
    zn_device_lost(0x10, ZN_MEDIA_YBUS);

    // Remote calls: the reply goes back to the calling object with the function
    // number, the result form and the result in that form.
    struct Call {
        std::uint8_t number, result_form, arg_form;
        Bytes args;
        Bytes reply_data;  // from byte 10
    };
    const Call calls[] = {
        {0x40, 4, 8, {0x12, 0x34, 0x00, 0x01}, {0x00, 0x00, 0x12, 0x35}},
        {0x40, 2, 5, {0x02, 0x01, 0x00}, {0x01, 0x02}},
        {0x40, 1, 4, {0x20, 0x22}, {0x42}},
        {0x40, 0, 0, {}, {}},
        {0x40, 4, 14, {0, 0, 0, 1, 0x10, 0, 0, 2}, {0x10, 0, 0, 3}},  // eight argument bytes: enough
        {0x41, 3, 0, {}, {'R', '7', '4', '0', 0}},
        {0x41, 4, 12, {'a', 0, 'b'}, {0, 0, 0, 0}},  // the second text lacks its end: not called, 0
    };
    for (const Call& c : calls) {
        Bytes req = Msg(0, 0, 0, 0xD1, 0, kSelf, {c.number, c.result_form, c.arg_form});
        req.insert(req.end(), c.args.begin(), c.args.end());
        const auto length = static_cast<std::uint16_t>(req.size() - 6);
        req[4] = static_cast<std::uint8_t>(length);
        req[5] = static_cast<std::uint8_t>(length >> 8);
        ASSERT_EQ(Send(req), ZN_OK);
        const auto reply_length = static_cast<std::uint8_t>(c.reply_data.size() + 4);
        Bytes expect = {0, 0, 0, 0xD2, reply_length, 0, kSelf, 0, c.number, c.result_form};
        expect.insert(expect.end(), c.reply_data.begin(), c.reply_data.end());
        EXPECT_EQ(Receive(), expect) << int(c.number) << " form " << int(c.arg_form);
    }
    // No answer: seven bytes for two 32-bit arguments, a caller without
    // object number, an empty slot.
    ASSERT_EQ(Send(Msg(0, 0, 0, 0xD1, 0, kSelf, {0x40, 4, 14, 0, 0, 0, 1, 0, 0, 0})), ZN_OK);
    ASSERT_EQ(Send(Msg(0, 0, 0, 0xD1, 0, 0, {0x40, 4, 0})), ZN_OK);
    ASSERT_EQ(Send(Msg(0, 0, 0, 0xD1, 0, kSelf, {0x42, 4, 0})), ZN_OK);
    Barrier(0x36);

    // Device messages arrive from a medium. A device without address asks
    // for one: the same block answers through the arriving medium.
    ASSERT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0xFE, 0xD0, 2, 0, {0x12, 0x34, 7, 0})), ZN_OK);
    // A device announces itself: it is learned and answered.
    ASSERT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xD0, 4, 4, {1, 1})), ZN_OK);
    // A device query from another device is not answered.
    ASSERT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xD0, 1, 0, {})), ZN_OK);
    Barrier(0x37);
    ASSERT_EQ(g_out.size(), 2u);
    EXPECT_EQ(g_out[0], (Bytes{ZN_MEDIA_YBUS, 0xFE, 0, 0xD0, 6, 0, 3, 0, 0x12, 0x34, 7, 0x80}));
    EXPECT_EQ(g_out[1], (Bytes{ZN_MEDIA_YBUS, 0x10, 0, 0xD0, 4, 0, 5, 5, 1, 1}));
    EXPECT_TRUE(zn_device_known(0x10));
    EXPECT_TRUE(zn_device_known(0x80));

    // Ten dynamic devices, 0x80 to 0xA4: the tenth distinct request is
    // answered, the eleventh is not.
    g_out.clear();
    for (std::uint8_t id = 2; id <= 11; ++id) {
        ASSERT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0xFE, 0xD0, 2, 0, {0, id, 7, 0})), ZN_OK);
    }
    Barrier(0x38);
    ASSERT_EQ(g_out.size(), 9u);
    EXPECT_EQ(g_out.back()[11], 0xA4);
    // Device bytes below 0xA8 are devices; 0xA8 is not.
    EXPECT_EQ(Send(Msg(0, 0xA4, 0, 0x77, 0x21, kSelf, {0, 1})), ZN_OK);
    EXPECT_EQ(Send(Msg(0, 0xA8, 0, 0x77, 0x21, kSelf, {0, 1})), ZN_FAIL_DEVICE);

    // A device-lost notice of resource 0xD4 drops its sender.
    ASSERT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xD4, 1, 0, {0, 0})), ZN_OK);
    Barrier(0x39);
    EXPECT_FALSE(zn_device_known(0x10));

    zn_set_trace_hook(nullptr);
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

TEST(LinkTask, ServesNameDeviceAndRemoteCallRequests) {
    kt::Tables t;
    PhoneTables(t, ServicesTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ---- Which resources are the link layer's own ----

void ResourcesTask() {
    zn_init();
    const std::uint32_t live = fwt::live_blocks();
    // Around the link layer's resources (0x10 and 0xD0 to 0xDF): a message
    // that names an object reaches it; the link layer's own are taken by
    // ZN_TASK (these device and reset messages are dropped there).
    for (std::uint8_t r : {0x0F, 0x10, 0x11, 0xCF, 0xE0}) {
        ASSERT_EQ(Send(Msg(0, 0, 0, r, kSelf, kSelf, {0x50, 0x51})), ZN_OK);
        EXPECT_EQ(Receive(), (Bytes{0, 0, 0, r, 4, 0, kSelf, kSelf, 0x50, 0x51})) << int(r);
    }
    for (std::uint8_t r : {0xD0, 0xDA, 0xDF}) EXPECT_EQ(Send(Msg(0, 0, 0, r, kSelf, kSelf, {0x50, 0x51})), ZN_OK);
    Barrier(0x40);

    // From another device, a message to object 0 must name an accepted
    // resource: 0xDC and 0xFD are, 0xDD and 0xFE are not.
    zn_device_learn(0x10, ZN_MEDIA_YBUS);
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xDC, 0, 0x21, {0, 1})), ZN_OK);
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xDD, 0, 0x21, {0, 1})), ZN_FAIL_REFUSED);
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xFD, 0, 0x21, {0, 1})), ZN_FAIL_NO_SERVER);
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xFE, 0, 0x21, {0, 1})), ZN_FAIL_REFUSED);

    // Device bytes up to 0x7F are learned from their first message; from
    // 0x80 on they are assigned, and an unknown one is asked who it is.
    zn_set_trace_hook(TraceOut);
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_MDI, 0, 0x7C, 0x77, kSelf, 0x21, {0x52, 0x53})), ZN_OK);
    EXPECT_EQ(Receive(), (Bytes{ZN_MEDIA_MDI, 0, 0x7C, 0x77, 4, 0, kSelf, 0x21, 0x52, 0x53}));  // the medium it came by
    EXPECT_TRUE(zn_device_known(0x7C));
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_MDI, 0, 0x80, 0x77, kSelf, 0x21, {0x52, 0x53})), ZN_FAIL_REFUSED);
    ASSERT_EQ(g_out.size(), 1u);
    EXPECT_EQ(g_out[0], (Bytes{ZN_MEDIA_MDI, 0x80, 0, 0xD0, 1, 0, 1}));
    zn_set_trace_hook(nullptr);
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

TEST(LinkTask, LinkServiceResourcesAndAcceptedResources) {
    kt::Tables t;
    PhoneTables(t, ResourcesTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// What another device sends may not stop the phone: requests it would have
// ended with a fatal error are dropped.
void OutsideTask() {
    zn_init();
    zn_set_trace_hook(TraceOut);
    zn_device_learn(0x10, ZN_MEDIA_YBUS);
    const std::uint32_t live = fwt::live_blocks();
    // A function reply that names no caller.
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xD2, 0, 0x21, {0x40, 4})), ZN_FAIL_REFUSED);

    // A force activation of IrDA on device 0x10 waits for that device's answer;
    // a second one meanwhile, and a deactivation response nobody waits for,
    // are dropped; the activation response then answers the first.
    const Bytes force = Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xD7, 0, 0x21, {0x71, 18, ZN_MEDIA_IRDA, 0x10});
    EXPECT_EQ(Arrive(force), ZN_OK);
    EXPECT_EQ(Arrive(force), ZN_FAIL_REFUSED);
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xD7, 0, 0, {0, 6, ZN_MEDIA_IRDA, 0})), ZN_OK);
    g_out.clear();
    EXPECT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, 0x10, 0xD7, 0, 0, {0, 4, ZN_MEDIA_IRDA, 0})), ZN_OK);
    ASSERT_FALSE(g_out.empty());
    EXPECT_EQ(g_out[0], (Bytes{ZN_MEDIA_YBUS, 0x10, 0, 0xD7, 8, 0, 0x21, 0, 0x71, 19, ZN_MEDIA_IRDA, 0x10, 0, 0}));

    // Subscriptions of another device fill the pool of 512 slots, four for
    // each new list from slot 1: 127 lists fit, the 128th is refused.
    Bytes subscribe = Msg(ZN_MEDIA_YBUS, 0, 0x10, 0x10, 0, 0x21, {0, 0x10, 128});
    for (unsigned r = 0; r < 128; ++r) subscribe.push_back(static_cast<std::uint8_t>(r));
    subscribe[4] = static_cast<std::uint8_t>(subscribe.size() - 6);
    EXPECT_EQ(Arrive(subscribe), ZN_OK);
    EXPECT_NE(zn_event_list(126), nullptr);
    EXPECT_EQ(zn_event_list(127), nullptr);
    Barrier(0x72);  // ZN_TASK still serves
    zn_set_trace_hook(nullptr);
    zn_event_unsubscribe_device(0x10);
    EXPECT_EQ(fwt::live_blocks(), live + 1);  // the IrDA instance of device 0x10, now active
    kt::finish();
}

TEST(LinkTask, RequestsFromOtherDevicesDoNotStopThePhone) {
    kt::Tables t;
    PhoneTables(t, OutsideTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ZN_TASK's rings have 20 and 10 slots (fast for device messages) and hold
// one message less; the next one is refused with 2 and stays the sender's.
void QueuesTask() {
    zn_init();
    const std::uint32_t live = fwt::live_blocks();
    for (int i = 0; i < 19; ++i) EXPECT_EQ(Send(Msg(0, 0, 0, 0xDF, 0, kSelf, {0, 1})), ZN_OK) << i;
    EXPECT_EQ(Send(Msg(0, 0, 0, 0xDF, 0, kSelf, {0, 1})), ZN_FAIL_ROUTER_OVERLOAD);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Send(Msg(0, 0, 0, 0xD0, 0, kSelf, {0, 1})), ZN_OK) << i;
    EXPECT_EQ(Send(Msg(0, 0, 0, 0xD0, 0, kSelf, {0, 1})), ZN_FAIL_ROUTER_OVERLOAD);
    os_task_change_prior(55);  // now ZN_TASK runs and empties its queues
    Barrier(0x41);
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

TEST(LinkTask, QueueBoundsOfTheTasksRow) {
    kt::Tables t;
    PhoneTables(t, QueuesTask, 15);  // runs before ZN_TASK until it steps back
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ---- Local routing on the phone's object-to-task table ----

// The last object of the table answers from its own task.
void JavaTask() {
    auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
    std::swap(m[1], m[2]);
    std::swap(m[6], m[7]);
    m[9] = 0x99;
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
    for (;;) kmf_block_free(reinterpret_cast<void*>(os_msg_receive()));
}

void RoutingTask() {
    zn_init();
    const std::uint32_t live = fwt::live_blocks();
    // Objects are 10 bits: 0x13E (device byte 0x01, object byte 0x3E) is the
    // table's last entry, 0x13F is beyond it.
    struct {
        zn_address address;
        std::uint8_t task;
    } const tasks[] = {{0x0009, kMonitorTask}, {0x013E, kJavaTask}, {0x013F, 255}, {0x0008, 255},
                       {0x0020, 254},          {0x0000, 255},       {0x0409, 255}};
    for (const auto& c : tasks) EXPECT_EQ(zn_object_task(c.address), c.task) << c.address;

    ASSERT_EQ(Send(Msg(0, 0x01, 0, 0x77, 0x3E, kSelf, {0x61, 0x62})), ZN_OK);
    EXPECT_EQ(Receive(), (Bytes{0, 0, 0x01, 0x77, 4, 0, kSelf, 0x3E, 0x61, 0x99}));

    // No route: 6, the sender keeps its message and is told, with the
    // refused message's transaction and message ids.
    for (const auto& [rdev, robj] : {std::pair<std::uint8_t, std::uint8_t>{0x01, 0x3F}, {0x00, 0x08}}) {
        EXPECT_EQ(Send(Msg(0, rdev, 0, 0x77, robj, kSelf, {0x63, 0x64})), ZN_FAIL_NO_ROUTE);
        EXPECT_EQ(Receive(), (Bytes{0, 0, rdev, 0x77, 10, 0, kSelf, robj, 0x63, 0xF0, 0x14, 0x64, 1, 0, 0, 0}));
    }
    // A function's routing table: its server, then an unused entry.
    zn_routing_entry* table = zn_routing_table_get(ZN_MTC);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Bytes(reinterpret_cast<std::uint8_t*>(table), reinterpret_cast<std::uint8_t*>(table + 2)),
              (Bytes{0x15, 0x00, 0x28, 0, 0xFF, 0, 0, 0}));
    os_block_dealloc(table);
    table = zn_routing_table_get(0x77);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].function, 0xFF);
    EXPECT_EQ(table[1].function, 0xFF);
    os_block_dealloc(table);
    // Object 0 of a resource nobody registered: 5, nothing sent.
    EXPECT_EQ(Send(Msg(0, 0, 0, 0x77, 0, kSelf, {0x65, 0x66})), ZN_FAIL_NO_SERVER);
    // Object 0x20 is served by a function: the indication distribution.
    const std::uint8_t resource = 0x78;
    zn_event_subscribe_list(1, &resource, kSelf);
    ASSERT_EQ(Send(Msg(0, 0, 0, resource, 0x20, 0x1A, {0x67, 0x68})), ZN_OK);
    EXPECT_EQ(Receive(), (Bytes{0, 0, 0, resource, 4, 0, kSelf, 0x1A, 0x67, 0x68}));
    Barrier(0x42);
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

TEST(LinkTask, LocalRoutingOnThePhonesObjectTable) {
    kt::Tables t;
    PhoneTables(t, RoutingTask);
    t.task(kJavaTask, "JAVA_TASK", JavaTask, 60, 8, 2);
    kt::resume_order({OS_TASK_ID_YBUS, kZnTask, kJavaTask, kMonitorTask});
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ---- Timers ----

// The pipe timers 56 to 66 go to the pipe layer, which ignores those of
// free pipes and timer 66 (not a pipe's).
void PipeTimersTask() {
    zn_init();
    os_timer_start(56, 1);
    os_timer_start(66, 2);
    os_timer_start(57, 3);  // the test task's own: by then ZN_TASK has had the others
    EXPECT_EQ(os_msg_receive(), OS_TIMER_MSG_BASE + 57);
    Barrier(0x11);
    kt::finish();
}

TEST(LinkTask, PipeTimersGoToThePipes) {
    kt::Tables t;
    PhoneTables(t, PipeTimersTask);
    t.timer(66, "TIMER_66", kZnTask);
    t.timer(57, "TIMER_57", kMonitorTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

os_timer_id g_stray_timer = 0;
void StrayTimerTask() {
    zn_init();
    os_timer_start(g_stray_timer, 1);
    os_msg_receive();  // never comes: the program ends first
}

// Any other timer reaching ZN_TASK is a fatal error.
TEST(LinkTask, OtherTimersAreFatal) {
    for (os_timer_id id : {55, 67}) {
        kt::Tables t;
        PhoneTables(t, StrayTimerTask);
        t.timer(id, "STRAY_TIMER", kZnTask);
        g_stray_timer = id;
        EXPECT_EQ(kt::run_phone(t, kLimitMs), host::kFatalExitCode) << id;
    }
}

}  // namespace

}  // namespace link_task_test
