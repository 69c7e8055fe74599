// The network peer against a router played by the test: requests written
// into "PORT_CR_OUT" as the phone's router writes them, answers read from
// "PORT_CR_IN" by the handler of its vector, as the router reads them. Each
// test has a peer of its own; the ports are the process's.
#include <gtest/gtest.h>
#include <unistd.h>

#if R740_HAVE_OSMOGSM
extern "C" {
#include <osmocom/gsm/gsm23003.h>
}
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KavoNWMessage.h"
#include "NetworkPeer.h"
#include "SimConfig.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "SimulationStart.h"
#include "network_peer_fuzz.h"
#include "router_side.h"
#include "seed_replay.h"

namespace {

using router_side::Bytes;
using router_side::header_of;
using router_side::payload_of;
using router_side::request;
using router_side::send;

// Generous bounds for a busy machine; nothing waits them out when all is well.
constexpr std::uint32_t kWaitMs = 30000;

constexpr std::uint32_t kKey = 0x5A17C3E1;
constexpr std::uint16_t kFirstMobile = 1;

// What an answer must be, byte for byte: the header's fields at their
// offsets in host byte order, the payload, 4 zero spare bytes.
Bytes Expected(const char* module, std::uint16_t id, std::uint16_t connectionId, const Bytes& payload = {}) {
    Bytes m(28 + payload.size(), 0);
    m[4] = 2;
    std::memcpy(&m[5], module, std::strlen(module));
    std::memcpy(&m[14], &id, 2);
    m[16] = 0;
    std::memcpy(&m[18], &connectionId, 2);
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size() + 28);
    std::memcpy(&m[20], &length, 4);
    std::copy(payload.begin(), payload.end(), m.begin() + 24);
    return m;
}

Bytes KeyBytes(std::uint32_t key) {
    Bytes b(4);
    std::memcpy(b.data(), &key, 4);
    return b;
}

Bytes Text(const char* text, std::size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), text, std::min(size, std::strlen(text)));
    return b;
}

NetworkPeerNetwork Network(const char* entry) {
    NetworkPeerNetwork n;
    EXPECT_TRUE(NetworkPeerNetworkParse(entry, &n)) << entry;
    return n;
}

// The answers 0x13EC and 0x1482 carry for a network.
Bytes Found(const NetworkPeerNetwork& n) {
    char plmn[6];
    NetworkPeerPlmnCharacters(n, plmn);
    Bytes b(plmn, plmn + 6);
    b.insert(b.end(), {n.bandBits, n.item, n.valueA});
    return b;
}

Bytes Selected(const NetworkPeerNetwork& n, std::uint8_t result = 0) {
    char plmn[6];
    NetworkPeerPlmnCharacters(n, plmn);
    Bytes b = {result, 0};
    b.insert(b.end(), plmn, plmn + 6);
    b.insert(b.end(), {n.bandBits, 0, n.valueA});
    return b;
}

// The radio side's conversion of the six characters into the three PLMN
// octets: the low nibble is the character less '0', the high nibble the
// character's low 4 bits (so '?' gives 0xF).
std::array<std::uint8_t, 3> PlmnOctets(const std::uint8_t* c) {
    const auto low = [](std::uint8_t ch) { return static_cast<std::uint8_t>((ch - '0') & 0x0F); };
    const auto high = [](std::uint8_t ch) { return static_cast<std::uint8_t>((ch & 0x0F) << 4); };
    return {static_cast<std::uint8_t>(low(c[0]) | high(c[1])), static_cast<std::uint8_t>(low(c[2]) | high(c[5])),
            static_cast<std::uint8_t>(low(c[3]) | high(c[4]))};
}

class NetworkPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        router_side::ports();
        router_side::inbox_clear();
    }

    void TearDown() override {
        if (peer_) peer_->Stop();
        peer_.reset();
    }

    NetworkPeer& StartPeer(std::vector<NetworkPeerNetwork> networks = NetworkPeerDefaultNetworks()) {
        peer_ = std::make_unique<NetworkPeer>(std::move(networks));
        EXPECT_TRUE(peer_->Start(router_side::ports().toMobile));
        return *peer_;
    }

    // Writes the request and gives what the network answered to it (the
    // peer has come to rest by then).
    std::vector<Bytes> Exchange(const Bytes& message) {
        router_side::inbox_clear();
        send(message);
        EXPECT_TRUE(peer_->WaitForIdle(kWaitMs));
        return router_side::inbox();
    }

    // Registers the mobile with its number and group as the router does.
    void Register(const std::string& number = "123456", std::uint32_t key = kKey) {
        const std::vector<Bytes> answers = Exchange(router_side::registration(key, number));
        ASSERT_EQ(answers.size(), 1u);
        const std::uint16_t mobile = header_of(answers[0]).ConnectionId;
        EXPECT_TRUE(Exchange(request("NETWORK", 1100, mobile, Text("GSM", 7))).empty());
    }

    std::unique_ptr<NetworkPeer> peer_;
};

// The default list names the home network of the default card first.
TEST(NetworkPeerNetworks, DefaultListAndEntries) {
    const std::vector<NetworkPeerNetwork> d = NetworkPeerDefaultNetworks();
    ASSERT_EQ(d.size(), 3u);
    const std::uint16_t mncs[] = {1, 2, 3};
    const std::uint8_t items[] = {2, 1, 3};  // home, available, forbidden
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d[i].mcc, 1);
        EXPECT_EQ(d[i].mnc, mncs[i]);
        EXPECT_FALSE(d[i].mncThreeDigits);
        EXPECT_EQ(d[i].item, items[i]);
    }

    const struct {
        const char* entry;
        bool ok;
        NetworkPeerNetwork n;
    } cases[] = {
        {"262-01:5:2:1", true, {262, 1, false, 5, 2, 1}},
        {"310-410:0x04:1:255", true, {310, 410, true, 4, 1, 255}},
        {"001-001:0:0:0", true, {1, 1, true, 0, 0, 0}},
        {"262-01:5:2:256", false, {}},   // a byte one past its limit
        {"262-01:5:2", false, {}},       // a field missing
        {"262-01:5:2:1:0", false, {}},   // one too many
        {"26-01:5:2:1", false, {}},      // a two-digit MCC
        {"262-1:5:2:1", false, {}},      // a one-digit MNC
        {"262-0001:5:2:1", false, {}},   // a four-digit MNC
        {"262+01:5:2:1", false, {}},
        {"262-0a:5:2:1", false, {}},
        {"262-01::2:1", false, {}},
        {"262-01:-1:2:1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        NetworkPeerNetwork n;
        ASSERT_EQ(NetworkPeerNetworkParse(c.entry, &n), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(n.mcc, c.n.mcc);
        EXPECT_EQ(n.mnc, c.n.mnc);
        EXPECT_EQ(n.mncThreeDigits, c.n.mncThreeDigits);
        EXPECT_EQ(n.bandBits, c.n.bandBits);
        EXPECT_EQ(n.item, c.n.item);
        EXPECT_EQ(n.valueA, c.n.valueA);
    }

    // Lists: bad entries are left out; nothing usable gives the default.
    const std::vector<NetworkPeerNetwork> list = NetworkPeerNetworksParse(" 262-01:5:2:1,bad;310-410:4:1:2\t");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].mcc, 262);
    EXPECT_EQ(list[1].mnc, 410);
    EXPECT_EQ(NetworkPeerNetworksParse("").size(), 3u);
    EXPECT_EQ(NetworkPeerNetworksParse("bad").size(), 3u);
}

// Every row of the network's behaviour, each answer byte for byte: the
// registration and group, CS control, selection, search and cancel, leaving,
// and what is not answered.
TEST_F(NetworkPeerTest, AnswersRowByRow) {
    const std::vector<NetworkPeerNetwork> networks = {Network("262-01:5:2:1"), Network("310-410:4:1:2")};
    const NetworkPeerNetwork& home = networks[0];
    StartPeer(networks);

    // 1000 on any connection id: the number is kept, 1010 carries the key
    // and the mobile id.
    std::vector<Bytes> a = Exchange(router_side::registration(kKey, "0401234567"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], Expected("NETWORK", 1010, kFirstMobile, KeyBytes(kKey)));
    EXPECT_EQ(peer_->MobileId(), kFirstMobile);
    EXPECT_EQ(peer_->PhoneNumber(), "0401234567");
    // 1100: the group is kept, nothing answered.
    EXPECT_TRUE(Exchange(request("NETWORK", 1100, kFirstMobile, Text("GSM", 7))).empty());
    EXPECT_EQ(peer_->Group(), "GSM");
    EXPECT_FALSE(peer_->InNetwork());

    const std::uint16_t m = kFirstMobile;
    const struct {
        const char* what;
        Bytes request;
        std::vector<Bytes> answers;
    } rows[] = {
        {"CS power on, automatic selection", request("RM", 0x41A, m, {3, 0}),
         {Expected("RM", 0x13BA, m), Expected("RM", 0x1482, m, Selected(home))}},
        {"CS power on, manual selection", request("RM", 0x41A, m, {3, 1}), {Expected("RM", 0x13BA, m)}},
        {"CS suspend", request("RM", 0x424, m), {Expected("RM", 0x13C4, m)}},
        {"CS resume", request("RM", 0x42E, m), {Expected("RM", 0x13CE, m)}},
        {"next network: the first", request("RM", 0x4B2, m), {Expected("RM", 0x13EC, m, Found(networks[0]))}},
        {"next network: the second", request("RM", 0x4B2, m), {Expected("RM", 0x13EC, m, Found(networks[1]))}},
        {"next network: none left", request("RM", 0x4B2, m), {Expected("RM", 0x1450, m)}},
        {"next network: the cursor restarted", request("RM", 0x4B2, m),
         {Expected("RM", 0x13EC, m, Found(networks[0]))}},
        {"search cancelled", request("RM", 0x4C4, m), {Expected("RM", 0x1464, m, {0})}},
        {"next network after the cancel: the first", request("RM", 0x4B2, m),
         {Expected("RM", 0x13EC, m, Found(networks[0]))}},
        {"automatic selection", request("RM", 0x4EC, m), {Expected("RM", 0x1482, m, Selected(home))}},
        {"user reselection", request("RM", 0x4EE, m), {Expected("RM", 0x1482, m, Selected(home))}},
        {"RM on another connection id", request("RM", 0x424, m + 1), {}},
        {"RM on connection id 0", request("RM", 0x424, 0), {}},
        {"RM id the network does not serve", request("RM", 0x157C, m), {}},
        {"CS power on without its values", request("RM", 0x41A, m, {3}), {}},
        {"registration without its key", request("NETWORK", 1000, m, {1, 2, 3}), {}},
        {"NETWORK id the network does not serve", request("NETWORK", 1200, m), {}},
        {"module of no network", request("CALL", 1200, m), {}},
        {"a network's own message sent back",
         KavoNWMessageBuild(KAVO_NW_TO_MOBILE, "RM", 0x424, 0, m, nullptr, 0), {}},
        {"no direction", KavoNWMessageBuild(0, "RM", 0x424, 0, m, nullptr, 0), {}},
        {"a module name that only begins with RM", request("RMX", 0x424, m), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<Bytes> answers = Exchange(row.request);
        ASSERT_EQ(answers.size(), row.answers.size());
        for (std::size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i], row.answers[i]) << "answer " << i;
            EXPECT_EQ(answers[i].size(), payload_of(row.answers[i]).size() + 28);
        }
    }
    EXPECT_TRUE(peer_->InNetwork());

    // 1050: the mobile leaves; nothing is answered; it is back in the
    // network with its next selection.
    EXPECT_TRUE(Exchange(request("NETWORK", 1050, m)).empty());
    EXPECT_FALSE(peer_->InNetwork());
    a = Exchange(request("RM", 0x41A, m, {3, 0}));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(peer_->InNetwork());

    // A test's result code of the selection answer; the mobile is then in no
    // network.
    peer_->SetSelectionResult(120);
    a = Exchange(request("RM", 0x4EC, m));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], Expected("RM", 0x1482, m, Selected(home, 120)));
    EXPECT_FALSE(peer_->InNetwork());
    EXPECT_EQ(peer_->Dropped(), 0u);
}

// An empty list: a search completes at once and no selection is answered.
TEST_F(NetworkPeerTest, NoNetworks) {
    StartPeer({});
    Register();
    std::vector<Bytes> a = Exchange(request("RM", 0x4B2, kFirstMobile));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], Expected("RM", 0x1450, kFirstMobile));
    EXPECT_TRUE(Exchange(request("RM", 0x4EC, kFirstMobile)).empty());
    a = Exchange(request("RM", 0x41A, kFirstMobile, {0, 0}));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(header_of(a[0]).MessageId, 0x13BA);
}

// Manual selection (0x4F0) of the default networks: the one asked for by
// its characters registers (a two-digit MNC's third character is not
// looked at); the forbidden one is refused with 130 and one the list does
// not hold with 100, the mobile staying in the network it was in; a request
// without its six characters is not answered.
TEST_F(NetworkPeerTest, ManualSelectionRegistersTheNetworkAskedFor) {
    const std::vector<NetworkPeerNetwork> nets = NetworkPeerDefaultNetworks();
    ASSERT_EQ(nets.size(), 3u);
    StartPeer(nets);
    Register();
    const std::uint16_t m = kFirstMobile;
    const auto chars = [](const char* c) { return Bytes(c, c + std::strlen(c)); };
    NetworkPeerNetwork unknown;
    unknown.mcc = 1;
    unknown.mnc = 9;
    const struct {
        const char* what;
        Bytes asked;
        std::vector<Bytes> answers;
        bool in_network;
    } rows[] = {
        {"001-02", chars("00102?"), {Expected("RM", 0x1482, m, Selected(nets[1]))}, true},
        {"001-01 with a third character F", chars("00101\x0F"), {Expected("RM", 0x1482, m, Selected(nets[0]))}, true},
        {"001-03, forbidden", chars("00103?"), {Expected("RM", 0x1482, m, Selected(nets[2], 130))}, true},
        {"001-09, not in the list", chars("00109?"), {Expected("RM", 0x1482, m, Selected(unknown, 100))}, true},
        {"five characters", chars("00102"), {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Exchange(request("RM", 0x4F0, m, row.asked)), row.answers);
        EXPECT_EQ(peer_->InNetwork(), row.in_network);
    }
    // A test's result code takes the mobile out of every network.
    peer_->SetSelectionResult(120);
    EXPECT_EQ(Exchange(request("RM", 0x4F0, m, chars("00102?"))),
              std::vector<Bytes>{Expected("RM", 0x1482, m, Selected(nets[1], 120))});
    EXPECT_FALSE(peer_->InNetwork());
}

// The six characters of 0x13EC and 0x1482, turned into BCD the way the radio
// side turns them, are the PLMN that libosmocore codes for the network.
TEST_F(NetworkPeerTest, PlmnCharactersGiveTheBcdOfTheNetwork) {
#if !R740_HAVE_OSMOGSM
    GTEST_SKIP() << "libosmocore-dev is not installed";
#else
    const std::vector<NetworkPeerNetwork> networks = {Network("001-01:1:2:1"), Network("262-02:1:1:1"),
                                                      Network("310-410:4:1:2"), Network("310-012:4:1:2"),
                                                      Network("999-99:0:0:0"), Network("505-000:0:0:0")};
    StartPeer(networks);
    Register();
    for (const NetworkPeerNetwork& n : networks) {
        SCOPED_TRACE(testing::Message() << n.mcc << "-" << n.mnc << (n.mncThreeDigits ? " (3 digits)" : ""));
        std::uint8_t expected[3] = {};
        const osmo_plmn_id plmn{n.mcc, n.mnc, n.mncThreeDigits};
        osmo_plmn_to_bcd(expected, &plmn);
        const std::vector<Bytes> a = Exchange(request("RM", 0x4B2, kFirstMobile));
        ASSERT_EQ(a.size(), 1u);
        const Bytes found = payload_of(a[0]);
        ASSERT_EQ(found.size(), 9u);
        EXPECT_EQ(PlmnOctets(found.data()), (std::array<std::uint8_t, 3>{expected[0], expected[1], expected[2]}));
    }
    // The selection answer names the home network, the first.
    std::uint8_t expected[3] = {};
    const osmo_plmn_id home{networks[0].mcc, networks[0].mnc, networks[0].mncThreeDigits};
    osmo_plmn_to_bcd(expected, &home);
    const std::vector<Bytes> a = Exchange(request("RM", 0x4EC, kFirstMobile));
    ASSERT_EQ(a.size(), 1u);
    const Bytes selected = payload_of(a[0]);
    ASSERT_EQ(selected.size(), 11u);
    EXPECT_EQ(PlmnOctets(selected.data() + 2), (std::array<std::uint8_t, 3>{expected[0], expected[1], expected[2]}));
    EXPECT_EQ(expected[1] >> 4, 0xF);  // 001-01: a two-digit MNC
#endif
}

// Each number its own mobile id: 1050 and 1000 with another number give a
// new 1010 and a new id; the old number gets its id back; RM messages are
// answered only on the current id.
TEST_F(NetworkPeerTest, EachNumberItsMobileId) {
    StartPeer();
    std::vector<Bytes> a = Exchange(router_side::registration(11, "5550001"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], Expected("NETWORK", 1010, 1, KeyBytes(11)));

    // The same number again: the same id.
    a = Exchange(router_side::registration(12, "5550001"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], Expected("NETWORK", 1010, 1, KeyBytes(12)));

    // The number changes: 1050 on the old id, then 1000 with the new number.
    EXPECT_TRUE(Exchange(request("NETWORK", 1050, 1)).empty());
    a = Exchange(router_side::registration(13, "5550002"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], Expected("NETWORK", 1010, 2, KeyBytes(13)));
    EXPECT_EQ(peer_->MobileId(), 2);
    EXPECT_EQ(peer_->PhoneNumber(), "5550002");
    EXPECT_TRUE(Exchange(request("RM", 0x424, 1)).empty());
    a = Exchange(request("RM", 0x424, 2));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], Expected("RM", 0x13C4, 2));

    // A number of 32 characters is kept whole; the router's payload carries
    // no more.
    const std::string longest(32, '7');
    a = Exchange(router_side::registration(14, longest));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(header_of(a[0]).ConnectionId, 3);
    EXPECT_EQ(peer_->PhoneNumber(), longest);

    // Back to the first number: its id.
    a = Exchange(router_side::registration(15, "5550001"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(header_of(a[0]).ConnectionId, 1);
}

// Held answers wait while requests are still taken, and come out in the
// order of the requests when released; answers to later requests follow
// them.
TEST_F(NetworkPeerTest, HeldAnswersComeOutInOrder) {
    const std::vector<NetworkPeerNetwork> networks = NetworkPeerDefaultNetworks();
    StartPeer(networks);
    Register();
    const std::size_t before = peer_->Traffic().size();
    peer_->Hold();
    const std::uint16_t m = kFirstMobile;
    for (const Bytes& r : {request("RM", 0x424, m), request("RM", 0x4B2, m), request("RM", 0x42E, m),
                           request("RM", 0x41A, m, {0, 0})})
        send(r);
    // The four requests are taken and handled; nothing is written.
    ASSERT_TRUE(peer_->WaitForTraffic(before + 4, kWaitMs));
    ASSERT_TRUE(peer_->WaitForIdle(kWaitMs));
    EXPECT_EQ(router_side::inbox_size(), 0u);
    EXPECT_EQ(peer_->Traffic().size(), before + 4);

    peer_->Release();
    send(request("RM", 0x4EE, m));
    ASSERT_TRUE(router_side::inbox_wait(6, kWaitMs));
    ASSERT_TRUE(peer_->WaitForIdle(kWaitMs));
    const std::vector<Bytes> a = router_side::inbox();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0], Expected("RM", 0x13C4, m));
    EXPECT_EQ(a[1], Expected("RM", 0x13EC, m, Found(networks[0])));
    EXPECT_EQ(a[2], Expected("RM", 0x13CE, m));
    EXPECT_EQ(a[3], Expected("RM", 0x13BA, m));
    EXPECT_EQ(a[4], Expected("RM", 0x1482, m, Selected(networks[0])));
    EXPECT_EQ(a[5], Expected("RM", 0x1482, m, Selected(networks[0])));

    // The record: each request taken, then the answers as written.
    const std::vector<NetworkPeerRecord> t = peer_->Traffic();
    ASSERT_EQ(t.size(), before + 11);
    const std::uint16_t ids[] = {0x424, 0x4B2, 0x42E, 0x41A, 0x4EE};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t[before + i].direction, 1);
        EXPECT_EQ(t[before + i].module, "RM");
        EXPECT_EQ(t[before + i].id, ids[i]);
    }
    EXPECT_EQ(t[before + 4].direction, 2);
    EXPECT_EQ(t[before + 4].id, 0x13C4);
    EXPECT_EQ(t[before + 5].payload, Found(networks[0]));
}

// A write whose length field is below 28 or differs from the bytes written
// is dropped, with a log line; one at the limit is taken. Each message in
// and out is one log line.
TEST_F(NetworkPeerTest, MalformedWritesAreDroppedAndLogged) {
    const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                      ("network_peer_test_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    SimLogSetFilePath(log.string());
    SimLogEnable(true);
    StartPeer();
    Register();

    const Bytes leave = request("NETWORK", 1050, kFirstMobile);  // 28 bytes, length field 28
    const auto withLength = [](Bytes m, std::uint32_t length) {
        std::memcpy(&m[20], &length, 4);
        return m;
    };
    Bytes longer = leave;
    longer.push_back(0);
    const struct {
        const char* what;
        Bytes bytes;
        bool taken;
    } cases[] = {
        {"length field 28, 28 bytes", leave, true},
        {"length field 27, 27 bytes", withLength(Bytes(leave.begin(), leave.end() - 1), 27), false},
        {"length field 28, 27 bytes", Bytes(leave.begin(), leave.end() - 1), false},
        {"length field 28, 29 bytes", longer, false},
        {"length field 29, 29 bytes", withLength(longer, 29), true},
        {"length field 0", withLength(leave, 0), false},
        {"length field far too large", withLength(leave, 0xFFFFFFFF), false},
        {"shorter than a header", Bytes(leave.begin(), leave.begin() + 23), false},
        {"nothing", Bytes{}, false},
    };
    unsigned dropped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t records = peer_->Traffic().size();
        EXPECT_TRUE(Exchange(c.bytes).empty());
        if (!c.taken) ++dropped;
        EXPECT_EQ(peer_->Dropped(), dropped);
        EXPECT_EQ(peer_->Traffic().size(), records + (c.taken ? 1 : 0));
    }
    // A well-formed request after them is answered as ever.
    EXPECT_EQ(Exchange(request("RM", 0x424, kFirstMobile)).size(), 1u);
    peer_->Stop();
    SimLogEnable(false);
    SimLogSetFilePath("");

    std::ifstream in(log);
    std::string line;
    unsigned drops = 0;
    std::vector<std::string> traffic;
    while (std::getline(in, line)) {
        if (line.find("NetworkPeer: message dropped") != std::string::npos) ++drops;
        if (line.find(" -> ") != std::string::npos) traffic.push_back(line);
    }
    std::filesystem::remove(log);
    EXPECT_EQ(drops, dropped);
    // In: 1000, 1100, two 1050s, the RM request; out: 1010 and its answer.
    ASSERT_EQ(traffic.size(), 7u);
    EXPECT_NE(traffic[0].find("phone -> network: NETWORK 1000"), std::string::npos) << traffic[0];
    EXPECT_NE(traffic[1].find("network -> phone: NETWORK 0x3F2, connection 1"), std::string::npos) << traffic[1];
    EXPECT_NE(traffic[5].find("phone -> network: RM 1060 (0x424), connection 1"), std::string::npos) << traffic[5];
    EXPECT_NE(traffic[6].find("network -> phone: RM 0x13C4, connection 1"), std::string::npos) << traffic[6];
}

// 300 requests written from two threads at once: each answered once.
TEST_F(NetworkPeerTest, RequestsFromTwoThreadsAreEachAnsweredOnce) {
    StartPeer();
    Register("123456", 1);
    router_side::inbox_clear();
    constexpr int kPerThread = 150;
    // Thread t sends keys 1000 * (t + 1) + i on even i and CS suspends on odd.
    const auto writer = [](int t) {
        for (int i = 0; i < kPerThread; ++i) {
            if (i % 2 == 0)
                send(router_side::registration(static_cast<std::uint32_t>(1000 * (t + 1) + i), "123456"));
            else
                send(request("RM", 0x424, kFirstMobile));
        }
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    first.join();
    second.join();
    ASSERT_TRUE(router_side::inbox_wait(2 * kPerThread, kWaitMs));
    ASSERT_TRUE(peer_->WaitForIdle(kWaitMs));
    const std::vector<Bytes> a = router_side::inbox();
    ASSERT_EQ(a.size(), 2u * kPerThread);
    std::map<std::uint32_t, int> keys;
    int suspends = 0;
    for (const Bytes& m : a) {
        const KavoNWHeader h = header_of(m);
        EXPECT_EQ(h.ConnectionId, kFirstMobile);
        if (h.MessageId == 1010) {
            std::uint32_t key = 0;
            std::memcpy(&key, payload_of(m).data(), 4);
            ++keys[key];
        } else {
            EXPECT_EQ(m, Expected("RM", 0x13C4, kFirstMobile));
            ++suspends;
        }
    }
    EXPECT_EQ(suspends, kPerThread);
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(kPerThread));
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < kPerThread; i += 2) EXPECT_EQ(keys[static_cast<std::uint32_t>(1000 * (t + 1) + i)], 1);
    EXPECT_EQ(peer_->Dropped(), 0u);
}

// One peer serves the ports at a time; with [Network] Peer off the start
// attaches none and the ports are a test's own; on, the attached peer
// answers over the list of [Network] Networks until the shutdown stops it.
TEST_F(NetworkPeerTest, SettingsChooseWhoServesThePorts) {
    StartPeer();
    NetworkPeer second;
    EXPECT_FALSE(second.Start(router_side::ports().toMobile));
    peer_->Stop();

    SimNetworkPeerOnSet(false);
    EXPECT_FALSE(NetworkPeerAttach(router_side::ports().toMobile));
    EXPECT_EQ(NetworkPeerAttached(), nullptr);
    static std::atomic<int> ownWrites{0};
    ownWrites = 0;
    HWOutputHandlerSet(KAVO_NW_PORT_TO_NETWORK, [](SimHandle, std::uint32_t, const void*) { ownWrites++; });
    send(router_side::registration(kKey, "1"));
    EXPECT_EQ(ownWrites.load(), 1);
    HWOutputHandlerSet(KAVO_NW_PORT_TO_NETWORK, nullptr);
    EXPECT_EQ(router_side::inbox_size(), 0u);

    SimNetworkPeerOnSet(true);
    SimNetworkPeerNetworksSet("262-01:5:2:1 310-410:4:1:2");
    ASSERT_TRUE(NetworkPeerAttach(router_side::ports().toMobile));
    EXPECT_FALSE(NetworkPeerAttach(router_side::ports().toMobile));
    NetworkPeer* attached = NetworkPeerAttached();
    ASSERT_NE(attached, nullptr);
    send(router_side::registration(kKey, "1"));
    for (int i = 0; i < 3; ++i) send(request("RM", 0x4B2, kFirstMobile));
    ASSERT_TRUE(router_side::inbox_wait(4, kWaitMs));
    ASSERT_TRUE(attached->WaitForIdle(kWaitMs));
    const std::vector<Bytes> a = router_side::inbox();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1], Expected("RM", 0x13EC, kFirstMobile, Found(Network("262-01:5:2:1"))));
    EXPECT_EQ(a[2], Expected("RM", 0x13EC, kFirstMobile, Found(Network("310-410:4:1:2"))));
    EXPECT_EQ(a[3], Expected("RM", 0x1450, kFirstMobile));

    // The shutdown stops and joins the peer: its writes reach no one.
    SimShutdown();
    EXPECT_EQ(NetworkPeerAttached(), nullptr);
    router_side::inbox_clear();
    send(router_side::registration(kKey, "1"));
    EXPECT_EQ(router_side::inbox_size(), 0u);
    SimulationStartResetForTest();
    SimNetworkPeerNetworksSet("");
}

// The fuzz target's seeds: the router's traffic, every request the network
// serves, and writes cut or stretched around the length checks.
TEST(NetworkPeerFuzz, SeedsReplayWithoutFaults) {
    router_side::ports();
    const Bytes reg = router_side::registration(kKey, "123456");
    const Bytes group = request("NETWORK", 1100, 1, Text("GSM", 7));
    std::vector<Bytes> seeds;
    std::vector<int> answers;
    const auto seed = [&](std::vector<Bytes> writes, int expected) {
        seeds.push_back(network_peer_fuzz_input(writes));
        answers.push_back(expected);
    };
    seed({reg, group, request("RM", 0x41A, 1, {3, 0})}, 3);
    seed({reg, request("RM", 0x424, 1), request("RM", 0x42E, 1), request("RM", 0x4C4, 1)}, 4);
    seed({reg, request("RM", 0x4B2, 1), request("RM", 0x4B2, 1), request("RM", 0x4B2, 1), request("RM", 0x4B2, 1),
          request("RM", 0x4B2, 1)},
         6);
    seed({reg, request("RM", 0x4EC, 1), request("RM", 0x4EE, 1), request("NETWORK", 1050, 1)}, 3);
    seed({request("RM", 0x424, 0), reg, request("RM", 0x424, 2)}, 1);
    seed({Bytes(reg.begin(), reg.end() - 1), Bytes(reg.begin(), reg.begin() + 24), Bytes(5, 0xFF)}, 0);
    seed({reg, Bytes(reg.begin(), reg.begin() + 28)}, 1);
    const unsigned total = fuzz_seeds_replay(seeds, "network_peer", network_peer_fuzz_one);
    unsigned expected = 0;
    for (int n : answers) expected += static_cast<unsigned>(n);
    EXPECT_EQ(total, expected);
    // Each alone, for its own count.
    for (std::size_t i = 0; i < seeds.size(); ++i)
        EXPECT_EQ(network_peer_fuzz_one(seeds[i].data(), seeds[i].size()), answers[i]) << "seed " << i;
}

}  // namespace
