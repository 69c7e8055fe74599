// The toolkit SS module: SS and USSD requests through call control, every
// result and what becomes of the request, the bypass ids and where they may
// come from, and the four slots at the limit.
#include <gtest/gtest.h>

#include "kmf_msg.h"
#include "simatk_modules_test_support.h"

namespace {

using namespace smt;

class SsModule : public Fixture {
protected:
    std::vector<Bytes> Refusals() const {
        std::vector<Bytes> out;
        for (const Bytes& b : Of(Sent::Indication, 6))
            if (b.size() == 8 && b[1] == SS_ERROR_RESP) out.push_back(b);
        return out;
    }
    std::vector<std::uint16_t> ServedKeys() const {
        std::vector<std::uint16_t> k;
        for (const Served& s : ServedBySs()) k.push_back(s.key);
        return k;
    }
    std::string CcString(std::size_t i = 0) const {
        SimatkCallControl cc{};
        EXPECT_TRUE(simatk_call_control_req_unpack(toolkit.at(i).data(), static_cast<std::uint32_t>(toolkit[i].size()), &cc));
        return std::string(reinterpret_cast<const char*>(cc.info.dest.chars), cc.info.dest.length);
    }
};

const Bytes kForwardTo0201 = [] {
    Bytes info(44, 0);
    info[0] = 0x81, info[1] = 0x20, info[2] = 0x10, info[20] = 3;
    return info;
}();

TEST_F(SsModule, WithoutCallControlRequestsGoStraightToTheSsServer) {
    ToSs(SsReq(5, 1, 21, 11));
    ToSs(UssdReq(6, 0x0F, 2, {0xAA, 0x18, 0x0C}));
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(ServedKeys(), (std::vector<std::uint16_t>{0x0601, 0x0605}));
    // Each accepted and answered by the network with its own transaction
    // (the network's own texts with 0xFD).
    const auto ind = Of(Sent::Indication, 6);
    ASSERT_GE(ind.size(), 4u);
    for (const Bytes& b : ind) EXPECT_TRUE(b[0] == 5 || b[0] == 6 || b[0] == SS_TID_UNSOLICITED) << int(b[1]);
}

TEST_F(SsModule, TheCallControlStringOfAnActivationForABasicServiceHasAnEmptyInformationField) {
    CallControl(true);
    ToSs(SsReq(5, 1, 21, 11));
    ToSs(SsReq(6, 3, 21, 11, 1, kForwardTo0201));
    ToSs(SsReq(7, 5, 43, 0));
    ASSERT_EQ(Pending().size(), 3u);
    EXPECT_EQ(CcString(0), "*21**11#");
    EXPECT_EQ(CcString(1), "**21*0201*11#");
    EXPECT_EQ(CcString(2), "*#43#");
    EXPECT_TRUE(ServedBySs().empty());
    for (std::uint8_t i = 0; i < 3; ++i) Answer(i, CcAnswer(4), true);
}

TEST_F(SsModule, ResultTable) {
    struct Row {
        const char* name;
        SimatkCallControl answer;
        int refused;             // byte 3 of the refusal, -1 none
        std::uint16_t served;    // the key that reached the SS server, 0 none
        int sent_resource;       // where the new request went, -1 nowhere
        std::uint8_t sent_id;
    };
    const Row rows[] = {
        {"allowed", CcAnswer(1), -1, 0x0601, -1, 0},
        {"modified SS", CcAnswer(2, SIMATK_CC_KIND_SS, "*#21#"), -1, 0x0601, -1, 0},
        {"modified, not an SS string", CcAnswer(0x12, SIMATK_CC_KIND_SS, "*2345#"), 3, 0, -1, 0},
        {"modified into USSD of scheme 0x94", CcAnswer(2, SIMATK_CC_KIND_USSD, "*100#", 0x94), 3, 0, -1, 0},
        {"into a call", CcAnswer(3, SIMATK_CC_KIND_CALL, "0123", 0), 13, 0, 1, CALL_CREATE_NO_CC_REQ},
        {"into SS", CcAnswer(0x13, SIMATK_CC_KIND_SS, "*#43#"), 13, 0, 6, SS_SAT_SERVICE_REQ},
        {"into USSD", CcAnswer(3, SIMATK_CC_KIND_USSD, "*100#", 0x0F), 13, 0, 6, SS_SAT_USSD_REQ},
        {"into nothing", CcAnswer(3), 3, 0, -1, 0},
        {"not allowed", CcAnswer(4), 3, 0, -1, 0},
        {"barred", CcAnswer(5), 3, 0, -1, 0},
        {"bearer", CcAnswer(6), 3, 0, -1, 0},
        {"bearer, changed", CcAnswer(7), 3, 0, -1, 0},
        {"not allowed, alpha", CcAnswer(0x14, SIMATK_CC_KIND_SS, "*21#"), 13, 0, -1, 0},
        {"check failed", CcAnswer(8), -1, 0x0601, -1, 0},
        {"unknown", CcAnswer(0x3C), -1, 0x0601, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        CallControl(true);
        ToSs(SsReq(0x21, 1, 21, 0));
        ASSERT_EQ(Pending().size(), 1u);
        Answer(0, r.answer, true);
        const auto refusals = Refusals();
        if (r.refused >= 0) {
            ASSERT_FALSE(refusals.empty());
            EXPECT_EQ(refusals[0], (Bytes{0, SS_ERROR_RESP, 1, std::uint8_t(r.refused), 13, 0, 0, 0}));
        }
        const auto served = ServedBySs();
        if (r.served) {
            ASSERT_EQ(served.size(), 1u);
            EXPECT_EQ(served[0].key, r.served);
            EXPECT_EQ(served[0].transaction, 0x21);  // the client's transaction
            // and the network's answer, with the client's transaction
            const auto ind = Of(Sent::Indication, 6);
            ASSERT_GE(ind.size(), 2u);
            for (const Bytes& b : ind) EXPECT_EQ(b[0], 0x21);
            EXPECT_TRUE(ind.back()[1] == SS_SERVICE_RESP || ind.back()[1] == SS_ERROR_RESP) << int(ind.back()[1]);
        } else {
            EXPECT_TRUE(served.empty());
        }
        const auto out = r.sent_resource >= 0 ? Of(Sent::ToResource, r.sent_resource) : std::vector<Bytes>{};
        if (r.sent_resource >= 0) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0][1], r.sent_id);
        } else {
            EXPECT_TRUE(Of(Sent::ToResource).empty());
        }
        EXPECT_EQ(simatk_ss_slot(0), nullptr);
        EXPECT_EQ(releases, 1);
    }
}

TEST_F(SsModule, AModifiedSsStringReachesTheSsServerInPlaceOfTheClients) {
    CallControl(true);
    ToSs(SsReq(0x21, 1, 21, 0));
    Answer(0, CcAnswer(2, SIMATK_CC_KIND_SS, "*#21#"), true);
    const auto served = ServedBySs();
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].transaction, 0x21);
    // The network answers the interrogation of call forwarding unconditional.
    const auto ind = Of(Sent::Indication, 6);
    ASSERT_FALSE(ind.empty());
    SsResult r{};
    ASSERT_TRUE(ss_msg_service_resp_unpack(ind.back().data(), static_cast<std::uint32_t>(ind.back().size()), nullptr, &r));
    EXPECT_EQ(r.operation, SS_REQ_OP_INTERROGATE);
    EXPECT_EQ(r.ss_code, 21);
}

TEST_F(SsModule, AnUnreadableAnswerLetsTheRequestThrough) {
    CallControl(true);
    ToSs(UssdReq(3, 0x0F, 2, {0xAA}));
    AnswerRaw({0, SIMATK_CALL_CONTROL_RESP, 2, 1, 0xA2, 0x30}, true);
    EXPECT_EQ(ServedKeys(), (std::vector<std::uint16_t>{0x0605}));
}

TEST_F(SsModule, OnlyNewUssdRequestsAreChecked) {
    CallControl(true);
    ToSs(UssdReq(3, 0x0F, 1, {0xAA}));  // an answer within a dialogue
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(ServedKeys(), (std::vector<std::uint16_t>{0x0605}));
}

// Ids 0x0F and 0x10 pass without a check as 0x01 and 0x05, from this
// device only; from another they are not taken.
TEST_F(SsModule, TheBypassIdsFromThisDeviceOnly) {
    CallControl(true);
    Bytes sat = SsReq(4, 1, 21, 0);
    sat[1] = SS_SAT_SERVICE_REQ;
    ToSs(sat);
    Bytes sat_ussd = UssdReq(5, 0x0F, 2, {0xAA});
    sat_ussd[1] = SS_SAT_USSD_REQ;
    ToSs(sat_ussd);
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(ServedKeys(), (std::vector<std::uint16_t>{0x0601, 0x0605}));
    ToSs(sat, 6, nullptr, 0x10);
    ASSERT_EQ(Of(Sent::Reply, 6).size(), 1u);
    EXPECT_EQ(Of(Sent::Reply, 6)[0], (Bytes{4, SS_NOT_SUPPORTED_RESP}));
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(ServedBySs().size(), 2u);
}

TEST_F(SsModule, TheFourSlotsAtTheLimit) {
    CallControl(true);
    for (std::uint8_t i = 0; i < SIMATK_SS_SLOTS; ++i) ToSs(SsReq(0x30 + i, 5, 43, 0));
    EXPECT_EQ(Pending().size(), 4u);
    EXPECT_TRUE(Refusals().empty());
    ToSs(SsReq(0x40, 5, 43, 0));
    EXPECT_EQ(Pending().size(), 4u);
    ASSERT_EQ(Refusals().size(), 1u);
    EXPECT_EQ(Refusals()[0], (Bytes{0x40, SS_ERROR_RESP, 1, 3, 13, 0, 0, 0}));
    for (std::uint8_t i = 0; i < SIMATK_SS_SLOTS; ++i) EXPECT_EQ(simatk_ss_slot(i)->request[0], 0x30 + i);
    Answer(2, CcAnswer(1), true);
    ToSs(SsReq(0x41, 5, 43, 0));
    EXPECT_EQ(Pending().back()[0], 2);
    for (std::uint8_t i = 0; i < SIMATK_SS_SLOTS; ++i) Answer(i, CcAnswer(4), true);
    EXPECT_EQ(releases, 5);
}

TEST_F(SsModule, TheFixedDiallingStateIsLeftToTheToolkitWhileCallControlRuns) {
    ToSs({0, 0xEF, 9, 0x1E}, 9);
    EXPECT_EQ(ss.base.fdn_active, 1);
    CallControl(true);
    ToSs({0, 0xEF, 9, 0x1E}, 9);
    EXPECT_EQ(ss.base.fdn_active, 0);
    // So a checked request reaches the SS server without its own check.
    ToSs(SsReq(1, 5, 43, 0));
    Answer(0, CcAnswer(1), true);
    ASSERT_EQ(ServedBySs().size(), 1u);
    EXPECT_TRUE(Of(Sent::ToResource, 3).empty());
}

TEST_F(SsModule, APendingCheckIsAnsweredAfterCallControlWentOff) {
    CallControl(true);
    ToSs(SsReq(1, 5, 43, 0));
    CallControl(false);
    Answer(0, CcAnswer(1), true);
    EXPECT_EQ(ServedKeys(), (std::vector<std::uint16_t>{0x0601}));
    EXPECT_EQ(simatk_ss_slot(0), nullptr);
    EXPECT_EQ(releases, 1);
}

TEST_F(SsModule, UssdRecordToRequestRefusesTheSchemesItCannotCarry) {
    struct Row {
        std::uint8_t dcs;
        bool made;
    };
    const Row rows[] = {{0x0F, true}, {0x10, true}, {0x11, true}, {0x12, false}, {0x1F, false}, {0x44, true},
                        {0x80, false}, {0x94, false}, {0xDF, false}, {0xE0, true}, {0xF4, true}};
    for (const Row& r : rows) {
        SimatkCallControl a = CcAnswer(2, SIMATK_CC_KIND_USSD, "ab", r.dcs);
        std::uint8_t* m = simatk_ussd_record_to_req(&a.info.dest, 2, true);
        EXPECT_EQ(m != nullptr, r.made) << std::hex << int(r.dcs);
        if (m) {
            EXPECT_EQ(m[1], SS_SAT_USSD_REQ);
            EXPECT_EQ(m[2], r.dcs);
            CM_KMFMes_Free(m);
        }
    }
    SimatkCallControl over = CcAnswer(2, SIMATK_CC_KIND_USSD, std::string(161, 'a'), 0x44);
    EXPECT_EQ(simatk_ussd_record_to_req(&over.info.dest, 2, false), nullptr);
    SimatkCallControl at = CcAnswer(2, SIMATK_CC_KIND_USSD, std::string(160, 'a'), 0x44);
    std::uint8_t* m = simatk_ussd_record_to_req(&at.info.dest, 2, false);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[4], 160);
    CM_KMFMes_Free(m);
}

}  // namespace
