// The command manager over the UDP command port: datagrams from the UI
// process, packets carried out by the processing task, messages sent back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimCommUdp.h"
#include "SimDevice.h"
#include "SimulationStart.h"
#include "SimStatusCounters.h"
#include "host/sync.h"
#include "ui_event_recorder.h"
#include "command_port_env.h"
#include "host_bridge_fake.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Keys = std::vector<std::pair<SimWord, std::uint16_t>>;

class NavigationRecorder : public SimBrowserInterface {
public:
    void NavigateTo(const char* url) override {
        std::lock_guard<std::mutex> guard(lock);
        urls.emplace_back(url);
    }
    std::vector<std::string> Urls() {
        std::lock_guard<std::mutex> guard(lock);
        return urls;
    }
    std::mutex lock;
    std::vector<std::string> urls;
};

std::atomic<int> g_midiReplies{0};
void CountMidiReply(SimWord) { g_midiReplies.fetch_add(1); }

// A phone message datagram: header with the given lengths, then the data.
Bytes PhoneMessage(std::int16_t id, std::uint16_t first, std::uint16_t total, const std::string& data) {
    Bytes d = {4, 0, static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>((id >> 8) & 0xFF),
               static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(first >> 8),
               static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8)};
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

class CommandTest : public CommandPortEnv {
protected:
    void SetUp() override {
        CommandPortEnv::SetUp();
        SimBrowserManagerGet()->ResetForTest();
        UiEventsResetForTest();
        SimDeviceResetForTest();
        KeyboardMessages();
        g_midiReplies.store(0);
    }
    void TearDown() override {
        ResetCommandPort();
        SimBrowserManagerGet()->ResetForTest();
        UiEventsResetForTest();
        CommandPortEnv::TearDown();
    }
    NavigationRecorder* Recorder() {
        auto* browser = new NavigationRecorder;
        SimBrowserManagerGet()->SetBrowserForTest(browser);
        return browser;
    }
    void Send(const Bytes& datagram) { Peer().SendTo(CCommManager_ReceivePort(), datagram); }
    // Keyboard messages once `count` have arrived (processing the queue).
    Keys WaitKeys(std::size_t count) {
        Keys keys;
        ProcessUntil([&] {
            const Keys more = KeyboardMessages();
            keys.insert(keys.end(), more.begin(), more.end());
            return keys.size() >= count;
        });
        return keys;
    }
};

TEST_F(CommandTest, KeyDatagramsReachTheKeyboardMailbox) {
    StartCommandPort();
    ASSERT_EQ(CCommManager_ReceiveState(), SimReceiveState::Ready);
    ASSERT_NE(CCommManager_ReceivePort(), 0);
    Send({1, 15, 1});
    Send({1, 15, 0});
    Send({1, 13, 1});  // no phone key: nothing posted
    Send({1, 1, 7});   // any non-zero state is pressed
    EXPECT_EQ(WaitKeys(3), (Keys{{0xE006, 1}, {0xE006, 0}, {'1', 1}}));
    // The window's key queue and characters take the same path.
    CCommManager_QueueKey(10, 1, 1);
    CCommManager_QueueChar(0x20AC, 1);
    EXPECT_EQ(WaitKeys(3), (Keys{{'0', 1}, {'0', 0}, {0x20AC, 1}}));
}

TEST_F(CommandTest, BadDatagramsAreDroppedWithATraceLine) {
    StartCommandPort();
    NavigationRecorder* browser = Recorder();
    CCommManager_SetMidiReplyHandler(CountMidiReply);
    struct Case {
        const char* what;
        Bytes datagram;
    };
    const Case cases[] = {
        {"short key", {1, 5}},
        {"short character", {9, 0x41, 0}},
        {"short phone message", {4, 0, 31, 0, 0, 0}},
        {"total beyond the datagram", PhoneMessage(31, 0, 60, "http://a.invalid/")},
        {"first part beyond the total", PhoneMessage(106, 9, 4, "abcd")},
        {"internal install packet", {254, 0, 250, 0, 0, 0, 0, 0}},
        {"internal status packet", {254, 0, 253, 0, 0, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"MIDI reply", PhoneMessage(252, 0, 8, std::string(8, '\x11'))},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(CCommManager_AcceptDatagram(c.datagram.data(), c.datagram.size())) << c.what;
    EXPECT_EQ(CCommManager_QueueLength(), 0u);

    // Over the socket: only the key behind them has an effect.
    for (const Case& c : cases) Send(c.datagram);
    Send({1, 2, 1});
    EXPECT_EQ(WaitKeys(1), (Keys{{'2', 1}}));
    ProcessAll();
    EXPECT_TRUE(browser->Urls().empty());
    EXPECT_TRUE(UiEventsPosted().empty());
    EXPECT_EQ(g_midiReplies.load(), 0);
    int dropped = 0;
    for (const std::string& line : ReadLines(LogPath()))
        if (line.find("dropped") != std::string::npos) ++dropped;
    EXPECT_EQ(dropped, 2 * static_cast<int>(std::size(cases)));

    // Made inside the process, the same packets are carried out.
    int word = 0;
    SimMidiReplyPacketQueue(&word);
    SimJavaInstallPacketQueue();
    ProcessAll();
    EXPECT_EQ(g_midiReplies.load(), 1);
    ASSERT_EQ(UiEventsPosted().size(), 1u);
    EXPECT_EQ(UiEventsPosted()[0].word, 0xDB55);
}

TEST_F(CommandTest, NavigateDatagramCancelsTheApplicationFirst) {
    StartCommandPort();
    NavigationRecorder* browser = Recorder();
    const std::string url = "http://a.invalid/page";
    const Bytes datagram = PhoneMessage(31, 0, static_cast<std::uint16_t>(url.size() + 1), url + '\0');
    ASSERT_TRUE(CCommManager_AcceptDatagram(datagram.data(), datagram.size()));
    EXPECT_EQ(CCommManager_QueueLength(), 2u);
    EXPECT_EQ(CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO), 1u);
    // A URL without its terminator ends at the message's end.
    const Bytes bare = PhoneMessage(31, 0, 5, "http:more");
    Send(bare);
    ASSERT_TRUE(ProcessUntil([&] { return browser->Urls().size() == 2; }));
    EXPECT_EQ(browser->Urls(), (std::vector<std::string>{url, "http:"}));
}

// Records every browser operation the packets lead to.
class OperationRecorder : public SimBrowserInterface {
public:
    void NavigateHome() override { Add("home"); }
    SimUiMessage* RequestSetting(const void* record) override {
        const auto* header = static_cast<const SimPhoneMessageHeader*>(record);
        Add("settings " + std::to_string(header->firstLength));
        return SimUiMessageNew(21, "\x01Office", "http://h.invalid/", "10.0.0.1");
    }
    void PushContent(const char* headers, std::size_t headerLength, const std::uint8_t* content,
                     std::size_t contentLength) override {
        Add("push " + std::string(headers, headerLength) + "|" +
            std::string(reinterpret_cast<const char*>(content), contentLength));
    }
    void Add(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(text);
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }
    std::mutex lock;
    std::vector<std::string> seen;
};

TEST_F(CommandTest, PhoneMessagesAndInternalPackets) {
    StartCommandPort(true, false, "UIUseNative=OFF\n");
    auto* browser = new OperationRecorder;
    SimBrowserManagerGet()->SetBrowserForTest(browser);
    Send(PhoneMessage(20, 2, 0, ""));
    Send(PhoneMessage(30, 0, 0, ""));
    Send(PhoneMessage(106, 4, 7, "H: 1abc"));
    Send({8});     // no window: nothing
    Send({5});     // nothing to send
    Send({2, 1, 0});
    Send({77});    // unknown type: traced
    Send(PhoneMessage(55, 0, 0, ""));
    ASSERT_TRUE(ProcessUntil([&] { return browser->Seen().size() == 3; }));
    EXPECT_EQ(browser->Seen(), (std::vector<std::string>{"settings 2", "home", "push H: 1|abc"}));
    PhoneMessageSeen reply;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &reply));
    EXPECT_EQ(reply.id, 21);
    EXPECT_EQ(reply.a, "\x01Office");
    EXPECT_EQ(reply.c, "10.0.0.1");

    int record = 0;
    SimStatusPacketQueue(&record);
    SimPropertyPacketQueue("title", "Queued");
    SimCancelAppPacketQueue();
    SimJavaInstallPacketQueue();
    ProcessAll();
    ASSERT_EQ(UiEventsPosted().size(), 2u);
    EXPECT_EQ(UiEventsPosted()[0].word, 0xDB56);
    EXPECT_EQ(UiEventsPosted()[0].args[0], reinterpret_cast<SimWord>(&record));
    EXPECT_EQ(UiEventsPosted()[1].word, 0xDB55);
    EXPECT_EQ(SimConfigGet()->GetString("title"), "Queued");
    const std::string log = ReadFile(LogPath());
    EXPECT_NE(log.find("Unknown Packet message (77)"), std::string::npos);
    EXPECT_NE(log.find(" Unknown phone message received(55)"), std::string::npos);
    // The internal packets carried out their own action and nothing else.
    for (int sub : {250, 251, 253, 254})
        EXPECT_EQ(log.find(" Unknown phone message received(" + std::to_string(sub) + ")"), std::string::npos) << sub;
    EXPECT_NE(log.find("PCKT_TIMER_EVENT (2): TimeOut event on handle 1"), std::string::npos);
}

TEST_F(CommandTest, ThePeerMovesOnlyToLoopbackAddresses) {
    StartCommandPort();
    UiPeer second;
    const auto move = [&](const std::string& text) {
        Bytes d = {6};
        d.insert(d.end(), text.begin(), text.end());
        Send(d);
    };
    const auto receiver = [&](int id) -> int {
        CCommManager_SendPhoneMessage(id, nullptr, nullptr, nullptr);
        PhoneMessageSeen seen;
        if (NextPhoneMessage(second, &seen, 300) && seen.id == id) return 2;
        if (NextPhoneMessage(Peer(), &seen, 300) && seen.id == id) return 1;
        return 0;
    };
    move(std::to_string(second.Port()) + " 10.20.30.40");
    move(std::to_string(second.Port()) + " name.does-not-resolve.invalid");
    ProcessAll();
    ASSERT_TRUE(ProcessUntil([] { return CCommManager_QueueLength() == 0; }));
    EXPECT_EQ(receiver(11), 1);
    move(std::to_string(second.Port()) + " 127.0.0.1");
    ASSERT_TRUE(ProcessUntil([] { return CCommManager_UiPort() != 0 && CCommManager_QueueLength() == 0; }));
    ASSERT_TRUE(ProcessUntil([&] { return CCommManager_UiPort() == second.Port(); }));
    EXPECT_EQ(receiver(13), 2);
}

TEST_F(CommandTest, ShutdownSendsTheShutdownMessages) {
    StartCommandPort();
    CCommManager_PhoneStarting();
    CCommManager_DisplayInit(128, 128);
    CCommManager_PhoneStarted();
    Bytes d;
    const Bytes expected[] = {{4, 90, 0, 0, 0, 0, 0, 0, 0}, {4, 94, 0, 2, 0, 0, 0, 0, 0, 128, 128},
                              {4, 91, 0, 0, 0, 0, 0, 0, 0}};
    for (const Bytes& e : expected) {
        ASSERT_TRUE(Peer().Receive(&d));
        EXPECT_EQ(d, e);
    }
    SimulationStartResetForTest();
    SimDeviceShutdown();
    ASSERT_TRUE(Peer().Receive(&d));
    EXPECT_EQ(d, (Bytes{255, 0, 0}));
    ASSERT_TRUE(Peer().Receive(&d));
    EXPECT_EQ(d, (Bytes{4, 92, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SimShutdownCount(), 1u);
    EXPECT_TRUE(DeviceIsShutDown());
}

TEST_F(CommandTest, RunningStateOpensTheUiStartUrl) {
    // No option sets it; the window's start does.
    SimCommandLineGet()->uiStartUrl = ::strdup("http://start.invalid/");
    NavigationRecorder* browser = Recorder();
    StartCommandPort();
    CCommManager_PhoneStarted();
    PhoneMessageSeen seen;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &seen));
    EXPECT_EQ(seen.id, 91);
    EXPECT_EQ(browser->Urls(), (std::vector<std::string>{"http://start.invalid/"}));
    CCommManager_PhoneStarted();  // only once
    EXPECT_EQ(browser->Urls().size(), 1u);
}

TEST_F(CommandTest, ShutDownDatagramShutsTheDeviceDownAndNothingRunsAfterIt) {
    FakeHostBridge bridge;
    StartCommandPort();
    SimulationStartResetForTest();
    Send(PhoneMessage(96, 0, 0, ""));
    Send({1, 3, 1});
    ASSERT_TRUE(ProcessUntil([] { return DeviceIsShutDown() && CCommManager_QueueLength() == 0; }));
    // The host's shutdown path: the UI process hears message 92, the host
    // state 3.
    PhoneMessageSeen seen;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &seen));
    EXPECT_EQ(seen.id, 92);
    EXPECT_EQ(SimShutdownCount(), 1u);
    {
        std::lock_guard<std::mutex> guard(bridge.lock);
        ASSERT_FALSE(bridge.states.empty());
        EXPECT_EQ(bridge.states.back(), 3);
    }
    // Neither the key behind it nor a later one is carried out.
    Send({1, 4, 1});
    ASSERT_TRUE(ProcessUntil([] { return CCommManager_QueueStats().received >= 3; }));
    ProcessAll();
    EXPECT_TRUE(KeyboardMessages().empty());
    EXPECT_EQ(SimShutdownCount(), 1u);
}

TEST_F(CommandTest, PortTextOutsideOneTo65535IsRefused) {
    StartCommandPort();
    const std::uint16_t port = Peer().Port();
    const auto move = [&](const std::string& text) {
        Bytes d = {6};
        d.insert(d.end(), text.begin(), text.end());
        ASSERT_TRUE(CCommManager_AcceptDatagram(d.data(), d.size())) << text;
        ProcessAll();
    };
    for (const char* text : {"0", "-1", "99999999", "65536", "4294967297", "+80", "8o", "x", "", "00000000000001"}) {
        move(text);
        EXPECT_EQ(CCommManager_UiPort(), port) << text;
    }
    // The UI process still gets what is sent.
    CCommManager_SendPhoneMessage(11, nullptr, nullptr, nullptr);
    PhoneMessageSeen seen;
    ASSERT_TRUE(NextPhoneMessage(Peer(), &seen));
    EXPECT_EQ(seen.id, 11);
    EXPECT_NE(ReadFile(LogPath()).find("PCKT_CHANGE_wUIPort(6): port \"99999999\" is not a number from 1 to 65535"),
              std::string::npos);
    for (const std::uint16_t limit : {1, 65535}) {
        move(std::to_string(limit));
        EXPECT_EQ(CCommManager_UiPort(), limit);
    }
    move("0" + std::to_string(port));  // leading zeros are digits like others
    EXPECT_EQ(CCommManager_UiPort(), port);
}

TEST_F(CommandTest, ACommandPortPropertyOutsideThePortsIsRefused) {
    WriteUiIni("");
    CCommManager_Configure(true, SimUiManagerGet(), SimBrowserManagerGet());
    for (const char* text : {"-1", "65536", "99999999"}) {
        ASSERT_EQ(SimConfigGet()->SetProperty("commandPort", text), 0) << text;
        CCommManager_Start();
        EXPECT_EQ(CCommManager_CommandPort(), SIM_DEFAULT_COMMAND_PORT) << text;
    }
    EXPECT_NE(ReadFile(LogPath()).find("commandPort 99999999 is not a port number; port 4445 used"),
              std::string::npos);
    // 0 asks for any free port.
    ASSERT_EQ(SimConfigGet()->SetProperty("commandPort", "0"), 0);
    CCommManager_Start();
    EXPECT_EQ(CCommManager_CommandPort(), 0);
}

// The lines of one kind in the log and the count they stand for: one for
// each line written in full, and the lines left out that the log counts.
std::uint64_t LoggedCount(const std::vector<std::string>& lines, const std::string& kind, const std::string& text) {
    static const std::regex kLeftOut(R"((\d+) lines? of this kind left out of the log)");
    std::uint64_t n = 0;
    for (const std::string& line : lines) {
        if (line.find(text) == std::string::npos) continue;
        std::smatch m;
        const std::uint64_t left = std::regex_search(line, m, kLeftOut) ? std::stoull(m[1]) : 0;
        // A count of its own after a quiet second, or a line with the count
        // of those left out before it.
        n += line.rfind(kind + ": ", 0) == 0 ? left : 1 + left;
    }
    return n;
}

// 200,000 malformed datagrams: the log tells the first few of each kind in
// full, then once a second how many it left out, and once the port is quiet
// the rest; it stays under 1 MB and its counts add up to what was dropped.
TEST_F(CommandTest, AFloodOfMalformedDatagramsIsCountedInASmallLog) {
    StartCommandPort();
    const struct {
        Bytes datagram;
        const char* kind;  // the fold's kind, or null: queued
    } kinds[] = {
        {{1, 5}, "too short"},
        {{9, 0x41, 0}, "too short"},
        {PhoneMessage(31, 0, 60, "http://a.invalid/"), "lengths exceed the datagram"},
        {{254, 0, 250, 0, 0, 0, 0, 0}, "in-process packet type"},
        {{}, "empty"},
        {{77, 1, 2}, nullptr},  // no such packet: queued until the queue is full
    };
    constexpr std::uint64_t kFlood = 200000;
    const auto receivedAll = [](std::uint64_t n) {
        for (int spin = 0; spin < 60000 && CCommManager_QueueStats().received < n; ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return CCommManager_QueueStats().received >= n;
    };
    std::map<std::string, std::uint64_t> sent;
    for (std::uint64_t i = 0; i < kFlood; ++i) {
        const auto& k = kinds[i % std::size(kinds)];
        Send(k.datagram);
        ++sent[k.kind ? k.kind : "queued"];
        // A few at a time, so that the socket's buffer does not drop them.
        if (i % 64 == 63) ASSERT_TRUE(receivedAll(i + 1)) << i;
    }
    ASSERT_TRUE(receivedAll(kFlood));
    const SimCommandQueueStats stats = CCommManager_QueueStats();
    EXPECT_EQ(stats.length, SIM_COMMAND_QUEUE_PACKETS);
    EXPECT_EQ(stats.dropped, sent["queued"] - SIM_COMMAND_QUEUE_PACKETS);

    // Once the port is quiet its receive thread writes the counts still held.
    const auto adds = [&](const std::vector<std::string>& lines) {
        for (const auto& [fault, n] : sent) {
            const std::string kind = fault == "queued" ? "CCommManager: command queue full"
                                                       : "CCommManager: datagram dropped: " + fault;
            const std::string text = fault == "queued" ? "command queue full" : "dropped: " + fault;
            const std::uint64_t expected = fault == "queued" ? stats.dropped : n;
            if (LoggedCount(lines, kind, text) != expected) return false;
        }
        return true;
    };
    std::vector<std::string> lines;
    for (int round = 0; round < 600 && !adds(lines = ReadLines(LogPath())); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(adds(lines)) << ReadFile(LogPath());
    EXPECT_LT(ReadFile(LogPath()).size(), 1u << 20);
}

TEST_F(CommandTest, LengthChecksCountTheHeaderAndStopAtTheirLimits) {
    StartCommandPort();
    const std::string url = "http://a.invalid/";
    struct Case {
        const char* what;
        Bytes datagram;
        bool accepted;
    };
    const Case cases[] = {
        {"key of three bytes", {1, 5, 1}, true},
        {"key of two bytes", {1, 5}, false},
        {"character of four bytes", {9, 0x41, 0, 1}, true},
        {"character of three bytes", {9, 0x41, 0}, false},
        {"header alone", PhoneMessage(30, 0, 0, ""), true},
        {"header short by one", {4, 0, 30, 0, 0, 0, 0}, false},
        {"total that ends at the datagram's end", PhoneMessage(31, 0, static_cast<std::uint16_t>(url.size()), url),
         true},
        {"total one past the datagram's end", PhoneMessage(31, 0, static_cast<std::uint16_t>(url.size() + 1), url),
         false},
        {"first part equal to the total", PhoneMessage(106, 4, 4, "abcd"), true},
        {"first part one past the total", PhoneMessage(106, 5, 4, "abcd"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommManager_AcceptDatagram(c.datagram.data(), c.datagram.size()), c.accepted) << c.what;
}

// ---- Function keys ----

// What the function keys' interrupt read from their ports, in order: the
// key's port handle and the byte it read.
std::mutex g_keyLock;
std::vector<std::pair<SimWord, std::uint8_t>> g_keyReads;

void FunctionKeyInterrupt(SimWord port) {
    std::uint8_t value = 0xEE;
    std::uint32_t length = 1;
    HWInput(static_cast<SimHandle>(port), &length, &value);
    std::lock_guard<std::mutex> guard(g_keyLock);
    g_keyReads.emplace_back(port, value);
}

std::vector<std::pair<SimWord, std::uint8_t>> KeyReads() {
    std::lock_guard<std::mutex> guard(g_keyLock);
    std::vector<std::pair<SimWord, std::uint8_t>> reads;
    reads.swap(g_keyReads);
    return reads;
}

// The ports of keys 0, 51 and (outside the range, which the phone does not
// make) 52, made as the phone makes its keys: one-bit inputs on one vector,
// raised on any change. Made once per process; the handles in key order.
const std::vector<SimHandle>& FunctionKeyPorts() {
    static const std::vector<SimHandle> ports = [] {
        constexpr std::uint32_t kVector = 914;
        std::vector<SimHandle> made;
        EXPECT_EQ(IntVectorCreate(kVector), SIM_OK);
        IntVectorAttach(kVector, FunctionKeyInterrupt);
        EXPECT_EQ(IntVectorEnable(kVector), SIM_OK);
        for (const char* name : {"FunctionKey00", "FunctionKey51", "FunctionKey52"}) {
            SimHandle port = 0;
            EXPECT_EQ(HWCreate(name, "FunctionKey", KAVO_HW_DIRECTION_INPUT, 1, 1, 0, 0, nullptr, &port), SIM_OK);
            EXPECT_EQ(HWSetInterruptVector(port, kVector, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE),
                      SIM_OK);
            made.push_back(port);
        }
        return made;
    }();
    return ports;
}

// A function key's datagram sets its port, then clears it: the interrupt
// reads 1, then 0. Keys 0 and 51 are taken; 52 and beyond, and a datagram
// without the key, are dropped with a line in the log, from the socket and
// from inside the process alike. A key whose port the phone has not made
// is logged and changes nothing.
TEST_F(CommandTest, FunctionKeyDatagramsSetThenClearTheKeysPortForKeys0To51) {
    const std::vector<SimHandle>& ports = FunctionKeyPorts();
    ASSERT_EQ(ports.size(), 3u);
    KeyReads();
    StartCommandPort();
    using Reads = std::vector<std::pair<SimWord, std::uint8_t>>;
    struct Case {
        const char* what;
        Bytes datagram;
        bool accepted;
    };
    const Case cases[] = {
        {"key 0", {10, 0}, true},
        {"key 51", {10, 51}, true},
        {"key 52", {10, 52}, false},
        {"key 255", {10, 255}, false},
        {"no key", {10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommManager_AcceptDatagram(c.datagram.data(), c.datagram.size()), c.accepted) << c.what;
    ProcessAll();
    EXPECT_EQ(KeyReads(), (Reads{{ports[0], 1}, {ports[0], 0}, {ports[1], 1}, {ports[1], 0}}));

    // Over the socket: 52 dropped, 51 behind it pressed.
    Send({10, 52});
    Send({10, 51});
    ProcessUntil([] {
        std::lock_guard<std::mutex> guard(g_keyLock);
        return g_keyReads.size() >= 2;
    });
    ProcessAll();
    EXPECT_EQ(KeyReads(), (Reads{{ports[1], 1}, {ports[1], 0}}));
    std::string log;
    for (const std::string& line : ReadLines(LogPath())) log += line + "\n";
    EXPECT_NE(log.find("(type 10) dropped: no such function key"), std::string::npos) << log;
    EXPECT_NE(log.find("PCKT_FUNCTION_KEY (10): Function key 51"), std::string::npos) << log;

    // The host's road: the same packet, the same bounds.
    EXPECT_EQ(SimFunctionKeyPacketQueue(52), -1);
    EXPECT_EQ(SimFunctionKeyPacketQueue(-1), -1);
    EXPECT_EQ(SimDeviceFunctionKey(52), -1);
    EXPECT_EQ(SimDeviceFunctionKey(-1), -1);
    EXPECT_EQ(SimFunctionKeyPacketQueue(51), 0);
    EXPECT_EQ(SimDeviceFunctionKey(0), 0);
    ProcessAll();
    EXPECT_EQ(KeyReads(), (Reads{{ports[1], 1}, {ports[1], 0}, {ports[0], 1}, {ports[0], 0}}));
    EXPECT_FALSE(SimFunctionKeyPress(52));
    EXPECT_TRUE(KeyReads().empty());

    // Key 30 has no port here.
    EXPECT_FALSE(SimFunctionKeyPress(30));
    log.clear();
    for (const std::string& line : ReadLines(LogPath())) log += line + "\n";
    EXPECT_NE(log.find("Function key 30: the phone has no port FunctionKey30"), std::string::npos) << log;
}

// A navigate datagram of `bytes` bytes.
Bytes NavigateDatagram(std::size_t bytes, int serial) {
    std::string url = "http://flood.invalid/" + std::to_string(serial) + "/";
    url.resize(bytes - 8 - 1, 'p');
    return PhoneMessage(31, 0, static_cast<std::uint16_t>(url.size() + 1), url + '\0');
}

TEST_F(CommandTest, TheQueueIsBoundedAndCancelRequestsCoalesce) {
    StartCommandPort();
    Recorder();
    // Bulky navigations fill the bytes: the rest are dropped and counted,
    // and all that are queued share one cancel request.
    int accepted = 0;
    for (int i = 0; i < 200; ++i) {
        const Bytes d = NavigateDatagram(34000, i);
        if (CCommManager_AcceptDatagram(d.data(), d.size())) ++accepted;
    }
    const std::size_t fit = (SIM_COMMAND_QUEUE_BYTES - 9) / 34001;  // each packet keeps a zero byte
    EXPECT_EQ(static_cast<std::size_t>(accepted), fit);
    SimCommandQueueStats stats = CCommManager_QueueStats();
    EXPECT_EQ(stats.length, fit + 1);
    EXPECT_EQ(CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO), fit);
    EXPECT_EQ(stats.dropped, 200 - fit);
    EXPECT_EQ(stats.coalesced, fit - 1);
    EXPECT_LE(stats.peakBytes, SIM_COMMAND_QUEUE_BYTES);
    EXPECT_EQ(SimCancelAppPacketQueue(), 0);  // folded into the queued one
    EXPECT_EQ(CCommManager_QueueStats().length, fit + 1);
    EXPECT_NE(ReadFile(LogPath()).find("command queue full; packet of type 4 dropped"), std::string::npos);

    // Small packets still fit, up to the number of packets.
    std::size_t small = 0;
    for (int i = 0; i < 400; ++i) {
        const Bytes lcd = {5};
        if (CCommManager_AcceptDatagram(lcd.data(), lcd.size())) ++small;
    }
    EXPECT_EQ(small, SIM_COMMAND_QUEUE_PACKETS - fit - 1);
    stats = CCommManager_QueueStats();
    EXPECT_EQ(stats.peakLength, SIM_COMMAND_QUEUE_PACKETS);
    // Keys wait behind them, up to their own number: the last place, then
    // one key too many is dropped. The window's press and release go in
    // together or not at all.
    std::size_t keys = 0;
    for (std::size_t i = 0; i + 1 < SIM_COMMAND_QUEUE_KEYS; ++i) {
        const Bytes key = {1, 5, static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 0)};
        if (CCommManager_AcceptDatagram(key.data(), key.size())) ++keys;
    }
    EXPECT_EQ(keys, SIM_COMMAND_QUEUE_KEYS - 1);
    CCommManager_QueueKey(5, 1, 1);
    EXPECT_EQ(CCommManager_QueueStats().keys, SIM_COMMAND_QUEUE_KEYS - 1);
    const Bytes last = {9, 0x41, 0xA0, 0};
    EXPECT_TRUE(CCommManager_AcceptDatagram(last.data(), last.size()));
    ++keys;
    const Bytes beyond = {1, 5, 1};
    EXPECT_FALSE(CCommManager_AcceptDatagram(beyond.data(), beyond.size()));
    stats = CCommManager_QueueStats();
    EXPECT_EQ(stats.keys, SIM_COMMAND_QUEUE_KEYS);
    EXPECT_EQ(stats.length, SIM_COMMAND_QUEUE_PACKETS + SIM_COMMAND_QUEUE_KEYS);
    ProcessAll();
    EXPECT_EQ(WaitKeys(keys).size(), keys);
    EXPECT_EQ(CCommManager_QueueStats().keys, 0u);
    // Each navigation carried out wakes the command port with two datagrams
    // of its own, which the receive thread queues when they arrive: the
    // queue is empty once they have all come and been taken out.
    EXPECT_TRUE(ProcessUntil(
        [&] { return CCommManager_QueueStats().received == 2 * fit && CCommManager_QueueLength() == 0; }));
    stats = CCommManager_QueueStats();
    EXPECT_EQ(stats.length, 0u);
    EXPECT_EQ(stats.bytes, 0u);
    // With the queue empty, the next navigation brings its own cancel request.
    const Bytes d = NavigateDatagram(100, 0);
    ASSERT_TRUE(CCommManager_AcceptDatagram(d.data(), d.size()));
    EXPECT_EQ(CCommManager_QueueStats().length, 2u);
}

// While navigations and their cancel request fill the queue (the cancel
// holds the processing task for up to five seconds), the keys and
// characters the peer sends are queued behind them and carried out in the
// order sent, each press with its release.
TEST_F(CommandTest, KeysSentWhileTheQueueIsFullWaitTheirTurn) {
    StartCommandPort();
    NavigationRecorder* browser = Recorder();
    int navigations = 0;
    for (int i = 0; i < 200; ++i) {
        const Bytes d = NavigateDatagram(34000, i);
        if (CCommManager_AcceptDatagram(d.data(), d.size())) ++navigations;
    }
    for (int i = 0; i < 400; ++i) {
        const Bytes lcd = {5};
        CCommManager_AcceptDatagram(lcd.data(), lcd.size());
    }
    ASSERT_EQ(CCommManager_QueueStats().length, SIM_COMMAND_QUEUE_PACKETS);
    const std::uint64_t dropped = CCommManager_QueueStats().dropped;
    // "Ann" typed as characters, press and release each, then the send key.
    const Keys sent = {{0xA041, 1}, {0xA041, 0}, {0xA06E, 1}, {0xA06E, 0},
                       {0xA06E, 1}, {0xA06E, 0}, {0xE005, 1}, {0xE005, 0}};
    const std::uint64_t before = CCommManager_QueueStats().received;
    for (const auto& [code, pressed] : sent) {
        if (code == 0xE005)
            Send({1, 14, static_cast<std::uint8_t>(pressed)});
        else
            Send({9, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8),
                  static_cast<std::uint8_t>(pressed)});
    }
    // The receive thread takes them in; nothing is carried out meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CCommManager_QueueStats().received < before + sent.size() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(CCommManager_QueueStats().received, before + sent.size());
    EXPECT_EQ(CCommManager_QueueStats().dropped, dropped) << "a key was dropped";
    EXPECT_EQ(CCommManager_QueueStats().keys, sent.size());
    ProcessAll();
    Keys keys = WaitKeys(sent.size());
    EXPECT_EQ(keys, sent);
    EXPECT_EQ(browser->Urls().size(), static_cast<std::size_t>(navigations));
}

TEST_F(CommandTest, AKeyAfterANavigationFloodIsCarriedOutSoon) {
    StartCommandPort();
    NavigationRecorder* browser = Recorder();
    // The processing task, as "sim_main_task" runs it.
    std::atomic<bool> stop{false};
    std::thread processing([&] {
        while (!stop.load()) CCommManager_ProcessPending(50);
    });
    // The phone stays busy while the flood comes: each cancel request would
    // press the clear key for five seconds.
    SimSetPhoneIdle(0);
    constexpr int kFlood = 1500;
    for (int i = 0; i < kFlood; ++i) {
        const std::uint64_t before = CCommManager_QueueStats().received;
        Send(NavigateDatagram(34000, i));
        // One at a time, so that the socket's buffer does not drop them.
        for (int spin = 0; spin < 100000 && CCommManager_QueueStats().received == before; ++spin)
            std::this_thread::yield();
    }
    SimSetPhoneIdle(1);
    const SimCommandQueueStats flood = CCommManager_QueueStats();
    EXPECT_GT(flood.dropped, 0u);
    EXPECT_LE(flood.peakLength, SIM_COMMAND_QUEUE_PACKETS);
    EXPECT_LE(flood.peakBytes, SIM_COMMAND_QUEUE_BYTES);
    EXPECT_GT(flood.coalesced, 0u);

    Send({1, 5, 1});
    bool seen = false;
    for (int round = 0; round < 60 && !seen; ++round) {
        SimWord location = 0;
        std::uint16_t length = 0;
        // Waits up to a second for the next key; the clear key of the
        // cancel requests comes too.
        while (!seen && OSMboxRead(SimKeyboardMailboxCreate(), 1000, &location, &length, nullptr, nullptr, nullptr,
                                   nullptr) == SIM_OK)
            seen = location == '5';
    }
    stop.store(true);
    processing.join();
    EXPECT_TRUE(seen) << "the key was not carried out within a minute";
    EXPECT_LT(browser->Urls().size(), static_cast<std::size_t>(kFlood));
}

TEST_F(CommandTest, AFailedBindLeavesSendersFree) {
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&local), &length), 0);
    WriteUiIni("");
    CCommManager_Configure(true, SimUiManagerGet(), SimBrowserManagerGet());
    EXPECT_FALSE(CCommManager_StartReceiveThread(ntohs(local.sin_port)));
    EXPECT_EQ(CCommManager_ReceiveState(), SimReceiveState::Failed);
    CCommManager_Start();
    // Would wait for the socket for ever; now returns and sends nothing.
    CCommManager_SendPhoneMessage(11, nullptr, nullptr, nullptr);
    CCommManager_SendSetting(26, "1", "GATEWAY", "x");
    EXPECT_TRUE(Peer().Quiet());
    ::close(holder);
}

TEST(CommUdpTest, OnlyTheLoopbackNetworkCounts) {
    // 127.0.0.0/8 by its first byte; a last byte of 127 is any host.
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},    {"127.255.255.254", true}, {"127.0.0.0", true},
        {"10.0.0.127", false},  {"192.168.1.127", false},  {"126.255.255.255", false},
        {"128.0.0.1", false},   {"0.0.0.127", false},      {"255.0.0.127", false},
    };
    CCommUDP udp;
    for (const auto& [text, loopback] : cases) {
        in_addr address{};
        ASSERT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
        EXPECT_EQ(SimIsLoopback(address), loopback) << text;
        EXPECT_EQ(udp.SetSocketAddress(text, 4444), loopback) << text;
    }
}

TEST(CommUdpTest, DatagramFormats) {
    UiPeer peer;
    CCommUDP udp;
    EXPECT_FALSE(udp.SetSocketAddress("192.0.2.1", peer.Port()));
    ASSERT_TRUE(udp.SetSocketAddress("127.0.0.1", peer.Port()));
    const std::string frame(16384, '\x5A');
    udp.SendMessage(7, frame.c_str(), "16384", "8");
    udp.SendMessage(3, frame.c_str(), "16384", nullptr);
    udp.SendMessage(255, nullptr, nullptr, nullptr);
    udp.SendMessage(10, "name", "value", nullptr);
    udp.SendCounted(103, "a\0b", 3, nullptr, 0, "c", 1);
    Bytes d;
    ASSERT_TRUE(peer.Receive(&d));
    EXPECT_EQ(d.size(), 16386u);
    EXPECT_EQ(d[0], 7);
    EXPECT_EQ(d[1], 8);
    ASSERT_TRUE(peer.Receive(&d));
    EXPECT_EQ(d.size(), 16385u);
    EXPECT_EQ(d[0], 3);
    ASSERT_TRUE(peer.Receive(&d));
    EXPECT_EQ(d, (Bytes{255, 0, 0}));
    ASSERT_TRUE(peer.Receive(&d));
    PhoneMessageSeen seen;
    ASSERT_TRUE(ParsePhoneMessage(d, &seen));
    EXPECT_EQ(seen.id, 10);
    EXPECT_EQ(seen.a, "name");
    EXPECT_EQ(seen.b, "value");
    ASSERT_TRUE(peer.Receive(&d));
    EXPECT_EQ(d, (Bytes{4, 103, 0, 3, 0, 0, 0, 1, 0, 'a', 0, 'b', 'c'}));
    // The wake-up datagram: 32 bytes, twice.
    udp.SendLocal(peer.Port());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(peer.Receive(&d));
        Bytes wake(32, 0);
        wake[0] = 7;
        EXPECT_EQ(d, wake);
    }
}

// The processing task waits for a packet without limit and never returns, so
// it still waits when the process ends: the exit (static destructors
// included) must not wait for it.
TEST(CommandManagerExit, TheProcessEndsWhileTheProcessingTaskWaits) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<pid_t> tid{0};
        std::thread([&tid] {
            tid.store(::gettid());
            for (;;) CCommManager_ProcessPending(host::kWaitForever);
        }).detach();
        // Until the task sleeps in its wait (state S in /proc).
        bool sleeping = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!sleeping && std::chrono::steady_clock::now() < until) {
            const pid_t t = tid.load();
            if (t != 0) {
                std::ifstream stat("/proc/self/task/" + std::to_string(t) + "/stat");
                std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
                const std::size_t close = text.rfind(')');
                sleeping = close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
            }
            if (!sleeping) std::this_thread::yield();
        }
        std::exit(sleeping ? 0 : 3);
    }
    int status = 0;
    pid_t ended = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the process did not end while the processing task waited";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
