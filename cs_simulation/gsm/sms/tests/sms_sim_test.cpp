// SMS_TASK's answers in this process, with the kernel's send and timer taken
// by the test: the submit acknowledgement and the status report against
// libosmocore's encoders and decoders, the network results of the command
// port, the other requests, and the replay of the fuzz targets' seeds.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "SimOS.h"
#include "os_mem.h"
#include "seed_replay.h"
#include "sms_fuzz.h"
#include "sms_sim.h"
#include "sms_test_support.h"

namespace sms_sim_test {

namespace {

using sms_test::Bytes;

// ---- What the task sent ----

struct Sent {
    std::uint16_t id;
    std::uint8_t cause = 0;  // 0xC81's RP cause, 0xC86's and 0xC89's first byte
    std::uint8_t value = 0;  // 0xC81's zero byte, 0xC89's value
    Bytes address;
    Bytes tpdu;
};
std::vector<Sent> g_sent;
std::vector<std::uint16_t> g_timer;

Bytes Take(std::uint8_t* block, std::size_t n) {
    Bytes b(block, block + n);
    EXPECT_GE(os_block_requested_size(block), n);
    os_block_dealloc(block);
    return b;
}

void Keep(void* block) {
    auto* head = static_cast<SmsLlHeader*>(block);
    EXPECT_EQ(head->one, 1);
    EXPECT_EQ(head->layer, SMS_SIM_LOWER_LAYER);
    Sent s;
    s.id = head->id;
    switch (head->id) {
        case SMS_LL_TPDU_IND: {
            auto* m = static_cast<SmsLlTpduInd*>(block);
            s.address = Take(m->address, m->address[0] + 1u);
            s.tpdu = Take(m->tpdu, m->length);
            break;
        }
        case SMS_LL_SUBMIT_FAIL: {
            auto* m = static_cast<SmsLlSubmitFail*>(block);
            s.cause = m->cause;
            s.value = m->zero;
            s.tpdu = Take(m->report, m->length);
            break;
        }
        case SMS_LL_SUBMIT_ACK: {
            auto* m = static_cast<SmsLlSubmitAck*>(block);
            s.tpdu = Take(m->report, m->length);
            break;
        }
        case SMS_LL_MEMORY_CNF:
            s.cause = static_cast<SmsLlMemoryCnf*>(block)->one;
            break;
        case SMS_LL_REPORT_ERROR:
            s.cause = static_cast<SmsLlReportError*>(block)->one;
            s.value = static_cast<SmsLlReportError*>(block)->cause;
            break;
        default:
            break;
    }
    g_sent.push_back(s);
    os_block_dealloc(block);
}
void Timer(std::uint16_t ticks) { g_timer.push_back(ticks); }
const SmsSimSends kSends = {Keep, Timer};

std::vector<std::uint16_t> Ids() {
    std::vector<std::uint16_t> ids;
    for (const Sent& s : g_sent) ids.push_back(s.id);
    return ids;
}

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

std::mutex g_status_lock;
std::vector<std::string> g_status;
void Status(SimHandle, std::uint32_t length, const void* data) {
    std::lock_guard<std::mutex> lock(g_status_lock);
    g_status.emplace_back(static_cast<const char*>(data), length);
}

// A block {count, bytes} as the SMS server makes its address and TPDU.
std::uint8_t* Counted(const Bytes& b) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size() + 1)));
    block[0] = static_cast<std::uint8_t>(b.size());
    if (!b.empty()) std::memcpy(block + 1, b.data(), b.size());
    return block;
}

const std::uint16_t kTimerMessage = SMS_SIM_TIMER_MSG;

class SmsTask : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sms_test::AlphabetLoad(); }
    static void TearDownTestSuite() {
        gsm_alphabet_table_set(nullptr);
        ppm_unload_for_test();
    }
    void SetUp() override {
        g_sent.clear();
        g_timer.clear();
        sms_sim_sends_set(&kSends);
        sms_sim_pending_clear();
        while (sms_sim_result_index() != 0) sms_sim_result_select(+1);
        blocks_ = LiveBlocks();
    }
    void TearDown() override {
        sms_sim_sends_set(nullptr);
        sms_sim_pending_clear();
        while (sms_sim_result_index() != 0) sms_sim_result_select(+1);
        EXPECT_EQ(LiveBlocks(), blocks_);
    }
    static void Request(std::uint16_t id, std::uint8_t value, std::uint8_t* first = nullptr,
                        std::uint8_t* second = nullptr) {
        auto* r = static_cast<SmsLlRequest*>(os_block_alloc(sizeof(SmsLlRequest)));
        *r = SmsLlRequest{id, value, 0, first, second};
        sms_sim_message(reinterpret_cast<SimWord>(r));
    }
    static void Submit(const Bytes& tpdu, std::uint8_t reference = 1) {
        Request(SMS_LL_SUBMIT_REQ, reference, Counted(sms_test::Address("+447700900123")), Counted(tpdu));
    }
    static void Expire() { sms_sim_message(reinterpret_cast<SimWord>(&kTimerMessage)); }
    static void Select(int index) {
        while (sms_sim_result_index() != index) sms_sim_result_select(+1);
    }
    std::uint32_t blocks_ = 0;
};

// The acknowledgement of a submission: the first octet's low three bits,
// TP-FCS only with a failure, TP-PI 7, the time stamp, TP-PID, TP-DCS and
// the user data as submitted, past validity periods of every format; the
// user data counted in septets for the 7-bit schemes, else in octets.
TEST_F(SmsTask, SubmitReportCopiesTheSubmittedFields) {
    const Bytes text = sms_test::Packed("Hello network");
    const Bytes octets = {5, 0xDE, 0xAD, 0xBE, 0xEF, 0x00};
    const struct {
        std::uint8_t first;
        Bytes vp;
        std::uint8_t dcs;
        Bytes ud;
        std::uint8_t code;
    } kCases[] = {
        {0x01, {}, 0x00, text, 0},
        {0x25, {}, 0x00, text, 0},  // report wanted, bit 2 kept
        {0x11, {0xA7}, 0x00, text, 0},
        {0x09, {1, 2, 3, 4, 5, 6, 7}, 0x00, text, 0x2A},
        {0x19, {0x32, 0x10, 0x10, 0x21, 0x43, 0x00, 0x02}, 0x04, octets, 0},
        {0x01, {}, 0xF0, text, 0xC0},
        {0x01, {}, 0xF4, octets, 0},
        {0x01, {}, 0x08, octets, 0x16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "first " << int(c.first) << " dcs " << int(c.dcs));
        const Bytes tpdu = sms_test::Submit(c.first, 9, "+4915112345678", 0x41, c.dcs, c.vp, c.ud);
        SmsSimReport r;
        const std::time_t before = std::time(nullptr);
        ASSERT_TRUE(sms_sim_submit_report_build(tpdu.data(), static_cast<std::uint8_t>(tpdu.size()), c.code, &r));
        const std::time_t after = std::time(nullptr);
        Bytes expected = {static_cast<std::uint8_t>(c.first & 7)};
        if (c.code) expected.push_back(0xC0);
        expected.push_back(0x07);
        ASSERT_EQ(r.scts, expected.size());
        EXPECT_TRUE(sms_test::StampWithin(r.bytes + r.scts, before, after));
        EXPECT_EQ(r.bytes[r.scts + 6], 0x02);
        expected.insert(expected.end(), r.bytes + r.scts, r.bytes + r.scts + 7);
        expected.push_back(0x41);
        expected.push_back(c.dcs);
        expected.insert(expected.end(), c.ud.begin(), c.ud.end());
        EXPECT_EQ(Bytes(r.bytes, r.bytes + r.length), expected);
        EXPECT_EQ(r.code, c.code);
    }
}

// A TPDU shorter than its fields say builds nothing: every cut of a whole
// one (and the whole one builds).
TEST_F(SmsTask, SubmitShorterThanItsFieldsBuildsNothing) {
    for (const Bytes& vp : {Bytes{}, Bytes{0xA7}, Bytes{1, 2, 3, 4, 5, 6, 7}}) {
        const std::uint8_t first = vp.empty() ? 0x21 : vp.size() == 1 ? 0x31 : 0x39;
        const Bytes tpdu = sms_test::Submit(first, 3, "+4915112345678", 0, 0, vp, sms_test::Packed("abcdefgh"));
        SmsSimReport r;
        for (std::size_t n = 0; n < tpdu.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(sms_sim_submit_report_build(tpdu.data(), static_cast<std::uint8_t>(n), 0, &r));
            EXPECT_FALSE(sms_sim_status_report_build(tpdu.data(), static_cast<std::uint8_t>(n), r, &r));
        }
        ASSERT_TRUE(sms_sim_submit_report_build(tpdu.data(), static_cast<std::uint8_t>(tpdu.size()), 0, &r));
        SmsSimReport s;
        EXPECT_TRUE(sms_sim_status_report_build(tpdu.data(), static_cast<std::uint8_t>(tpdu.size()), r, &s));
    }
    // 8-bit user data up to a report of 255 octets, with and without TP-FCS;
    // one octet more is refused.
    const struct {
        std::uint8_t octets;
        std::uint8_t code;
        bool ok;
    } kLimits[] = {{243, 0, true}, {244, 0, false}, {242, 0x2A, true}, {243, 0x2A, false}};
    for (const auto& c : kLimits) {
        SCOPED_TRACE(int(c.octets));
        Bytes ud = {c.octets};
        ud.resize(1u + c.octets, 0x55);
        const Bytes big = sms_test::Submit(0x01, 1, "", 0, 0x04, {}, ud);
        SmsSimReport r;
        EXPECT_EQ(sms_sim_submit_report_build(big.data(), static_cast<std::uint8_t>(big.size()), c.code, &r), c.ok);
        if (c.ok) EXPECT_EQ(r.length, 255);
    }
}

// The status report read with libosmocore: TP-MR, TP-RA the submitted
// destination (international or not), the acknowledgement's stamp and
// the discharge time, TP-ST, TP-PID copied, TP-DCS 0 and the text whose
// TP-UDL counts its septets.
TEST_F(SmsTask, StatusReportReadsAsGsm0340) {
    const struct {
        std::string number;
        std::uint8_t code;
        std::uint8_t status;
        const char* text;
    } kCases[] = {
        {"+4915112345678", 0, 0x00, "Delivered!"},
        {"0123456", 0x2A, 0x43, "Not Delivered!"},
        {"+123", 0xC0, 0x43, "Not Delivered!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.number);
        const Bytes tpdu = sms_test::Submit(0x21, 77, c.number, 0x7F, 0x08, {}, {4, 0, 'h', 0, 'i'});
        SmsSimReport ack;
        SmsSimReport r;
        ASSERT_TRUE(sms_sim_submit_report_build(tpdu.data(), static_cast<std::uint8_t>(tpdu.size()), c.code, &ack));
        const std::time_t before = std::time(nullptr);
        ASSERT_TRUE(sms_sim_status_report_build(tpdu.data(), static_cast<std::uint8_t>(tpdu.size()), ack, &r));
        const std::time_t after = std::time(nullptr);
        const Bytes b(r.bytes, r.bytes + r.length);
        const Bytes ra = sms_test::Address(c.number);
        ASSERT_GE(b.size(), 2 + ra.size() + 14 + 5);
        EXPECT_EQ(b[0], 0x06);
        EXPECT_EQ(b[1], 77);
        EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 2 + static_cast<long>(ra.size())), ra);
        std::size_t at = 2 + ra.size();
        EXPECT_EQ(Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 7),
                  Bytes(ack.bytes + ack.scts, ack.bytes + ack.scts + 7));
        at += 7;
        EXPECT_TRUE(sms_test::StampWithin(b.data() + at, before, after));
        at += 7;
        EXPECT_EQ(b[at++], c.status);
        EXPECT_EQ(b[at++], 0x07);
        EXPECT_EQ(b[at++], 0x7F);
        EXPECT_EQ(b[at++], 0x00);
        const std::uint8_t udl = b[at++];
        EXPECT_EQ(udl, std::strlen(c.text));
        EXPECT_EQ(b.size() - at, (udl * 7u + 7) / 8);
        EXPECT_EQ(sms_test::Unpacked(b.data() + at, udl), c.text);
    }
}

// A submission asking for a report: the timer for 600 ticks and nothing
// sent; at its expiry 0xC82 and then 0xC80 with the report and the
// service-centre test number; every block freed.
TEST_F(SmsTask, AcknowledgementAndReportAtTheTimer) {
    Submit(sms_test::TextSubmit(5, "+4915112345678", "Hello", true));
    EXPECT_EQ(g_timer, std::vector<std::uint16_t>{SMS_SIM_TIMER_TICKS});
    EXPECT_TRUE(g_sent.empty());
    EXPECT_TRUE(sms_sim_pending());
    Expire();
    ASSERT_EQ(Ids(), (std::vector<std::uint16_t>{SMS_LL_SUBMIT_ACK, SMS_LL_TPDU_IND}));
    EXPECT_EQ(g_sent[0].tpdu[0], 0x01);
    EXPECT_EQ(g_sent[0].tpdu[1], 0x07);
    std::uint8_t centre[12];
    const std::uint8_t n = sms_sim_service_centre(centre);
    EXPECT_EQ(g_sent[1].address, Bytes(centre, centre + n));
    EXPECT_EQ(g_sent[1].address, (Bytes{7, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32}));
    EXPECT_EQ(g_sent[1].tpdu[0], 0x06);
    EXPECT_EQ(g_sent[1].tpdu[1], 5);
    // Nothing more at a later expiry.
    Expire();
    EXPECT_EQ(g_sent.size(), 2u);
    EXPECT_FALSE(sms_sim_pending());
}

// The result selected before the submission is reported: 0xC81 with the RP
// cause, a zero byte and TP-FCS 0xC0; the report with TP-ST 0x43. One
// selected after it changes nothing of what is pending.
TEST_F(SmsTask, TheResultInForceAtTheSubmissionIsReported) {
    Select(4);
    Submit(sms_test::TextSubmit(6, "+4915112345678", "Hello", true));
    Select(0);
    Expire();
    ASSERT_EQ(Ids(), (std::vector<std::uint16_t>{SMS_LL_SUBMIT_FAIL, SMS_LL_TPDU_IND}));
    EXPECT_EQ(g_sent[0].cause, 0x2A);
    EXPECT_EQ(g_sent[0].value, 0);
    EXPECT_EQ(Bytes(g_sent[0].tpdu.begin(), g_sent[0].tpdu.begin() + 3), (Bytes{0x01, 0xC0, 0x07}));
    const Bytes& report = g_sent[1].tpdu;
    const std::size_t st = 2 + sms_test::Address("+4915112345678").size() + 14;
    EXPECT_EQ(report[st], 0x43);
    g_sent.clear();
    Submit(sms_test::TextSubmit(7, "+4915112345678", "Hello", false));
    Select(12);
    Expire();
    ASSERT_EQ(Ids(), std::vector<std::uint16_t>{SMS_LL_SUBMIT_ACK});
}

// A second submission before the expiry replaces the first and restarts the
// timer: one acknowledgement, carrying the second's user data.
TEST_F(SmsTask, OnlyTheLatestSubmissionIsAcknowledged) {
    Submit(sms_test::TextSubmit(1, "+4915112345678", "first", true));
    Submit(sms_test::TextSubmit(2, "+4915112345678", "second", false));
    EXPECT_EQ(g_timer.size(), 2u);
    Expire();
    ASSERT_EQ(Ids(), std::vector<std::uint16_t>{SMS_LL_SUBMIT_ACK});
    const Bytes& r = g_sent[0].tpdu;
    const Bytes ud = sms_test::Packed("second");
    EXPECT_EQ(Bytes(r.end() - static_cast<long>(ud.size()), r.end()), ud);
}

// Every submission is answered 600 ticks later, or the SMS server would
// wait for it for good: an SMS-COMMAND by the result in force, without a
// report; a TPDU of another type refused with RP cause 97; none, an empty
// one or an SMS-SUBMIT cut inside its fields refused with 96.
TEST_F(SmsTask, EverySubmissionIsAnswered) {
    const struct {
        const char* what;
        int select;
        std::uint8_t* tpdu;
        std::uint16_t answer;
        std::uint8_t cause;
    } cases[] = {
        {"a command", 0, Counted({0x02, 4, 0, 0, 0, 0x81}), SMS_LL_SUBMIT_ACK, 0},
        {"a command asking for a report", 0, Counted({0x22, 4, 0, 0, 0, 0x81}), SMS_LL_SUBMIT_ACK, 0},
        {"a command, congestion selected", 4, Counted({0x02, 4, 0, 0, 0, 0x81}), SMS_LL_SUBMIT_FAIL, 0x2A},
        {"a deliver", 0, Counted({0x00, 1, 0, 0, 0, 0x81}), SMS_LL_SUBMIT_FAIL, 97},
        {"a reserved type", 0, Counted({0x03, 1, 0, 0, 0, 0x81}), SMS_LL_SUBMIT_FAIL, 97},
        {"an empty TPDU", 0, Counted({}), SMS_LL_SUBMIT_FAIL, 96},
        {"no TPDU", 0, nullptr, SMS_LL_SUBMIT_FAIL, 96},
        {"a submit cut in its address", 0, Counted({0x01, 1, 0x0B, 0x91}), SMS_LL_SUBMIT_FAIL, 96},
    };
    for (const auto& c : cases) {
        Select(c.select);
        g_sent.clear();
        const std::size_t timers = g_timer.size();
        Request(SMS_LL_SUBMIT_REQ, 1, Counted(sms_test::Address("+447700900123")), c.tpdu);
        EXPECT_EQ(g_timer.size(), timers + 1) << c.what;
        if (!g_timer.empty()) EXPECT_EQ(g_timer.back(), SMS_SIM_TIMER_TICKS) << c.what;
        Expire();
        ASSERT_EQ(Ids(), std::vector<std::uint16_t>{c.answer}) << c.what;
        EXPECT_TRUE(g_sent[0].tpdu.empty()) << c.what;
        if (c.answer == SMS_LL_SUBMIT_FAIL) EXPECT_EQ(g_sent[0].cause, c.cause) << c.what;
    }
    Select(0);
}

// The other requests: the report on a received message (0 gives 0xC88, any
// other cause 0xC89 {1, cause}), memory available (a
// constant: 0xC86 {1}), the cell broadcast lists and changes and the
// packet data (freed with the block they point to), the constant 0xC90 and unknown blocks (nothing); a request block too short
// for its fields is dropped. Every report's cause is kept, in order.
TEST_F(SmsTask, OtherRequestsAndTheirAnswers) {
    const std::size_t reported = sms_sim_report_causes().size();
    const std::vector<std::uint8_t> causes = {0, 22, 111, 1, 21, 23, 110, 112, 255};
    for (std::uint8_t value : causes) Request(SMS_LL_REPORT_REQ, value, Counted({1, 2, 3}));
    const std::vector<std::uint8_t> kept = sms_sim_report_causes();
    ASSERT_EQ(kept.size(), reported + causes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(kept.begin() + static_cast<long>(reported), kept.end()), causes);
    // 0 is answered 0xC88, every other cause 0xC89 {1, cause}.
    ASSERT_EQ(Ids().size(), causes.size());
    EXPECT_EQ(Ids()[0], SMS_LL_REPORT_ACK);
    for (std::size_t i = 1; i < causes.size(); ++i) {
        EXPECT_EQ(Ids()[i], SMS_LL_REPORT_ERROR) << int(causes[i]);
        EXPECT_EQ(g_sent[i].cause, 1);
        EXPECT_EQ(g_sent[i].value, causes[i]);
    }
    g_sent.clear();
    const std::uint16_t memory = SMS_LL_MEMORY_AVAILABLE;
    const std::uint16_t change = SMS_LL_CB_CHANGE_CONST;
    sms_sim_message(reinterpret_cast<SimWord>(&memory));
    sms_sim_message(reinterpret_cast<SimWord>(&change));
    for (std::uint16_t id : {SMS_LL_CB_LIST, SMS_LL_CB_LIST_2, SMS_LL_CB_CHANGE, SMS_LL_PACKET_DATA}) {
        Request(id, 0, Counted({9, 9}));
    }
    // Blocks of other ids are freed; what they point to is not known.
    for (std::uint16_t id : {std::uint16_t{0xC8B}, std::uint16_t{0xC94}, SMS_LL_TPDU_IND}) Request(id, 0);
    // Too short for the pointers: nothing read behind the id.
    auto* shortBlock = static_cast<std::uint8_t*>(os_block_alloc(4));
    const std::uint16_t id = SMS_LL_SUBMIT_REQ;
    std::memcpy(shortBlock, &id, 2);
    sms_sim_message(reinterpret_cast<SimWord>(shortBlock));
    // Words of numbered timers.
    sms_sim_message(192 + 131);
    ASSERT_EQ(Ids(), std::vector<std::uint16_t>{SMS_LL_MEMORY_CNF});
    EXPECT_EQ(g_sent[0].cause, 1);
    EXPECT_TRUE(g_timer.empty());
}

// The command port's steps: +1 and -1 wrap between 0 and 12, the name goes
// to the status port and the code is the one in force.
TEST_F(SmsTask, ResultSelectionWrapsAndShowsItsName) {
    ASSERT_EQ(HWOutputHandlerSet(SMS_SIM_STATUS_PORT_NAME, Status), SIM_OK);
    kavo_sms_simulation_init();
    {
        std::lock_guard<std::mutex> lock(g_status_lock);
        g_status.clear();
    }
    const struct {
        int step;
        int index;
        const char* name;
        std::uint8_t code;
    } kSteps[] = {
        {-1, 12, "SMRL_MT_ERR_MSG_REJECTED", 0xC0},
        {+1, 0, "SMRL_NORMAL", 0x00},
        {+1, 1, "SMRL_ERR_MEMORY_CAPACITY_EXC", 0x16},
        {0, 1, "SMRL_ERR_MEMORY_CAPACITY_EXC", 0x16},
        {-1, 0, "SMRL_NORMAL", 0x00},
    };
    std::vector<std::string> shown;
    for (const auto& s : kSteps) {
        sms_sim_result_select(s.step);
        EXPECT_EQ(sms_sim_result_index(), s.index);
        EXPECT_EQ(sms_sim_result_code(), s.code);
        shown.push_back(s.name);
    }
    // Through the port: 0 four times is "SMRL_ERR_CONGESTION", 1 goes back,
    // a first byte of neither does nothing (0x100's first byte is 0).
    for (std::uint32_t value : {0u, 0u, 0u, 0u, 1u, 2u, 0xFFu, 0x100u}) {
        ASSERT_EQ(HWOutput(sms_sim_command_port, sizeof value, &value), SIM_OK);
    }
    EXPECT_EQ(sms_sim_result_index(), 4);
    for (const char* name : {"SMRL_ERR_MEMORY_CAPACITY_EXC", "SMRL_ERR_NETWORK_OUT_OF_ORDER",
                             "SMRL_ERR_TEMPORARY_FAILURE", "SMRL_ERR_CONGESTION", "SMRL_ERR_TEMPORARY_FAILURE",
                             "SMRL_ERR_CONGESTION"}) {
        shown.push_back(name);
    }
    std::lock_guard<std::mutex> lock(g_status_lock);
    EXPECT_EQ(g_status, shown);
    HWOutputHandlerSet(SMS_SIM_STATUS_PORT_NAME, nullptr);
}

TEST_F(SmsTask, TimeStampIsTheLocalTime) {
    std::uint8_t s[7];
    const std::time_t before = std::time(nullptr);
    sms_sim_time_stamp(s);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(sms_test::StampWithin(s, before, after));
    EXPECT_EQ(s[6], 0x02);
    for (int i = 0; i < 6; ++i) {
        EXPECT_LE(s[i] & 0xF, 9);
        EXPECT_LE(s[i] >> 4, 9);
    }
}

TEST(SmsFuzzSeeds, ReplayThroughTheTargets) {
    using fuzz_seed::Join;
    using fuzz_seed::Step;
    const Bytes submit = sms_test::TextSubmit(3, "+4915112345678", "seed", true);
    const std::vector<Bytes> task = {
        Join({Step(0, submit), Step(1, {})}),
        Join({Step(4, submit), Step(0, submit), Step(3, {0}), Step(3, {22}), Step(5, {})}),
        Join({Step(2, {0x00, 0x00, 0x04}), Step(2, {0x19, 5, 0x81}), Step(1, {})}),
        Join({Step(7, {0x8C, 0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}),
              Step(7, {0xA7, 0x0D}), Step(7, {0x8E, 0x0C})}),
        {0, 255, 1, 2},
    };
    // Acknowledgements, refusals, reports and answers: 2 + 5 + 1 + 2 + 1
    // (every submission is answered: one without its fields refused).
    EXPECT_EQ(fuzz_seeds_replay(task, "sms_task", sms_task_fuzz_one), 11u);
    const std::string text = "1: 0\n2: 0\n3: +447700900123\n4: 0\n5: 0 0 0 0 0 0 0 0\n6: 0\n7: +4915112345678\n"
                             "8: 0 0 0 0 0 0 0 0\n9: 0 0 0 0 0 0 0 0\n10: 0\n11: Hello\n";
    const std::vector<Bytes> files = {
        Bytes(text.begin(), text.end()),
        Bytes(text.begin(), text.begin() + 40),
        submit,
        Bytes(300, ':'),
        {':', '1', ':', '1', ':', '0', '7', '9', '1'},
    };
    // The text by both readers, the others by the binary reader (the
    // 300-byte one by none).
    EXPECT_EQ(fuzz_seeds_replay(files, "sms_file", sms_file_fuzz_one), 5u);
}

}  // namespace

}  // namespace sms_sim_test
