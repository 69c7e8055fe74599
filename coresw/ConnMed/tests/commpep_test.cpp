// CommPep between a PC (device 0x0C, its object 0x2B) whose messages the
// test hands to ircomm_msg_route and a recording port on the terminal
// adapter it creates; what it sends comes out of the link's RS232 medium,
// kept by the test.
#include "commpep.h"

#include "ta_test_support.h"
#include "zn.h"

namespace {

using namespace ta_test;

constexpr std::uint8_t kPc = 0x0C, kPcObject = 0x2B, kObject = 2, kTid = 0x11;

// A pipe message from the PC to object `object` with pipe handle `pipe`:
// transaction id, message id, handle, then `tail` from byte 11.
std::uint8_t* PipeMessage(std::uint8_t id, std::uint8_t pipe, const Bytes& tail = {}, std::uint8_t object = kObject) {
    Bytes m = {ZN_MEDIA_RS232, 0, kPc, ZN_RES_PIPE, 0, 0, object, kPcObject, kTid, id, pipe};
    m.insert(m.end(), tail.begin(), tail.end());
    zn_size_set(m.data(), static_cast<std::uint32_t>(m.size()));
    std::uint8_t* block = kmf_block_alloc(static_cast<std::uint32_t>(m.size()), true);
    std::memcpy(block, m.data(), m.size());
    return block;
}

TerminalAdapter* Connect(std::uint8_t pipe, std::uint8_t enabled = 1, std::uint8_t object = kObject) {
    TerminalAdapter* t = ircomm_msg_route(PipeMessage(0x40, pipe, {enabled}, object));
    if (t) ta_port_init(t, port_callbacks(), kUser);
    return t;
}

void Route(std::uint8_t id, std::uint8_t pipe, const Bytes& tail = {}) {
    EXPECT_EQ(ircomm_msg_route(PipeMessage(id, pipe, tail)), nullptr);
}

// The bytes of a message from `at` on.
Bytes Tail(const Bytes& m, std::size_t at) { return at < m.size() ? Bytes(m.begin() + at, m.end()) : Bytes{}; }

CommPep* Pep(const TerminalAdapter* t) { return static_cast<CommPep*>(t->peer); }

// The ids of what was sent, in order.
std::vector<std::uint8_t> SentIds() {
    std::vector<std::uint8_t> ids;
    for (const Bytes& m : link_sent()) ids.push_back(m[9]);
    return ids;
}

void ConnectScenario() {
    link_install();
    const std::uint32_t live = kt::live_blocks();
    link_sent().clear();
    TerminalAdapter* t = ircomm_msg_route(PipeMessage(0x40, 6, {1}));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(commpep_route_entry(0), Pep(t));
    EXPECT_TRUE(link_sent().empty());  // answered once the port is initialised
    ta_port_init(t, port_callbacks(), kUser);
    ASSERT_EQ(link_sent(0x41).size(), 1u);
    const Bytes c = link_sent(0x41)[0];
    // To the PC's device and object, from ours, with the transaction and pipe.
    EXPECT_EQ(Bytes(c.begin(), c.end()),
              (Bytes{ZN_MEDIA_RS232, kPc, 0, ZN_RES_PIPE, 6, 0, kPcObject, kObject, kTid, 0x41, 6, 0}));

    // A second connect on the pipe: 0x41 with code 5.
    link_sent().clear();
    Route(0x40, 6, {1});
    ASSERT_EQ(link_sent(0x41).size(), 1u);
    EXPECT_EQ(link_sent(0x41)[0][11], 5);
    // Reset: 0x41 code 0, then 0x45 code 0.
    link_sent().clear();
    Route(0x44, 6);
    EXPECT_EQ(SentIds(), (std::vector<std::uint8_t>{0x41, 0x45}));
    EXPECT_EQ(link_sent()[0][11], 0);
    EXPECT_EQ(link_sent()[1][11], 0);
    // Control type 9: 0x49 with type 9, 1, result 3.
    link_sent().clear();
    Route(0x48, 6, {0, 9});
    ASSERT_EQ(link_sent(0x49).size(), 1u);
    EXPECT_EQ(Tail(link_sent(0x49)[0], 11), (Bytes{9, 1, 3}));
    // Messages of another pipe or a short one are released; ids nobody
    // handles are ignored.
    link_sent().clear();
    Route(0x46, 7);
    Route(0x99, 6);
    std::uint8_t* tiny = kmf_block_alloc(9, true);
    std::memset(tiny, 0, 9);
    zn_size_set(tiny, 9);
    EXPECT_EQ(ircomm_msg_route(tiny), nullptr);
    EXPECT_TRUE(link_sent().empty());
    // Disconnect: 0x43 code 0, the adapter and the end point go.
    port_calls().clear();
    Route(0x42, 6);
    ASSERT_EQ(link_sent(0x43).size(), 1u);
    EXPECT_EQ(link_sent(0x43)[0][11], 0);
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"deleted"}));
    EXPECT_EQ(commpep_route_entry(0), nullptr);
    EXPECT_EQ(ta_table_entry(12), nullptr);
    link_sent().clear();
    EXPECT_EQ(kt::live_blocks(), live);
}

TEST(CommPepPipe, ConnectResetControlAndDisconnect) { run(ConnectScenario); }

void DataScenario() {
    link_install();
    const std::uint32_t live = kt::live_blocks();
    TerminalAdapter* t = Connect(1, 0);  // disabled at the connect
    ASSERT_NE(t, nullptr);
    // Disabled: pipe data from the PC and data from the adapter are released.
    port_calls().clear();
    link_sent().clear();
    Route(0x20, 1, {'n', 'o'});
    EXPECT_TRUE(port_calls().empty());
    ooc_send2(Pep(t), 0xC010, ooc_ptr(data_block("out")), 3);
    EXPECT_TRUE(link_sent().empty());
    // Enabled: both ways.
    Route(0x46, 1);
    ASSERT_EQ(link_sent(0x47).size(), 1u);
    EXPECT_EQ(link_sent(0x47)[0][11], 0);
    Route(0x20, 1, {'h', 'i'});
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"data hi"}));
    link_sent().clear();
    ta_port_data_ind(t, data_block("up"), 2);
    ASSERT_EQ(link_sent(0x20).size(), 1u);
    const Bytes d = link_sent(0x20)[0];
    EXPECT_EQ(zn_length(d.data()), 2 + 5);
    EXPECT_EQ(Bytes(d.begin() + 8, d.end()), (Bytes{kTid, 0x20, 1, 'u', 'p'}));
    // Pipe data whose length field runs past its message are dropped.
    port_calls().clear();
    std::uint8_t* bad = PipeMessage(0x20, 1, {'x'});
    zn_length_set(bad, 200);
    EXPECT_EQ(ircomm_msg_route(bad), nullptr);
    EXPECT_TRUE(port_calls().empty());
    // Disable: the adapter is suspended (the port told), 0x4D code 0.
    port_calls().clear();
    link_sent().clear();
    Route(0x4C, 1);
    EXPECT_EQ(t->suspended, 1);
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"hw_flow 0"}));
    ASSERT_EQ(link_sent(0x4D).size(), 1u);
    // Flow indications.
    const struct {
        std::uint8_t id;
        bool enabled;
        std::uint8_t suspended;
    } flows[] = {{0x61, false, 1}, {0x64, false, 0}, {0x65, false, 1}, {0x65, true, 0}, {0x61, true, 0}};
    for (const auto& f : flows) {
        Pep(t)->enabled = f.enabled;
        ooc_send0(t, 0xC014);
        Route(f.id, 1);
        EXPECT_EQ(t->suspended, f.suspended) << std::hex << int(f.id) << f.enabled;
    }
    Route(0x42, 1);
    link_sent().clear();
    EXPECT_EQ(kt::live_blocks(), live);
}

TEST(CommPepPipe, DataBothWaysAndReleasedWhileDisabled) { run(DataScenario); }

// Statuses the adapter gives, as 0x60 messages: class, kind, then the value
// from byte 15; sent only while enabled.
void StatusOutScenario() {
    link_install();
    TerminalAdapter* t = Connect(2);
    ASSERT_NE(t, nullptr);
    CommPep* p = Pep(t);
    const struct {
        std::uint16_t event;
        OocWord a1, a2, a3;
        Bytes from11;
    } cases[] = {
        {0xC008, 0, 0, 0, {1, 5, 0, 0, 0}},
        // A, B, C, D from high to low go out as A, B, D, C.
        {0xC009, 0xA1B2C3D4, 0, 0, {1, 1, 0, 0, 0xA1, 0xB2, 0xD4, 0xC3}},
        {0xC00A, 0, 0, 0, {1, 4, 0, 0, 5}},
        {0xC00B, 0, 0, 0, {1, 4, 0, 0, 6}},
        {0xC00C, 0, 0, 0, {1, 7, 0, 0, 0}},
        {0xC00D, 0, 0, 0, {0, 0, 0, 0, 2}},
        {0xC00E, 0, 0, 0, {0, 0, 0, 0, 1}},
        {0xC00F, 0, 0, 0, {1, 8, 0, 0, 0}},
        {0xC011, 3, 1, 5, {1, 2, 0, 0, 3, 1, 5}},
    };
    for (const auto& c : cases) {
        link_sent().clear();
        ooc_send(p, c.event, c.a1, c.a2, c.a3);
        ASSERT_EQ(link_sent(0x60).size(), 1u) << std::hex << c.event;
        const Bytes m = link_sent(0x60)[0];
        EXPECT_EQ(Bytes(m.begin() + 11, m.end()), c.from11) << std::hex << c.event;
        EXPECT_EQ(zn_size(m.data()), m.size());
        EXPECT_EQ(m[10], 2);
        // Disabled: nothing.
        p->enabled = 0;
        link_sent().clear();
        ooc_send(p, c.event, c.a1, c.a2, c.a3);
        EXPECT_TRUE(link_sent().empty()) << std::hex << c.event;
        p->enabled = 1;
    }
    // The port's line parameters end to end: 7 bits, 1 stop bit, rate 13, odd.
    link_sent().clear();
    ta_port_ind_c021(t, 1, 1, 13, 2);
    ASSERT_EQ(link_sent(0x60).size(), 1u);
    EXPECT_EQ(Tail(link_sent(0x60)[0], 15), (Bytes{1, 1, 13, 2}));
    // 0xC01D answers with 0x4B.
    link_sent().clear();
    ooc_send1(p, 0xC01D, 7);
    ASSERT_EQ(link_sent(0x4B).size(), 1u);
    EXPECT_EQ(link_sent(0x4B)[0][11], 7);
    Route(0x42, 2);
}

TEST(CommPepStatus, AdapterEventsToPipeStatuses) { run(StatusOutScenario); }

// Incoming statuses and control requests, as the port sees them.
void StatusInControlScenario() {
    link_install();
    TerminalAdapter* t = Connect(3);
    ASSERT_NE(t, nullptr);
    ooc_send2(t, 0xC00C, 2, 9);  // port mode 2, value 9
    const struct {
        Bytes from11;  // class, kind, filler, filler, value
        std::vector<std::string> port;
    } statuses[] = {
        {{0, 0, 0, 0, 1}, {"hw_flow 0"}},       // stop: the adapter suspends
        {{0, 0, 0, 0, 0}, {"hw_flow 1"}},       // go
        {{0, 0, 0, 0, 2}, {"hw_flow 1"}},
        {{0, 0, 0, 0, 3}, {}},
        {{1, 4, 0, 0, 1}, {"callback12 1"}},
        {{1, 4, 0, 0, 2}, {"callback12 0"}},
        {{1, 4, 0, 0, 3}, {"callback13 1"}},
        {{1, 4, 0, 0, 4}, {"callback13 0"}},
        {{1, 4, 0, 0, 7}, {"callback11 1"}},
        {{1, 4, 0, 0, 8}, {"callback11 0"}},
        {{1, 4, 0, 0, 5}, {}},
        {{1, 5, 0, 0, 0}, {"port_signal 9"}},
        {{1, 6, 0, 0, 0}, {}},
        {{0, 0, 0}, {}},  // short: dropped
    };
    for (const auto& s : statuses) {
        port_calls().clear();
        Route(0x60, 3, s.from11);
        EXPECT_EQ(port_calls(), s.port) << int(s.from11[0]) << " " << int(s.from11[1]) << " "
                                        << int(s.from11.size() > 4 ? s.from11[4] : 255);
    }
    const struct {
        Bytes from11;  // filler, type, values
        std::vector<std::string> port;
        bool answered;
    } controls[] = {
        {{0, 1, 1, 2, 3, 4}, {"line_params 1 2 3 4"}, true},
        {{0, 2, 1, 3, 5}, {"flow_settings 1 3"}, true},
        {{0, 4, 1, 1}, {"line_state 1 1"}, true},
        {{0, 4, 0, 2}, {"line_state 2 0"}, true},
        {{0, 7}, {"callback8"}, true},
        {{0, 8}, {"query"}, false},
        {{0, 1}, {"line_params 0 0 0 0"}, true},  // values past the message read as 0
    };
    for (const auto& c : controls) {
        port_calls().clear();
        link_sent().clear();
        Route(0x48, 3, c.from11);
        EXPECT_EQ(port_calls(), c.port) << int(c.from11[1]);
        EXPECT_EQ(link_sent(0x49).size(), c.answered ? 1u : 0u) << int(c.from11[1]);
        if (c.answered && !link_sent(0x49).empty()) {
            EXPECT_EQ(Tail(link_sent(0x49)[0], 11),
                      (Bytes{c.from11[1], 1, 0}));
        }
    }
    // Query answered yes: status 1, 4, 5 to the PC.
    Route(0x48, 3, {0, 8});
    ASSERT_FALSE(link_sent(0x60).empty());
    EXPECT_EQ(link_sent(0x60).back()[15], 5);
    // Types 3, 5 and 6 set the adapter.
    Route(0x48, 3, {0, 3, 1, 4});
    EXPECT_EQ(t->port_mode, 1);
    EXPECT_EQ(t->port_value, 4);
    Route(0x48, 3, {0, 5, '*', 10});
    EXPECT_EQ(t->escape_char, '*');
    EXPECT_EQ(t->guard_time, 10);
    Route(0x48, 3, {0, 6, 1});
    EXPECT_EQ(t->data_mode, 1);
    Route(0x48, 3, {0, 6, 0});
    EXPECT_EQ(t->data_mode, 2);
    // A control request without its type is dropped.
    link_sent().clear();
    Route(0x48, 3, {0});
    EXPECT_TRUE(link_sent().empty());
    Route(0x42, 3);
}

TEST(CommPepStatus, IncomingStatusesAndControlRequests) { run(StatusInControlScenario); }

// A third connect on a full adapter slot: refused with 0x41 code 1, the
// end point does not stay; the first two keep their routes.
void FullSlotScenario() {
    link_install();
    const std::uint32_t live = kt::live_blocks();
    TerminalAdapter* a = Connect(4, 1, 2);
    TerminalAdapter* b = Connect(4, 1, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    link_sent().clear();
    EXPECT_EQ(ircomm_msg_route(PipeMessage(0x40, 4, {1}, 5)), nullptr);
    ASSERT_EQ(link_sent(0x41).size(), 1u);
    EXPECT_EQ(link_sent(0x41)[0][11], 1);
    EXPECT_EQ(link_sent(0x41)[0][7], 5);
    EXPECT_EQ(commpep_route_entry(2), nullptr);
    EXPECT_EQ(ta_table_entry(9), b);
    // A pipe handle past the adapter table is refused the same way.
    link_sent().clear();
    EXPECT_EQ(ircomm_msg_route(PipeMessage(0x40, 10, {1})), nullptr);
    EXPECT_EQ(link_sent(0x41).size(), 1u);
    ircomm_msg_route(PipeMessage(0x42, 4, {}, 2));
    ircomm_msg_route(PipeMessage(0x42, 4, {}, 3));
    EXPECT_EQ(commpep_route_entry(0), nullptr);
    EXPECT_EQ(commpep_route_entry(1), nullptr);
    link_sent().clear();
    EXPECT_EQ(kt::live_blocks(), live);
}

TEST(CommPepPipe, ThirdConnectOnAFullSlotRefused) { run(FullSlotScenario); }

}  // namespace
