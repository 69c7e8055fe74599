// The terminal adapter between a recording port and a recording peer, in a
// started phone OS: escape detection with its guard times (the expiries
// posted by the test, the phone's clock held), flow characters, the queue
// while suspended, the adapter table and the parity operations.
#include "ta_test_support.h"

namespace {

using namespace ta_test;

TerminalAdapter* NewAdapter(std::uint8_t slot = 0) {
    TerminalAdapter* t = ta_create(test_peer(), slot);
    EXPECT_NE(t, nullptr);
    if (t) ta_port_init(t, port_callbacks(), kUser);
    return t;
}

unsigned Entry(const TerminalAdapter* t) { return 2u * t->slot + t->entry; }

// The guard time runs out: its expiry as the timer sends it.
void GuardExpires(const TerminalAdapter* t) { ta_task_message(kGuardMsg0 + Entry(t)); }

// ---- Escape ----

struct EscapeCase {
    const char* name;
    bool silence_before;
    std::vector<std::string> blocks;
    bool silence_after;
    std::size_t escapes;
};

void EscapeScenario() {
    const std::uint32_t live = kt::live_blocks();
    const EscapeCase cases[] = {
        {"one block between two silences", true, {"+++"}, true, 1},
        {"no leading silence", false, {"+++"}, true, 0},
        {"no silence after", true, {"+++", "a"}, true, 0},
        {"three blocks of one", true, {"+", "+", "+"}, true, 1},
        {"four in one block", true, {"++++"}, true, 0},
        {"four as blocks", true, {"+", "+", "+", "+"}, true, 0},
        {"a letter before", true, {"a++"}, true, 0},
        {"silence inside restarts the count", true, {"+", "+"}, false, 0},
    };
    for (const EscapeCase& c : cases) {
        peer_events().clear();
        TerminalAdapter* t = NewAdapter(2);
        ASSERT_NE(t, nullptr);
        if (c.silence_before) GuardExpires(t);
        for (const std::string& b : c.blocks) {
            ta_port_data_ind(t, data_block(b), static_cast<std::uint16_t>(b.size()));
            // Every block starts the guard time anew: 50 x 20 ms, 200 ticks.
            EXPECT_EQ(os_timer_read(kTaTimer0 + Entry(t)), 200) << c.name;
        }
        if (c.silence_after) {
            GuardExpires(t);
            GuardExpires(t);  // a second silence recognises nothing more
        }
        EXPECT_EQ(peer_events(0xC00C).size(), c.escapes) << c.name;
        if (std::string(c.name) == "four in one block") {
            EXPECT_EQ(t->escape_count, 0) << c.name;
            EXPECT_EQ(t->escape_pending, 0) << c.name;
        }
        // The escape characters are data all the same.
        std::string all;
        for (const std::string& b : c.blocks) all += b;
        EXPECT_EQ(peer_data(), all) << c.name;
        ta_delete(t);
    }
    // "+" then "++" with a silence between the first and second: the count
    // restarts at the second, and "+++" only after another silence.
    peer_events().clear();
    TerminalAdapter* t = NewAdapter(2);
    GuardExpires(t);
    ta_port_data_ind(t, data_block("+"), 1);
    GuardExpires(t);
    ta_port_data_ind(t, data_block("++"), 2);
    EXPECT_EQ(t->escape_count, 2);
    GuardExpires(t);
    EXPECT_TRUE(peer_events(0xC00C).empty());
    ta_delete(t);
    EXPECT_EQ(kt::live_blocks(), live);
}

TEST(TerminalAdapterEscape, PlusPlusPlusBetweenGuardTimes) { run(EscapeScenario); }

// The same through TERMINAL_ADAPTER_TASK: the guard timer's expiry word
// posted to the task, as the timer sends it.
void EscapeThroughTheTaskScenario() {
    peer_events().clear();
    TerminalAdapter* t = NewAdapter(7);
    ASSERT_NE(t, nullptr);
    const SimWord expiry = kGuardMsg0 + Entry(t);
    ASSERT_TRUE(os_msg_send_no_wait(kTaTask, expiry));
    ASSERT_TRUE(kt::wait_until([t] {
        os_schedule();
        return t->guard_elapsed == 1;
    }, 60000));
    ta_port_data_ind(t, data_block("+++"), 3);
    EXPECT_EQ(t->escape_pending, 1);
    ASSERT_TRUE(os_msg_send_no_wait(kTaTask, expiry));
    ASSERT_TRUE(kt::wait_until([] {
        os_schedule();
        return !peer_events(0xC00C).empty();
    }, 60000));
    EXPECT_EQ(peer_events(0xC00C).size(), 1u);
    // Recognised, the guard time is started again.
    EXPECT_EQ(os_timer_read(kTaTimer0 + Entry(t)), 200);
    ta_delete(t);
}

TEST(TerminalAdapterEscape, GuardTimerExpiryThroughTheTask) { run(EscapeThroughTheTaskScenario); }

// ---- Flow characters from the port ----

struct FlowCase {
    const char* name;
    std::uint8_t from_port, filter;
    std::uint8_t line_byte;                     // from the peer (0xC009)
    std::uint8_t p1, p2, p3, p4;                // line parameters, all 0 for none
    std::string bytes, data;                    // received, to the peer
    std::vector<std::uint16_t> flow;            // 0xC00E stop / 0xC00D go to the peer
};

void FlowScenario() {
    const std::string xoff = "\x13", xon = "\x11";
    const FlowCase cases[] = {
        {"software, filtered", 1, 5, 0, 0, 0, 0, 0, "a" + xoff + "b" + xon + "c", "abc", {0xC00E, 0xC00D}},
        {"both, filtered", 3, 5, 0, 0, 0, 0, 0, "a" + xoff + "b" + xon + "c", "abc", {0xC00E, 0xC00D}},
        {"hardware passes them", 2, 5, 0, 0, 0, 0, 0, "a" + xoff + "b" + xon + "c", "a" + xoff + "b" + xon + "c", {}},
        {"software, not filtered", 1, 0, 0, 0, 0, 0, 0, "a" + xoff + xon, "a" + xoff + xon, {0xC00E, 0xC00D}},
        {"7 bits, 1 stop, odd: XON 0x91, XOFF 0x13", 1, 5, 1, 1, 1, 13, 2, "a\x13" "b\x91" "c\x11", "abc\x11",
         {0xC00E, 0xC00D}},
        {"7 bits, 1 stop, even: XON 0x11, XOFF 0x93", 1, 5, 1, 1, 1, 13, 3, "\x93" "\x11" "\x13", "\x13",
         {0xC00E, 0xC00D}},
        {"7 bits, 1 stop, mark: 0x91 and 0x93", 1, 5, 1, 1, 1, 13, 4, "\x93\x91\x11", "\x11", {0xC00E, 0xC00D}},
        {"7 bits, 2 stop, none: 0x91 and 0x93", 1, 5, 1, 1, 2, 13, 1, "\x93\x91", "", {0xC00E, 0xC00D}},
        {"line byte 2 keeps 0x11 and 0x13", 1, 5, 2, 1, 1, 13, 2, "\x91\x13\x11", "\x91", {0xC00E, 0xC00D}},
        {"8 bits keep 0x11 and 0x13", 1, 5, 1, 2, 1, 13, 2, "\x91\x13\x11", "\x91", {0xC00E, 0xC00D}},
    };
    for (const FlowCase& c : cases) {
        TerminalAdapter* t = NewAdapter(1);
        ASSERT_NE(t, nullptr);
        ta_port_flow_set(t, 2, c.from_port, c.filter);
        if (c.line_byte) ooc_send1(t, 0xC009, c.line_byte);
        ta_port_ind_c021(t, c.p1, c.p2, c.p3, c.p4);
        peer_events().clear();
        port_calls().clear();
        ta_port_data_ind(t, data_block(c.bytes), static_cast<std::uint16_t>(c.bytes.size()));
        EXPECT_EQ(peer_data(), c.data) << c.name;
        std::vector<std::uint16_t> flow;
        for (const PeerEvent& e : peer_events()) {
            if (e.id == 0xC00E || e.id == 0xC00D) flow.push_back(e.id);
        }
        EXPECT_EQ(flow, c.flow) << c.name;
        EXPECT_EQ(port_count("flow_stopped"), c.flow.empty() ? 0u : 1u) << c.name;
        EXPECT_EQ(port_count("flow_resumed"), c.flow.empty() ? 0u : 1u) << c.name;
        std::uint8_t from = 0, to = 0;
        ta_port_flow_modes_get(t, &from, &to);
        EXPECT_EQ(from, c.from_port);
        EXPECT_EQ(to, 2);
        ta_delete(t);
    }
    // An XOFF received in command mode suspends the adapter itself (the
    // port is told with XOFF in software mode towards it); XON resumes.
    TerminalAdapter* t = NewAdapter(1);
    ooc_send0(t, 0xC012);  // command mode
    ta_port_flow_set(t, 1, 1, 5);
    port_calls().clear();
    ta_port_data_ind(t, data_block("\x13"), 1);
    EXPECT_EQ(t->suspended, 1);
    EXPECT_EQ(port_count("flow_char 19"), 1u);
    ta_port_data_ind(t, data_block("\x11"), 1);
    EXPECT_EQ(t->suspended, 0);
    EXPECT_EQ(port_count("flow_char 17"), 1u);
    ta_delete(t);
}

TEST(TerminalAdapterFlow, XonXoffByModeFilterAndParity) { run(FlowScenario); }

// ---- Suspended ----

struct QueueCase {
    unsigned blocks;
    unsigned queued;
    unsigned port_suspends;  // the adapter suspending the port again (0xC014 to itself)
};

void SuspendedScenario() {
    const std::uint32_t live = kt::live_blocks();
    const QueueCase cases[] = {{10, 10, 0}, {11, 11, 1}, {20, 20, 10}, {21, 20, 10}};
    for (const QueueCase& c : cases) {
        TerminalAdapter* t = NewAdapter(5);
        ASSERT_NE(t, nullptr);
        peer_events().clear();
        port_calls().clear();
        ooc_send0(t, 0xC014);  // the peer suspends
        EXPECT_EQ(port_count("hw_flow 0"), 1u);
        std::string sent;
        for (unsigned i = 0; i < c.blocks; ++i) {
            const std::string b(1, static_cast<char>('A' + i));
            if (i < 20) sent += b;
            ta_port_data_ind(t, data_block(b), 1);
        }
        EXPECT_EQ(t->queue_count, c.queued) << c.blocks;
        EXPECT_EQ(port_count("hw_flow 0"), 1u + c.port_suspends) << c.blocks;
        EXPECT_TRUE(peer_events(0xC010).empty());
        // Resumed: the queued blocks go in order, the 21st was freed.
        ooc_send0(t, 0xC013);
        EXPECT_EQ(peer_data(), sent) << c.blocks;
        EXPECT_EQ(t->queue_count, 0);
        EXPECT_EQ(port_count("hw_flow 1"), 1u);
        ta_delete(t);
    }
    // A signal from the port while suspended in port mode 3 is held until
    // the queue is sent.
    TerminalAdapter* t = NewAdapter(5);
    ooc_send2(t, 0xC00C, 3, 9);
    ooc_send0(t, 0xC014);
    peer_events().clear();
    ta_port_ind_c020(t, 1);
    EXPECT_TRUE(peer_events(0xC008).empty());
    ta_port_data_ind(t, data_block("q"), 1);
    ooc_send0(t, 0xC013);
    ASSERT_EQ(peer_events().size(), 2u);
    EXPECT_EQ(peer_events()[0].id, 0xC010);
    EXPECT_EQ(peer_events()[1].id, 0xC008);
    ta_delete(t);
    EXPECT_EQ(kt::live_blocks(), live);
}

TEST(TerminalAdapterQueue, EleventhSuspendsTheTwentyFirstIsFreed) { run(SuspendedScenario); }

// ---- The adapter table ----

void TableScenario() {
    const std::uint32_t live = kt::live_blocks();
    TerminalAdapter* a = ta_create(test_peer(), 4);
    TerminalAdapter* b = ta_create(test_peer(), 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ta_table_entry(8), a);
    EXPECT_EQ(ta_table_entry(9), b);
    // A third on the full slot is refused: the second keeps its entry and
    // its guard timer.
    EXPECT_EQ(ta_create(test_peer(), 4), nullptr);
    EXPECT_EQ(ta_table_entry(9), b);
    GuardExpires(b);
    EXPECT_EQ(b->guard_elapsed, 1);
    // The last slot is 9; 10 is none.
    TerminalAdapter* last = ta_create(test_peer(), 9);
    EXPECT_NE(last, nullptr);
    EXPECT_EQ(ta_table_entry(18), last);
    EXPECT_EQ(ta_create(test_peer(), 10), nullptr);
    EXPECT_EQ(ta_table_entry(20), nullptr);
    // A freed entry is taken again.
    ta_delete(a);
    EXPECT_EQ(ta_table_entry(8), nullptr);
    TerminalAdapter* c = ta_create(test_peer(), 4);
    EXPECT_EQ(ta_table_entry(8), c);
    // An expiry for an empty entry, a stray word and a memory block do no harm.
    ta_task_message(kGuardMsg0 + 3);
    ta_task_message(4711);
    ta_task_message(reinterpret_cast<SimWord>(kmf_block_alloc(16, true)));
    ta_delete(b);
    ta_delete(c);
    ta_delete(last);
    // The start message clears the table.
    TerminalAdapter* d = ta_create(test_peer(), 0);
    ta_task_message(OS_START_MSG);
    EXPECT_EQ(ta_table_entry(0), nullptr);
    ta_delete(d);
    EXPECT_EQ(kt::live_blocks(), live);
}

TEST(TerminalAdapterTable, ThirdAdapterOnAFullSlotRefused) { run(TableScenario); }

// ---- Port and peer events ----

struct EventCase {
    std::uint16_t event;
    OocWord a1, a2;
    std::vector<std::string> port;
};

void PeerEventsScenario() {
    TerminalAdapter* t = NewAdapter(3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(peer_events(0xC012).size(), 1u);  // initialised
    const EventCase cases[] = {
        {0xC008, 7, 0, {"line_state 2 7"}},
        {0xC009, 1, 0, {"line_state 1 1"}},
        {0xC00B, 0, 0, {"callback13 0"}},
        {0xC01B, 0, 0, {"callback13 1"}},
        {0xC00E, 0x01020403, 0, {"line_params 1 2 3 4"}},
        {0xC00F, 0, 0, {"callback12 0"}},
        {0xC010, 0, 0, {"callback12 1"}},
        {0xC015, 0, 0, {"callback11 0"}},
        {0xC016, 0, 0, {"callback11 1"}},
        {0xC017, 0, 0, {"flushed"}},
        {0xC019, 0, 0, {"callback8"}},
        {0xC01C, 0, 0, {"query"}},
        {0xC00A, 0, 0, {}},  // port mode 4: nothing
    };
    for (const EventCase& c : cases) {
        port_calls().clear();
        ooc_send2(t, c.event, c.a1, c.a2);
        EXPECT_EQ(port_calls(), c.port) << std::hex << c.event;
    }
    // The query answered yes: 0xC00A to the peer.
    EXPECT_EQ(peer_events(0xC00A).size(), 1u);
    // Port mode 1: a signal flushes, then tells the port the value.
    ooc_send2(t, 0xC00C, 1, 6);
    port_calls().clear();
    ooc_send0(t, 0xC00A);
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"flushed", "port_signal 6"}));
    // Flow settings from the peer.
    port_calls().clear();
    ooc_send(t, 0xC01A, 3, 1, 0);
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"flow_settings 3 1"}));
    // Port events to the peer.
    peer_events().clear();
    ta_port_ind_c021(t, 0, 0, 0, 0);  // nothing
    ta_port_ind_c021(t, 1, 2, 3, 4);
    ta_port_ind_c022(t, 1);
    ta_port_ind_c022(t, 0);
    ta_port_ind_c024(t);
    ta_port_ind_c023(t, 1);
    ta_port_flow_ind(t, 1);  // stopped by the signal: no go
    ta_port_ind_c023(t, 0);
    ta_port_flow_set(t, 1, 3, 5);
    std::vector<std::uint16_t> ids;
    for (const PeerEvent& e : peer_events()) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0xC009, 0xC00A, 0xC00B, 0xC00F, 0xC00E, 0xC00D, 0xC011}));
    EXPECT_EQ(peer_events(0xC009)[0].a1, 0x01020403u);
    EXPECT_EQ(peer_events(0xC011)[0].a2, 3u);
    // Peer data go to the port, which takes the block.
    port_calls().clear();
    ooc_send2(t, 0xC018, ooc_ptr(data_block("hey")), 3);
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"data hey"}));
    // Command mode echoes what the port sends.
    ooc_send0(t, 0xC012);
    port_calls().clear();
    peer_events().clear();
    ta_port_data_ind(t, data_block("AT\r"), 3);
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"data AT\r"}));
    EXPECT_EQ(peer_data(), "AT\r");
    port_calls().clear();
    ta_delete(t);
    EXPECT_EQ(port_calls(), (std::vector<std::string>{"deleted"}));
}

TEST(TerminalAdapterEvents, PortAndPeerEvents) { run(PeerEventsScenario); }

// ---- Parity ----

TEST(TerminalAdapterParity, ApplyAndStrip) {
    const struct {
        std::uint8_t stop_bits, parity;
        Bytes in, out;
        std::uint16_t result;
    } cases[] = {
        {1, 4, {0x41, 0xC3}, {0xC1, 0xC3}, 2},  // mark
        {2, 1, {0x41, 0x03}, {0xC1, 0x83}, 2},  // 2 stop bits, none
        {1, 5, {0xC1, 0x03}, {0x41, 0x03}, 2},  // space
        {1, 3, {0x41, 0x43, 0x11}, {0x41, 0xC3, 0x11}, 3},  // even
        {1, 2, {0x41, 0x43, 0x11, 0x13}, {0xC1, 0x43, 0x91, 0x13}, 4},  // odd
        {1, 1, {0xC1}, {0xC1}, 1},  // 1 stop bit, none: the stop-bits code
        {2, 3, {0xC1}, {0xC1}, 2},  // anything else
    };
    for (const auto& c : cases) {
        Bytes b = c.in;
        EXPECT_EQ(ta_parity_apply(b.data(), static_cast<std::uint16_t>(b.size()), c.stop_bits, c.parity), c.result);
        EXPECT_EQ(b, c.out) << int(c.stop_bits) << " " << int(c.parity);
    }
    Bytes b = {0xFF, 0x80, 0x7F};
    ta_strip_bit7(b.data(), 3);
    EXPECT_EQ(b, (Bytes{0x7F, 0x00, 0x7F}));
}

}  // namespace
