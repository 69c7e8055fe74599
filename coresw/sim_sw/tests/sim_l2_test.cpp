// The SIM link layer's steps in this process: the evaluation of the
// answer to reset, the answers built from the card's status words and
// data, the decoded STATUS response and the proactive notice.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"

namespace sim_l2_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The answer to reset ----

struct AtrCase {
    const char* what;
    Bytes atr;
    std::uint8_t speed_level;
    std::uint8_t result;
    std::uint8_t pps_state;
    Bytes pps;  // the request
    std::uint16_t waiting_value;
};

TEST(SimLinkAtr, EvaluationTable) {
    const AtrCase cases[] = {
        {"3B 00: default speed, no PPS", {0x3B, 0x00}, 3, 1, SIM_L2_PPS_NONE, {}, 621},
        {"TS 3F", {0x3F, 0x00}, 3, 1, SIM_L2_PPS_NONE, {}, 621},
        {"TS 3C", {0x3C, 0x00}, 3, 30, 0, {}, 0},
        {"one byte", {0x3B}, 3, SIM_L2_KIND_NO_ANSWER, 0, {}, 0},
        {"TA1 11", {0x3B, 0x10, 0x11}, 3, 1, SIM_L2_PPS_NONE, {}, 621},
        {"TA1 95 at level 3", {0x3B, 0x10, 0x95}, 3, 1, SIM_L2_PPS_32, {0xFF, 0x10, 0x95, 0x7A}, 621},
        {"TA1 96 at level 3", {0x3B, 0x10, 0x96}, 3, 1, SIM_L2_PPS_32, {0xFF, 0x10, 0x95, 0x7A}, 621},
        {"TA1 95 at level 2", {0x3B, 0x10, 0x95}, 2, 1, SIM_L2_PPS_64, {0xFF, 0x10, 0x94, 0x7B}, 621},
        {"TA1 95 at level 1", {0x3B, 0x10, 0x95}, 1, 1, SIM_L2_PPS_DEFAULT, {0xFF, 0x00, 0xFF}, 703},
        {"TA1 94 at level 2", {0x3B, 0x10, 0x94}, 2, 1, SIM_L2_PPS_64, {0xFF, 0x10, 0x94, 0x7B}, 621},
        {"TA1 94 at level 1", {0x3B, 0x10, 0x94}, 1, 1, SIM_L2_PPS_DEFAULT, {0xFF, 0x00, 0xFF}, 703},
        {"TA1 10", {0x3B, 0x10, 0x10}, 3, 1, SIM_L2_PPS_DEFAULT, {0xFF, 0x00, 0xFF}, 703},
        {"TA1 12", {0x3B, 0x10, 0x12}, 3, 1, SIM_L2_PPS_DEFAULT, {0xFF, 0x00, 0xFF}, 703},
        {"TA1 93", {0x3B, 0x10, 0x93}, 3, 1, SIM_L2_PPS_DEFAULT, {0xFF, 0x00, 0xFF}, 703},
        {"TA1 97", {0x3B, 0x10, 0x97}, 3, 1, SIM_L2_PPS_DEFAULT, {0xFF, 0x00, 0xFF}, 703},
        {"TB1 25: index 5", {0x3B, 0x20, 0x25}, 3, 1, SIM_L2_PPS_NONE, {}, 621},
        {"TB1 00", {0x3B, 0x20, 0x00}, 3, 1, SIM_L2_PPS_NONE, {}, 621},
        {"TB1 21: index 1", {0x3B, 0x20, 0x21}, 3, 30, SIM_L2_PPS_NONE, {}, 0},
        {"TC1 FF", {0x3B, 0x40, 0xFF}, 3, 1, SIM_L2_PPS_NONE, {}, 621},
        {"TC1 00", {0x3B, 0x40, 0x00}, 3, 1, SIM_L2_PPS_NONE, {}, 621},
        {"TC1 02", {0x3B, 0x40, 0x02}, 3, 30, SIM_L2_PPS_NONE, {}, 0},
        {"TC2 10 at 32 clocks", {0x3B, 0x90, 0x95, 0x40, 0x10}, 3, 1, SIM_L2_PPS_32, {0xFF, 0x10, 0x95, 0x7A},
         16 * 62 + 1},
        {"TC2 10 at the default speed", {0x3B, 0x90, 0x13, 0x40, 0x10}, 3, 1, SIM_L2_PPS_DEFAULT,
         {0xFF, 0x00, 0xFF}, 16 * 702 / 10 + 1},
        {"TC2 03 (fraction dropped)", {0x3B, 0x90, 0x13, 0x40, 0x03}, 3, 1, SIM_L2_PPS_DEFAULT, {0xFF, 0x00, 0xFF},
         211},
        {"TC2 without PPS", {0x3B, 0x80, 0x40, 0x01}, 3, 1, SIM_L2_PPS_NONE, {}, 63},
        {"interface bytes past the record", {0x3B, 0xF0, 0x11, 0x00}, 3, 30, 0, {}, 0},
        {"TD1's group past the record", {0x3B, 0x80, 0x70, 0x01}, 3, 30, 0, {}, 0},
    };
    for (const AtrCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim_l2_speed_level_set(c.speed_level);
        sim_l2_received_set(c.atr.data(), static_cast<std::uint16_t>(c.atr.size()));
        EXPECT_EQ(sim_l2_atr_parse(), c.result);
        if (c.result != 1) continue;
        const sim_l2_view v = sim_l2_view_get();
        EXPECT_EQ(v.pps_state, c.pps_state);
        if (c.pps_state != SIM_L2_PPS_NONE) {
            EXPECT_EQ(Bytes(v.pps_request, v.pps_request + v.pps_length), c.pps);
        }
        EXPECT_EQ(v.waiting_value, c.waiting_value);
        EXPECT_FALSE(v.proactive_armed);
        EXPECT_FALSE(v.clock_stopped);
        std::uint8_t atr[40];
        ASSERT_EQ(sim_l2_atr_get(atr), c.atr.size());
        EXPECT_EQ(Bytes(atr, atr + c.atr.size()), c.atr);
    }
}

// The prefix from T0 on, as long as the whole TD chain announces interface
// bytes, kept only when there are historical bytes; at most 15.
TEST(SimLinkAtr, PrefixForTheRestOfTheServer) {
    struct Case {
        const char* what;
        Bytes atr;
        Bytes prefix;
    } cases[] = {
        {"no historical bytes", {0x3B, 0x90, 0x95, 0x40, 0x10}, {}},
        {"T0 and TD1", {0x3B, 0x92, 0x95, 0x40, 0x10, 0xAA, 0xBB}, {0x92, 0x95, 0x40}},
        {"a long chain",
         {0x3B, 0xFF, 0x11, 0x00, 0xFF, 0xF0, 1, 2, 3, 0xF0, 4, 5, 6, 0xF0, 7, 8, 9, 0x00, 'h', 'i'},
         {0xFF, 0x11, 0x00, 0xFF, 0xF0, 1, 2, 3, 0xF0, 4, 5, 6, 0xF0, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim_l2_speed_level_set(3);
        sim_l2_received_set(c.atr.data(), static_cast<std::uint16_t>(c.atr.size()));
        ASSERT_EQ(sim_l2_atr_parse(), 1);
        std::uint8_t prefix[16];
        const std::uint8_t n = sim_l2_atr_prefix_get(prefix);
        EXPECT_EQ(Bytes(prefix, prefix + n), c.prefix);
    }
}

// The ATR kept for the rest of the server (the data cache reads it): whole
// up to 33 bytes, a longer record cut to its first 33.
TEST(SimLinkAtr, KeptWholeUpToItsLimit) {
    for (std::size_t length : {33u, 34u}) {
        SCOPED_TRACE(length);
        Bytes atr(length);
        atr[0] = 0x3B;
        atr[1] = 0x0F;  // no interface bytes, 15 historical bytes
        for (std::size_t i = 2; i < length; ++i) atr[i] = static_cast<std::uint8_t>(i);
        sim_l2_speed_level_set(3);
        sim_l2_received_set(atr.data(), static_cast<std::uint16_t>(atr.size()));
        ASSERT_EQ(sim_l2_atr_parse(), 1);
        std::uint8_t kept[40];
        std::memset(kept, 0xEE, sizeof kept);
        ASSERT_EQ(sim_l2_atr_get(kept), 33);
        EXPECT_EQ(Bytes(kept, kept + 33), Bytes(atr.begin(), atr.begin() + 33));
        EXPECT_EQ(kept[33], 0xEE);
    }
}

// ---- Answers ----

struct Sent {
    Bytes block;
    bool fast;
};
std::vector<Sent> g_sent;

void Keep(void* block, bool fast) {
    g_sent.push_back({Bytes(static_cast<std::uint8_t*>(block),
                            static_cast<std::uint8_t*>(block) + os_block_requested_size(block)),
                      fast});
    if (fast) {
        std::uint16_t code;
        std::memcpy(&code, block, 2);
        if (code == SIM_ANS_OK || code == SIM_ANS_STATUS) {
            // A direct answer's copy goes with it.
            if (sim_flags.direct_apdu) os_block_dealloc(static_cast<sim_l2_answer_direct*>(block)->data);
        }
    }
    os_block_dealloc(block);
}

Bytes Command(std::uint8_t ins, Bytes data = {}, std::uint8_t p3 = 0) {
    Bytes r(SIM_L2_RECORD_SIZE, 0);
    const auto length = static_cast<std::uint16_t>(5 + data.size());
    std::memcpy(r.data() + 2, &length, 2);
    r[4] = SIM_L2_COMMAND;
    r[5] = SIM_CLA_GSM;
    r[6] = ins;
    r[9] = data.empty() ? p3 : static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.begin() + 10);
    return r;
}

Bytes Received(const Bytes& bytes) {
    Bytes r(2 + bytes.size());
    const auto n = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(r.data(), &n, 2);
    std::copy(bytes.begin(), bytes.end(), r.begin() + 2);
    return r;
}

std::uint16_t CodeOf(const Bytes& block) {
    std::uint16_t code;
    std::memcpy(&code, block.data(), 2);
    return code;
}

class SimLinkAnswer : public ::testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        sim_l2_answer_sink_use(Keep);
        sim_l2_upper_hooks_set({});
        saved_ = sim_flags;
        sim_flags.direct_apdu = 0;
        sim_flags.command_class = SIM_CMD_CLASS_NONE;
    }
    void TearDown() override {
        sim_l2_answer_sink_use(nullptr);
        sim_flags = saved_;
    }
    // One exchange's answer: the command, the kind, the received bytes.
    std::uint16_t Answer(const Bytes& command, std::uint8_t kind, const Bytes& received) {
        sim_l2_command_set(command.data());
        const Bytes r = Received(received);
        g_sent.clear();
        const std::uint16_t code = sim_l2_answer(command[6], kind, r.data());
        EXPECT_FALSE(g_sent.empty());
        if (!g_sent.empty()) {
            EXPECT_EQ(CodeOf(g_sent.back().block), code);
            EXPECT_TRUE(g_sent.back().fast);
        }
        return code;
    }
    sim_layer_flags saved_{};
};

TEST_F(SimLinkAnswer, StatusWordsTable) {
    const Bytes read = Command(SIM_INS_READ_BINARY, {}, 9);
    const Bytes tr = Command(SIM_INS_TERMINAL_RESPONSE, {0x81, 0x03});
    const Bytes menu = Command(SIM_INS_ENVELOPE, {0xD3, 0x07});
    const Bytes cc = Command(SIM_INS_ENVELOPE, {0xD4, 0x07});
    const Bytes sms = Command(SIM_INS_ENVELOPE, {0xD1, 0x07});
    struct Case {
        const Bytes* command;
        std::uint8_t sw1, sw2;
        std::uint16_t code;
    } cases[] = {
        {&read, 0x90, 0x00, 2},    {&read, 0x91, 0x10, 2},    {&read, 0x92, 0x01, 2},
        {&read, 0x92, 0x40, 99},   {&read, 0x93, 0x00, 53},   {&read, 0x94, 0x00, 10},
        {&read, 0x94, 0x02, 12},   {&read, 0x94, 0x04, 11},   {&read, 0x94, 0x08, 13},
        {&read, 0x94, 0x06, 30},   {&read, 0x98, 0x02, 20},   {&read, 0x98, 0x04, 21},
        {&read, 0x98, 0x08, 22},   {&read, 0x98, 0x10, 24},   {&read, 0x98, 0x40, 23},
        {&read, 0x98, 0x50, 50},   {&read, 0x98, 0x12, 30},   {&read, 0x67, 0x00, 61},
        {&read, 0x6F, 0x00, 40},   {&read, 0x6B, 0x00, 30},   {&read, 0x9E, 0x10, 114},
        {&read, 0x9F, 0x0F, 2},    {&tr, 0x90, 0x00, 199},    {&tr, 0x9F, 0x0A, 199},
        {&menu, 0x90, 0x00, 199},  {&cc, 0x90, 0x00, 2},      {&cc, 0x91, 0x05, 115},
        {&sms, 0x9F, 0x0C, 108},   {&sms, 0x91, 0x05, 2},     {&sms, 0x90, 0x00, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int((*c.command)[6]) << " " << int(c.sw1) << " "
                                        << int(c.sw2));
        EXPECT_EQ(Answer(*c.command, SIM_L2_KIND_STATUS, {c.sw1, c.sw2}), c.code);
        const sim_l2_view v = sim_l2_view_get();
        EXPECT_EQ(v.sw1, c.sw1);
        EXPECT_EQ(v.sw2, c.sw2);
    }
}

TEST_F(SimLinkAnswer, ResponseLengthsAreKeptFrom9EAnd9F) {
    const Bytes select = Command(SIM_INS_SELECT, {0x7F, 0x20});
    sim_flags.status_length = 0;
    sim_flags.command_class = SIM_CMD_CLASS_SELECT_DF;
    EXPECT_EQ(Answer(select, SIM_L2_KIND_STATUS, {0x9F, 0x0F}), 2);
    EXPECT_EQ(sim_flags.get_response_length, 15);
    EXPECT_EQ(sim_flags.status_length, 15);
    // An EF's response length is not the STATUS length.
    sim_flags.command_class = SIM_CMD_CLASS_SELECT_EF;
    EXPECT_EQ(Answer(select, SIM_L2_KIND_STATUS, {0x9F, 0x0E}), 2);
    EXPECT_EQ(sim_flags.get_response_length, 14);
    EXPECT_EQ(sim_flags.status_length, 15);
    EXPECT_EQ(Answer(Command(SIM_INS_ENVELOPE, {0xD1, 1}), SIM_L2_KIND_STATUS, {0x9E, 0x22}), 114);
    EXPECT_EQ(sim_flags.get_response_length, 0x22);
}

// What the card sent after its procedure byte, by instruction and by the
// command a GET RESPONSE answers.
TEST_F(SimLinkAnswer, DataAnswers) {
    // READ BINARY: the data without P and the status words.
    EXPECT_EQ(Answer(Command(SIM_INS_READ_BINARY, {}, 3), SIM_L2_KIND_PROCEDURE, {0xB0, 1, 2, 3, 0x90, 0x00}),
              SIM_ANS_READ_BINARY);
    {
        sim_l2_answer_data a;
        std::memcpy(&a, g_sent.back().block.data(), sizeof a);
        EXPECT_EQ(a.length, 3);
        EXPECT_EQ(Bytes(a.bytes, a.bytes + 3), (Bytes{1, 2, 3}));
    }
    EXPECT_EQ(Answer(Command(SIM_INS_READ_RECORD, {}, 2), SIM_L2_KIND_PROCEDURE, {0xB2, 7, 8, 0x90, 0x00}),
              SIM_ANS_READ_RECORD);
    // FETCH: the command, 16-bit count.
    EXPECT_EQ(Answer(Command(SIM_INS_FETCH, {}, 4), SIM_L2_KIND_PROCEDURE, {0x12, 0xD0, 2, 0x81, 3, 0x90, 0x00}),
              SIM_ANS_FETCH);
    {
        sim_l2_answer_fetch a;
        std::memcpy(&a, g_sent.back().block.data(), sizeof a);
        EXPECT_EQ(a.count, 4);
        EXPECT_EQ(Bytes(a.bytes, a.bytes + 4), (Bytes{0xD0, 2, 0x81, 3}));
    }
    // GET RESPONSE by the asking command's class.
    const Bytes get = Command(SIM_INS_GET_RESPONSE, {}, 12);
    const Bytes run = Command(SIM_INS_RUN_GSM_ALGORITHM, Bytes(16, 0x5A));
    sim_l2_command_set(run.data());
    sim_flags.command_class = SIM_CMD_CLASS_GSM_ALGORITHM;
    Bytes sres_kc = {0xC0, 1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 17, 18, 0x90, 0x00};
    EXPECT_EQ(Answer(get, SIM_L2_KIND_PROCEDURE, sres_kc), SIM_ANS_GSM_ALGORITHM);
    {
        sim_l2_answer_gsm a;
        std::memcpy(&a, g_sent.back().block.data(), sizeof a);
        EXPECT_EQ(Bytes(a.sres, a.sres + 4), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(Bytes(a.kc, a.kc + 8), (Bytes{11, 12, 13, 14, 15, 16, 17, 18}));
    }
    sim_l2_command_set(Command(SIM_INS_SELECT, {0x6F, 0x07}).data());
    sim_flags.command_class = SIM_CMD_CLASS_SELECT_EF;
    Bytes ef = {0xC0, 0, 0, 0x00, 0x09, 0x6F, 0x07, 0x04, 0x00, 0x11, 0xF4, 0x44, 0x01, 0x02, 0x00, 0x00, 0x90, 0x00};
    EXPECT_EQ(Answer(get, SIM_L2_KIND_PROCEDURE, ef), SIM_ANS_SELECT_EF);
    {
        sim_l2_answer_ef a;
        std::memcpy(&a, g_sent.back().block.data(), sizeof a);
        EXPECT_EQ(a.file_size, 9);
        EXPECT_EQ(Bytes(a.bytes, a.bytes + 11), Bytes(ef.begin() + 5, ef.begin() + 16));
    }
    sim_l2_command_set(Command(SIM_INS_INCREASE, {0, 0, 1}).data());
    sim_flags.command_class = SIM_CMD_CLASS_INCREASE;
    EXPECT_EQ(Answer(get, SIM_L2_KIND_PROCEDURE, {0xC0, 1, 2, 3, 4, 5, 6, 0x90, 0x00}), SIM_ANS_INCREASE);
    // An envelope's response: 116 when it ended with 91 XX, else 107; an
    // SMS-PP download's at most 128 bytes.
    sim_l2_command_set(Command(SIM_INS_ENVELOPE, {0xD4, 1}).data());
    sim_flags.command_class = SIM_CMD_CLASS_NONE;
    EXPECT_EQ(Answer(get, SIM_L2_KIND_PROCEDURE, {0xC0, 9, 9, 0x91, 0x10}), SIM_ANS_ENVELOPE_DATA_91);
    EXPECT_EQ(Answer(get, SIM_L2_KIND_PROCEDURE, {0xC0, 9, 9, 0x90, 0x00}), SIM_ANS_ENVELOPE_DATA);
    sim_l2_command_set(Command(SIM_INS_ENVELOPE, {0xD1, 1}).data());
    sim_flags.command_class = SIM_CMD_CLASS_SMS_PP;
    Bytes long_response(1 + 200 + 2, 0x33);
    long_response[0] = 0xC0;
    long_response[201] = 0x90;
    long_response[202] = 0x00;
    EXPECT_EQ(Answer(get, SIM_L2_KIND_PROCEDURE, long_response), SIM_ANS_ENVELOPE_DATA);
    EXPECT_EQ(g_sent.back().block[2], 128);
    // A class left from an older command does not name the asking one.
    sim_l2_command_set(Command(SIM_INS_STATUS, {}, 22).data());
    sim_flags.command_class = SIM_CMD_CLASS_GSM_ALGORITHM;
    EXPECT_EQ(Answer(get, SIM_L2_KIND_PROCEDURE, {0xC0, 0, 0, 0x90, 0x00}), SIM_ANS_STATUS);
    // An instruction with no data answer.
    EXPECT_EQ(Answer(Command(SIM_INS_UPDATE_BINARY, {}, 2), SIM_L2_KIND_PROCEDURE, {0xD6, 1, 2, 0x90, 0x00}),
              SIM_ANS_ERROR);
    // A record shorter than P and the status words.
    EXPECT_EQ(Answer(Command(SIM_INS_READ_BINARY, {}, 2), SIM_L2_KIND_PROCEDURE, {0xB0, 0x90}), SIM_ANS_ERROR);
}

// STATUS: the decoded response, the clock-stop mode, the card's voltage
// class and the card status record.
TEST_F(SimLinkAnswer, StatusDecodesTheDirectoryResponse) {
    struct Case {
        const char* what;
        std::uint8_t characteristics;  // d14
        std::uint8_t following;        // d13
        std::uint8_t mode, clock_code, card_class, voltage;
    } cases[] = {
        {"no clock stop, 3 V card", 0x10, 10, 0, 0, 2, 3},
        {"stop allowed", 0x11, 10, 1, 2, 2, 3},
        {"high level only", 0x14, 10, 2, 3, 2, 3},
        {"allowed, high preferred", 0x15, 10, 2, 4, 2, 3},
        {"low level only", 0x18, 10, 3, 1, 2, 3},
        {"allowed, low preferred", 0x19, 10, 3, 2, 2, 3},
        {"both levels, not allowed", 0x1C, 10, 1, 1, 2, 3},
        {"both levels, allowed", 0x1D, 10, 0, 0, 2, 3},
        {"1.8 V technology, CHV1 disabled", 0xB1, 8, 1, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes d(22, 0);
        d[2] = 0x12;  // d3 d4: free memory
        d[3] = 0x34;
        d[4] = 0x7F;  // d5 d6: DF GSM
        d[5] = 0x20;
        d[6] = 0x02;
        d[12] = c.following;
        d[13] = c.characteristics;
        d[14] = 9;   // d15
        d[18] = 0x83;  // CHV1: initialised, 3 left
        d[19] = 0x8A;  // UNBLOCK CHV1
        d[20] = 0x82;  // CHV2
        d[21] = 0x05;  // UNBLOCK CHV2: not initialised
        Bytes r = {0xF2};
        r.insert(r.end(), d.begin(), d.end());
        r.push_back(0x90);
        r.push_back(0x00);
        ASSERT_EQ(Answer(Command(SIM_INS_STATUS, {}, 22), SIM_L2_KIND_PROCEDURE, r), SIM_ANS_STATUS);
        sim_l2_answer_status a;
        ASSERT_GE(g_sent.back().block.size(), sizeof a);
        std::memcpy(&a, g_sent.back().block.data(), sizeof a);
        EXPECT_EQ(a.free_memory, 0x1234);
        EXPECT_EQ(a.file[0], 0x7F);
        EXPECT_EQ(a.file[1], 0x20);
        EXPECT_EQ(a.clock_stop, c.characteristics & 0x0D);
        EXPECT_EQ(a.chv1_disabled, c.characteristics >> 7);
        EXPECT_EQ(a.five_volt_only, 0);
        EXPECT_EQ(a.characteristics[0], 9);
        EXPECT_EQ(a.chv[0].initialised, 1);
        EXPECT_EQ(a.chv[0].attempts, 3);
        EXPECT_EQ(a.chv[1].attempts, 10);
        // CHV2 counts only when the following data exceed 8 bytes.
        EXPECT_EQ(a.chv[2].attempts, c.following > 8 ? 2 : 0);
        EXPECT_EQ(a.chv[3].initialised, 0);
        const sim_l2_view v = sim_l2_view_get();
        EXPECT_EQ(v.clock_stop_mode, c.mode);
        EXPECT_EQ(v.card_class, c.card_class);
        sim_card_status s;
        sim_l2_card_status_get(&s);
        EXPECT_EQ(s.clock_stop, c.clock_code);
        EXPECT_EQ(s.voltage, c.voltage);
        EXPECT_EQ(s.valid, c.following > 8 ? 0x0F : 0x03);
        EXPECT_EQ(s.attempts[0], 3);
        EXPECT_EQ(s.attempts[1], 10);
        EXPECT_EQ(s.attempts[2], c.following > 8 ? 2 : 0);
    }
    // A response shorter than the counters: only what came counts.
    ASSERT_EQ(Answer(Command(SIM_INS_STATUS, {}, 14), SIM_L2_KIND_PROCEDURE,
                     {0xF2, 0, 0, 0, 0, 0x7F, 0x20, 2, 0, 0, 0, 0, 0, 9, 0x10, 0x90, 0x00}),
              SIM_ANS_STATUS);
    sim_card_status s;
    sim_l2_card_status_get(&s);
    EXPECT_EQ(s.valid, 0);
    const sim_l2_view v = sim_l2_view_get();
    EXPECT_EQ(v.card_class, 2);
}

// Message 4620 goes out once per arming, at the first 91 XX.
TEST_F(SimLinkAnswer, ProactiveNoticeOncePerArming) {
    auto notices = [] {
        std::vector<std::uint8_t> lengths;
        for (const Sent& s : g_sent) {
            if (s.fast) continue;
            EXPECT_EQ(CodeOf(s.block), SIM_MSG_PROACTIVE_FETCH);
            lengths.push_back(s.block[2]);
        }
        return lengths;
    };
    const Bytes status = Command(SIM_INS_STATUS, {}, 22);
    const Bytes fetch = Command(SIM_INS_FETCH, {}, 2);
    sim_l2_proactive_arm();
    sim_l2_command_set(fetch.data());
    Bytes r = Received({0x12, 0xD0, 0x00, 0x91, 0x1A});
    g_sent.clear();
    sim_l2_answer(SIM_INS_FETCH, SIM_L2_KIND_PROCEDURE, r.data());
    EXPECT_EQ(notices(), (std::vector<std::uint8_t>{0x1A}));
    // Not armed again: nothing.
    sim_l2_command_set(status.data());
    r = Received({0x91, 0x1A});
    g_sent.clear();
    sim_l2_answer(SIM_INS_STATUS, SIM_L2_KIND_STATUS, r.data());
    EXPECT_TRUE(notices().empty());
    // A FETCH answered with the status alone arms the notice itself.
    sim_l2_command_set(fetch.data());
    g_sent.clear();
    sim_l2_answer(SIM_INS_FETCH, SIM_L2_KIND_STATUS, r.data());
    EXPECT_EQ(notices(), (std::vector<std::uint8_t>{0x1A}));
    EXPECT_FALSE(sim_l2_view_get().proactive_armed);
}

// The raw APDU path answers with the card's record as it came.
TEST_F(SimLinkAnswer, DirectApduAnswers) {
    sim_flags.direct_apdu = 1;
    const Bytes cmd = Command(0xB0, {}, 4);
    struct Case {
        std::uint8_t kind;
        Bytes received;
        std::uint16_t code;
    } cases[] = {
        {SIM_L2_KIND_STATUS, {0x61, 0x10}, 103},
        {SIM_L2_KIND_STATUS, {0x6C, 0x04}, 2},
        {SIM_L2_KIND_PROCEDURE, {0xB0, 1, 2, 3, 4, 0x90, 0x00}, 2},
        {SIM_L2_KIND_TIMEOUT, {}, 42},
        {SIM_L2_KIND_NO_CARD, {}, 31},
        {14, {}, 41},
        {SIM_L2_KIND_FAILED, {}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        sim_l2_command_set(cmd.data());
        const Bytes r = Received(c.received);
        g_sent.clear();
        // The copy of a record is checked before the sink frees it.
        EXPECT_EQ(sim_l2_answer(cmd[6], c.kind, r.data()), c.code);
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(CodeOf(g_sent[0].block), c.code);
        if (c.kind == SIM_L2_KIND_STATUS || c.kind == SIM_L2_KIND_PROCEDURE) {
            sim_l2_answer_direct a;
            std::memcpy(&a, g_sent[0].block.data(), sizeof a);
            EXPECT_EQ(a.length, c.received.size());
        }
    }
}

// Error kinds while the upper layer starts the card: answer 30; afterwards
// the error restart takes the answer's place.
TEST_F(SimLinkAnswer, ErrorKindsDuringStartUp) {
    const Bytes cmd = Command(SIM_INS_STATUS, {}, 22);
    for (std::uint8_t kind : {std::uint8_t{SIM_L2_KIND_NO_ANSWER}, std::uint8_t{8}, std::uint8_t{14},
                              std::uint8_t{15}, std::uint8_t{16}, std::uint8_t{SIM_L2_KIND_TIMEOUT},
                              std::uint8_t{30}, std::uint8_t{50}}) {
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(Answer(cmd, kind, {}), SIM_ANS_ERROR);
    }
    EXPECT_EQ(Answer(cmd, SIM_L2_KIND_COMPLETE, {}), SIM_ANS_OK);
    EXPECT_EQ(Answer(cmd, SIM_L2_KIND_NO_CARD, {}), SIM_ANS_NO_CARD);
    EXPECT_EQ(Answer(cmd, SIM_L2_KIND_FAILED, {}), SIM_ANS_ERROR);
}

// The poll period is set before every answer: 5000 ticks, 1000 while the
// card is lost.
std::vector<std::uint16_t> g_periods;
bool g_lost = false;

TEST_F(SimLinkAnswer, PollPeriodBeforeEachAnswer) {
    g_periods.clear();
    sim_l2_upper_hooks hooks;
    hooks.poll_period_set = [](std::uint16_t ticks) { g_periods.push_back(ticks); };
    hooks.card_lost = [] { return g_lost; };
    sim_l2_upper_hooks_set(hooks);
    const Bytes cmd = Command(SIM_INS_STATUS, {}, 22);
    g_lost = false;
    Answer(cmd, SIM_L2_KIND_STATUS, {0x90, 0x00});
    g_lost = true;
    Answer(cmd, SIM_L2_KIND_STATUS, {0x90, 0x00});
    EXPECT_EQ(g_periods, (std::vector<std::uint16_t>{5000, 1000}));
}

}  // namespace

}  // namespace sim_l2_test
