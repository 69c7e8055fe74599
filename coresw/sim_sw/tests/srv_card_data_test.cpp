// The card data services behind the SIM server, answering from the real data
// cache that each case fills; the own number through the upper layer's
// fakes; NVTMem's byte in permanent memory of a fresh data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pmm.h"
#include "pmm_test_folder.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "srv_card_data.h"
#include "srv_harness.h"

namespace srv_card_data_test {

namespace {

using srvt::Bytes;
using srvt::g_upl;

// ---- Filling the cache ----

SimCacheItems& Items() { return sim_cache_record()->items; }
std::uint8_t* FileSizes() { return sim_cache_control()->file_sizes; }

template <class T>
void Fill(T& item, const void* data, std::uint32_t valid_a, std::uint32_t valid_b = 0) {
    sim_cache_fill(&item, data, sizeof item, valid_a, valid_b);
}

// Service n allocated (bit 2n - 2) and activated (bit 2n - 1).
void SetService(std::uint8_t* sst, unsigned n, bool allocated, bool activated) {
    const unsigned bit = 2 * (n - 1);
    sst[bit / 8] = static_cast<std::uint8_t>(sst[bit / 8] & ~(3u << (bit % 8)));
    sst[bit / 8] = static_cast<std::uint8_t>(sst[bit / 8] | (allocated ? 1u : 0u) << (bit % 8) |
                                             (activated ? 2u : 0u) << (bit % 8));
}

void Sst(std::initializer_list<unsigned> active) {
    std::uint8_t sst[12] = {};
    for (unsigned n : active) SetService(sst, n, true, true);
    Fill(Items().sst, sst, SIM_VA_SST);
}

const std::uint8_t kImsi26202[9] = {8, 0x29, 0x62, 0x20, 0x00, 0x10, 0x32, 0x54, 0x76};

Bytes Ucs2Be(const std::string& text) {
    Bytes b;
    for (char c : text) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class SrvCardDataTest : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        srv_card_data_install();
    }
};

// ---- SimImsi ----

TEST_F(SrvCardDataTest, ImsiCardIdentityAndIccidComparison) {
    Ready();
    Request({1, 0x1D, 0x2D});
    EXPECT_EQ(NextReply(), Concat({{1, 0x1E, 0x2D, 0x24}, Bytes(9, 0xFF)}));
    Fill(Items().imsi, kImsi26202, SIM_VA_IMSI);
    Request({2, 0x1D, 0x2D});
    EXPECT_EQ(NextReply(), Concat({{2, 0x1E, 0x2D, 0x01}, Bytes(kImsi26202, kImsi26202 + 9)}));

    // The card identity: none before the card is ready, then another card
    // (nothing kept in permanent memory here).
    Request({3, 0x3B, 0xFA});
    EXPECT_EQ(NextReply(), (Bytes{3, 0x3C, 0xFA, 0x00}));
    Event(SIM_EVT_INFO_INIT, UI_SIM_INFO_INIT_OK);
    Request({4, 0x3B, 0xFA});
    EXPECT_EQ(NextReply(), (Bytes{4, 0x3C, 0xFA, SIM_SRV_OTHER_CARD}));

    const struct {
        bool held;
        std::uint8_t comparison, status;
    } cases[] = {{false, 0x49, 0x24}, {true, 0x49, 0x49}, {true, 0x4A, 0x4A}};
    for (const auto& c : cases) {
        srvt::CacheClear();
        Fill(Items().iccid_compare, &c.comparison, c.held ? SIM_VA_ICCID : 0);
        Request({5, 0x3B, 0x68});
        EXPECT_EQ(NextReply(), (Bytes{5, 0x3C, 0x68, c.status}));
    }
    // Header only is all these requests read; one byte less never reaches
    // the service.
    Request({6, 0x1D});
    EXPECT_EQ(NextReply(), (Bytes{6, 0x1E, 0x00, 0xFA}));
}

// ---- SimServiceTable ----

TEST_F(SrvCardDataTest, ServiceTableAndServiceTests) {
    Ready();
    Request({1, 0x13, 0x11});
    EXPECT_EQ(NextReply(), Concat({{1, 0x14, 0x11, 0x24}, Bytes(12, 0)}));
    for (std::uint8_t type : {0x01, 0x08, 0x13, 0x28, 0x71, 0x72, 0x73, 0x74}) {
        Request({2, 0x13, type});
        EXPECT_EQ(NextReply(), (Bytes{2, 0x14, type, 0x50})) << std::hex << +type;
    }

    std::uint8_t sst[12] = {};
    for (unsigned n : {1, 5, 9, 17, 25, 28, 41}) SetService(sst, n, true, true);
    SetService(sst, 3, true, false);  // fixed dialling allocated, not activated
    Fill(Items().sst, sst, SIM_VA_SST);
    Request({3, 0x13, 0x11});
    EXPECT_EQ(NextReply(), Concat({{3, 0x14, 0x11, 0x01}, Bytes(sst, sst + 12)}));
    const struct {
        std::uint8_t type, status;
    } cases[] = {{0x01, 0x01}, {0x08, 0x01}, {0x13, 0x01}, {0x28, 0x01},
                 {0x71, 0x01}, {0x72, 0x50}, {0x73, 0x01}, {0x74, 0x01}};
    for (const auto& c : cases) {
        Request({4, 0x13, c.type});
        EXPECT_EQ(NextReply(), (Bytes{4, 0x14, c.type, c.status})) << std::hex << +c.type;
        // The same service off: 0x50.
        std::uint8_t off[12];
        std::memcpy(off, sst, sizeof off);
        const unsigned service[] = {1, 9, 17, 41, 5, 3, 25, 28};
        const std::uint8_t types[] = {0x01, 0x08, 0x13, 0x28, 0x71, 0x72, 0x73, 0x74};
        for (unsigned i = 0; i < 8; ++i) {
            if (types[i] == c.type) SetService(off, service[i], true, false);
        }
        Fill(Items().sst, off, SIM_VA_SST);
        Request({4, 0x13, c.type});
        EXPECT_EQ(NextReply(), (Bytes{4, 0x14, c.type, 0x50})) << std::hex << +c.type;
        Fill(Items().sst, sst, SIM_VA_SST);
    }
}

// ---- SimServiceProviderName ----

TEST_F(SrvCardDataTest, ServiceProviderName) {
    Ready();
    const std::uint8_t kUcs2Name[] = {0x80, 0x04, 0x10, 0x04, 0x11, 0xFF, 0xFF};
    const struct {
        std::vector<unsigned> services;
        Bytes file;  // display condition, then the name
        std::uint8_t status;
        Bytes name;  // big-endian UCS-2 with its terminator
    } cases[] = {
        {{17}, Concat({{0x01}, {'O', 'p', 'e', 'r', 'a', 't', 'o', 'r'}, Bytes(8, 0xFF)}), 0x01, Ucs2Be("Operator")},
        {{17}, Concat({{0x00}, Bytes(16, 'a')}), 0x01, Ucs2Be(std::string(16, 'a'))},
        {{17}, Concat({{0x03}, Bytes(kUcs2Name, kUcs2Name + 7), Bytes(9, 0xFF)}), 0x01,
         {0x04, 0x10, 0x04, 0x11, 0, 0}},
        // Not known: service 17 off, or a name starting 0xFF or 0.
        {{}, Concat({{0x01}, {'N', 'e', 't'}, Bytes(13, 0xFF)}), 0x24, {}},
        {{17}, Concat({{0x01}, Bytes(16, 0xFF)}), 0x24, {}},
        {{17}, Concat({{0x01}, {0x00, 'N'}, Bytes(14, 0xFF)}), 0x24, {}},
    };
    for (const auto& c : cases) {
        srvt::CacheClear();
        std::uint8_t sst[12] = {};
        for (unsigned n : c.services) SetService(sst, n, true, true);
        Fill(Items().sst, sst, SIM_VA_SST);
        std::uint8_t spn[18];
        std::memset(spn, 0xFF, sizeof spn);
        std::memcpy(spn, c.file.data(), c.file.size());
        Fill(Items().spn, spn, 0);
        Request({1, 0x21, 0x2C});
        const Bytes reply = NextReply();
        ASSERT_EQ(reply.size(), 40u);
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{1, 0x22, 0x2C, c.status}));
        if (c.status == 0x01) {
            EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 4 + c.name.size()), c.name);
            EXPECT_EQ(reply[38], c.file[0]);
        }
    }
}

// ---- SimPreferredLanguage ----

TEST_F(SrvCardDataTest, PreferredLanguagesAnsweredAndGivenToTheServer) {
    Ready();
    const struct {
        std::uint8_t count;  // file size table byte 7
        bool held;
        Bytes reply;
    } cases[] = {
        {2, true, {1, 0x20, 0x2E, 0x01, 2, 0x05, 0x06, 0xFF, 0xFF}},
        {6, true, {1, 0x20, 0x2E, 0x01, 6, 0x05, 0x06, 0x07, 0x08}},
        {3, false, {1, 0x20, 0x2E, 0x24, 3, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    const std::uint8_t lp[4] = {0x05, 0x06, 0x07, 0x08};
    for (const auto& c : cases) {
        srvt::CacheClear();
        FileSizes()[SIM_FS_LP] = c.count;
        Fill(Items().lp, lp, c.held ? SIM_VA_LP : 0);
        Request({1, 0x1F, 0x2E});
        EXPECT_EQ(NextReply(), c.reply);
    }
    // The first event's language indication, built from the same answer.
    FileSizes()[SIM_FS_LP] = 2;
    Fill(Items().lp, lp, SIM_VA_LP);
    Create();
    Event(SIM_EVT_INIT, UI_SIM_PIN_VERIFY_REQUIRED);
    const auto inds = Indications();
    ASSERT_GE(inds.size(), 2u);
    EXPECT_EQ(inds[1], (Bytes{0, 0xEF, 0x46, 0x01, 1, 1, 0, 0, 2, 0x05, 0x06, 0, 0}));
}

// ---- SimDataSizes ----

TEST_F(SrvCardDataTest, DataSizes) {
    Ready();
    for (unsigned i = 0; i < 20; ++i) FileSizes()[i] = static_cast<std::uint8_t>(0x40 + i);
    const struct {
        std::uint8_t type;
        Bytes without, with;  // status and size byte without the dialling sizes, with them
    } cases[] = {
        {0x18, {0x24, 0}, {0x01, 100}}, {0x19, {0x24, 0}, {0x01, 14}},   {0x1A, {0x01, 0x42}, {0x01, 0x42}},
        {0x1B, {0x24, 0}, {0x01, 10}},  {0x1C, {0x24, 0}, {0x01, 12}},   {0x1D, {0x01, 0x43}, {0x01, 0x43}},
        {0x22, {0x01, 0x48}, {0x01, 0x48}}, {0x2B, {0x01, 0x51}, {0x01, 0x51}},
        {0x6E, {0x24, 0}, {0x01, 48}},  {0x6F, {0x24, 0}, {0x01, 20}},   {0x70, {0x01, 20}, {0x01, 20}},
    };
    for (const auto& c : cases) {
        Request({1, 0x23, c.type});
        EXPECT_EQ(NextReply(), Concat({{1, 0x24, c.type}, c.without})) << std::hex << +c.type;
    }
    Sst({2, 3});
    const SimDialSize adn{100, 14, 61}, fdn{10, 12, 20};
    Fill(Items().adn_size, &adn, 0);
    Fill(Items().fdn_size, &fdn, 0);
    for (const auto& c : cases) {
        Request({2, 0x23, c.type});
        EXPECT_EQ(NextReply(), Concat({{2, 0x24, c.type}, c.with})) << std::hex << +c.type;
    }
    // A number length of exactly 48 stays.
    const SimDialSize adn48{100, 14, 48};
    Fill(Items().adn_size, &adn48, 0);
    Request({3, 0x23, 0x6E});
    EXPECT_EQ(NextReply(), (Bytes{3, 0x24, 0x6E, 0x01, 48}));
}

// ---- Network ----

TEST_F(SrvCardDataTest, HomeNetworkFromTheImsi) {
    Ready();
    Request({1, 0x19, 0x2F});
    EXPECT_EQ(NextReply().at(3), 0x24);
    const struct {
        std::uint8_t imsi[9];
        Bytes plmn;
    } cases[] = {
        // 262 02: the sixth digit 0 gives 0xF in byte 1's high half.
        {{8, 0x29, 0x62, 0x20, 0x00, 0x10, 0x32, 0x54, 0x76}, {0x22, 0xF6, 0x20}},
        // 310 311: a three-digit network code.
        {{8, 0x39, 0x01, 0x13, 0x21, 0x43, 0x65, 0x87, 0x09}, {0x13, 0x10, 0x13}},
    };
    for (const auto& c : cases) {
        Fill(Items().imsi, c.imsi, SIM_VA_IMSI);
        Request({2, 0x19, 0x2F});
        EXPECT_EQ(NextReply(), Concat({{2, 0x1A, 0x2F, 0x01}, c.plmn, {0}}));
    }
}

TEST_F(SrvCardDataTest, PlmnSelectorListIsAlways340Bytes) {
    Ready();
    Request({1, 0x19, 0x30});
    Bytes reply = NextReply();
    ASSERT_EQ(reply.size(), 340u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{1, 0x1A, 0x30, 0x24}));
    EXPECT_EQ(Bytes(reply.begin() + 4, reply.end()), Bytes(336, 0xFF));

    std::uint8_t list[SIM_PLMNSEL_MAX * 3];
    std::memset(list, 0xFF, sizeof list);
    const std::uint8_t two[6] = {0x22, 0xF6, 0x20, 0x13, 0x00, 0x62};
    std::memcpy(list, two, sizeof two);
    FileSizes()[SIM_FS_PLMNSEL] = 2;
    Fill(Items().plmn_sel, list, SIM_VA_PLMNSEL);
    Request({2, 0x19, 0x30});
    reply = NextReply();
    ASSERT_EQ(reply.size(), 340u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 12),
              (Bytes{2, 0x1A, 0x30, 0x01, 0x22, 0xF6, 0x20, 0xFF, 0x13, 0x00, 0x62, 0xFF}));
    EXPECT_EQ(Bytes(reply.begin() + 12, reply.end()), Bytes(328, 0xFF));

    // All 84 held.
    for (unsigned i = 0; i < SIM_PLMNSEL_MAX; ++i) list[3 * i] = static_cast<std::uint8_t>(i);
    FileSizes()[SIM_FS_PLMNSEL] = SIM_PLMNSEL_MAX;
    Fill(Items().plmn_sel, list, SIM_VA_PLMNSEL);
    Request({3, 0x19, 0x30});
    reply = NextReply();
    ASSERT_EQ(reply.size(), 340u);
    EXPECT_EQ(reply[4 + 4 * 83], 83);
    EXPECT_EQ(reply[4 + 4 * 83 + 3], 0xFF);
}

TEST_F(SrvCardDataTest, NetworkToTheSelectorsTop) {
    Ready();
    Request({1, 0x19, 0x31, 0, 0x22, 0xF6, 0x20});
    EXPECT_EQ(NextReply(), (Bytes{1, 0x1A, 0x31, 0xFF}));
    ASSERT_EQ(g_upl.size(), 1u);
    EXPECT_EQ(g_upl[0].id, SIM_UPL_NETWORK_VALUE);
    // The code's first two bytes are the value, the first one high.
    EXPECT_EQ(g_upl[0].value, 0x22F6);
    EXPECT_EQ(g_upl[0].byte, 0x20);
    // One byte short: 0xFA, nothing sent.
    Request({2, 0x19, 0x31, 0, 0x22, 0xF6});
    EXPECT_EQ(NextReply(), (Bytes{2, 0x1A, 0x31, 0xFA}));
    EXPECT_EQ(g_upl.size(), 1u);
}

// A write request of the dialling-number record layout.
Bytes OwnWrite(std::uint8_t tid, std::uint16_t location, const std::string& name, const std::string& number) {
    const Bytes n = name.empty() ? Bytes{} : Ucs2Be(name);
    const Bytes d = Ucs2Be(number);
    return Concat({{tid, 0x11, 0x6D, 0, static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location),
                    0, 0, static_cast<std::uint8_t>(n.size() / 2), static_cast<std::uint8_t>(d.size() / 2)},
                   n,
                   d});
}

TEST_F(SrvCardDataTest, OwnNumberWrite) {
    Ready();
    FileSizes()[4] = 6;  // the own number's alpha identifier length
    const struct {
        Bytes request;
        std::string number;
        std::string alpha;  // the encoded name the upper layer gets
        std::uint16_t index;
        std::uint8_t cause;
        Bytes reply;
    } cases[] = {
        {OwnWrite(1, 0, "Bob", "+491701234"), "+491701234", "Bob\xFF", 0, UI_SIM_MSISDN_STORE_OK, {1, 0x12, 0x6D, 0x01}},
        {OwnWrite(2, 3, "", "12*#"), "12*#", "\xFF", 3, UI_SIM_INVALID_LOCATION, {2, 0x12, 0x6D, 0x2C}},
        {OwnWrite(3, 1, "Mobile", "1"), "1", "Mobile\xFF", 1, UI_SIM_ILLEGAL_NUMBER, {3, 0x12, 0x6D, 0x1A}},
    };
    for (const auto& c : cases) {
        g_upl.clear();
        Request(c.request);
        EXPECT_TRUE(replies.empty());
        ASSERT_EQ(g_upl.size(), 1u);
        EXPECT_EQ(g_upl[0].id, SIM_UPL_MSISDN_WRITE);
        EXPECT_EQ(g_upl[0].index, c.index);
        EXPECT_EQ(g_upl[0].first, c.number);
        EXPECT_EQ(g_upl[0].second, c.alpha);
        EXPECT_EQ(requester.references, 1);
        Event(0x0721, c.cause);
        EXPECT_EQ(NextReply(), c.reply);
        EXPECT_EQ(requester.references, 0);
    }
    // A name one longer than the card takes: 0x32 without the upper layer;
    // a name that needs the UCS-2 form counts its coding bytes.
    g_upl.clear();
    Request(OwnWrite(4, 0, "Mobile1", "1"));
    EXPECT_EQ(NextReply(), (Bytes{4, 0x12, 0x6D, 0x32}));
    // Four characters, the first 0x0461: more than 6 bytes in every form
    // but the default alphabet's, which cannot take it.
    Bytes ucs2 = OwnWrite(5, 0, "abcd", "1");
    ucs2[10] = 0x04;
    Request(ucs2);
    EXPECT_EQ(NextReply(), (Bytes{5, 0x12, 0x6D, 0x32}));
    EXPECT_TRUE(g_upl.empty());
    // Shorter than its lengths say: 0xFA.
    Bytes whole = OwnWrite(6, 0, "Bob", "123");
    Bytes cut(whole.begin(), whole.end() - 1);
    Request(cut);
    EXPECT_EQ(NextReply(), (Bytes{6, 0x12, 0x6D, 0xFA}));
    Request({7, 0x11, 0x6D, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(NextReply(), (Bytes{7, 0x12, 0x6D, 0xFA}));
    EXPECT_TRUE(g_upl.empty());
    Request(whole);
    EXPECT_EQ(g_upl.size(), 1u);
    Event(0x0721, UI_SIM_MSISDN_STORE_OK);
    EXPECT_EQ(NextReply(), (Bytes{6, 0x12, 0x6D, 0x01}));
    // Not sent: answered at once, nothing parked.
    srvt::g_upl_result = 0;
    Request(whole);
    EXPECT_EQ(NextReply(), (Bytes{6, 0x12, 0x6D, 0x33}));
    Event(0x0721, UI_SIM_MSISDN_STORE_OK);
    EXPECT_TRUE(replies.empty());
}

TEST_F(SrvCardDataTest, OwnNumberRead) {
    Ready();
    // Two reads before their answers: each answer has its own buffers.
    srvt::g_msisdn_number = "+491701234";
    srvt::g_msisdn_alpha = {'M', 'e', 0xFF};
    Request({1, 0x0F, 0x6D, 0, 0, 1});
    srvt::g_msisdn_number = "5";
    srvt::g_msisdn_alpha = {0xFF};
    Request({2, 0x0F, 0x6D, 0, 0, 0});
    ASSERT_EQ(g_upl.size(), 2u);
    EXPECT_EQ(g_upl[0].id, SIM_UPL_MSISDN_READ);
    EXPECT_EQ(g_upl[0].index, 1);
    EXPECT_EQ(g_upl[1].index, 0);
    EXPECT_TRUE(replies.empty());
    Event(0x0720, UI_SIM_MSISDN_READ_OK);
    Event(0x0720, UI_SIM_MSISDN_READ_OK);
    EXPECT_EQ(NextReply(), Concat({{1, 0x10, 0x6D, 0x01, 0, 1, 0, 0, 3, 11}, Ucs2Be("Me"), Ucs2Be("+491701234")}));
    // An empty name: its terminator only.
    EXPECT_EQ(NextReply(), Concat({{2, 0x10, 0x6D, 0x01, 0, 0, 0, 0, 1, 2}, Ucs2Be(""), Ucs2Be("5")}));

    // A failed read: both lengths 0, 10 bytes.
    Request({3, 0x0F, 0x6D, 0, 0, 2});
    Event(0x0720, UI_SIM_DATA_NOT_AVAIL);
    EXPECT_EQ(NextReply(), (Bytes{3, 0x10, 0x6D, 0x24, 0, 2, 0, 0, 0, 0}));
    // Location 256: 0x2C at once; 255 goes to the card.
    g_upl.clear();
    Request({4, 0x0F, 0x6D, 0, 1, 0});
    EXPECT_EQ(NextReply(), (Bytes{4, 0x10, 0x6D, 0x2C, 1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(g_upl.empty());
    Request({5, 0x0F, 0x6D, 0, 0, 255});
    EXPECT_EQ(g_upl.size(), 1u);
    Event(0x0720, UI_SIM_INVALID_LOCATION);
    EXPECT_EQ(NextReply(), (Bytes{5, 0x10, 0x6D, 0x2C, 0, 255, 0, 0, 0, 0}));
    // A name beyond 50 bytes of the record is cut there.
    Bytes long_alpha(60, 'x');
    long_alpha.push_back(0xFF);
    srvt::g_msisdn_alpha = long_alpha;
    srvt::g_msisdn_number = std::string(22, '9');
    Request({6, 0x0F, 0x6D, 0, 0, 0});
    Event(0x0720, UI_SIM_MSISDN_READ_OK);
    const Bytes reply = NextReply();
    ASSERT_EQ(reply.size(), 10u + 2 * (51 + 23));
    EXPECT_EQ(reply[8], 51);
    EXPECT_EQ(reply[9], 23);
    // One byte short of the location: 0xFA.
    g_upl.clear();
    Request({7, 0x0F, 0x6D, 0, 0});
    EXPECT_EQ(NextReply(), (Bytes{7, 0x10, 0x6D, 0xFA}));
    EXPECT_TRUE(g_upl.empty());
    // An answer without a read: dropped.
    Event(0x0720, UI_SIM_MSISDN_READ_OK);
    EXPECT_TRUE(replies.empty());
}

// ---- NVTMem ----

TEST_F(SrvCardDataTest, NvtMemRoundTripThroughPermanentMemory) {
    PmmTestFolder folder;
    pmm_init();
    Ready();
    // Never written: 0x1C, the confirmation setting on.
    Request({1, 0x5C, 0x4A});
    EXPECT_EQ(NextReply(), (Bytes{1, 0x5D, 0x4A, 0x1C, 1}));
    for (std::uint8_t value : {0, 7, 0xFF}) {
        Request({2, 0x5A, 0x4A, 0, value});
        EXPECT_EQ(NextReply(), (Bytes{2, 0x5B, 0x4A, 0x01, 0}));
        EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x4B, 0x01, 8, 1}}));
        Request({3, 0x5C, 0x4A});
        EXPECT_EQ(NextReply(), (Bytes{3, 0x5D, 0x4A, 0x01, value}));
        std::uint8_t stored = 0;
        ASSERT_EQ(pmm_record_read(117, 7, 0, 1, &stored), PMM_OK);
        EXPECT_EQ(stored, value);
    }
    // Kept over a new start of the manager and the server.
    pmm_stop();
    pmm_init();
    Ready();
    Request({4, 0x5C, 0x4A});
    EXPECT_EQ(NextReply(), (Bytes{4, 0x5D, 0x4A, 0x01, 0xFF}));
    // Cleared twice: two indications, no answer.
    Request({5, 0x5E, 0x4A});
    Request({6, 0x5E, 0x4A});
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(requester.references, 0);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x4B, 0x01, 8, 1}, {0, 0xEF, 0x4B, 0x01, 8, 1}}));
    Request({7, 0x5C, 0x4A});
    EXPECT_EQ(NextReply(), (Bytes{7, 0x5D, 0x4A, 0x01, 0}));
    // The clear of resource 0x30's message 0x01, which the server frees.
    Request({8, 0x5A, 0x4A, 0, 9});
    NextReply();
    Indications();
    Message(0x30, {9, 0x01, 0});
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(requester.references, 0);
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x4B, 0x01, 8, 1}}));
    Request({10, 0x5C, 0x4A});
    EXPECT_EQ(NextReply(), (Bytes{10, 0x5D, 0x4A, 0x01, 0}));
    // One byte short of the value: 0xFA, nothing stored or indicated.
    Request({11, 0x5A, 0x4A, 0});
    EXPECT_EQ(NextReply(), (Bytes{11, 0x5B, 0x4A, 0xFA}));
    EXPECT_TRUE(Indications().empty());
    Request({12, 0x5C, 0x4A});
    EXPECT_EQ(NextReply(), (Bytes{12, 0x5D, 0x4A, 0x01, 0}));

    // Permanent memory stopped: every access fails with 0x1C.
    pmm_stop();
    Request({13, 0x5A, 0x4A, 0, 3});
    EXPECT_EQ(NextReply(), (Bytes{13, 0x5B, 0x4A, 0x1C, 0}));
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x4B, 0x1C, 8, 1}}));
    Request({14, 0x5C, 0x4A});
    EXPECT_EQ(NextReply(), (Bytes{14, 0x5D, 0x4A, 0x1C, 1}));
    Request({15, 0x5E, 0x4A});
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 0x4B, 0x1C, 8, 1}}));
    EXPECT_TRUE(replies.empty());
}

// ---- Every route of these services answers once ----

TEST_F(SrvCardDataTest, EveryRouteRowIsServedAndShortHeadersAreUnknown) {
    Ready();
    const SimSrvSlot mine[] = {SimSrvSlot::SimImsi,         SimSrvSlot::SimServiceTable, SimSrvSlot::SimServiceProviderName,
                               SimSrvSlot::SimPreferredLanguage, SimSrvSlot::SimDataSizes, SimSrvSlot::Network,
                               SimSrvSlot::NVTMem};
    unsigned rows = 0;
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        bool ours = false;
        for (SimSrvSlot s : mine) ours |= r->service == s;
        if (!ours) continue;
        ++rows;
        // Enough bytes for every field these requests have.
        Bytes request(12, 0);
        request[0] = 0x77;
        request[1] = r->request;
        request[2] = r->service_type;
        Request(request);
        // The parked ones get their answer.
        Event(0x0720, UI_SIM_MSISDN_READ_OK);
        Event(0x0721, UI_SIM_MSISDN_STORE_OK);
        if (r->request == 0x5E) {
            EXPECT_TRUE(replies.empty());
            continue;
        }
        const Bytes reply = NextReply();
        ASSERT_GE(reply.size(), 4u) << std::hex << +r->request << " " << +r->service_type;
        EXPECT_EQ(reply[0], 0x77);
        EXPECT_EQ(reply[1], r->answer);
        EXPECT_EQ(reply[2], r->service_type);
        EXPECT_NE(reply[3], 0xFA) << std::hex << +r->request << " " << +r->service_type;
        EXPECT_TRUE(replies.empty());
    }
    EXPECT_EQ(rows, 22u + 23u);
    Indications();
}

}  // namespace

}  // namespace srv_card_data_test
