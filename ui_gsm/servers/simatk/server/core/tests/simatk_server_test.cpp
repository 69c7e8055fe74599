// The SIM toolkit server: its states and what each lets through, the
// transaction ids it hands out, the SIM server's indications and answers it
// takes itself, the end of a proactive session passed to the UI, the
// registration of the UI provider and the references it keeps and gives
// back, and the request table when it is full.
#include <gtest/gtest.h>

#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "simatk_test_support.h"
#include "srv_simatk_msg.h"

namespace {

using sst::Bytes;
using sst::Fixture;

using SimatkServer = Fixture;

TEST_F(SimatkServer, ConstructionLeavesItIdleWithTheCounterBeforeTheFirstId) {
    EXPECT_EQ(s.state, SIMATK_SRV_IDLE);
    EXPECT_EQ(s.tid_counter, 0xAF);
    EXPECT_EQ(s.resource, 0x5A);
    EXPECT_EQ(s.cc_status, 0);
    EXPECT_EQ(s.fdn_status, 0);
    EXPECT_EQ(s.active_requests, 0);
    for (class_req* r : s.req_table) EXPECT_EQ(r, nullptr);
    EXPECT_EQ(global_server, &s);
    EXPECT_EQ(global_uiprovider, nullptr);
    // The two flags lie next to each other: the requests read them through
    // one pointer.
    EXPECT_EQ(&s.fdn_status, &s.cc_status + 1);
}

// Only 0 → 1 → 3 → 2 happen; any other requested change leaves the state.
TEST_F(SimatkServer, StateChangesFollowStartActivationAndDeactivation) {
    struct Step {
        std::uint16_t event;
        std::uint8_t expected;
    };
    const Step steps[] = {
        {CL_ACTIVATION_COMPLETE, SIMATK_SRV_IDLE}, {CL_DEACTIVATE, SIMATK_SRV_IDLE},
        {CL_START, SIMATK_SRV_STARTED},            {CL_START, SIMATK_SRV_STARTED},
        {CL_DEACTIVATE, SIMATK_SRV_STARTED},       {CL_ACTIVATION_COMPLETE, SIMATK_SRV_ACTIVE},
        {CL_START, SIMATK_SRV_ACTIVE},             {CL_ACTIVATION_COMPLETE, SIMATK_SRV_ACTIVE},
        {CL_DEACTIVATE, SIMATK_SRV_STOPPING},      {CL_START, SIMATK_SRV_STOPPING},
        {CL_ACTIVATION_COMPLETE, SIMATK_SRV_STOPPING},
    };
    for (const Step& st : steps) {
        ooc_send0(&s, st.event);
        EXPECT_EQ(s.state, st.expected) << std::hex << st.event;
    }
}

TEST_F(SimatkServer, IdleProcessesNothingStartedOnlyTheSimStatus) {
    FromSim({0x00, 0xEF, 13, 0x0B});
    FromUi({0x01, 0x00});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(global_uiprovider, nullptr);

    ooc_send0(&s, CL_START);
    FromUi({0x01, 0x00});  // no new request while started
    EXPECT_TRUE(log.empty());
    FromSim({0x00, 0xEF, 13, 0x0B});
    EXPECT_EQ(log.size(), 2u);
}

// SIM indication 0xEF, status 0x0B with service type 5 or 13: 0x58 asking
// for the FDN state, then 0x13 for service 0x74, both with id 0xD0.
TEST_F(SimatkServer, CardInitialisedAsksForFdnThenCallControl) {
    Activate();
    for (std::uint8_t type : {std::uint8_t{13}, std::uint8_t{5}}) {
        log.clear();
        FromSim({0x00, 0xEF, type, 0x0B});
        ASSERT_EQ(log.size(), 2u) << int(type);
        EXPECT_EQ(log[0].to, "sim");
        EXPECT_EQ(log[0].bytes, (Bytes{0xD0, 0x58, 0x09}));
        EXPECT_EQ(log[1].to, "sim");
        EXPECT_EQ(log[1].bytes, (Bytes{0xD0, 0x13, 0x74}));
    }
    log.clear();
    FromSim({0x00, 0xEF, 13, 0x0A});  // not success
    FromSim({0x00, 0xEF, 4, 0x0B});   // another service type
    EXPECT_TRUE(log.empty());
}

TEST_F(SimatkServer, FixedDiallingStateFromAnswerAndIndication) {
    Activate();
    struct Case {
        Bytes msg;
        std::uint8_t before, after;
    };
    const Case cases[] = {
        {{0xD0, 0x59, 0x09, 0x2E}, 0, 1}, {{0xD0, 0x59, 0x09, 0x2F}, 1, 0},
        {{0xD0, 0x59, 0x09, 0x30}, 1, 1},  // other values leave it
        {{0xD0, 0x59, 0x08, 0x2E}, 0, 0},  // not the FDN service
        {{0x00, 0xEF, 0x09, 0x1E}, 0, 1}, {{0x00, 0xEF, 0x09, 0x1F}, 1, 0},
        {{0x00, 0xEF, 0x09, 0x20}, 1, 1},  {{0x00, 0xEF, 0x08, 0x1E}, 0, 0},
        {{0x00, 0xEF, 0x09}, 1, 1},        // too short: dropped
    };
    for (const Case& c : cases) {
        s.fdn_status = c.before;
        FromSim(c.msg);
        EXPECT_EQ(s.fdn_status, c.after) << ::testing::PrintToString(c.msg);
    }
    EXPECT_TRUE(log.empty());
}

// A message whose length says fewer bytes than the status needs is
// dropped, whatever lies behind it in its block.
TEST_F(SimatkServer, ShortSimMessagesAreDropped) {
    Activate();
    s.fdn_status = 1;
    const Bytes full[] = {{0x00, 0xEF, 0x09, 0x1F}, {0xD0, 0x59, 0x09, 0x2F}, {0xD0, 0x14, 0x74, 0x01},
                          {0x00, 0xEF, 0x0D, 0x0B}};
    for (const Bytes& b : full) {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        std::memcpy(m, b.data(), 4);
        CM_KMFMes_SetLength(m, 3);
        DeliverNow(&sim, 9, m);
    }
    EXPECT_EQ(s.fdn_status, 1);
    EXPECT_EQ(s.cc_status, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(SimatkServer, ServiceAnswerSetsCallControlAndIndicatesIt) {
    Activate();
    FromSim({0xD0, 0x14, 0x74, 0x01});
    EXPECT_EQ(s.cc_status, 1);
    FromSim({0xD0, 0x14, 0x74, 0x02});
    EXPECT_EQ(s.cc_status, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].to, "ind");
    EXPECT_EQ(log[0].bytes, (Bytes{0xD0, 0x56, 0x01}));
    EXPECT_EQ(log[1].bytes, (Bytes{0xD0, 0x56, 0x00}));
}

// Not the server's own query: not taken as the SIM's status, and with no
// request of that transaction id not taken at all.
TEST_F(SimatkServer, ServiceAnswerOfAnotherTransactionIsNotTheServers) {
    Activate();
    FromSim({0xB0, 0x14, 0x74, 0x01});
    FromSim({0xD0, 0x14, 0x75, 0x01});
    FromSim({0xD0, 0x14, 0x74});
    EXPECT_EQ(s.cc_status, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(SimatkServer, SessionEndGoesToTheRegisteredUiOnly) {
    Activate();
    FromSim({0x00, 0x56, 0xFA, 0x00});  // resource 9: not the toolkit's key
    Deliver(&sim, 0x5A, {0x00, 0x56, 0xFA, 0x00});
    EXPECT_TRUE(log.empty());
    RegisterUi();
    Deliver(&sim, 0x5A, {0x00, 0x56, 0xFA, 0x00});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].to, "ui");
    EXPECT_EQ(log[0].resource, 0x5A);
    EXPECT_EQ(log[0].bytes, (Bytes{0x00, 0x56, 0xFA, 0x00}));
}

TEST_F(SimatkServer, SecondUiIsRefusedAndCannotUnregisterTheFirst) {
    Activate();
    FromUi({0x11, 0x00});
    FromUi({0x12, 0x00});
    Deliver(&ui2, 0x5A, {0x13, 0x00});
    Deliver(&ui2, 0x5A, {0x14, 0x02});
    const auto ui_answers = BytesTo("ui");
    const auto ui2_answers = BytesTo("ui2");
    ASSERT_EQ(ui_answers.size(), 2u);
    EXPECT_EQ(ui_answers[0], (Bytes{0x11, 0x01, 0x01}));
    EXPECT_EQ(ui_answers[1], (Bytes{0x12, 0x01, 0x00}));
    ASSERT_EQ(ui2_answers.size(), 2u);
    EXPECT_EQ(ui2_answers[0], (Bytes{0x13, 0x01, 0x00}));
    EXPECT_EQ(ui2_answers[1], (Bytes{0x14, 0x03, 0x00}));
    ASSERT_NE(global_uiprovider, nullptr);
    EXPECT_EQ(ooc_send0(global_uiprovider, CL_ADDRESS), ui.address);
    // Only the registration's reference stays: the refused requests' own
    // duplicates were given back.
    EXPECT_EQ(ui.live_duplicates, 1);
    EXPECT_EQ(ui2.live_duplicates, 0);

    log.clear();
    FromUi({0x15, 0x02});
    EXPECT_EQ(BytesTo("ui"), (std::vector<Bytes>{{0x15, 0x03, 0x01}}));
    EXPECT_EQ(global_uiprovider, nullptr);
    EXPECT_EQ(ui.live_duplicates, 0);
}

TEST_F(SimatkServer, UnknownIdGetsTheCommonReplyAndAnswerIdsNothing) {
    Activate();
    FromPhone({0x21, 0x77, 0x01, 0x02});
    EXPECT_EQ(BytesTo("phone"), (std::vector<Bytes>{{0x21, 0xF0, 0x01, 0, 0, 0, 0, 0}}));
    log.clear();
    for (std::uint8_t id : {0x11, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x66})
        FromPhone({0x22, id, 0xFA, 0x00, 0x00});
    FromPhone({0x22});  // no message id
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(s.tid_counter, 0xB0) << "only the unknown id opened a request";
}

// Ids run 0xB0 to 0xCF, then from 0x00 on, and never reach 0xD0.
TEST_F(SimatkServer, TransactionIdsSkipTheServersOwnRange) {
    Activate();
    std::vector<std::uint8_t> ids;
    for (int i = 0; i < 34; ++i) {
        FromPhone({0x01, 0x77});
        ids.push_back(s.tid_counter);
    }
    EXPECT_EQ(ids[0], 0xB0);
    EXPECT_EQ(ids[31], 0xCF);
    EXPECT_EQ(ids[32], 0x00);
    EXPECT_EQ(ids[33], 0x01);
    s.tid_counter = 0xCE;
    FromPhone({0x01, 0x77});
    FromPhone({0x01, 0x77});
    EXPECT_EQ(s.tid_counter, 0x00);
}

// A proactive command's request that the server cannot open: the
// server's own answer, and no slot written past the table.
TEST_F(SimatkServer, FullTableAnswersEveryKindAtOnceAsFailed) {
    Activate();
    class_req dummy[SIMATK_CONCURRENT_REQ]{};
    for (int i = 0; i < SIMATK_CONCURRENT_REQ; ++i) s.req_table[i] = &dummy[i];
    s.active_requests = SIMATK_CONCURRENT_REQ;
    struct Case {
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {{0x31, 0x43, 0xFA}, {0x31, 0x4D, 0xFA, 0x20, 0x00}},
        {{0x32, 0x4A, 0xFA}, {0x32, 0x54, 0xFA, 0x20, 0x00}},
        {{0x33, 0x48, 0xFA}, {0x33, 0x52, 0xFA, 0x20, 0x00}},
        {{0x34, 0x47, 0xFA}, {0x34, 0x51, 0xFA, 0x20, 0x01, 0x00}},
        {{0x35, 0x67, 0xFA}, {0x35, 0x66, 0xFA, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {{0x36, 0x04, 0x01}, {0x36, 0x05, 0x08, 0x00}},
        {{0x37, 0x00}, {0x37, 0x01, 0x00}},
        {{0x38, 0x02}, {0x38, 0x03, 0x00}},
        {{0x39, 0x77}, {0x39, 0xF0, 0x01, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        log.clear();
        const unsigned long before = host::assert_report_count();
        FromPhone(c.request);
        EXPECT_EQ(host::assert_report_count(), before + 1);
        ASSERT_FALSE(assertion_texts.empty());
        EXPECT_NE(assertion_texts.back().find("REQUEST TABLE OVERRUN"), std::string::npos);
        EXPECT_EQ(BytesTo("phone"), (std::vector<Bytes>{c.answer})) << ::testing::PrintToString(c.request);
    }
    EXPECT_EQ(s.tid_counter, 0xAF) << "no transaction id was taken";
    EXPECT_EQ(s.active_requests, SIMATK_CONCURRENT_REQ);
    EXPECT_EQ(phone.live_duplicates, 0);
    EXPECT_EQ(global_uiprovider, nullptr) << "a registration finding no slot registers nothing";
    for (class_req*& r : s.req_table) r = nullptr;
    s.active_requests = 0;
}

}  // namespace
