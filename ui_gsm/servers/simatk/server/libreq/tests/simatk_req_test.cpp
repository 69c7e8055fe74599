// The SIM toolkit requests, run by the server with their real check
// states: consultations with and without a UI, call control of the phone's
// calls, SS and USSD strings (service, emergency number, fixed dialling,
// location and bearer, the SIM's verdict, bearer check, alpha), the
// proactive commands SET UP CALL, SEND SS and SEND USSD with the results
// they give the card, the full request table and the stopping server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "simatk_req_classes.h"
#include "simatk_test_support.h"

namespace {

using sst::Bytes;

Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

void DestSet(SimatkDest* d, const std::string& s, std::uint8_t ton = SIMATK_TON_NPI_NONE) {
    tlv_dest_clear(d);
    d->ton_npi = ton;
    d->length = static_cast<std::uint8_t>(s.size());
    std::memcpy(d->chars, s.data(), s.size());
}

// SIMATK_CALL_CONTROL_REQ of the call and SS modules.
Bytes CallControlReq(std::uint8_t tid, std::uint8_t kind, const std::string& dest, std::uint8_t dcs = 0x0F,
                     bool capability = false, std::uint8_t call_mode = 0) {
    SimatkCallControl cc{};
    cc.info.call_mode = call_mode;
    cc.transaction = tid;
    cc.message_id = SIMATK_CALL_CONTROL_REQ;
    cc.kind = kind;
    DestSet(&cc.info.dest, dest, kind == SIMATK_CC_KIND_USSD ? dcs : SIMATK_TON_NPI_NONE);
    if (capability) {
        cc.info.bcc.ccp1_length = 3;
        cc.info.bcc.ccp1[0] = 0xA0;
    }
    Bytes b = Take(simatk_call_control_req_pack(&cc));
    EXPECT_FALSE(b.empty());
    return b;
}

// SIMATK_SETUP_CALL_REQ of the SIM server's toolkit service.
Bytes SetupCallReq(std::uint8_t tid, const std::string& number, bool capability = false,
                   std::uint8_t call_mode = 0) {
    SimatkSetupCall c{};
    c.call_mode = call_mode;
    c.transaction = tid;
    c.message_id = SIMATK_SETUP_CALL_REQ;
    c.command = 0;
    tlv_text_init(&c.alpha);
    DestSet(&c.number, number, 0x81);
    if (capability) {
        c.bcc.ccp1_length = 3;
        c.bcc.ccp1[0] = 0xA0;
    }
    Bytes b = Take(simatk_setup_call_req_pack(&c));
    EXPECT_FALSE(b.empty());
    return b;
}

Bytes SendSsReq(std::uint8_t tid, const std::string& ss) {
    SimatkSendSs r{};
    tlv_text_init(&r.alpha);
    DestSet(&r.ss, ss, 0x81);
    Bytes b = Take(simatk_send_ss_req_pack(&r));
    EXPECT_FALSE(b.empty());
    if (!b.empty()) b[0] = tid;
    return b;
}

Bytes SendUssdReq(std::uint8_t tid, const std::string& ussd) {
    SimatkSendUssd r{};
    r.transaction = tid;
    r.message_id = SIMATK_SEND_USSD_REQ;
    tlv_text_init(&r.alpha);
    DestSet(&r.ussd, ussd, 0x0F);
    Bytes b = Take(simatk_send_ussd_req_pack(&r));
    EXPECT_FALSE(b.empty());
    return b;
}

// ---- SIM_SAT_RESP sub-blocks ----

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
Bytes Sb(std::uint16_t id, std::size_t length) {
    Bytes b(length, 0);
    Put16(b, 0, id);
    Put16(b, 2, static_cast<std::uint16_t>(length));
    return b;
}
// An address (or SS string) sub-block without TON/NPI.
Bytes AddressSb(const std::string& digits, std::uint16_t id = 0x22) {
    Bytes b = Sb(id, (2 * digits.size() + 13) & ~std::size_t{3});
    b[6] = static_cast<std::uint8_t>(digits.size() + 1);
    for (std::size_t i = 0; i < digits.size(); ++i) Put16(b, 8 + 2 * i, static_cast<std::uint8_t>(digits[i]));
    return b;
}
Bytes AlphaSb(const std::u16string& text) {
    Bytes b = Sb(0x23, (8 + 2 * text.size() + 3) & ~std::size_t{3});
    b[4] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) Put16(b, 8 + 2 * i, text[i]);
    return b;
}
Bytes CcpSb(std::uint16_t id, const Bytes& bytes) {
    Bytes b = Sb(id, (bytes.size() + 9) & ~std::size_t{3});
    b[4] = static_cast<std::uint8_t>(bytes.size() + 1);
    b[5] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), b.begin() + 6);
    return b;
}
Bytes SubaddressSb() { return Sb(0x29, 8); }
Bytes SatResp(std::uint8_t tid, std::uint8_t status, std::initializer_list<Bytes> sbs, std::uint8_t byte4 = 0) {
    Bytes b = {tid, 0xD1, 0x75, status, byte4, static_cast<std::uint8_t>(sbs.size()), 0, 0};
    for (const Bytes& sb : sbs) b.insert(b.end(), sb.begin(), sb.end());
    return b;
}

// The phonebook's answer to the FDN check: a status sub-block when the
// number is not a fixed dialling number.
Bytes PhonebookAnswer(std::uint8_t tid, bool listed) {
    kmf_msg_node* msg = kmf_msg_node_new(0x08);
    msg->header[0] = tid;
    if (!listed) {
        kmf_sb_node* st = kmf_sb_new(15);
        kmf_sb_bytes(st)[4] = 0x3B;
        kmf_sb_append(msg, st);
    }
    std::uint8_t* payload = nullptr;
    kmf_msg_build(msg, &payload);
    kmf_msg_node_free(msg);
    return Take(payload);
}

class SimatkReq : public sst::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Activate();
    }
    // The messages the requests sent to a resource's server since the last
    // clear, and the last one.
    Bytes Last(const std::string& who) const {
        const auto all = BytesTo(who);
        return all.empty() ? Bytes{} : all.back();
    }
    // What the request with own transaction id u has asked of whom, in order.
    std::vector<std::string> Route() const {
        std::vector<std::string> r;
        for (const auto& x : log) r.push_back(x.to + ":" + std::to_string(x.bytes.size() > 1 ? x.bytes[1] : -1));
        return r;
    }
    // A call-control request for a call from the call module up to the
    // SIM's verdict; returns the own transaction id.
    std::uint8_t CallUpToSim(const std::string& number) {
        const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
        FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_CALL, number));
        EXPECT_EQ(Last("res1").at(1), 0x61) << "the emergency check";
        FromCallServer({u, 0x62, 0x00});
        EXPECT_EQ(Last("res9").at(1), 0xD0) << "SIM_SAT_REQ";
        return u;
    }
    std::vector<Bytes> Responses() const { return BytesTo("phone"); }
};

// ---- Consultations ----

TEST_F(SimatkReq, ConsultationWithoutUiIsAnsweredAtOnce) {
    FromSimAtk({0x05, 0x43, 0xFA, 0x01, 0x02});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x05, 0x4D, 0xFA, 0x20, 0x00}}));
    EXPECT_EQ(s.active_requests, 0);
}

TEST_F(SimatkReq, ConsultationGoesToTheUiAndItsAnswerBackUnchanged) {
    RegisterUi();  // took 0xB0
    FromSimAtk({0x05, 0x43, 0xFA, 0x01, 0x02});
    ASSERT_EQ(BytesTo("ui").size(), 1u);
    EXPECT_EQ(BytesTo("ui")[0], (Bytes{0xB1, 0x43, 0xFA, 0x01, 0x02})) << "a copy with the own id";
    EXPECT_TRUE(BytesTo("simsrv").empty());
    log.clear();
    FromUi({0xB1, 0x4D, 0xFA, 0x00, 0x07, 0x09});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x05, 0x4D, 0xFA, 0x00, 0x07, 0x09}}));
    EXPECT_EQ(s.active_requests, 0);

    // An answer of another id ends the consultation without the UI's result.
    FromSimAtk({0x06, 0x43, 0xFA});
    log.clear();
    FromUi({0xB2, 0x4C, 0xFA, 0x00, 0x00});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x06, 0x4D, 0xFA, 0x20, 0x00}}));
    EXPECT_EQ(s.active_requests, 0);
}

// The ids a UI sees: the first request's 0xB0, the 32nd's 0xCF, the 33rd's 0x00.
TEST_F(SimatkReq, TheUiSeesTheTransactionIdsInTurn) {
    RegisterUi();  // 0xB0
    std::vector<std::uint8_t> seen = {0xB0};
    for (int i = 1; i < 34; ++i) {
        log.clear();
        FromSimAtk({0x05, 0x41, 0xFA});
        const auto ui = BytesTo("ui");
        ASSERT_EQ(ui.size(), 1u);
        seen.push_back(ui[0][0]);
        FromUi({ui[0][0], 0x4B, 0xFA, 0x00, 0x00});
    }
    EXPECT_EQ(seen[0], 0xB0);
    EXPECT_EQ(seen[31], 0xCF);
    EXPECT_EQ(seen[32], 0x00);
    EXPECT_EQ(seen[33], 0x01);
}

// Four consultations wait for the UI; a fifth request of each kind finds
// no slot and is answered as failed; once one finishes, a slot is free.
TEST_F(SimatkReq, FifthRequestWhileFourWaitIsRefusedAndNoSlotIsOverwritten) {
    RegisterUi();
    for (std::uint8_t i = 0; i < 4; ++i) FromSimAtk({static_cast<std::uint8_t>(0x10 + i), 0x41, 0xFA});
    ASSERT_EQ(s.active_requests, 4);
    class_req* before[SIMATK_CONCURRENT_REQ];
    std::memcpy(before, s.req_table, sizeof before);
    log.clear();
    const unsigned long asserts = host::assert_report_count();
    FromSimAtk({0x20, 0x48, 0xFA});
    FromPhone(CallControlReq(0x21, SIMATK_CC_KIND_CALL, "0123"));
    EXPECT_EQ(host::assert_report_count(), asserts + 2);
    EXPECT_NE(assertion_texts.back().find("REQUEST TABLE OVERRUN"), std::string::npos);
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x20, 0x52, 0xFA, 0x20, 0x00}}));
    EXPECT_EQ(BytesTo("phone"), (std::vector<Bytes>{{0x21, 0x05, 0x08, 0x00}}));
    EXPECT_TRUE(BytesTo("ui").empty());
    EXPECT_EQ(std::memcmp(before, s.req_table, sizeof before), 0);
    EXPECT_EQ(s.tid_counter, 0xB4);

    FromUi({0xB2, 0x4B, 0xFA, 0x00, 0x00});
    EXPECT_EQ(s.active_requests, 3);
    log.clear();
    FromSimAtk({0x22, 0x42, 0xFA});
    EXPECT_EQ(s.active_requests, 4);
    EXPECT_EQ(Last("ui").at(0), 0xB5);
    for (std::uint8_t u : {0xB1, 0xB3, 0xB4, 0xB5}) FromUi({u, 0x4B, 0xFA, 0x00, 0x00});
    EXPECT_EQ(s.active_requests, 0);
}

// In state 2 no new request is opened; an answer of another resource still
// reaches its request, which finishes and makes the server idle; the UI's
// answers are not routed.
TEST_F(SimatkReq, StoppingServerServesOnlyWhatIsInProgress) {
    const std::uint8_t u = CallUpToSim("0123");
    ooc_send0(&s, CL_DEACTIVATE);
    log.clear();
    FromPhone(CallControlReq(0x62, SIMATK_CC_KIND_CALL, "0456"));
    EXPECT_TRUE(log.empty()) << "freed unanswered";
    EXPECT_EQ(s.state, SIMATK_SRV_STOPPING);
    FromSim(SatResp(u, 0x51, {}));
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x01, 0x00}}));
    EXPECT_EQ(s.state, SIMATK_SRV_IDLE);
}

TEST_F(SimatkReq, StoppingServerLeavesARequestWaitingForTheUi) {
    RegisterUi();
    FromSimAtk({0x05, 0x43, 0xFA});
    ooc_send0(&s, CL_DEACTIVATE);
    log.clear();
    FromUi({0xB1, 0x4D, 0xFA, 0x00, 0x00});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(s.active_requests, 1);
    EXPECT_EQ(s.state, SIMATK_SRV_STOPPING);
}

// ---- Call control of the phone's own calls ----

TEST_F(SimatkReq, CallAllowedBySimRunsEveryCheckInOrder) {
    const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_CALL, "0123"));
    FromCallServer({u, 0x62, 0x00});
    FromSim(SatResp(u, 0x51, {}));
    EXPECT_EQ(Route(), (std::vector<std::string>{"res1:97", "res9:208", "phone:5"}));
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x01, 0x00}}));
    // The request to the SIM: call control of a phone-originated call.
    const Bytes sat = BytesTo("res9").at(0);
    EXPECT_EQ(sat[0], u);
    EXPECT_EQ(sat[2], 0x75);
    EXPECT_EQ(sat[3], 0x00);
}

TEST_F(SimatkReq, EmergencyNumberIsAllowedWithoutTheSim) {
    const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_CALL, "112"));
    FromCallServer({u, 0x62, 0x01});
    EXPECT_TRUE(BytesTo("res9").empty());
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x01, 0x00}}));
}

TEST_F(SimatkReq, NoNetworkServiceAllowsWithoutFurtherChecks) {
    gss_status = 0x01;
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_CALL, "0123"));
    EXPECT_EQ(Route(), (std::vector<std::string>{"phone:5"}));
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x01, 0x00}}));
}

// With FDN on a number (or string) must be a fixed dialling number; USSD
// strings are checked as well.
TEST_F(SimatkReq, FixedDiallingChecksCallsSsAndUssd) {
    s.fdn_status = 1;
    struct Case {
        std::uint8_t kind;
        const char* dest;
        bool listed;
        Bytes expected;  // the response, empty: on to the SIM
    };
    const Case cases[] = {
        {SIMATK_CC_KIND_CALL, "0123", false, {0x61, 0x05, 0x05, 0x00}},
        {SIMATK_CC_KIND_SS, "*21*0123#", false, {0x61, 0x05, 0x05, 0x00}},
        {SIMATK_CC_KIND_USSD, "*100#", false, {0x61, 0x05, 0x05, 0x00}},
        {SIMATK_CC_KIND_CALL, "0123", true, {}},
        {SIMATK_CC_KIND_USSD, "*100#", true, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
        FromPhone(CallControlReq(0x61, c.kind, c.dest, 0x44));
        FromCallServer({u, 0x62, 0x00});
        ASSERT_EQ(BytesTo("res3").size(), 1u) << c.dest;
        FromPhonebook(PhonebookAnswer(u, c.listed));
        if (!c.expected.empty()) {
            EXPECT_EQ(Responses(), std::vector<Bytes>{c.expected}) << c.dest;
            EXPECT_TRUE(BytesTo("res9").empty());
        } else {
            ASSERT_EQ(BytesTo("res9").size(), 1u) << c.dest;
            FromSim(SatResp(u, 0x51, {}));
            EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x01, 0x00}})) << c.dest;
        }
        EXPECT_EQ(s.active_requests, 0);
    }
}

// A USSD string is checked as the user reads it: decoded by its coding
// scheme (here a test decoder that maps each byte b to the character b - 1).
TEST_F(SimatkReq, UssdFdnCheckUsesTheDecodedString) {
    simatk_req_ussd_decoder_set([](const std::uint8_t* record, ucs2_char* out, std::uint32_t room) -> int {
        std::uint32_t n = record[3] < room - 1 ? record[3] : room - 1;
        for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<ucs2_char>(record[4 + i] - 1);
        out[n] = 0;
        return 1;
    });
    s.fdn_status = 1;
    const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_USSD, "234", 0x44));
    FromCallServer({u, 0x62, 0x00});
    const Bytes pb = Last("res3");
    simatk_req_ussd_decoder_set(nullptr);
    const Bytes digits = {'1', 0, '2', 0, '3', 0, 0, 0};  // host-order UCS-2, zero-terminated
    EXPECT_NE(std::search(pb.begin(), pb.end(), digits.begin(), digits.end()), pb.end())
        << ::testing::PrintToString(pb);
    FromPhonebook(PhonebookAnswer(u, false));
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x05, 0x00}}));
}

// The SIM's verdicts on a call and what the response carries.
TEST_F(SimatkReq, SimVerdictsOnACall) {
    struct Case {
        const char* name;
        Bytes sat;  // after the transaction id
        std::uint8_t result;
        std::string number;  // the response's number, empty: no sub-block
    };
    const auto sat = [](std::uint8_t status, std::initializer_list<Bytes> sbs) {
        Bytes b = SatResp(0, status, sbs);
        return Bytes(b.begin() + 1, b.end());
    };
    const Case cases[] = {
        {"allowed", sat(0x51, {}), 0x01, ""},
        {"not allowed", sat(0x52, {}), 0x04, ""},
        {"modified number", sat(0x53, {AddressSb("0987")}), 0x02, "0987"},
        {"modified to 112", sat(0x53, {AddressSb("112")}), 0x02, "112"},
        {"not allowed, alpha", sat(0x52, {AlphaSb(u"No")}), 0x14, ""},
        {"subaddress", sat(0x53, {AddressSb("0987"), SubaddressSb()}), 0x08, ""},
        {"busy", sat(0x57, {}), 0x08, ""},
        {"wrong service type", Bytes{0xD1, 0x74, 0x51, 0, 0, 0, 0}, 0x08, ""},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::uint8_t u = CallUpToSim("0123");
        Bytes answer = {u};
        answer.insert(answer.end(), c.sat.begin(), c.sat.end());
        FromSim(answer);
        const auto r = Responses();
        ASSERT_EQ(r.size(), 1u) << c.name;
        EXPECT_EQ(r[0][0], 0x61) << c.name;
        EXPECT_EQ(r[0][1], 0x05) << c.name;
        EXPECT_EQ(r[0][2], c.result) << c.name;
        if (c.number.empty()) continue;
        SimatkCallControl cc{};
        ASSERT_TRUE(simatk_call_control_resp_unpack(r[0].data(), static_cast<std::uint32_t>(r[0].size()), &cc))
            << c.name;
        EXPECT_EQ(cc.kind, SIMATK_CC_KIND_CALL) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cc.info.dest.chars), cc.info.dest.length), c.number)
            << c.name;
        EXPECT_EQ(cc.info.call_mode, c.number == "112" ? 9 : 0) << c.name;
    }
}

// A USSD string the SIM turns into a call: result 3 with the new number.
TEST_F(SimatkReq, SimChangesAUssdStringIntoACall) {
    const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_USSD, "*100#"));
    FromCallServer({u, 0x62, 0x00});
    ASSERT_EQ(BytesTo("res9").size(), 1u);
    FromSim(SatResp(u, 0x53, {AddressSb("0800")}));
    const auto r = Responses();
    ASSERT_EQ(r.size(), 1u);
    SimatkCallControl cc{};
    ASSERT_TRUE(simatk_call_control_resp_unpack(r[0].data(), static_cast<std::uint32_t>(r[0].size()), &cc));
    EXPECT_EQ(cc.result, 3);
    EXPECT_EQ(cc.kind, SIMATK_CC_KIND_CALL);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cc.info.dest.chars), cc.info.dest.length), "0800");
    EXPECT_EQ(cc.info.call_mode, 0);
}

TEST_F(SimatkReq, CallControlRequestThatCannotBeReadFails) {
    FromPhone({0x61, 0x04, 0x01});
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x08, 0x00}}));
}

// The SIM's alpha identifier goes to the UI; its answer ends the request.
TEST_F(SimatkReq, AlphaOfTheSimIsShownOnTheUi) {
    RegisterUi();
    const std::uint8_t u = CallUpToSim("0123");
    log.clear();
    FromSim(SatResp(u, 0x51, {AlphaSb(u"Hi")}));
    const Bytes ntf = Last("ui");
    ASSERT_GE(ntf.size(), 6u);
    EXPECT_EQ(ntf[0], u);
    EXPECT_EQ(ntf[1], SIMATK_ALPHA_NTF);
    EXPECT_EQ(ntf[5], 1) << "alpha usage of an allowed call";
    EXPECT_TRUE(Responses().empty());
    FromUi({u, 0x11, 0x01, 0x00, 0x00});
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x01, 0x00}}));
}


// The requester's reference is kept while its request waits and given
// back when it finishes; finalising the server gives back those of the
// requests still in progress.
TEST_F(SimatkReq, RequesterIsLockedWhileItsRequestWaits) {
    RegisterUi();
    FromSimAtk({0x05, 0x43, 0xFA});
    EXPECT_EQ(sim.live_duplicates, 1);
    FromUi({0xB1, 0x4D, 0xFA, 0x00, 0x00});
    EXPECT_EQ(sim.live_duplicates, 0);
    FromSimAtk({0x06, 0x43, 0xFA});
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_CALL, "0123"));
    EXPECT_EQ(sim.live_duplicates, 1);
    EXPECT_EQ(phone.live_duplicates, 1);
    ooc_send0(&s, OOC_FINALIZE);
    EXPECT_EQ(sim.live_duplicates, 0);
    EXPECT_EQ(phone.live_duplicates, 0);
    EXPECT_EQ(ui.live_duplicates, 1) << "the provider keeps its registration";
    for (class_req* r : s.req_table) EXPECT_EQ(r, nullptr);
}

// An SS string: the location, then the SIM with the location and the SS
// string; an SS string the SIM turns into a call.
TEST_F(SimatkReq, SsStringGoesToTheSimWithTheLocation) {
    const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_SS, "*21*0123#"));
    FromCallServer({u, 0x62, 0x00});
    const Bytes sat = Last("res9");
    ASSERT_GE(sat.size(), 8u + 12u);
    EXPECT_EQ(sat[4], 2) << "two sub-blocks";
    EXPECT_EQ((Bytes{sat[8], sat[9], sat[10], sat[11]}), (Bytes{0x00, 0x27, 0x00, 0x0C}));
    EXPECT_EQ((Bytes{sat[12], sat[13], sat[14]}), (Bytes{0x00, 0xF1, 0x20})) << "the emulator's MCC/MNC";
    EXPECT_EQ((Bytes{sat[20], sat[21]}), (Bytes{0x00, 0x28}));
    FromSim(SatResp(u, 0x53, {AddressSb("0800"), CcpSb(0x25, {0xA0, 0x02})}));
    const auto r = Responses();
    ASSERT_EQ(r.size(), 1u);
    SimatkCallControl cc{};
    ASSERT_TRUE(simatk_call_control_resp_unpack(r[0].data(), static_cast<std::uint32_t>(r[0].size()), &cc));
    EXPECT_EQ(cc.result, 3);
    EXPECT_EQ(cc.kind, SIMATK_CC_KIND_CALL);
    EXPECT_EQ(cc.info.bcc.ccp1_length, 2);
    EXPECT_EQ(cc.info.call_mode, 0) << "the simulated network's bearer check";
}

// A call without a capability gets the network's speech bearer for the
// SIM; a bearer the SIM gives is checked and its call mode returned.
TEST_F(SimatkReq, CallWithoutCapabilityTakesTheSpeechBearer) {
    const std::uint8_t u = CallUpToSim("0123");
    const Bytes sat = Last("res9");
    const Bytes ccp1 = {0x00, 0x25};
    EXPECT_NE(std::search(sat.begin(), sat.end(), ccp1.begin(), ccp1.end()), sat.end()) << "a CCP1 sub-block";
    FromSim(SatResp(u, 0x53, {CcpSb(0x25, {0xA0, 0x04, 0x01})}));
    const auto r = Responses();
    ASSERT_EQ(r.size(), 1u);
    SimatkCallControl cc{};
    ASSERT_TRUE(simatk_call_control_resp_unpack(r[0].data(), static_cast<std::uint32_t>(r[0].size()), &cc));
    EXPECT_EQ(cc.result, 2);
    EXPECT_EQ(cc.info.bcc.ccp1_length, 3);
    EXPECT_EQ(cc.info.call_mode, 0);
}

// A call mode the cs information state does not know fails the request
// (result 8, 0x39 for the card) instead of reaching the state.
TEST_F(SimatkReq, CallModeWithoutSpeechBearerFailsTheRequest) {
    const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
    FromPhone(CallControlReq(0x61, SIMATK_CC_KIND_CALL, "0123", 0, false, 9));
    FromCallServer({u, 0x62, 0x00});
    EXPECT_EQ(Responses(), (std::vector<Bytes>{{0x61, 0x05, 0x08, 0x00}}));
    log.clear();
    RegisterUi();
    s.cc_status = 1;
    FromSimAtk(SetupCallReq(0x07, "0123", false, 0x20));
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x07, 0x52, 0xFA, 0x39, 0x00}}));
}

// ---- Proactive commands ----

struct PcmdFixture : SimatkReq {
    void SetUp() override {
        SimatkReq::SetUp();
        s.cc_status = 1;
    }
};
using SimatkPcmd = PcmdFixture;

TEST_F(SimatkPcmd, SetUpCallWithCallControlGoesToTheUiAndItsResultToTheCard) {
    RegisterUi();
    const std::uint8_t u = 0xB1;
    FromSimAtk(SetupCallReq(0x07, "0123"));
    ASSERT_EQ(BytesTo("res9").size(), 1u) << "call control by SIM";
    EXPECT_EQ(BytesTo("res9")[0][3], 1) << "for a proactive command";
    FromSim(SatResp(u, 0x51, {}));
    const Bytes req = Last("ui");
    ASSERT_GE(req.size(), 2u);
    EXPECT_EQ(req[0], u);
    EXPECT_EQ(req[1], SIMATK_SETUP_CALL_REQ);
    log.clear();
    FromUi({u, 0x52, 0xFA, 0x00, 0x00});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x07, 0x52, 0xFA, 0x00, 0x00}}));
}

// Without call control a capability is checked by the network at once and
// the UI gets the call mode it gives; with call control a call without one
// asks the network for the speech bearer first.
TEST_F(SimatkPcmd, CapabilityIsCheckedBeforeTheUi) {
    RegisterUi();
    s.cc_status = 0;
    FromSimAtk(SetupCallReq(0x07, "0123", true));
    EXPECT_TRUE(BytesTo("res9").empty());
    const Bytes req = Last("ui");
    SimatkSetupCall call{};
    tlv_text_init(&call.alpha);
    ASSERT_TRUE(simatk_setup_call_req_unpack(req.data(), static_cast<std::uint32_t>(req.size()), &call));
    EXPECT_EQ(call.call_mode, 0);
    EXPECT_EQ(call.bcc.ccp1_length, 3);
    tlv_text_free(&call.alpha);
    FromUi({0xB1, 0x52, 0xFA, 0x00, 0x00});

    s.cc_status = 1;
    log.clear();
    FromSimAtk(SetupCallReq(0x08, "0123"));
    const Bytes sat = Last("res9");
    const Bytes ccp1 = {0x00, 0x25};
    EXPECT_NE(std::search(sat.begin(), sat.end(), ccp1.begin(), ccp1.end()), sat.end());
    FromSim(SatResp(0xB2, 0x51, {}));
    EXPECT_EQ(Last("ui").at(1), SIMATK_SETUP_CALL_REQ);
    FromUi({0xB2, 0x52, 0xFA, 0x00, 0x00});
}

TEST_F(SimatkPcmd, SetUpCallTo112SkipsCallControl) {
    RegisterUi();
    FromSimAtk(SetupCallReq(0x07, "112"));
    EXPECT_TRUE(BytesTo("res9").empty());
    EXPECT_EQ(Last("ui").at(1), SIMATK_SETUP_CALL_REQ);
    log.clear();
    FromUi({0xB1, 0x52, 0xFA, 0x00, 0x00});
    EXPECT_EQ(BytesTo("simsrv").size(), 1u);
}

// Not allowed with an alpha: the alpha is shown (usage 2); the UI's
// acknowledgement 1 gives 0x39 with 0x01, anything else 0x39 with 0x00.
TEST_F(SimatkPcmd, SetUpCallNotAllowedShowsTheAlpha) {
    for (std::uint8_t ack : {std::uint8_t{1}, std::uint8_t{0}}) {
        log.clear();
        if (!global_uiprovider) RegisterUi();
        const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
        FromSimAtk(SetupCallReq(0x07, "0123"));
        FromSim(SatResp(u, 0x52, {AlphaSb(u"Barred")}));
        const Bytes ntf = Last("ui");
        ASSERT_GE(ntf.size(), 6u);
        EXPECT_EQ(ntf[1], SIMATK_ALPHA_NTF);
        EXPECT_EQ(ntf[5], 2);
        log.clear();
        FromUi({u, 0x11, ack, 0x00, 0x00});
        EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x07, 0x52, 0xFA, 0x39, static_cast<std::uint8_t>(ack)}}));
    }
}

// The SIM's failures and the results the card gets.
TEST_F(SimatkPcmd, CallControlFailuresGiveTheirResults) {
    RegisterUi();
    struct Case {
        std::uint8_t status;
        bool subaddress;
        Bytes result;
    };
    const Case cases[] = {
        {0x56, false, {0x32, 0x00}},  // invalid parameter
        {0x57, false, {0x25, 0x00}},  // busy
        {0x53, true, {0x30, 0x00}},   // subaddress
        {0x55, false, {0x39, 0x00}},  // unknown error
        {0x54, false, {0x39, 0x00}},  // USSD not supported
        {0x52, false, {0x39, 0x01}},  // not allowed, no alpha
    };
    for (const Case& c : cases) {
        log.clear();
        const std::uint8_t u = static_cast<std::uint8_t>(s.tid_counter + 1);
        FromSimAtk(SetupCallReq(0x07, "0123"));
        if (c.subaddress) FromSim(SatResp(u, c.status, {AddressSb("0987"), SubaddressSb()}));
        else FromSim(SatResp(u, c.status, {}));
        Bytes expected = {0x07, 0x52, 0xFA};
        expected.insert(expected.end(), c.result.begin(), c.result.end());
        EXPECT_EQ(BytesTo("simsrv"), std::vector<Bytes>{expected}) << std::hex << int(c.status);
        EXPECT_TRUE(BytesTo("ui").empty());
    }
}

TEST_F(SimatkPcmd, WithoutServiceOrUiTheCommandIsRefused) {
    gss_status = 0x01;
    FromSimAtk(SetupCallReq(0x07, "0123"));
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x07, 0x52, 0xFA, 0x20, 0x04}}));
    log.clear();
    gss_status = 0x81;
    s.cc_status = 0;
    FromSimAtk(SetupCallReq(0x08, "0123"));
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x08, 0x52, 0xFA, 0x20, 0x00}}));
    log.clear();
    FromSimAtk(SendSsReq(0x09, "*21#"));
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x09, 0x51, 0xFA, 0x20, 0x01, 0x00}}));
}

// A wrong answer of the UI: the card hears the terminal was unable.
TEST_F(SimatkPcmd, WrongUiAnswerGivesUnable) {
    RegisterUi();
    s.cc_status = 0;
    FromSimAtk(SendUssdReq(0x09, "*100#"));
    ASSERT_EQ(Last("ui").at(1), SIMATK_SEND_USSD_REQ);
    log.clear();
    FromUi({0xB1, 0x52, 0xFA, 0x00, 0x00});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x09, 0x66, 0xFA, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}}));
}

// A SEND SS that the SIM's call control turns into a call: the UI sets up
// the call and the card gets a SET UP CALL response.
TEST_F(SimatkPcmd, SendSsChangedIntoACallAnswersAsASetUpCall) {
    RegisterUi();
    const std::uint8_t u = 0xB1;
    FromSimAtk(SendSsReq(0x09, "*21#"));
    ASSERT_EQ(BytesTo("res9").size(), 1u);
    FromSim(SatResp(u, 0x53, {AddressSb("0800")}));
    const Bytes req = Last("ui");
    ASSERT_GE(req.size(), 2u);
    EXPECT_EQ(req[1], SIMATK_SETUP_CALL_REQ);
    SimatkSetupCall call{};
    tlv_text_init(&call.alpha);
    ASSERT_TRUE(simatk_setup_call_req_unpack(req.data(), static_cast<std::uint32_t>(req.size()), &call));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.number.chars), call.number.length), "0800");
    EXPECT_EQ(call.duration_interval, 10);
    tlv_text_free(&call.alpha);
    log.clear();
    FromUi({u, 0x52, 0xFA, 0x00, 0x00});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x09, 0x52, 0xFA, 0x00, 0x00}}));
}

TEST_F(SimatkPcmd, SendSsAndUssdWithoutCallControlGoStraightToTheUi) {
    RegisterUi();
    s.cc_status = 0;
    FromSimAtk(SendSsReq(0x09, "*21#"));
    EXPECT_TRUE(BytesTo("res9").empty());
    EXPECT_EQ(Last("ui").at(1), SIMATK_SEND_SS_REQ);
    log.clear();
    FromUi({0xB1, 0x51, 0xFA, 0x00, 0x01, 0x05});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x09, 0x51, 0xFA, 0x00, 0x01, 0x05}}));
}

TEST_F(SimatkPcmd, UnreadableCommandIsRefused) {
    RegisterUi();
    FromSimAtk({0x07, 0x48, 0xFA});
    EXPECT_EQ(BytesTo("simsrv"), (std::vector<Bytes>{{0x07, 0x52, 0xFA, 0x39, 0x00}}));
}

}  // namespace
