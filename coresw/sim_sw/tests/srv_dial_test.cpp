// The dialling-number services behind the SIM server: the records' sizes
// from the real data cache that each case fills, the upper layer's
// synchronous record requests and its queued requests through scripted
// fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "srv_dial.h"
#include "srv_dial_records.h"
#include "srv_harness.h"
#include "upl_number.h"

namespace srv_dial_test {

namespace {

using srvt::Bytes;

// ---- The upper layer's fakes ----

struct Call {
    std::uint16_t id;
    std::uint16_t index;
    std::string number;
    Bytes alpha;  // the alpha identifier (or the mailbox name's text)
};
std::vector<Call> g_calls;
// What the fakes answer: the result byte, and what a read writes.
std::uint8_t g_result = 0;
std::string g_read_number;
Bytes g_read_alpha;
int g_sent = 1;

Bytes AlphaOf(const std::uint8_t* alpha) {
    // The alpha copies as far as their blocks go.
    const std::uint32_t n = os_block_requested_size(alpha);
    return Bytes(alpha, alpha + n);
}

std::uint8_t AdnWrite(sim_number_record* r) {
    // The sender's record: its alpha identifier up to its end mark.
    Bytes alpha;
    for (std::size_t i = 0; i < 520 && r->alpha[i] != 0xFF; ++i) alpha.push_back(r->alpha[i]);
    g_calls.push_back({SIM_UPL_ADN_WRITE, r->index, reinterpret_cast<const char*>(r->number), alpha});
    return g_result;
}
std::uint8_t FdnWrite(sim_number_record* r) {
    g_calls.push_back({SIM_UPL_FDN_WRITE, r->index, reinterpret_cast<const char*>(r->number), AlphaOf(r->alpha)});
    // The record and its copies are the upper layer's.
    os_block_dealloc(r->number);
    os_block_dealloc(r->alpha);
    os_block_dealloc(r);
    return g_result;
}
std::uint8_t Read(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha,
                  std::uint8_t value) {
    g_calls.push_back({id, index, "", {}});
    EXPECT_EQ(value, SIM_DN_NUMBER_CHARS);
    std::memcpy(number, g_read_number.c_str(), g_read_number.size() + 1);
    if (!g_read_alpha.empty()) std::memcpy(alpha, g_read_alpha.data(), g_read_alpha.size());
    return g_result;
}
std::uint8_t AdnRead(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha, std::uint8_t value) {
    return Read(SIM_UPL_ADN_READ, index, number, alpha, value);
}
std::uint8_t FdnRead(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha, std::uint8_t value) {
    return Read(SIM_UPL_FDN_READ, index, number, alpha, value);
}
std::uint8_t SdnRead(std::uint8_t record) {
    g_calls.push_back({SIM_UPL_SDN_READ, record, "", {}});
    return 0;
}
// The mailbox requests: the write's two texts are the upper layer's copies;
// the read's buffers the sender's, filled here.
std::uint8_t* g_mailbox_number = nullptr;
std::uint8_t* g_mailbox_name = nullptr;
int Number(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) {
    if (!g_sent) return 0;
    if (id == SIM_UPL_MAILBOX_WRITE) {
        g_calls.push_back({id, index, reinterpret_cast<const char*>(number), AlphaOf(alpha)});
        os_block_dealloc(number);
        os_block_dealloc(alpha);
    } else {
        g_calls.push_back({id, index, "", {}});
        g_mailbox_number = number;
        g_mailbox_name = alpha;
    }
    return 1;
}
int Switch(std::uint16_t id) {
    g_calls.push_back({id, 0, "", {}});
    return g_sent;
}

// ---- The cache ----

SimCacheItems& Items() { return sim_cache_record()->items; }

// Services 2 (ADN), 3 (FDN) and 18 (SDN) allocated and activated.
void Sst() {
    std::uint8_t sst[12] = {};
    sst[0] = 0x3C;  // services 2 and 3
    sst[4] = 0x0C;  // service 18
    sim_cache_fill(&Items().sst, sst, sizeof Items().sst, SIM_VA_SST, 0);
}
void AdnSize(std::uint8_t alpha_len) {
    const SimDialSize d{10, alpha_len, 21};
    sim_cache_fill(&Items().adn_size, &d, sizeof d, 0, 0);
}
void FdnSize(std::uint8_t alpha_len) {
    const SimDialSize d{5, alpha_len, 21};
    sim_cache_fill(&Items().fdn_size, &d, sizeof d, 0, 0);
}
void SdnSize(std::uint8_t alpha_len) {
    const SimSdnSize d{4, alpha_len, 21};
    sim_cache_fill(&Items().sdn_size, &d, sizeof d, 0, 0);
}

// ---- Records ----

using srv_dial_records::Bare;
using srv_dial_records::ReadRequest;
using srv_dial_records::Record;
using srv_dial_records::Ucs2Be;

class SrvDialTest : public srvt::SrvTest {
protected:
    void SetUp() override {
        SrvTest::SetUp();
        g_calls.clear();
        g_result = 0;
        g_read_number.clear();
        g_read_alpha.clear();
        g_sent = 1;
        g_mailbox_number = g_mailbox_name = nullptr;
        const SrvDialUpl upl{AdnWrite, AdnRead, FdnWrite, FdnRead, SdnRead, Number, Switch};
        srv_dial_upl_set(&upl);
        srv_dial_install();
    }
    void TearDown() override {
        srv_dial_upl_set(nullptr);
        SrvTest::TearDown();
    }
    // The server ready; the blocks in use then are those at the case's end.
    void Start() {
        Ready();
        blocks_ = srvt::LiveBlocks();
    }
    // The blocks in use are those of the case's start again.
    void Balanced() { EXPECT_EQ(srvt::LiveBlocks(), blocks_); }
    std::uint32_t blocks_ = 0;
};

// ---- The requests and their shortest forms ----

TEST_F(SrvDialTest, EachRequestIsServedAtItsLengthAndAnsweredUnknownOneByteShort) {
    Start();
    Sst();
    AdnSize(16);
    FdnSize(16);
    SdnSize(10);
    g_result = UI_SIM_DATA_NOT_AVAIL;  // the record reads find the records empty
    struct Row {
        Bytes request;
        std::uint8_t answer_id;
    } rows[] = {
        {Record(1, 0x11, SIM_DN_ADN, 0, 0, u"A", u"1"), 0x12},
        {Record(1, 0x11, SIM_DN_FDN, 0, 0, u"A", u"1"), 0x12},
        {Record(1, 0x11, SIM_DN_MAILBOX, 0, 0, u"A", u"1"), 0x12},
        {ReadRequest(1, SIM_DN_ADN, 1), 0x10},
        {ReadRequest(1, SIM_DN_FDN, 1), 0x10},
        {ReadRequest(1, SIM_DN_MAILBOX, 1), 0x10},
        {ReadRequest(1, SIM_DN_SDN, 1), 0x10},
        {{1, 0x0B, SIM_DN_FDN, 0, 1}, 0x0C},
        {{1, 0x58, SIM_DN_FDN}, 0x59},
        // A write with no texts at all: its head.
        {{1, 0x11, SIM_DN_ADN, 0, 0, 0, 0, 0, 0, 0}, 0x12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.request));
        // One byte short: unread, answered unknown.
        Bytes shorter(row.request.begin(), row.request.end() - 1);
        g_calls.clear();
        Request(shorter);
        const Bytes refused = NextReply();
        ASSERT_EQ(refused.size(), 4u);
        EXPECT_EQ(refused[1], row.answer_id);
        EXPECT_EQ(refused[3], 0xFA);
        EXPECT_TRUE(g_calls.empty());
        // At its length: served (the upper layer asked, or answered here).
        Request(row.request);
        const Bytes answer = NextReply();
        const bool queued = row.request[2] == SIM_DN_MAILBOX || row.request[2] == SIM_DN_SDN ||
                            row.request[1] == 0x0B;
        if (queued) {
            EXPECT_TRUE(answer.empty());
            ASSERT_EQ(g_calls.size(), 1u);
        } else {
            ASSERT_GE(answer.size(), 4u);
            EXPECT_EQ(answer[1], row.answer_id);
            EXPECT_NE(answer[3], 0xFA);
        }
    }
    EXPECT_EQ(requester.references, 4);  // the four parked requests
}

// ---- ADN and FDN writes ----

TEST_F(SrvDialTest, AnAdnWriteHandsTheCardCodingToTheUpperLayerAndTranslatesItsResult) {
    Start();
    Sst();
    AdnSize(16);
    struct Case {
        std::uint8_t result, status;
    } cases[] = {
        {UI_SIM_SMS_STORE_OK, 0x01},        // stored
        {UI_SIM_UPDATE_IMPOSSIBLE, 0x10},   // the card refused it (or the phonebook is not open)
        {UI_SIM_VAREK_NOT_AVAIL, 0x18},     // no extension record free
        {UI_SIM_INVALID_LOCATION, 0x1A},    // a character the card cannot code
        {UI_SIM_COMMUNICATION_ERROR, 0x0F},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        g_result = c.result;
        Request(Record(3, 0x11, SIM_DN_ADN, 0, 2, u"Anna", u"+4930123"));
        EXPECT_EQ(NextReply(), (Bytes{3, 0x12, SIM_DN_ADN, c.status})) << std::hex << +c.result;
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].id, SIM_UPL_ADN_WRITE);
        EXPECT_EQ(g_calls[0].index, 2);
        EXPECT_EQ(g_calls[0].number, "+4930123");
        EXPECT_EQ(g_calls[0].alpha, (Bytes{'A', 'n', 'n', 'a'}));
    }
    Balanced();
}

TEST_F(SrvDialTest, ANameThatDoesNotFitTheAlphaLengthIsRefusedWithoutTheCard) {
    Start();
    Sst();
    AdnSize(8);
    FdnSize(8);
    g_result = UI_SIM_SMS_STORE_OK;
    // Eight characters in the card's default alphabet fit eight bytes; the
    // ninth does not.
    Request(Record(1, 0x11, SIM_DN_ADN, 0, 0, u"ABCDEFGH", u"1"));
    EXPECT_EQ(NextReply(), (Bytes{1, 0x12, SIM_DN_ADN, 0x01}));
    Request(Record(2, 0x11, SIM_DN_ADN, 0, 0, u"ABCDEFGHI", u"1"));
    EXPECT_EQ(NextReply(), (Bytes{2, 0x12, SIM_DN_ADN, 0x32}));
    // A name that needs UCS-2 (characters too far apart for a shared base):
    // 0x80 and two bytes a character; three fit eight bytes, four do not.
    Request(Record(3, 0x11, SIM_DN_FDN, 0, 0, u"\u4E2D\u6587\u5B57", u"1"));
    EXPECT_EQ(NextReply(), (Bytes{3, 0x12, SIM_DN_FDN, 0x01}));
    Request(Record(4, 0x11, SIM_DN_FDN, 0, 0, u"\u4E2D\u6587\u5B57\u4E2D", u"1"));
    EXPECT_EQ(NextReply(), (Bytes{4, 0x12, SIM_DN_FDN, 0x32}));
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].alpha, (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
    EXPECT_EQ(g_calls[1].id, SIM_UPL_FDN_WRITE);
    EXPECT_EQ(g_calls[1].alpha, (Bytes{0x80, 0x4E, 0x2D, 0x65, 0x87, 0x5B, 0x57, 0xFF, 0xFF}));
    Balanced();
}

TEST_F(SrvDialTest, AWriteWithoutTheFilesSizeAnswers0x10AndTheFdnRecordGoesToTheUpperLayer) {
    Start();
    Sst();
    Request(Record(1, 0x11, SIM_DN_ADN, 0, 0, u"A", u"1"));
    EXPECT_EQ(NextReply(), (Bytes{1, 0x12, SIM_DN_ADN, 0x10}));
    Request(Record(2, 0x11, SIM_DN_FDN, 0, 0, u"A", u"1"));
    EXPECT_EQ(NextReply(), (Bytes{2, 0x12, SIM_DN_FDN, 0x10}));
    EXPECT_TRUE(g_calls.empty());
    FdnSize(16);
    g_result = UI_SIM_FDN_NBR_STORE_OK;
    Request(Record(3, 0x11, SIM_DN_FDN, 0, 4, u"Taxi", u"*31#0800"));
    EXPECT_EQ(NextReply(), (Bytes{3, 0x12, SIM_DN_FDN, 0x01}));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].index, 4);
    EXPECT_EQ(g_calls[0].number, "*31#0800");
    EXPECT_EQ(g_calls[0].alpha, (Bytes{'T', 'a', 'x', 'i', 0xFF}));
    // The record and its copies went to the upper layer, which freed them.
    Balanced();
}

// ---- ADN and FDN reads ----

TEST_F(SrvDialTest, AReadAnswersTheRecordWithItsTextsBigEndian) {
    Start();
    Sst();
    AdnSize(16);
    g_result = UI_SIM_SCM_READ_OK;
    g_read_number = "+4930123";
    g_read_alpha = {'B', 'o', 'b', 0xFF, 0xFF};
    Request(ReadRequest(5, SIM_DN_ADN, 7));
    EXPECT_EQ(NextReply(), Record(5, 0x10, SIM_DN_ADN, 0x01, 7, u"Bob", u"+4930123"));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].index, 7);
    // An empty name: its terminator alone.
    g_read_alpha = {0xFF, 0xFF};
    Request(ReadRequest(6, SIM_DN_ADN, 7));
    const Bytes empty_name = NextReply();
    EXPECT_EQ(empty_name, Record(6, 0x10, SIM_DN_ADN, 0x01, 7, u"", u"+4930123"));
    EXPECT_EQ(empty_name.at(8), 1);
    // A UCS-2 name.
    g_read_alpha = {0x80, 0x04, 0x16, 0x00, 0x41, 0xFF, 0xFF};
    Request(ReadRequest(7, SIM_DN_ADN, 7));
    EXPECT_EQ(NextReply(), Record(7, 0x10, SIM_DN_ADN, 0x01, 7, u"\u0416A", u"+4930123"));
    // An empty record, and a number cut by its extension chain.
    g_result = UI_SIM_DATA_NOT_AVAIL;
    Request(ReadRequest(8, SIM_DN_ADN, 7));
    EXPECT_EQ(NextReply(), Bare(8, SIM_DN_ADN, 0x24, 7));
    g_result = UI_SIM_SMS_INIT_NOT_OK;
    Request(ReadRequest(9, SIM_DN_ADN, 7));
    EXPECT_EQ(NextReply(), Bare(9, SIM_DN_ADN, 0x1D, 7));
    // The FDN read's success.
    FdnSize(16);
    g_result = UI_SIM_AKEY_VALIDATE_FAIL;
    g_read_alpha = {'B', 'o', 'b', 0xFF, 0xFF};
    Request(ReadRequest(10, SIM_DN_FDN, 0));
    EXPECT_EQ(NextReply(), Record(10, 0x10, SIM_DN_FDN, 0x01, 0, u"Bob", u"+4930123"));
    EXPECT_EQ(g_calls.back().id, SIM_UPL_FDN_READ);
    Balanced();
}

TEST_F(SrvDialTest, ReadsAboveLocation255AndFdnReadsBeforeItsFileIsKnownAreAnsweredAtOnce) {
    Start();
    Sst();
    g_result = UI_SIM_DATA_NOT_AVAIL;
    // No size records yet: FDN and SDN answer 0x24, an ADN read goes ahead.
    Request(ReadRequest(1, SIM_DN_FDN, 0));
    EXPECT_EQ(NextReply(), Bare(1, SIM_DN_FDN, 0x24, 0));
    Request(ReadRequest(2, SIM_DN_SDN, 0));
    EXPECT_EQ(NextReply(), Bare(2, SIM_DN_SDN, 0x24, 0));
    EXPECT_TRUE(g_calls.empty());
    Request(ReadRequest(3, SIM_DN_ADN, 0));
    EXPECT_EQ(NextReply(), Bare(3, SIM_DN_ADN, 0x24, 0));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, SIM_UPL_ADN_READ);
    // Location 256 of every read: 0x2C with ten bytes; 255 is read.
    AdnSize(16);
    FdnSize(16);
    SdnSize(10);
    for (std::uint8_t type : {SIM_DN_ADN, SIM_DN_FDN, SIM_DN_MAILBOX, SIM_DN_SDN}) {
        SCOPED_TRACE(+type);
        g_calls.clear();
        Request(ReadRequest(4, type, 256));
        EXPECT_EQ(NextReply(), Bare(4, type, 0x2C, 256));
        Request(ReadRequest(4, type, 0xFFFF));
        EXPECT_EQ(NextReply(), Bare(4, type, 0x2C, 0xFFFF));
        EXPECT_TRUE(g_calls.empty());
        Request(ReadRequest(5, type, 255));
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].index, 255);
        replies.clear();
    }
}

// ---- Fixed dialling on and off ----

TEST_F(SrvDialTest, TheSwitchAnswersByTheInternalAnswerAndIndicatesSuccess) {
    Start();
    Request({1, 0x0B, SIM_DN_FDN, 0, 1});
    Request({2, 0x0B, SIM_DN_FDN, 0, 0});
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].id, SIM_UPL_FDN_ENABLE);
    EXPECT_EQ(g_calls[1].id, SIM_UPL_FDN_DISABLE);
    EXPECT_TRUE(replies.empty());
    // The answers come in the other order: each finds its own request.
    Event(SIM_EV_FDN_DISABLE, UI_SIM_FDN_DEACTIVATE_OK);
    EXPECT_EQ(NextReply(), (Bytes{2, 0x0C, SIM_DN_FDN, 0x1F}));
    Event(SIM_EV_FDN_ENABLE, UI_SIM_FDN_ACTIVATE_OK);
    EXPECT_EQ(NextReply(), (Bytes{1, 0x0C, SIM_DN_FDN, 0x1E}));
    EXPECT_EQ(Indications(), (std::vector<Bytes>{{0, 0xEF, 9, 0x1F, 8, 1}, {0, 0xEF, 9, 0x1E, 8, 1}}));
    // A refusal: the answer alone.
    Request({3, 0x0B, SIM_DN_FDN, 0, 7});
    Event(SIM_EV_FDN_ENABLE, UI_SIM_FDN_ACTIVATE_NOT_ALLOWED);
    EXPECT_EQ(NextReply(), (Bytes{3, 0x0C, SIM_DN_FDN, 0x16}));
    EXPECT_TRUE(Indications().empty());
    // An answer nothing waits for is dropped; a switch that cannot be sent
    // is answered at once.
    Event(SIM_EV_FDN_ENABLE, UI_SIM_FDN_ACTIVATE_OK);
    EXPECT_TRUE(replies.empty());
    g_sent = 0;
    Request({4, 0x0B, SIM_DN_FDN, 0, 1});
    EXPECT_EQ(NextReply(), (Bytes{4, 0x0C, SIM_DN_FDN, 0x33}));
    EXPECT_EQ(requester.references, 0);
    Balanced();
}

TEST_F(SrvDialTest, TheFixedDiallingStateComesFromTheCache) {
    Start();
    Request({1, 0x58, SIM_DN_FDN});
    EXPECT_EQ(NextReply(), (Bytes{1, 0x59, SIM_DN_FDN, 0x24}));
    const struct {
        std::uint8_t state, status;
    } cases[] = {{1, 0x2E}, {0, 0x2F}, {2, 0xFF}};
    for (const auto& c : cases) {
        sim_cache_fill(&Items().fdn_state, &c.state, 1, SIM_VA_FDN, 0);
        Request({2, 0x58, SIM_DN_FDN});
        EXPECT_EQ(NextReply(), (Bytes{2, 0x59, SIM_DN_FDN, c.status})) << +c.state;
    }
}

// ---- Voice mailbox numbers ----

TEST_F(SrvDialTest, AMailboxNumberIsWrittenAsTextAndAnsweredAtTheUpperLayersEvent) {
    Start();
    Request(Record(1, 0x11, SIM_DN_MAILBOX, 0, 1, u"Voice", u"+12345678901234567890"));
    EXPECT_TRUE(replies.empty());
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, SIM_UPL_MAILBOX_WRITE);
    EXPECT_EQ(g_calls[0].index, 1);
    EXPECT_EQ(g_calls[0].number, "+12345678901234567890");
    EXPECT_EQ(g_calls[0].alpha, (Bytes{'V', 'o', 'i', 'c', 'e', 0}));
    Event(SIM_EV_MAILBOX_WRITE, UI_SIM_MAILBOX_NBR_STORE_OK);
    EXPECT_EQ(NextReply(), (Bytes{1, 0x12, SIM_DN_MAILBOX, 0x01}));
    Request(Record(2, 0x11, SIM_DN_MAILBOX, 0, 1, u"", u"+123456789012345678901"));
    Event(SIM_EV_MAILBOX_WRITE, UI_SIM_MAILBOX_NBR_TOO_LONG);
    EXPECT_EQ(NextReply(), (Bytes{2, 0x12, SIM_DN_MAILBOX, 0x18}));
    // A name over 49 characters is cut to them.
    const std::u16string long_name(60, u'N');
    Request(Record(3, 0x11, SIM_DN_MAILBOX, 0, 0, long_name, u"1"));
    EXPECT_EQ(g_calls.back().alpha.size(), 50u);
    Event(SIM_EV_MAILBOX_WRITE, UI_SIM_MAILBOX_NBR_STORE_OK);
    EXPECT_EQ(NextReply(), (Bytes{3, 0x12, SIM_DN_MAILBOX, 0x01}));
    // Not sent: answered at once.
    g_sent = 0;
    Request(Record(4, 0x11, SIM_DN_MAILBOX, 0, 0, u"A", u"1"));
    EXPECT_EQ(NextReply(), (Bytes{4, 0x12, SIM_DN_MAILBOX, 0x33}));
    EXPECT_EQ(requester.references, 0);
    Balanced();
}

TEST_F(SrvDialTest, AMailboxReadFillsTheRecordFromTheUpperLayersTexts) {
    Start();
    Request(ReadRequest(1, SIM_DN_MAILBOX, 0));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, SIM_UPL_MAILBOX_READ);
    ASSERT_NE(g_mailbox_number, nullptr);
    std::strcpy(reinterpret_cast<char*>(g_mailbox_number), "+491771234567");
    std::strcpy(reinterpret_cast<char*>(g_mailbox_name), "Box");
    Event(SIM_EV_MAILBOX_READ, UI_SIM_MAILBOX_NBR_READ_OK);
    EXPECT_EQ(NextReply(), Record(1, 0x10, SIM_DN_MAILBOX, 0x01, 0, u"Box", u"+491771234567"));
    // A name as long as the card's largest alpha length: the name's room
    // in the answer takes its first 49 characters.
    Request(ReadRequest(2, SIM_DN_MAILBOX, 3));
    std::memset(g_mailbox_name, 'x', 241);
    g_mailbox_name[241] = 0;
    std::strcpy(reinterpret_cast<char*>(g_mailbox_number), "1");
    Event(SIM_EV_MAILBOX_READ, UI_SIM_MAILBOX_NBR_READ_OK);
    EXPECT_EQ(NextReply(), Record(2, 0x10, SIM_DN_MAILBOX, 0x01, 3, std::u16string(49, u'x'), u"1"));
    // A failed read: ten bytes.
    Request(ReadRequest(3, SIM_DN_MAILBOX, 1));
    Event(SIM_EV_MAILBOX_READ, UI_SIM_DATA_NOT_AVAIL);
    EXPECT_EQ(NextReply(), Bare(3, SIM_DN_MAILBOX, 0x24, 1));
    EXPECT_EQ(requester.references, 0);
    Balanced();
}

// ---- Service dialling numbers ----

UplSdnRecord* SdnRecord(std::uint8_t index, const Bytes& alpha, const Bytes& number) {
    auto* r = static_cast<UplSdnRecord*>(os_block_alloc(sizeof(UplSdnRecord)));
    r->index = index;
    r->number_length = static_cast<std::uint8_t>(number.size());
    r->alpha = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(alpha.size())));
    std::memcpy(r->alpha, alpha.data(), alpha.size());
    r->number = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(number.size())));
    std::memcpy(r->number, number.data(), number.size());
    return r;
}

TEST_F(SrvDialTest, AnSdnReadAnswersTheUpperLayersRecordWithItsRecordNumber) {
    Start();
    Sst();
    SdnSize(4);
    Request(ReadRequest(1, SIM_DN_SDN, 2));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, SIM_UPL_SDN_READ);
    EXPECT_EQ(g_calls[0].index, 2);
    EXPECT_TRUE(replies.empty());
    // The record's alpha identifier is decoded with the file's alpha length
    // (four bytes of "Police"); its number record {length, TON/NPI, digits}
    // with one extension part behind it. Byte 5 is the record's number.
    Bytes number = {0x04, 0x81, 0x11, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes ext = {0x21, 0x43, 0xF5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    number.insert(number.end(), ext.begin(), ext.end());
    Event(SIM_EV_SDN_READ_OK, ooc_ptr(SdnRecord(5, {'P', 'o', 'l', 'i', 'c', 'e'}, number)));
    EXPECT_EQ(NextReply(), Record(1, 0x10, SIM_DN_SDN, 0x01, 5, u"Poli", u"11012345"));
    // An empty record.
    Request(ReadRequest(2, SIM_DN_SDN, 3));
    Event(SIM_EV_SDN_READ_OK, ooc_ptr(SdnRecord(3, Bytes(6, 0xFF), Bytes(12, 0xFF))));
    EXPECT_EQ(NextReply(), Bare(2, SIM_DN_SDN, 0x24, 3));
    // The failure answer.
    Request(ReadRequest(3, SIM_DN_SDN, 3));
    Event(SIM_EV_SDN_READ_FAIL, UI_SIM_DATA_NOT_AVAIL);
    EXPECT_EQ(NextReply(), Bare(3, SIM_DN_SDN, 0x24, 3));
    // A record nothing waits for is freed.
    Event(SIM_EV_SDN_READ_OK, ooc_ptr(SdnRecord(3, Bytes(6, 0xFF), Bytes(12, 0xFF))));
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(requester.references, 0);
    Balanced();
}

// ---- Routes ----

TEST_F(SrvDialTest, EveryRouteOfTheseServicesReachesAHandler) {
    Create();
    using S = SimSrvSlot;
    const OocHandler none = ooc_method_find(sim_srv_service(S::Default), 0x4242);
    const S ours[] = {S::ADN_NumberReq, S::FDN_NumberReq, S::FDN_NumberResp,
                      S::VMBX_NumberReq, S::VMBX_NumberResp, S::SDN};
    auto mine = [&](S slot) { return std::find(std::begin(ours), std::end(ours), slot) != std::end(ours); };
    unsigned requests = 0, events = 0;
    for (const SimReqRouteRow* r = SimReqRoute; r->request != 0; ++r) {
        if (!mine(r->service)) continue;
        ++requests;
        EXPECT_NE(ooc_method_find(sim_srv_service(r->service), static_cast<std::uint16_t>(r->event)), none);
    }
    for (const SimEvtRouteRow* r = SimEvtRoute; r->id != 0; ++r) {
        if (!mine(r->service)) continue;
        ++events;
        EXPECT_NE(ooc_method_find(sim_srv_service(r->service), static_cast<std::uint16_t>(r->event)), none);
    }
    EXPECT_EQ(requests, 9u);
    EXPECT_EQ(events, 6u);
    // The ADN service answers without the request queue.
    EXPECT_EQ(static_cast<Service*>(sim_srv_service(S::ADN_NumberReq))->queue, nullptr);
    EXPECT_NE(static_cast<Service*>(sim_srv_service(S::FDN_NumberReq))->queue, nullptr);
}

}  // namespace

}  // namespace srv_dial_test
