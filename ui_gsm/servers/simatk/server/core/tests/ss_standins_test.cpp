// The stand-ins the modules call: the SS string builder (on the dial string
// parser's SS records) and the cell broadcast alphabet of a coding scheme.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CbDcsAlphabet.h"
#include "SsServer.h"
#include "gsm_dial_string.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

struct Parsed {
    std::uint8_t result;
    bool record;
    SsRequest r;
};

Parsed Parse(const std::string& s) {
    SsRequest* r = nullptr;
    Parsed p{gsm_dial_string_parse(s.c_str(), &r), r != nullptr, {}};
    if (r) {
        p.r = *r;
        os_block_dealloc(r);
    }
    return p;
}

TEST(SsStringBuild, FromParsedRecordsBackToTheirStrings) {
    for (const char* s : {"**21*+4420*11#", "*#43#", "*#300#", "**61*0201**5#", "*33*1234*11#", "#002#",
                          "*03*330*1111*2222*2222#"}) {
        const Parsed p = Parse(s);
        ASSERT_TRUE(p.record) << s;
        char* built = ss_string_build(&p.r);
        ASSERT_NE(built, nullptr) << s;
        EXPECT_EQ(std::string(built), s);
        os_block_dealloc(built);
    }
    // No string longer than 48 characters is written.
    SsRequest r{};
    r.operation = SS_REQ_OP_REGISTER;
    r.ss_code = 21;
    r.info_kind = SS_INFO_FORWARDING;
    r.info[0] = 0x91;
    for (int i = 1; i < 20; ++i) r.info[i] = 0x11;
    r.info[SS_REQ_NUMBER_SIZE] = 20;
    r.basic_service = 11;
    r.info[SS_INFO_SIZE - 1] = 30;
    EXPECT_EQ(ss_string_build(&r), nullptr);
}

TEST(CbDcsAlphabet, CodingGroups) {
    struct Row {
        std::uint8_t dcs, alphabet;
    };
    const Row rows[] = {{0x00, 0}, {0x0F, 0}, {0x10, 1}, {0x11, 3}, {0x12, 0}, {0x20, 0}, {0x40, 0}, {0x44, 4},
                        {0x48, 2}, {0x4C, 0}, {0x60, 5}, {0x64, 6}, {0x68, 7}, {0x94, 0}, {0xE0, 4}, {0xF0, 0},
                        {0xF4, 4}};
    for (const Row& r : rows) EXPECT_EQ(cb_dcs_alphabet(r.dcs), r.alphabet) << std::hex << int(r.dcs);
}

}  // namespace

namespace {

std::vector<std::vector<std::uint8_t>> g_ss_out;
void Keep(void*, std::uint8_t* m) {
    g_ss_out.emplace_back(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
}
void KeepReply(void*, void*, std::uint8_t* m) { Keep(nullptr, m); }
const SsServerPort kKeepPort = {Keep, KeepReply};

void Deliver(SS_Server* s, const std::vector<std::uint8_t>& b, std::uint16_t key) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    ooc_send(s, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
}

// The SS server stand-in answers from its table, keeps the fixed-dialling
// state and checks against its list while it is on.
TEST(SsServerStandin, AnswersFromItsTableAndTheFixedDiallingCheck) {
    ss_server_standin_reset();
    ss_server_port_set(&kKeepPort);
    g_ss_out.clear();
    SS_Server s{};
    SS_Server_init(&s, nullptr);
    std::vector<std::uint8_t> req(SS_SERVICE_REQ_LEN, 0);
    req[0] = 3, req[1] = SS_SERVICE_REQ, req[2] = SS_REQ_OP_INTERROGATE, req[4] = 43;
    ss_server_standin_answers_set({{SS_SERVICE_REQ, {SS_RAW_RESULT_IND, 1, 0x0E, 0xAA}},
                                   {SS_SERVICE_REQ, {SS_ERROR_RESP, 1, 2, 0x22}}});
    Deliver(&s, req, 0x0601);
    ASSERT_EQ(g_ss_out.size(), 2u);
    EXPECT_EQ(g_ss_out[0][0], 3);
    EXPECT_EQ(g_ss_out[0][1], SS_RAW_RESULT_IND);
    EXPECT_EQ(g_ss_out[1], (std::vector<std::uint8_t>{3, SS_ERROR_RESP, 1, 2, 0x22, 0, 0, 0}));
    // Fixed dialling on: "*#43#" is not listed, then listed; 0xFB is exempt.
    Deliver(&s, {0, 0xEF, 9, 0x1E}, 0x09EF);
    EXPECT_EQ(s.fdn_active, 1);
    ss_server_standin_answers_set({});
    g_ss_out.clear();
    Deliver(&s, req, 0x0601);
    ASSERT_EQ(g_ss_out.size(), 1u);
    EXPECT_EQ(g_ss_out[0], (std::vector<std::uint8_t>{3, SS_ERROR_RESP, 1, 2, 13, 0, 0, 0}));
    req[0] = SS_TID_FDN_EXEMPT;
    Deliver(&s, req, 0x0601);
    ASSERT_EQ(g_ss_out.size(), 2u);
    EXPECT_EQ(g_ss_out[1][1], SS_SERVICE_RESP);
    ss_server_standin_fdn_set({"*#43#"});
    req[0] = 4;
    Deliver(&s, req, 0x0601);
    ASSERT_EQ(g_ss_out.size(), 3u);
    EXPECT_EQ(g_ss_out[2][0], 4);
    EXPECT_EQ(g_ss_out[2][1], SS_SERVICE_RESP);
    EXPECT_EQ(g_ss_out[2].size(), SS_SERVICE_RESP_LEN);
    Deliver(&s, {0, 0x59, 9, 0x2F}, 0x0959);
    EXPECT_EQ(s.fdn_active, 0);
    // A USSD request gets its indication; an unknown id the not-supported reply.
    std::vector<std::uint8_t> ussd(SS_USSD_REQ_LEN, 0);
    ussd[0] = 5, ussd[1] = SS_USSD_REQ, ussd[2] = 0x0F, ussd[3] = 2;
    Deliver(&s, ussd, 0x0605);
    Deliver(&s, {6, 0x33}, 0x0633);
    ASSERT_EQ(g_ss_out.size(), 5u);
    EXPECT_EQ(g_ss_out[3][1], SS_USSD_IND);
    EXPECT_EQ(g_ss_out[3][4], 2);
    EXPECT_EQ(g_ss_out[4], (std::vector<std::uint8_t>{6, SS_NOT_SUPPORTED_RESP}));
    const auto served = ss_server_standin_served();
    ASSERT_EQ(served.size(), 6u);
    EXPECT_FALSE(served[0].fdn_checked);
    EXPECT_TRUE(served[1].fdn_checked);
    EXPECT_FALSE(served[2].fdn_checked);
    ss_server_port_set(nullptr);
    ss_server_standin_reset();
}

}  // namespace
