// The toolkit call module: every call-control result and what becomes of the
// client's set-up, the slot limit at the limit, the set-up record's number
// in BCD and its capabilities from SET UP CALL data and from the answer.
#include <gtest/gtest.h>

#include <cstring>

#include "call_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_modules_test_support.h"

namespace {

using namespace smt;

class CallModule : public Fixture {
protected:
    // The client's refusal (CALL_TERMINATED_RESP) cause, or -1.
    int RefusalCause() const {
        for (const Bytes& r : Of(Sent::Reply))
            if (r.size() >= 5 && r[1] == CALL_TERMINATED_RESP) return r[4];
        return -1;
    }
    const Bytes* Initiated() const {
        for (const Sent& s : sent)
            if (s.kind == Sent::Indication && s.bytes.size() >= 2 && s.bytes[1] == CALL_CREATE_INITIATED_IND)
                return &s.bytes;
        return nullptr;
    }
};

TEST_F(CallModule, WithoutCallControlASetUpGoesStraightToTheNetwork) {
    ToCall(Create(7, "0123", 5));
    EXPECT_TRUE(Pending().empty());
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].number, Bcd("0123"));
    EXPECT_TRUE(setups[0].toolkit_zero);
    ASSERT_NE(Initiated(), nullptr);
    EXPECT_EQ((*Initiated())[0], 7);
}

TEST_F(CallModule, TheCallControlRequestCarriesTheDigitsAndTheToolkitCallMode) {
    CallControl(true);
    ToCall(Create(7, "+4930", 2));
    ASSERT_EQ(Pending().size(), 1u);
    SimatkCallControl cc{};
    ASSERT_TRUE(simatk_call_control_req_unpack(Pending()[0].data(), static_cast<std::uint32_t>(Pending()[0].size()), &cc));
    EXPECT_EQ(cc.transaction, 0);
    EXPECT_EQ(cc.kind, SIMATK_CC_KIND_CALL);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cc.info.dest.chars), cc.info.dest.length), "+4930");
    EXPECT_EQ(cc.info.call_mode, 5);
    EXPECT_TRUE(setups.empty());
}

// Each result: what the client gets and what the network gets.
TEST_F(CallModule, ResultTable) {
    struct Row {
        const char* name;
        SimatkCallControl answer;
        int cause;                // refusal cause, -1 when the set-up goes through
        const char* network;      // the number the network gets
        int to_ss;                // the message id sent to resource 6, 0 none
    };
    const Row rows[] = {
        {"allowed", CcAnswer(1), -1, "0123", 0},
        {"modified", CcAnswer(2, SIMATK_CC_KIND_CALL, "0456", 0), -1, "0456", 0},
        {"modified, alpha", CcAnswer(0x12, SIMATK_CC_KIND_CALL, "0789", 0), -1, "0789", 0},
        {"into SS", CcAnswer(3, SIMATK_CC_KIND_SS, "*21*0201#"), 0x6B, nullptr, SS_SAT_SERVICE_REQ},
        {"into USSD", CcAnswer(0x13, SIMATK_CC_KIND_USSD, "*100#", 0x0F), 0x6B, nullptr, SS_SAT_USSD_REQ},
        {"into an SS string that is none", CcAnswer(3, SIMATK_CC_KIND_SS, "*2345#"), 0xA0, nullptr, 0},
        {"into USSD of scheme 0x94", CcAnswer(3, SIMATK_CC_KIND_USSD, "*100#", 0x94), 0xA0, nullptr, 0},
        {"not allowed", CcAnswer(4), 0xA0, nullptr, 0},
        {"barred by FDN", CcAnswer(5), 0xA0, nullptr, 0},
        {"bearer failed", CcAnswer(6), 0xA0, nullptr, 0},
        {"bearer failed, changed", CcAnswer(7), 0xA0, nullptr, 0},
        {"not allowed, alpha", CcAnswer(0x14, SIMATK_CC_KIND_CALL, "0123", 0), 0x6B, nullptr, 0},
        {"check failed", CcAnswer(8), -1, "0123", 0},
        {"unknown result", CcAnswer(0x33, SIMATK_CC_KIND_CALL, "0999", 0), -1, "0123", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        CallControl(true);
        ToCall(Create(9, "0123", 5));
        ASSERT_EQ(Pending().size(), 1u);
        Answer(0, r.answer);
        EXPECT_EQ(RefusalCause(), r.cause);
        if (r.cause >= 0) {
            const Bytes refusal = Of(Sent::Reply)[0];
            EXPECT_EQ(refusal, (Bytes{9, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, std::uint8_t(r.cause), 0, 0}));
            EXPECT_TRUE(setups.empty());
        }
        if (r.network) {
            ASSERT_EQ(setups.size(), 1u);
            EXPECT_EQ(setups[0].number, Bcd(r.network));
            ASSERT_NE(Initiated(), nullptr);
            EXPECT_EQ((*Initiated())[0], 9);  // the client's transaction
        }
        const auto to_ss = Of(Sent::ToResource, 6);
        if (r.to_ss) {
            ASSERT_EQ(to_ss.size(), 1u);
            EXPECT_EQ(to_ss[0][1], r.to_ss);
            EXPECT_EQ(to_ss[0][0], 0);  // the slot number
        } else {
            EXPECT_TRUE(to_ss.empty());
        }
        EXPECT_EQ(simatk_call_slot(0), nullptr);
        EXPECT_EQ(releases, r.cause >= 0 ? 1 : 2);  // the slot's reference (and the call server's)
    }
}

TEST_F(CallModule, AnUnreadableAnswerLetsTheSetUpThrough) {
    CallControl(true);
    ToCall(Create(9, "0123", 5));
    AnswerRaw({0, SIMATK_CALL_CONTROL_RESP, 2, 1, 0xA0, 0x40});  // a sub-block past the message
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].number, Bcd("0123"));
    EXPECT_EQ(simatk_call_slot(0), nullptr);
}

TEST_F(CallModule, AnswersOfNoPendingCheckAreDropped) {
    CallControl(true);
    AnswerRaw({0, SIMATK_CALL_CONTROL_RESP, 1, 0});
    AnswerRaw({8, SIMATK_CALL_CONTROL_RESP, 1, 0});
    AnswerRaw({0xFF, SIMATK_CALL_CONTROL_RESP, 4, 0});
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(setups.empty());
}

// Mode 9 answers rebuild the request; "*31#" and "#31#" become the identity
// presentation (shown, withheld) and leave the digits alone.
TEST_F(CallModule, AModifiedNumberWithCallMode9IsARebuiltRequest) {
    struct Row {
        const char* digits;
        const char* network;
        std::uint8_t presentation;
    };
    const Row rows[] = {{"*31#0123", "0123", 1}, {"#31#0123", "0123", 2}, {"0123", "0123", 0}, {"*31#", "*31#", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.digits);
        TearDown();
        SetUp();
        CallControl(true);
        ToCall(Create(4, "555", 5));
        Answer(0, CcAnswer(2, SIMATK_CC_KIND_CALL, r.digits, 9));
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_EQ(setups[0].number, Bcd(r.network));
        EXPECT_EQ(setups[0].presentation, r.presentation);
        ASSERT_NE(Initiated(), nullptr);
        EXPECT_EQ((*Initiated())[0], 4);
    }
}

TEST_F(CallModule, CallInfoToRequestCodesThePresentationAndTheBypass) {
    SimatkCallControl a = CcAnswer(2, SIMATK_CC_KIND_CALL, "*31#0123", 3);
    std::uint8_t* m = simatk_call_info_to_req(&a.info, 0x21, true);
    ASSERT_NE(m, nullptr);
    const Bytes b(m, m + call_server_payload_length(m));
    CM_KMFMes_Free(m);
    EXPECT_EQ(b, (Bytes{0x21, CALL_CREATE_NO_CC_REQ, 4, 0, '0', 0, '1', 0, '2', 0, '3', 3, 1,
                        CALL_SB_CREATE_INFO, 8, 0, CALL_PRESENTATION_SHOWN_CALL, 0, 0, 1, 0}));
}

TEST_F(CallModule, CallModeTables) {
    const int to_cc[] = {-1, 1, 5, 3, 4, 0, 6, -1, 2, 7, 8, -1, -1, -1};
    for (std::uint8_t m = 0; m < std::size(to_cc); ++m) EXPECT_EQ(simatk_call_mode_to_cc(m), to_cc[m]) << int(m);
    const std::uint8_t back[] = {5, 1, 8, 3, 4, 2, 6, 9, 10, 5, 5};
    for (std::uint8_t m = 0; m < std::size(back); ++m) EXPECT_EQ(simatk_call_mode_from_cc(m), back[m]) << int(m);
    const std::uint8_t type[] = {1, 3, 4, 5, 9, 6, 1, 8, 7, 2, 1};
    for (std::uint8_t m = 0; m < std::size(type); ++m) EXPECT_EQ(simatk_call_type_of_cc_mode(m), type[m]) << int(m);
}

TEST_F(CallModule, ModesWithoutCallControlAndTheBypassAreNotChecked) {
    CallControl(true);
    ToCall(Create(1, "0123", 12));  // set up by the toolkit
    EXPECT_TRUE(Pending().empty());
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].number, Bcd("0123"));
    TearDown();
    SetUp();
    CallControl(true);
    Bytes no_cc = Create(2, "0456", 5);
    no_cc[1] = CALL_CREATE_NO_CC_REQ;
    ToCall(no_cc);
    EXPECT_TRUE(Pending().empty());
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].number, Bcd("0456"));
    ASSERT_NE(Initiated(), nullptr);
    EXPECT_EQ((*Initiated())[0], 2);
}

TEST_F(CallModule, TheDialApplicationsCheckedRequestPassesUnchecked) {
    struct Dialler {
        ConnLayer cl;
    };
    static const OocClass kDial = {&kDial, &ConnLayer_Class, nullptr, 0, sizeof(Dialler), "Dial GSM Common"};
    Dialler dialler{{&kDial, 0x70, 0x20, COMMMGR_NOT_REGISTERED_INDEX}};
    CallControl(true);
    ToCall(Create(1, "0123", 5, 0, 0), 1, &dialler);  // not marked: checked
    EXPECT_EQ(Pending().size(), 1u);
    ToCall(Create(2, "0456", 5, 0, 1), 1, &dialler);  // marked: through
    EXPECT_EQ(Pending().size(), 1u);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].number, Bcd("0456"));
    Answer(0, CcAnswer(4));
}

// Eight checks may be pending; the ninth set-up is refused 0x80 and no slot
// changes; with one answered a slot is free again.
TEST_F(CallModule, TheEightSlotsAtTheLimit) {
    CallControl(true);
    for (std::uint8_t i = 0; i < SIMATK_CALL_SLOTS; ++i) ToCall(Create(i, "0123", 5));
    ASSERT_EQ(Pending().size(), 8u);
    EXPECT_EQ(RefusalCause(), -1);
    const SimatkCallSlot* before[SIMATK_CALL_SLOTS];
    for (std::uint8_t i = 0; i < SIMATK_CALL_SLOTS; ++i) before[i] = simatk_call_slot(i);
    ToCall(Create(0x40, "0999", 5));
    EXPECT_EQ(Pending().size(), 8u);
    ASSERT_EQ(Of(Sent::Reply).size(), 1u);
    EXPECT_EQ(Of(Sent::Reply)[0], (Bytes{0x40, CALL_TERMINATED_RESP, 0, CALL_CAUSE_TYPE_PHONE, 0x80, 0, 0}));
    for (std::uint8_t i = 0; i < SIMATK_CALL_SLOTS; ++i) {
        EXPECT_EQ(simatk_call_slot(i), before[i]);
        EXPECT_EQ(simatk_call_slot(i)->request[0], i);
    }
    Answer(3, CcAnswer(4));
    ToCall(Create(0x41, "0999", 5));
    EXPECT_EQ(Pending().size(), 8u);
    EXPECT_EQ(Pending().back()[0], 3);  // the slot freed
    for (std::uint8_t i = 0; i < SIMATK_CALL_SLOTS; ++i) Answer(i, CcAnswer(4));
    EXPECT_EQ(releases, 9);  // each slot's reference, none for the refused set-up
}

// With two checks pending the first's answer comes while the second was
// taken last: the network gets the number the card gave for the first, and
// the second's set-up is refused (a call exists) without a number of it.
TEST_F(CallModule, TheModifiedNumberIsTheAnsweredSlots) {
    CallControl(true);
    ToCall(Create(1, "0111", 5));
    ToCall(Create(2, "0222", 5));
    Answer(0, CcAnswer(2, SIMATK_CC_KIND_CALL, "0777", 0));
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].number, Bcd("0777"));
    Answer(1, CcAnswer(4));
    EXPECT_EQ(setups.size(), 1u);
}

TEST_F(CallModule, TheAnswersCapabilitiesAndCallModeGoToTheNetwork) {
    CallControl(true);
    ToCall(Create(1, "0123", 5));
    SimatkCallControl a = CcAnswer(2, SIMATK_CC_KIND_CALL, "0456", 3);
    a.info.bcc.ccp1_length = 3;
    std::memcpy(a.info.bcc.ccp1, "\xA1\xA2\xA3", 3);
    a.info.bcc.ccp2_length = 2;
    std::memcpy(a.info.bcc.ccp2, "\xB1\xB2", 2);
    a.info.bcc.bc_repeat = 1;
    Answer(0, a);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].number, Bcd("0456"));
    EXPECT_EQ(setups[0].bearer[0], (Bytes{3, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(setups[0].bearer[1], (Bytes{2, 0xB1, 0xB2}));
    EXPECT_EQ(setups[0].repeat, 1);
    EXPECT_EQ(setups[0].call_type, 5);  // toolkit call mode 3
}

// The SET UP CALL data give the next toolkit call (call type 10) its
// capabilities once; unreadable data are dropped.
TEST_F(CallModule, SetUpCallDataCompleteTheNextToolkitCall) {
    ToCall({0, 0x82, 2, 1, 1, 0xC1, 0xC2, 0xD1}, 1);
    ToCall({0, 0x82, 10, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1);  // over 9 bytes: dropped
    ToCall({0, 0x82, 3, 0, 0, 1, 2}, 1);                             // past the message: dropped
    ToCall(Create(1, "0123", 12));
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].bearer[0], (Bytes{2, 0xC1, 0xC2}));
    EXPECT_EQ(setups[0].bearer[1], (Bytes{1, 0xD1}));
    EXPECT_EQ(setups[0].repeat, 1);
    EXPECT_EQ(setups[0].call_type, 10);
    EXPECT_EQ(setups[0].number, Bcd("0123"));
    EXPECT_EQ(call.setup_data, nullptr);
    // Without data the next toolkit call is speech without capabilities.
    TearDown();
    SetUp();
    ToCall(Create(2, "0456", 12));
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].call_type, 1);
    EXPECT_TRUE(setups[0].bearer[0].empty());
}

TEST_F(CallModule, ANumberThatCannotBeCodedGoesAsCallType10WithoutCapabilities) {
    ToCall(Create(1, "12A4", 5));
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].call_type, 10);
    EXPECT_EQ(setups[0].number, (Bytes{'1', '2', 'A', '4'}));
    EXPECT_TRUE(setups[0].bearer[0].empty());
}

TEST_F(CallModule, TheFixedDiallingStateIsLeftToTheToolkitWhileCallControlRuns) {
    ToCall({0, 0xEF, 9, 0x1E}, 9);
    EXPECT_EQ(call.base.fixed_dialling, 1);
    CallControl(true);
    ToCall({0, 0xEF, 9, 0x1E}, 9);
    EXPECT_EQ(call.base.fixed_dialling, 0);
    ToCall({0, 0x59, 9, 0x2E}, 9);
    EXPECT_EQ(call.base.fixed_dialling, 0);
    CallControl(false);
    ToCall({0, 0x59, 9, 0x2E}, 9);
    EXPECT_EQ(call.base.fixed_dialling, 1);
}

TEST_F(CallModule, APendingCheckIsAnsweredAfterCallControlWentOff) {
    CallControl(true);
    ToCall(Create(1, "0123", 5));
    CallControl(false);
    Answer(0, CcAnswer(4));
    EXPECT_EQ(RefusalCause(), 0xA0);
    EXPECT_EQ(simatk_call_slot(0), nullptr);
}

}  // namespace
