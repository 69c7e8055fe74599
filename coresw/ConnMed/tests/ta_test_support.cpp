/*
 * Records what the terminal adapter and the link send out, and runs a test scenario inside a
 * started phone OS. Events to the peer, port callbacks and link messages each land in a file-level
 * vector, which the accessors hand out by reference so that a scenario can read or clear it.
 * Nothing here empties these vectors, so records carry over from one run to the next until a test
 * clears them. Blocks that arrive with data are copied first and then freed, which keeps the
 * tests' live block counts even.
 */
#include "ta_test_support.h"

#include <cstdio>

#include "zn.h"

namespace ta_test {

namespace {

std::vector<PeerEvent> g_peer;
std::vector<std::string> g_port;
std::vector<Bytes> g_link;
TestPeer g_peer_object{{&TestPeer_Class}};

// Catches every event through the OOC_DEFAULT entry. For 0xC010, a1 is the data pointer and a2 the
// length; other events keep just their three words.
OocWord PeerAny(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PeerEvent e{id, a1, a2, a3, {}};
    if (id == 0xC010) {
        auto* data = reinterpret_cast<std::uint8_t*>(a1);
        e.data.assign(data, data + a2);
        // The data start TA_HEADER_ROOM bytes into the block, so the pointer is moved back to the
        // block's start before freeing.
        kmf_block_free(data - TA_HEADER_ROOM);
    }
    g_peer.push_back(std::move(e));
    return 0;
}

const OocEvent kPeerEvents[] = {{OOC_DEFAULT, PeerAny}, {0, nullptr}};

// A negative number means "not given", so zero is still printed: Call("hw_flow", 0) records
// "hw_flow 0", while Call("flushed") records the bare name.
void Call(const char* name, int a = -1, int b = -1) {
    char text[64];
    if (b >= 0) {
        std::snprintf(text, sizeof text, "%s %d %d", name, a, b);
    } else if (a >= 0) {
        std::snprintf(text, sizeof text, "%s %d", name, a);
    } else {
        std::snprintf(text, sizeof text, "%s", name);
    }
    g_port.emplace_back(text);
}

void DataToPort(SimWord user, std::uint8_t* data, std::uint16_t length) {
    EXPECT_EQ(user, kUser);
    g_port.push_back("data " + std::string(data, data + length));
    kmf_block_free(data - TA_HEADER_ROOM);
}
void PortSignal(SimWord, std::uint8_t v) { Call("port_signal", v); }
void Flushed(SimWord) { Call("flushed"); }
void LineParams(SimWord, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3, std::uint8_t p4) {
    char text[64];
    std::snprintf(text, sizeof text, "line_params %d %d %d %d", p1, p2, p3, p4);
    g_port.emplace_back(text);
}
void FlowStopped(SimWord) { Call("flow_stopped"); }
void FlowResumed(SimWord) { Call("flow_resumed"); }
void FlowChar(SimWord, std::uint8_t c) { Call("flow_char", c); }
void Cb8(SimWord) { Call("callback8"); }
void LineState(SimWord, std::uint8_t which, std::uint8_t v) { Call("line_state", which, v); }
void HwFlow(SimWord, std::uint8_t go) { Call("hw_flow", go); }
void Cb11(SimWord, std::uint8_t on) { Call("callback11", on); }
void Cb12(SimWord, std::uint8_t on) { Call("callback12", on); }
void Cb13(SimWord, std::uint8_t on) { Call("callback13", on); }
void FlowSettings(SimWord, std::uint8_t to, std::uint8_t from) { Call("flow_settings", to, from); }
void Deleted(SimWord) { Call("deleted"); }
std::uint8_t Query(SimWord) {
    Call("query");
    // A nonzero answer makes the adapter send 0xC00A to the peer, which the event test counts.
    return 1;
}

const ta_port_callbacks kCallbacks = {DataToPort, PortSignal, Flushed, LineParams,   FlowStopped, FlowResumed,
                                      FlowChar,   Cb8,        LineState, HwFlow,     Cb11,        Cb12,
                                      Cb13,       FlowSettings, Deleted, Query};

// The RS232 medium's place in the link's media table, kept by the test.
std::uint8_t LinkSend(std::uint8_t* m) {
    // The copy stops at the smaller of the message's own size and the block's size, so a wrong
    // size field cannot make it read past the block.
    g_link.emplace_back(m, m + std::min<std::uint32_t>(zn_size(m), kmf_block_size(m)));
    kmf_block_free(m);
    return ZN_OK;
}
const zn_media_module kTestMedium = {ZN_MEDIA_RS232, 3, nullptr, LinkSend, nullptr, nullptr, nullptr, nullptr};

// The task entry takes no arguments, so run() leaves the scenario here before the tasks start.
void (*g_scenario)() = nullptr;

void TestTask() {
    {
        // The inner scope ends the hold before kt::finish() is called.
        kt::ClockHold hold;
        g_scenario();
    }
    kt::finish();
}

}  // namespace

const OocClass TestPeer_Class = {&TestPeer_Class, &Object_Class, kPeerEvents, 1, sizeof(TestPeer), "TestPeer"};

std::vector<PeerEvent>& peer_events() { return g_peer; }
TestPeer* test_peer() { return &g_peer_object; }

std::vector<PeerEvent> peer_events(std::uint16_t id) {
    std::vector<PeerEvent> r;
    for (const PeerEvent& e : g_peer) {
        if (e.id == id) r.push_back(e);
    }
    return r;
}

std::string peer_data() {
    std::string all;
    for (const PeerEvent& e : peer_events(0xC010)) all += std::string(e.data.begin(), e.data.end());
    return all;
}

std::vector<std::string>& port_calls() { return g_port; }
const ta_port_callbacks* port_callbacks() { return &kCallbacks; }
std::size_t port_count(const std::string& call) {
    std::size_t n = 0;
    // The comparison adds 1 for an exact match of the whole text, numbers included, and 0
    // otherwise.
    for (const std::string& c : g_port) n += c == call;
    return n;
}

std::uint8_t* data_block(const std::string& bytes) {
    std::uint8_t* block = kmf_block_alloc(static_cast<std::uint32_t>(TA_HEADER_ROOM + bytes.size()), true);
    std::memcpy(block + TA_HEADER_ROOM, bytes.data(), bytes.size());
    return block + TA_HEADER_ROOM;
}

std::vector<Bytes>& link_sent() { return g_link; }
std::vector<Bytes> link_sent(std::uint8_t id) {
    std::vector<Bytes> r;
    for (const Bytes& m : g_link) {
        // The size test comes first, so that bytes 3 and 9 are read only from messages long enough
        // to have them.
        if (m.size() > 10 && m[3] == ZN_RES_PIPE && m[9] == id) r.push_back(m);
    }
    return r;
}

void link_install() {
    zn_init();
    for (auto& mm : zn_media_table) {
        if (mm && mm->media_id == ZN_MEDIA_RS232) mm = &kTestMedium;
    }
    zn_device_learn(0x0C, ZN_MEDIA_RS232);
}

void run(void (*scenario)()) {
    g_scenario = scenario;
    kt::Tables t;
    // Above the test task, so that what the test posts is served at once.
    t.task(kTaTask, "TERMINAL_ADAPTER_TASK", TERMINAL_ADAPTER_TASK_entry, 50, 40, 20);
    // Two timers for each slot, numbered as the adapter table is: slot 2, entry 1 has timer 36 + 5
    // = 41.
    for (os_timer_id id = kTaTimer0; id < kTaTimer0 + 2 * TA_SLOTS; ++id) t.timer(id, "TA_TIMER", kTaTask);
    t.task(kTestTask, "TEST_TASK", TestTask, 60, 40, 8);
    kt::resume_order({kTaTask, kTestTask});
    EXPECT_EQ(kt::run_phone(t, 60000), 0);
}

}  // namespace ta_test
